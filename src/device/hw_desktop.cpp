#include "device/default_backend.h"
#include "device/hw_desktop.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "device/axes_desktop.h"
#include "device/input_wiz.h"
#include "device/pad_profiles.h"
#include "device/pads_desktop.h"
#include "device/strfunc.h"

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

// The first key that went down since the Controls screen last asked.
static int firstKeyDown = 0;

static void keyDown(int key)
{
    addKey(keysHeld, key);
    addKey(keysTapped, key);
    if (!firstKeyDown)
        firstKeyDown = key;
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
        case SDL_JOYDEVICEADDED: {
            SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(event.jdevice.which);
            if (!SDL_JoystickFromInstanceID(id))
                openController(event.jdevice.which);
            if (SDL_JoystickFromInstanceID(id))
                padAdded(id);
            break;
        }
        case SDL_JOYDEVICEREMOVED:
            padRemoved(event.jdevice.which);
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

// The buttons a key presses in one key set (0 or 1). A key of the second set belongs to it
// alone: it presses nothing in the first, not even as one of the first set's aliases.
static uint32_t keyButtons(int set, int key)
{
    uint32_t word = 0;
    if (!activeDesktop)
        return 0;
    for (int i = 0; i < KEYMAP_SIZE; i++) {
        if (keymapButtonBit[i] < 0 || activeDesktop->getKey(KEYMAP_SIZE + i) != key)
            continue;
        if (set == 0)
            return 0;
        word |= 1u << keymapButtonBit[i];
    }
    if (set == 1)
        return word;
    for (int i = 0; i < KEYMAP_SIZE; i++)
        if (keymapButtonBit[i] >= 0 && activeDesktop->getKey(i) == key)
            word |= 1u << keymapButtonBit[i];
    for (const TKeyAlias& a : keyAliases)
        if (a.key == key)
            word |= 1u << a.bit;
    return word;
}

uint32_t desktopKeyButtons(int set)
{
    uint32_t word = 0;
    for (int i = 0; i < maxKeysHeld; i++) {
        if (keysHeld[i])
            word |= keyButtons(set, keysHeld[i]);
        if (keysTapped[i])
            word |= keyButtons(set, keysTapped[i]);
    }
    return word;
}

// Whether the second key set has any key of play: then it is a device of its own.
static bool secondKeySetMapped()
{
    for (int i = 0; i < KEYMAP_SIZE && activeDesktop; i++)
        if (keymapButtonBit[i] >= 0 && activeDesktop->getKey(KEYMAP_SIZE + i) != 0)
            return true;
    return false;
}

static uint64_t monotonicMicroseconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000000u + (uint64_t)ts.tv_nsec / 1000u;
}

TDesktopBackend::TDesktopBackend() : window(nullptr), timerRunning(false), timerStartUs(0)
{
    for (int i = 0; i < KEYMAP_ENTRIES; i++)
        keymap[i] = i < KEYMAP_SIZE ? keymapDefaultKey[i] : 0;  // the second set starts unmapped
    activeDesktop = this;
}

// The controller profiles beside the game (controllers.txt): a file that is missing is no
// error, lines that cannot be read are named on standard error and skipped.
static void loadControllerProfiles()
{
    int bad = 0, first = 0;
    loadPadProfiles(CONTROLLER_PROFILES_FILE, &bad, &first);
    if (bad > 0)
        fprintf(stderr, "chordvolt: %s: %i line%s not read (the first is line %i)\n",
                CONTROLLER_PROFILES_FILE, bad, bad == 1 ? "" : "s", first);
}

// The desktop has no physical memory to open: the handle names the emulated window.
int TDesktopBackend::openMemory()
{
    // Controllers are read through SDL; its event loop also carries the keyboard once the
    // display has opened a window.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK | SDL_INIT_EVENTS);
    resetPadPlayers();  // the controllers come in again as SDL reports them
    loadControllerProfiles();
    words = TPlayerWords();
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
        readPadPlayers(desktopKeyButtons(0), secondKeySetMapped(), desktopKeyButtons(1),
                       words);
    }
    uint32_t held = ~words.buttons[0];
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
    if (index >= 0 && index < KEYMAP_ENTRIES)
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
    return index >= 0 && index < KEYMAP_ENTRIES ? keymap[index] : 0;
}

void TDesktopBackend::readPlayers(TPlayerWords& out)
{
    out = words;
    out.buttons[0] = 0;  // player 0's word is the register window's
}

void TDesktopBackend::giveDevice(int device, int player)
{
    givePad(device, player);
}

void TDesktopBackend::freePlayerDevices(int player)
{
    freePlayerPads(player);
}

void TDesktopBackend::setFreeDevicePlayer(int player)
{
    setFreePadPlayer(player);
}

void TDesktopBackend::deviceName(int device, char* buf, int size)
{
    padName(device, buf, size);
}

int TDesktopBackend::takeKeyDown()
{
    int key = firstKeyDown;
    firstKeyDown = 0;
    return key;
}

void TDesktopBackend::keyName(int key, char* buf, int size)
{
    if (size <= 0)
        return;
    const char* name = isDesktopKeyCode(key) ? SDL_GetKeyName(key) : "";
    nprintf(buf, size, "%s", name ? name : "");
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
