// Guitar controllers report the whammy bar and the tilt sensor as the right stick: through a
// game-controller mapping as right X and right Y, as a plain joystick (the Linux driver's
// layout) as axes 3 and 4. The whammy rests at the low end and reaches the high end pressed
// fully; the tilt axis reads 0 with the neck level and its high end with the neck straight up.
// Gamepads use the right stick for other things, so only joysticks that SDL knows as guitars,
// or whose name says so, are read. A controller with a profile (device/pad_profiles.h) is a
// guitar when its line says so, its axes where the line puts them.
#include "device/axes_desktop.h"

#include <SDL.h>

#include "device/pad_profiles.h"
#include "device/pads_desktop.h"

static const int PLAIN_WHAMMY_AXIS = 3;
static const int PLAIN_TILT_AXIS = 4;

static bool isGuitar(SDL_Joystick* joy)
{
    if (const TPadProfile* profile = padProfile(SDL_JoystickInstanceID(joy)))
        return profile->guitar;
    if (SDL_JoystickGetType(joy) == SDL_JOYSTICK_TYPE_GUITAR)
        return true;
    const char* name = SDL_JoystickName(joy);
    return name && SDL_strcasestr(name, "guitar") != nullptr;
}

static float whammyFromAxis(int value)
{
    return (float)(value + 32768) / 65535.0f;
}

static int angleFromAxis(int value)
{
    return value * 90 / 32767;
}

// An axis a profile names: a raw joystick axis or one of the game-controller mapping.
static int profileAxis(SDL_Joystick* joy, const TPadInput& axis)
{
    if (axis.kind == PAD_INPUT_PAD_AXIS) {
        SDL_GameController* pad = SDL_GameControllerFromInstanceID(SDL_JoystickInstanceID(joy));
        return pad ? SDL_GameControllerGetAxis(pad, (SDL_GameControllerAxis)axis.index) : -32768;
    }
    return axis.index < SDL_JoystickNumAxes(joy) ? SDL_JoystickGetAxis(joy, axis.index) : -32768;
}

bool desktopGuitarAxes(float* whammy, int* angle)
{
    if (!SDL_WasInit(SDL_INIT_JOYSTICK))
        return false;
    int count = SDL_NumJoysticks();
    for (int i = 0; i < count; i++) {
        SDL_Joystick* joy = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(i));
        if (!joy || !isGuitar(joy))
            continue;
        SDL_JoystickID id = SDL_JoystickInstanceID(joy);
        const TPadProfile* profile = padProfile(id);
        if (profile && profile->whammy.kind != PAD_INPUT_NONE &&
            profile->tilt.kind != PAD_INPUT_NONE) {
            *whammy = whammyFromAxis(profileAxis(joy, profile->whammy));
            *angle = angleFromAxis(profileAxis(joy, profile->tilt));
            return true;
        }
        if (SDL_GameController* pad = SDL_GameControllerFromInstanceID(id)) {
            if (!SDL_GameControllerHasAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX) ||
                !SDL_GameControllerHasAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY))
                continue;
            *whammy = whammyFromAxis(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX));
            *angle = angleFromAxis(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY));
            return true;
        }
        if (SDL_JoystickNumAxes(joy) <= PLAIN_TILT_AXIS)
            continue;
        *whammy = whammyFromAxis(SDL_JoystickGetAxis(joy, PLAIN_WHAMMY_AXIS));
        *angle = angleFromAxis(SDL_JoystickGetAxis(joy, PLAIN_TILT_AXIS));
        return true;
    }
    return false;
}
