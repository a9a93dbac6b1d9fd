#include "render/gl_api.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "device/strfunc.h"
#include "device/video_wiz.h"
#include "render/leak_check.h"

GLAPI* GL = nullptr;
void* S_ModuleGL = nullptr;
void* S_ModuleEGL = nullptr;
const char* S_SystemEGLName = "libEGL.so.1";
const char* S_SystemGLESName = "libGLESv1_CM.so.1";

const EGLint S_ConfigAttributes[15] = {
    EGL_RED_SIZE, 5, EGL_GREEN_SIZE, 6, EGL_BLUE_SIZE, 5, EGL_ALPHA_SIZE, 0,
    EGL_DEPTH_SIZE, 16, EGL_MAX_PBUFFER_HEIGHT, 1024, EGL_MAX_PBUFFER_WIDTH, 1024, EGL_NONE,
};

const unsigned short S_Indices[6] = {0, 1, 2, 0, 2, 3};

static const int nativeWindowSize = 16384;
static const char* const vendorLibraries[2] = {"./libopengles_lite.so", "/lib/libopengles_lite.so"};

// Opens the vendor library, or the system's EGL and GLES 1.x when no vendor library file exists.
// A vendor file that exists but does not load is reported rather than silently replaced.
static bool openLibraries(char* error, int errorSize)
{
    bool vendorPresent = false;
    error[0] = 0;
    for (const char* path : vendorLibraries) {
        S_ModuleGL = dlopen(path, RTLD_LAZY | RTLD_NODELETE);
        if (S_ModuleGL)
            return true;
        const char* text = dlerror();
        if (!vendorPresent)
            nprintf(error, errorSize, "%s", text ? text : "unknown error");
        if (access(path, F_OK) == 0)
            vendorPresent = true;
    }
    if (vendorPresent)
        return false;

    S_ModuleEGL = dlopen(S_SystemEGLName, RTLD_LAZY | RTLD_NODELETE);
    if (S_ModuleEGL)
        S_ModuleGL = dlopen(S_SystemGLESName, RTLD_LAZY | RTLD_NODELETE);
    if (S_ModuleEGL && S_ModuleGL)
        return true;
    const char* text = dlerror();
    nprintf(error, errorSize, "%s", text ? text : "unknown error");
    if (S_ModuleEGL)
        dlclose(S_ModuleEGL);
    S_ModuleEGL = nullptr;
    return false;
}

static void* lookUp(const char* name)
{
    void* address = dlsym(S_ModuleGL, name);
    if (!address && S_ModuleEGL)
        address = dlsym(S_ModuleEGL, name);
    return address;
}

// Binds every entry point in list order; returns the first missing name, or null.
static const char* bindEntryPoints(GLAPI* api)
{
#define GLAPI_BIND_ENTRY(name)                                              \
    {                                                                       \
        void* address = lookUp(#name);                                      \
        if (!address)                                                       \
            return #name;                                                   \
        api->name = reinterpret_cast<decltype(api->name)>(address);         \
    }
    GLAPI_ENTRY_POINTS(GLAPI_BIND_ENTRY)
#undef GLAPI_BIND_ENTRY
    return nullptr;
}

int GLAPI_Init()
{
    if (GL)
        return 1;
    printf("GLAPI_Init\n");
    fflush(stdout);

    char error[512];
    if (!openLibraries(error, sizeof(error))) {
        fprintf(stderr, "Failed to open libopengles_lite.so. Error: %s.\n", error);
        return 0;
    }
    GL = new GLAPI();
    if (const char* missing = bindEntryPoints(GL)) {
        fprintf(stderr, "Function %s not found.", missing);
        return 0;
    }
    atexit(GLAPI_Exit);
    if (!GL->InitContext())
        return 0;
    printf("GLAPI_Init success.\n");
    fflush(stdout);
    return 1;
}

void GLAPI_Exit()
{
    if (GL) {
        GL->ExitContext();
        delete GL;
        GL = nullptr;
    }
    if (S_ModuleGL) {
        dlclose(S_ModuleGL);
        S_ModuleGL = nullptr;
    }
    if (S_ModuleEGL) {
        dlclose(S_ModuleEGL);
        S_ModuleEGL = nullptr;
    }
    printf("GLAPI_Exit done.\n");
    fflush(stdout);
}

// Without a window system the display is Mesa's surfaceless platform when the EGL offers it.
static EGLDisplay headlessDisplay(GLAPI* api)
{
    typedef EGLDisplay (*TGetPlatformDisplay)(EGLenum, void*, const EGLint*);
    const EGLenum platformSurfaceless = 0x31DD;  // EGL_PLATFORM_SURFACELESS_MESA
    auto getPlatformDisplay =
        reinterpret_cast<TGetPlatformDisplay>(api->eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay) {
        EGLDisplay display = getPlatformDisplay(platformSurfaceless, EGL_DEFAULT_DISPLAY, nullptr);
        if (display != EGL_NO_DISPLAY)
            return display;
    }
    return api->eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

// Picks the configuration. A window prefers one without alpha: on a compositing desktop a
// cleared alpha of 0 would make the window see-through. The off-screen surface needs pbuffers.
static bool chooseConfig(GLAPI* api, bool headless)
{
    EGLint attributes[17];
    memcpy(attributes, S_ConfigAttributes, sizeof(S_ConfigAttributes));
    if (headless) {
        attributes[14] = EGL_SURFACE_TYPE;
        attributes[15] = EGL_PBUFFER_BIT;
        attributes[16] = EGL_NONE;
    }
    EGLConfig configs[32];
    EGLint found = 0;
    if (!api->eglChooseConfig(api->display, attributes, configs, 32, &found) || found <= 0)
        return false;
    api->config = configs[0];
    for (int i = 0; i < found; i++) {
        EGLint alpha = 0;
        if (api->eglGetConfigAttrib(api->display, configs[i], EGL_ALPHA_SIZE, &alpha) && alpha == 0) {
            api->config = configs[i];
            break;
        }
    }
    return true;
}

static EGLSurface createSurface(GLAPI* api, bool headless)
{
    if (headless) {
        int width, height;
        headlessSurfaceSize(&width, &height);
        const EGLint size[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
        return api->eglCreatePbufferSurface(api->display, api->config, size);
    }
    EGLint visual = 0;
    if (!api->eglGetConfigAttrib(api->display, api->config, EGL_NATIVE_VISUAL_ID, &visual))
        visual = 0;
    uintptr_t window = openVideoWindow(visual, api->nativeWindow);
    if (!window)
        return EGL_NO_SURFACE;
    return api->eglCreateWindowSurface(api->display, api->config,
                                       static_cast<EGLNativeWindowType>(window), nullptr);
}

int GLAPI::InitContext()
{
    printf("GLAPI::InitContext\n");
    fflush(stdout);
    nativeWindow = calloc(1, nativeWindowSize);
    if (!nativeWindow)
        return 0;
    bool headless = videoHeadless();
    // A desktop without a reachable window system says so rather than failing later on.
    if (!headless && !openWindowSystem())
        return 0;
    display = headless ? headlessDisplay(this) : eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display == EGL_NO_DISPLAY) {
        fprintf(stderr, "eglGetDisplay returned NO_DISPLAY.\n");
        return 0;
    }
    eglInitialize(display, nullptr, nullptr);
    // A request that matches no configuration fails too: there is nothing to draw with.
    if (!chooseConfig(this, headless)) {
        fprintf(stderr, "eglChooseConfig failed.\n");
        return 0;
    }
    context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
    if (context == EGL_NO_CONTEXT) {
        fprintf(stderr, "eglCreateContext failed.\n");
        return 0;
    }
    surface = createSurface(this, headless);
    if (surface == EGL_NO_SURFACE)
        return 0;
    eglMakeCurrent(display, surface, surface, context);
#ifdef CHORDVOLT_LEAK_CHECKED
    {
        // A first draw of nothing (a quad of size 0) while the driver's one-time state is made.
        TDriverAllocations driver;
        DrawQuad_Vx(0, 0);
    }
#endif
    printf("GLAPI::InitContext done.\n");
    fflush(stdout);
    return 1;
}

void GLAPI::ExitContext()
{
    if (display != EGL_NO_DISPLAY) {
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (surface != EGL_NO_SURFACE)
            eglDestroySurface(display, surface);
        if (context != EGL_NO_CONTEXT)
            eglDestroyContext(display, context);
        eglTerminate(display);
    }
    closeVideoWindow();
    surface = EGL_NO_SURFACE;
    context = EGL_NO_CONTEXT;
    display = EGL_NO_DISPLAY;
    free(nativeWindow);
    nativeWindow = nullptr;
}

void GLAPI::SwapBuffers()
{
    eglWaitGL();
    eglSwapBuffers(display, surface);
}

void GLAPI::DrawQuad_VxTx(float u, float v, float du, float dv, float halfW, float halfH)
{
    const float vertices[12] = {
        -halfW, halfH, 0, halfW, halfH, 0, halfW, -halfH, 0, -halfW, -halfH, 0,
    };
    const float texCoords[8] = {u, v, u + du, v, u + du, v + dv, u, v + dv};
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, texCoords);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, S_Indices);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void GLAPI::DrawQuad_Vx(float halfW, float halfH)
{
    const float vertices[12] = {
        -halfW, -halfH, 0, halfW, -halfH, 0, halfW, halfH, 0, -halfW, halfH, 0,
    };
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, vertices);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, S_Indices);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void GLAPI::DrawTri_VxCr(float* vertices, unsigned char* colors, unsigned short* indices, int triangles)
{
    if (triangles <= 0)
        return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, vertices);
    if (colors) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, colors);
    }
    glDrawElements(GL_TRIANGLES, 3 * triangles, GL_UNSIGNED_SHORT, indices);
    if (colors)
        glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void GLAPI::DrawQuad_VxTxCr(float* vertices, float* texCoords, unsigned char* colors)
{
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, vertices);
    if (texCoords) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 0, texCoords);
    }
    if (colors) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, colors);
    }
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, S_Indices);
    if (colors)
        glDisableClientState(GL_COLOR_ARRAY);
    if (texCoords)
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

#if defined(CHORDVOLT_LEAK_CHECKED) && defined(CHORDVOLT_LSAN_SUPPRESSIONS)
// Leak-checked builds read the project's suppression file, which names the system libraries
// whose memory is not ours to free, so the game and the tests run by hand see the same reports
// as the test command.
//
// They also leave __tls_get_addr alone. The leak checker's record of a thread's dynamic TLS
// guesses a block's bounds from a header it expects before blocks that start 16 bytes into a
// page; the GL driver's block (the driver is loaded with dlopen) sometimes lands there without
// one, and the check at exit then reads a made-up range and dies. Nothing of ours lives in
// dynamic TLS.
extern "C" const char* __lsan_default_options()
{
    return "intercept_tls_get_addr=0:suppressions=" CHORDVOLT_LSAN_SUPPRESSIONS;
}
#endif
