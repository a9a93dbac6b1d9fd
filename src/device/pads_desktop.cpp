#include "device/pads_desktop.h"

#include <SDL.h>

#include <cstring>

#include "device/input_wiz.h"
#include "device/pad_profiles.h"
#include "device/strfunc.h"

namespace {

// SDL game controller buttons: a guitar controller reports its frets as A, B, Y, X and the
// left shoulder, so those are the five frets; A and B also confirm and go back in menus. Back
// (Select) switches star power on.
struct TButtonBit {
    int button;
    int bit;
};
const TButtonBit padButtons[] = {
    {SDL_CONTROLLER_BUTTON_A, WIZ_BUTTON_CONFIRM},
    {SDL_CONTROLLER_BUTTON_B, WIZ_BUTTON_BACK},
    {SDL_CONTROLLER_BUTTON_Y, WIZ_BUTTON_YELLOW},
    {SDL_CONTROLLER_BUTTON_X, WIZ_BUTTON_BLUE},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, WIZ_BUTTON_ORANGE},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, WIZ_BUTTON_STRUM_UP},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, WIZ_BUTTON_STRUM_DOWN},
    {SDL_CONTROLLER_BUTTON_START, WIZ_BUTTON_PAUSE},
    // Drums: the frets are the kick and pads; these are the yellow, blue and green cymbals.
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, WIZ_BUTTON_DRUM_FIRST + 5},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, WIZ_BUTTON_DRUM_FIRST + 6},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, WIZ_BUTTON_DRUM_FIRST + 7},
    {SDL_CONTROLLER_BUTTON_BACK, WIZ_BUTTON_STAR_POWER},
};

// A plain joystick (most USB guitars): buttons 0..4 are the frets in order, 9 is start; on a
// drum kit 5..7 are the cymbals.
const TButtonBit joyButtons[] = {
    {0, WIZ_BUTTON_CONFIRM}, {1, WIZ_BUTTON_BACK}, {2, WIZ_BUTTON_YELLOW},
    {3, WIZ_BUTTON_BLUE}, {4, WIZ_BUTTON_ORANGE}, {9, WIZ_BUTTON_PAUSE},
    {5, WIZ_BUTTON_DRUM_FIRST + 5}, {6, WIZ_BUTTON_DRUM_FIRST + 6}, {7, WIZ_BUTTON_DRUM_FIRST + 7},
};

struct TPad {
    int device;        // KEYBOARD_DEVICE or an SDL instance id
    int player;        // -1: nobody
    bool present;      // false: went away from its player, kept to give it back
    SDL_JoystickGUID guid;
    uint32_t word;     // buttons held at the last read
    const TPadProfile* profile;  // its line of controllers.txt, or null
};

const int MAX_PADS = 16;
TPad pads[MAX_PADS];
int padCount = 0;
int freePlayer = 0;

TPad* findPad(int device)
{
    for (int i = 0; i < padCount; i++)
        if (pads[i].present && pads[i].device == device)
            return &pads[i];
    return nullptr;
}

void removePad(int i)
{
    pads[i] = pads[--padCount];
}

TPad* keyboardPad(int device)
{
    if (TPad* pad = findPad(device))
        return pad;
    if (padCount == MAX_PADS)
        return nullptr;
    TPad& pad = pads[padCount++];
    pad = TPad{device, -1, true, SDL_JoystickGUID(), 0, nullptr};
    return &pad;
}

bool isKeyboard(int device)
{
    return device == KEYBOARD_DEVICE || device == SECOND_KEYBOARD_DEVICE;
}

// Whether a profile's input is held: a button or hat direction down, an axis past half way.
bool inputHeld(SDL_Joystick* joy, SDL_GameController* pad, const TPadInput& in)
{
    const int AXIS_HALF = 16384;
    switch (in.kind) {
    case PAD_INPUT_BUTTON:
        return in.index < SDL_JoystickNumButtons(joy) && SDL_JoystickGetButton(joy, in.index);
    case PAD_INPUT_HAT:
        return in.index < SDL_JoystickNumHats(joy) && (SDL_JoystickGetHat(joy, in.index) & in.hatMask);
    case PAD_INPUT_AXIS:
        return in.index < SDL_JoystickNumAxes(joy) && SDL_JoystickGetAxis(joy, in.index) > AXIS_HALF;
    case PAD_INPUT_PAD_BUTTON:
        return pad && SDL_GameControllerGetButton(pad, (SDL_GameControllerButton)in.index);
    case PAD_INPUT_PAD_AXIS:
        return pad && SDL_GameControllerGetAxis(pad, (SDL_GameControllerAxis)in.index) > AXIS_HALF;
    default:
        return false;
    }
}

// A controller with a profile: each action where its line says. Green and red confirm and go
// back in menus, as A and B do.
uint32_t profileWord(SDL_JoystickID id, const TPadProfile& profile)
{
    static const int actionBit[PAD_ACTIONS] = {
        WIZ_BUTTON_CONFIRM, WIZ_BUTTON_BACK, WIZ_BUTTON_YELLOW, WIZ_BUTTON_BLUE, WIZ_BUTTON_ORANGE,
        WIZ_BUTTON_STRUM_UP, WIZ_BUTTON_STRUM_DOWN, WIZ_BUTTON_PAUSE, WIZ_BUTTON_STAR_POWER,
    };
    SDL_Joystick* joy = SDL_JoystickFromInstanceID(id);
    if (!joy)
        return 0;
    SDL_GameController* pad = SDL_GameControllerFromInstanceID(id);
    uint32_t word = 0;
    for (int k = 0; k < PAD_ACTIONS; k++)
        if (inputHeld(joy, pad, profile.action[k]))
            word |= 1u << actionBit[k];
    return word;
}

uint32_t controllerWord(SDL_JoystickID id, const TPadProfile* profile)
{
    if (profile)
        return profileWord(id, *profile);
    uint32_t word = 0;
    if (SDL_GameController* pad = SDL_GameControllerFromInstanceID(id)) {
        for (const TButtonBit& b : padButtons)
            if (SDL_GameControllerGetButton(pad, (SDL_GameControllerButton)b.button))
                word |= 1u << b.bit;
        return word;
    }
    SDL_Joystick* joy = SDL_JoystickFromInstanceID(id);
    if (!joy)
        return 0;
    int buttons = SDL_JoystickNumButtons(joy);
    for (const TButtonBit& b : joyButtons)
        if (b.button < buttons && SDL_JoystickGetButton(joy, b.button))
            word |= 1u << b.bit;
    if (SDL_JoystickNumHats(joy) > 0) {
        Uint8 hat = SDL_JoystickGetHat(joy, 0);
        if (hat & SDL_HAT_UP) word |= 1u << WIZ_BUTTON_STRUM_UP;
        if (hat & SDL_HAT_DOWN) word |= 1u << WIZ_BUTTON_STRUM_DOWN;
    }
    return word;
}

bool validPlayer(int player)
{
    return player >= 0 && player < DEVICE_PLAYERS;
}

}  // namespace

void padAdded(SDL_JoystickID id)
{
    if (findPad(id))
        return;
    SDL_Joystick* joy = SDL_JoystickFromInstanceID(id);
    SDL_JoystickGUID guid = SDL_JoystickGetGUID(joy);
    const TPadProfile* profile =
        findPadProfile(SDL_JoystickGetVendor(joy), SDL_JoystickGetProduct(joy));
    // The controller a player lost comes back to that player.
    for (int i = 0; i < padCount; i++) {
        TPad& pad = pads[i];
        if (!pad.present && memcmp(&pad.guid, &guid, sizeof guid) == 0) {
            pad.device = id;
            pad.present = true;
            pad.profile = profile;
            pad.word = controllerWord(id, profile);
            return;
        }
    }
    if (padCount == MAX_PADS)
        return;
    // Buttons held as it arrives are no press: the word starts as what it holds.
    pads[padCount++] = TPad{id, -1, true, guid, controllerWord(id, profile), profile};
}

void padRemoved(SDL_JoystickID id)
{
    for (int i = 0; i < padCount; i++) {
        if (!pads[i].present || pads[i].device != id)
            continue;
        if (pads[i].player >= 0) {
            pads[i].present = false;
            pads[i].word = 0;
        } else {
            removePad(i);
        }
        return;
    }
}

void readPadPlayers(uint32_t keyboard, bool secondSet, uint32_t keyboard2, TPlayerWords& words)
{
    words = TPlayerWords();
    keyboardPad(KEYBOARD_DEVICE);
    // The second key set comes and goes with its map, like a controller of nobody.
    TPad* second = findPad(SECOND_KEYBOARD_DEVICE);
    if (secondSet && !second)
        keyboardPad(SECOND_KEYBOARD_DEVICE);
    else if (!secondSet && second)
        removePad((int)(second - pads));
    uint32_t player[DEVICE_PLAYERS] = {};
    for (int i = 0; i < padCount; i++) {
        TPad& pad = pads[i];
        if (!pad.present) {
            words.lost |= (uint8_t)(1u << pad.player);
            continue;
        }
        uint32_t word = pad.device == KEYBOARD_DEVICE          ? keyboard
                        : pad.device == SECOND_KEYBOARD_DEVICE ? keyboard2
                                                               : controllerWord(pad.device,
                                                                                pad.profile);
        uint32_t pressed = word & ~pad.word;
        pad.word = word;
        if (pad.player >= 0) {
            player[pad.player] |= word;
            words.attached |= (uint8_t)(1u << pad.player);
            continue;
        }
        if (validPlayer(freePlayer))
            player[freePlayer] |= word;
        if (pressed && words.joinDevice == NO_DEVICE)
            words.joinDevice = pad.device;
    }
    for (int p = 0; p < DEVICE_PLAYERS; p++)
        words.buttons[p] = player[p];
    words.attached |= 1;  // player 0 always has the keyboard's place
}

void givePad(int device, int player)
{
    TPad* pad = device == KEYBOARD_DEVICE ? keyboardPad(device) : findPad(device);
    if (pad)
        pad->player = validPlayer(player) ? player : -1;
}

void freePlayerPads(int player)
{
    for (int i = padCount - 1; i >= 0; i--) {
        if (pads[i].player != player)
            continue;
        if (pads[i].present)
            pads[i].player = -1;
        else
            removePad(i);  // a lost controller of a player who left is nobody's to wait for
    }
}

void setFreePadPlayer(int player)
{
    freePlayer = validPlayer(player) ? player : -1;
}

void padName(int device, char* buf, int size)
{
    if (size <= 0)
        return;
    buf[0] = 0;
    if (isKeyboard(device)) {
        nprintf(buf, size, device == KEYBOARD_DEVICE ? "Keyboard" : "Keyboard, second keys");
        return;
    }
    const char* name = nullptr;
    if (SDL_GameController* pad = SDL_GameControllerFromInstanceID(device))
        name = SDL_GameControllerName(pad);
    else if (SDL_Joystick* joy = SDL_JoystickFromInstanceID(device))
        name = SDL_JoystickName(joy);
    nprintf(buf, size, "%s", name ? name : "Controller");
}

const TPadProfile* padProfile(SDL_JoystickID id)
{
    TPad* pad = findPad(id);
    return pad ? pad->profile : nullptr;
}

void resetPadPlayers()
{
    padCount = 0;
    freePlayer = 0;
}
