// Every test runs without a display server or a sound card: SDL's offscreen video and dummy
// audio drivers, unless the person running the tests chose others.
#include <cstdlib>

namespace {

struct THeadlessDrivers {
    THeadlessDrivers()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
} headlessDrivers;

}  // namespace
