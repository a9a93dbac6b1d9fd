/*
 * Asks the X server itself about the window behind an SDL window. Both queries go through
 * x11Display, which yields null unless SDL runs that window on X11.
 */
#include "device/window_x11.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

static Display* x11Display(SDL_Window* window, Window* xwindow)
{
    SDL_SysWMinfo info;
    // SDL reads this version to know the struct's layout, so it is set before the call.
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return nullptr;
    *xwindow = info.info.x11.window;
    return info.info.x11.display;
}

bool x11WindowManagerRunning(SDL_Window* window)
{
    Window xwindow;
    Display* display = x11Display(window, &xwindow);
    // Answering true here lets toggleVideoFullscreen use SDL's own full-screen request.
    if (!display)
        return true;
    // A running manager keeps the id of one of its windows in this property of the root window.
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    // The lookup creates nothing: None means no client has ever named this property.
    if (check == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                    XA_WINDOW, &type, &format, &count, &after, &data);
    // A missing property also returns Success, with type None, so type and count are checked too.
    bool running = status == Success && type == XA_WINDOW && count == 1;
    if (data)
        XFree(data);
    return running;
}

bool x11WindowSize(SDL_Window* window, int* width, int* height)
{
    Window xwindow;
    Display* display = x11Display(window, &xwindow);
    XWindowAttributes attributes;
    if (!display || !XGetWindowAttributes(display, xwindow, &attributes))
        return false;
    *width = attributes.width;
    *height = attributes.height;
    return true;
}
