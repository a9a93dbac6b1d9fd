// Every test runs without a display server or a sound card: SDL's offscreen video and dummy
// audio drivers, unless the person running the tests chose others.
#include <dlfcn.h>

#include <cstdlib>

namespace {

struct THeadlessDrivers {
    THeadlessDrivers()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        // Mesa unloads its software driver when a display is terminated; the leak checker then
        // sees the driver's still-referenced globals as leaks without a name. Keeping the driver
        // mapped for the life of the process keeps those blocks reachable.
        dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE);
    }
} headlessDrivers;

}  // namespace
