#include "device/default_backend.h"
#include "device/hw_desktop.h"

#include <SDL.h>

#include <cstdlib>
#include <ctime>

#include "device/axes_desktop.h"
#include "device/input_wiz.h"

// Keyboard map entries 0..12 press these device buttons; 13..15 are free for the player;
// 16..23 are the drum kit's kick, red, yellow / blue / green pad and yellow / blue / green
// cymbal. Entry 12 (keymap:13 in the settings file) was free before star power took it, and
// entries 16..23 did not exist before drums had keys: files written then hold 0 there or
// nothing, which names no key, so loading them keeps the defaults.
const int keymapButtonBit[KEYMAP_SIZE] = {
    WIZ_BUTTON_GREEN, WIZ_BUTTON_RED, WIZ_BUTTON_YELLOW, WIZ_BUTTON_BLUE, WIZ_BUTTON_ORANGE,
    WIZ_BUTTON_STRUM_UP, WIZ_BUTTON_STRUM_DOWN, WIZ_BUTTON_CONFIRM, WIZ_BUTTON_BACK,
    WIZ_BUTTON_PAUSE, WIZ_BUTTON_VOLUP, WIZ_BUTTON_VOLDOWN, WIZ_BUTTON_STAR_POWER, -1, -1, -1,
    WIZ_BUTTON_DRUM_FIRST, WIZ_BUTTON_DRUM_FIRST + 1, WIZ_BUTTON_DRUM_FIRST + 2,
    WIZ_BUTTON_DRUM_FIRST + 3, WIZ_BUTTON_DRUM_FIRST + 4, WIZ_BUTTON_DRUM_FIRST + 5,
    WIZ_BUTTON_DRUM_FIRST + 6, WIZ_BUTTON_DRUM_FIRST + 7,
};
// Drums on the keyboard: the kick under the left thumb (X), the pads on the home row (A red,
// S yellow, D blue, F green) and the cymbals above them (W yellow, E blue, R green).
const int keymapDefaultKey[KEYMAP_SIZE] = {
    SDLK_F1, SDLK_F2, SDLK_F3, SDLK_F4, SDLK_F5, SDLK_UP, SDLK_DOWN, SDLK_RETURN,
    SDLK_ESCAPE, SDLK_p, SDLK_PLUS, SDLK_MINUS, SDLK_RSHIFT, 0, 0, 0,
    SDLK_x, SDLK_a, SDLK_s, SDLK_d, SDLK_f, SDLK_w, SDLK_e, SDLK_r,
};

// Keys that always work besides the map: number keys for frets, the second back key, the
// keypad's enter and volume keys, '=' (the unshifted '+'), and Space for star power.
struct TKeyAlias {
    int key;
    int bit;
};
static const TKeyAlias keyAliases[] = {
    {SDLK_1, WIZ_BUTTON_GREEN}, {SDLK_2, WIZ_BUTTON_RED}, {SDLK_3, WIZ_BUTTON_YELLOW},
    {SDLK_4, WIZ_BUTTON_BLUE}, {SDLK_5, WIZ_BUTTON_ORANGE}, {SDLK_BACKSPACE, WIZ_BUTTON_BACK},
    {SDLK_KP_ENTER, WIZ_BUTTON_CONFIRM}, {SDLK_KP_PLUS, WIZ_BUTTON_VOLUP},
    {SDLK_KP_MINUS, WIZ_BUTTON_VOLDOWN}, {SDLK_EQUALS, WIZ_BUTTON_VOLUP},
    {SDLK_SPACE, WIZ_BUTTON_STAR_POWER},
};

// SDL game controller buttons: a guitar controller reports its frets as A, B, Y, X and the
// left shoulder, so those are the five frets; A and B also confirm and go back in menus. Back
// (Select) switches star power on.
static const TKeyAlias padButtons[] = {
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

// A plain joystick (most USB guitars): buttons 0..4 are the frets in order, 9 is start.
static const TKeyAlias joyButtons[] = {
    {0, WIZ_BUTTON_CONFIRM}, {1, WIZ_BUTTON_BACK}, {2, WIZ_BUTTON_YELLOW},
    {3, WIZ_BUTTON_BLUE}, {4, WIZ_BUTTON_ORANGE}, {9, WIZ_BUTTON_PAUSE},
    {5, WIZ_BUTTON_DRUM_FIRST + 5}, {6, WIZ_BUTTON_DRUM_FIRST + 6}, {7, WIZ_BUTTON_DRUM_FIRST + 7},
};

static const int maxKeysHeld = 32;
static int keysHeld[maxKeysHeld];
// Keys that went down since the last read of the pads: a tap shorter than a frame still
// reaches the game as one frame of the button held.
static int keysTapped[maxKeysHeld];
static const int maxWatchers = 4;
static TEventWatcher watchers[maxWatchers];
static int watcherCount = 0;
static TDesktopBackend* activeDesktop = nullptr;
void (*desktopQuitHandler)() = nullptr;

void addDesktopEventWatcher(TEventWatcher watcher)
{
    if (watcherCount < maxWatchers)
        watchers[watcherCount++] = watcher;
}

static void addKey(int* keys, int key)
{
    for (int i = 0; i < maxKeysHeld; i++)
        if (keys[i] == key)
            return;
    for (int i = 0; i < maxKeysHeld; i++)
        if (keys[i] == 0) {
            keys[i] = key;
            return;
        }
}

static void keyDown(int key)
{
    addKey(keysHeld, key);
    addKey(keysTapped, key);
}

static void keyUp(int key)
{
    for (int i = 0; i < maxKeysHeld; i++)
        if (keysHeld[i] == key)
            keysHeld[i] = 0;
}

static void openController(int index)
{
    if (SDL_IsGameController(index))
        SDL_GameControllerOpen(index);
    else
        SDL_JoystickOpen(index);
}

// Controllers that went away are closed by SDL's own bookkeeping once their handle is closed;
// we look controllers up by instance id on every read, so a vanished one is simply skipped.
static void closeController(SDL_JoystickID id)
{
    if (SDL_GameController* pad = SDL_GameControllerFromInstanceID(id))
        SDL_GameControllerClose(pad);
    else if (SDL_Joystick* joy = SDL_JoystickFromInstanceID(id))
        SDL_JoystickClose(joy);
}

void desktopPumpEvents()
{
    if (!SDL_WasInit(SDL_INIT_EVENTS))
        return;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        bool consumed = false;
        for (int i = 0; i < watcherCount && !consumed; i++)
            consumed = watchers[i](&event) != 0;
        if (consumed)
            continue;
        switch (event.type) {
        case SDL_KEYDOWN:
            keyDown(event.key.keysym.sym);
            break;
        case SDL_KEYUP:
            keyUp(event.key.keysym.sym);
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                for (int& k : keysHeld)
                    k = 0;  // keys released elsewhere would stay held for ever
            break;
        case SDL_JOYDEVICEADDED:
            if (!SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(event.jdevice.which)))
                openController(event.jdevice.which);
            break;
        case SDL_JOYDEVICEREMOVED:
            closeController(event.jdevice.which);
            break;
        case SDL_QUIT:
            if (desktopQuitHandler)
                desktopQuitHandler();
            exit(0);
        default:
            break;
        }
    }
}

static uint32_t controllerButtons()
{
    uint32_t word = 0;
    int count = SDL_NumJoysticks();
    for (int i = 0; i < count; i++) {
        SDL_Joystick* joy = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(i));
        if (!joy)
            continue;
        if (SDL_GameController* pad = SDL_GameControllerFromInstanceID(SDL_JoystickInstanceID(joy))) {
            for (const TKeyAlias& b : padButtons)
                if (SDL_GameControllerGetButton(pad, (SDL_GameControllerButton)b.key))
                    word |= 1u << b.bit;
            continue;
        }
        int buttons = SDL_JoystickNumButtons(joy);
        for (const TKeyAlias& b : joyButtons)
            if (b.key < buttons && SDL_JoystickGetButton(joy, b.key))
                word |= 1u << b.bit;
        if (SDL_JoystickNumHats(joy) > 0) {
            Uint8 hat = SDL_JoystickGetHat(joy, 0);
            if (hat & SDL_HAT_UP) word |= 1u << WIZ_BUTTON_STRUM_UP;
            if (hat & SDL_HAT_DOWN) word |= 1u << WIZ_BUTTON_STRUM_DOWN;
        }
    }
    return word;
}

static uint32_t keyButtons(int key)
{
    uint32_t word = 0;
    for (int i = 0; i < KEYMAP_SIZE && activeDesktop; i++)
        if (keymapButtonBit[i] >= 0 && activeDesktop->getKey(i) == key)
            word |= 1u << keymapButtonBit[i];
    for (const TKeyAlias& a : keyAliases)
        if (a.key == key)
            word |= 1u << a.bit;
    return word;
}

uint32_t desktopHeldButtons()
{
    uint32_t word = 0;
    for (int i = 0; i < maxKeysHeld; i++) {
        if (keysHeld[i])
            word |= keyButtons(keysHeld[i]);
        if (keysTapped[i])
            word |= keyButtons(keysTapped[i]);
    }
    if (SDL_WasInit(SDL_INIT_JOYSTICK))
        word |= controllerButtons();
    return word;
}

static uint64_t monotonicMicroseconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000000u + (uint64_t)ts.tv_nsec / 1000u;
}

TDesktopBackend::TDesktopBackend() : window(nullptr), timerRunning(false), timerStartUs(0)
{
    for (int i = 0; i < KEYMAP_SIZE; i++)
        keymap[i] = keymapDefaultKey[i];
    activeDesktop = this;
}

// The desktop has no physical memory to open: the handle names the emulated window.
int TDesktopBackend::openMemory()
{
    // Controllers are read through SDL; its event loop also carries the keyboard once the
    // display has opened a window.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK | SDL_INIT_EVENTS);
    return 0;
}

void* TDesktopBackend::mapRegisters(int)
{
    window = static_cast<uint32_t*>(calloc(REGISTER_WINDOW_SIZE, 1));
    if (!window)
        return nullptr;
    // All buttons released: the pads read 1 for a button that is up.
    window[REG_BUTTONS_LOW >> 2] = 0xFFFFFFFFu;
    window[REG_BUTTONS_HIGH >> 2] = 0xFFFFFFFFu;
    return window;
}

void TDesktopBackend::unmapRegisters(void* w)
{
    free(w);
    if (w == window)
        window = nullptr;
}

void TDesktopBackend::closeMemory(int)
{
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK | SDL_INIT_EVENTS);
}

void TDesktopBackend::beforeRead(uint32_t offset)
{
    if (offset != REG_BUTTONS_LOW && offset != REG_BUTTONS_HIGH)
        return;
    if (offset == REG_BUTTONS_LOW) {
        // Once per GetButtonState, which reads the low half first: taps reported by the last
        // read are done, then the new events come in.
        for (int& k : keysTapped)
            k = 0;
        desktopPumpEvents();
    }
    uint32_t held = ~desktopHeldButtons();
    volatile uint16_t* regs = MEMREGS16;
    regs[REG_BUTTONS_LOW >> 1] = (uint16_t)(held & 0xFFFF);
    regs[REG_BUTTONS_HIGH >> 1] = (uint16_t)(held >> 16);
}

// The timer counts microseconds once clock generator, enable and start have been written;
// a latch write (0x4B) copies the count into the count register, a stop (0x23) freezes it.
void TDesktopBackend::afterWrite(uint32_t offset)
{
    if (offset != REG_TIMER_CONTROL)
        return;
    uint32_t control = MEMREGS32[REG_TIMER_CONTROL >> 2];
    if (control == 0x6B && MEMREGS32[REG_TIMER_CLKGEN >> 2] == 0x922 &&
        MEMREGS32[REG_TIMER_CLKENB >> 2] == 0x0C) {
        timerRunning = true;
        timerStartUs = monotonicMicroseconds();
        MEMREGS32[REG_TIMER_COUNT >> 2] = 0;
    } else if (control == 0x4B && timerRunning) {
        MEMREGS32[REG_TIMER_COUNT >> 2] = (uint32_t)(monotonicMicroseconds() - timerStartUs);
    } else if (control == 0x23) {
        timerRunning = false;
    }
}

void TDesktopBackend::setKey(int index, int key)
{
    if (index >= 0 && index < KEYMAP_SIZE)
        keymap[index] = key;
}

bool isDesktopKeyCode(int key)
{
    if (key & SDLK_SCANCODE_MASK) {
        int scancode = key & ~SDLK_SCANCODE_MASK;
        return scancode > SDL_SCANCODE_UNKNOWN && scancode < SDL_NUM_SCANCODES;
    }
    return key > 0 && key <= 0x10FFFF;
}

int TDesktopBackend::getKey(int index) const
{
    return index >= 0 && index < KEYMAP_SIZE ? keymap[index] : 0;
}

bool TDesktopBackend::guitarAxes(float* whammy, int* angle)
{
    return desktopGuitarAxes(whammy, angle);
}

// Without a display server (tests, CI) SDL runs its offscreen driver and nothing can be shown.
bool TDesktopBackend::headless() const
{
    const char* driver = getenv("SDL_VIDEODRIVER");
    return driver && (SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0);
}

#ifndef CHORDVOLT_WIZ
TDeviceBackend* createDefaultBackend()
{
    static TDesktopBackend desktop;
    return &desktop;
}
#endif
