// The OpenGL ES 1.x and EGL binding. The handheld's vendor library is loaded at run time and each
// entry point the game may use is bound by name into one object, GL; on a desktop the system's
// EGL and GLES 1.x libraries stand in for it. Only the main thread calls through GL.
#pragma once
#include <EGL/egl.h>
#include <GLES/gl.h>

// Every entry point, in binding order: 16 EGL, then 65 GL. All must be present in the library.
#define GLAPI_ENTRY_POINTS(X)                                                                  \
    X(eglGetError) X(eglGetConfigs) X(eglChooseConfig) X(eglCreatePbufferSurface)              \
    X(eglDestroySurface) X(eglGetProcAddress) X(eglGetDisplay) X(eglInitialize)                \
    X(eglTerminate) X(eglCreateContext) X(eglCreateWindowSurface) X(eglMakeCurrent)            \
    X(eglDestroyContext) X(eglSwapBuffers) X(eglGetConfigAttrib) X(eglWaitGL)                  \
    X(glGetError) X(glGetString) X(glGetIntegerv) X(glClearColorx) X(glClearColor)             \
    X(glClearDepthx) X(glClearDepthf) X(glClear) X(glDepthMask) X(glColor4x) X(glColor4f)      \
    X(glColor4ub) X(glMatrixMode) X(glLoadMatrixx) X(glPushMatrix) X(glMultMatrixx)            \
    X(glPopMatrix) X(glLoadIdentity) X(glTranslatef) X(glRotatef) X(glScalef) X(glFrustumf)    \
    X(glLightModelxv) X(glLightModelfv) X(glLightxv) X(glLightfv) X(glEnable) X(glDisable)     \
    X(glFlush) X(glCullFace) X(glDepthFunc) X(glViewport) X(glFrontFace) X(glMaterialxv)       \
    X(glMaterialfv) X(glMaterialx) X(glMaterialf) X(glBlendFunc) X(glAlphaFuncx)               \
    X(glAlphaFunc) X(glPixelStorei) X(glTexParameteri) X(glTexImage2D) X(glGenTextures)        \
    X(glDeleteTextures) X(glTexParameteriv) X(glActiveTexture) X(glBindTexture) X(glTexEnvi)   \
    X(glClientActiveTexture) X(glTexCoordPointer) X(glColorPointer) X(glNormalPointer)         \
    X(glVertexPointer) X(glDrawElements) X(glEnableClientState) X(glDisableClientState)        \
    X(glFogf) X(glFogfv) X(glFogx) X(glFogxv) X(glGenBuffers) X(glBufferData) X(glBindBuffer)  \
    X(glDeleteBuffers)

const int GLAPI_ENTRY_COUNT = 81;

class GLAPI {
public:
    // One pointer per entry point, typed like the function it holds.
#define GLAPI_DECLARE_ENTRY(name) decltype(&::name) name = nullptr;
    GLAPI_ENTRY_POINTS(GLAPI_DECLARE_ENTRY)
#undef GLAPI_DECLARE_ENTRY

    void* nativeWindow = nullptr;  // 16384-byte block the handheld's EGL takes as its window
    EGLDisplay display = nullptr;
    EGLConfig config = nullptr;
    EGLContext context = nullptr;
    EGLSurface surface = nullptr;

    // Creates the display, configuration, context and surface and makes them current: 1 or 0.
    int InitContext();
    void ExitContext();
    void SwapBuffers();

    // Vertex submission from client arrays. Each call enables the arrays it needs, draws indexed
    // triangles and disables the arrays again.
    void DrawQuad_VxTx(float u, float v, float du, float dv, float halfW, float halfH);
    void DrawQuad_Vx(float halfW, float halfH);
    void DrawTri_VxCr(float* vertices, unsigned char* colors, unsigned short* indices, int triangles);
    void DrawQuad_VxTxCr(float* vertices, float* texCoords, unsigned char* colors);
};

extern GLAPI* GL;           // null until GLAPI_Init binds the library
extern void* S_ModuleGL;    // the GL library's handle; null when not open
extern void* S_ModuleEGL;   // the system EGL's handle when it stands in beside S_ModuleGL
extern const EGLint S_ConfigAttributes[15];
extern const unsigned short S_Indices[6];

// The system libraries that stand in when no vendor library file exists. Tests point them at
// names that do not exist to see the failure path.
extern const char* S_SystemEGLName;
extern const char* S_SystemGLESName;

// Binds the library and creates the context; 1 on success (also when already bound), 0 on
// failure after printing why. Registers GLAPI_Exit as an exit handler once bound.
int GLAPI_Init();
// Releases the context and the library; prints "GLAPI_Exit done.".
void GLAPI_Exit();
