// The desktop's stand-in for the handheld: an emulated register window whose timer runs from a
// monotonic clock and whose button registers follow the keyboard and SDL game controllers.
#pragma once
#include <cstdint>

#include "device/input_wiz.h"
#include "device/platform_wiz.h"

union SDL_Event;

// Entries of a key set of the keyboard map: which device button each entry presses.
extern const int keymapButtonBit[KEYMAP_SIZE];
extern const int keymapDefaultKey[KEYMAP_SIZE];

// Device button word of one key set (0 or 1) for the keys held now and tapped since the last
// read (bit n = button n).
uint32_t desktopKeyButtons(int set);

// Other parts of the desktop layer (the window) see every SDL event the input pump reads.
// A watcher returns 1 when it consumed the event.
typedef int (*TEventWatcher)(const SDL_Event* event);
void addDesktopEventWatcher(TEventWatcher watcher);

// Called when the window is closed; the game sets it to save and leave.
extern void (*desktopQuitHandler)();

// An SDL key code: a character's code point, or a scancode with SDL's scancode bit set.
bool isDesktopKeyCode(int key);

class TDesktopBackend : public TDeviceBackend {
public:
    TDesktopBackend();
    const char* name() const override { return "desktop"; }
    int openMemory() override;
    void* mapRegisters(int fd) override;
    void unmapRegisters(void* window) override;
    void closeMemory(int fd) override;
    void beforeRead(uint32_t offset) override;
    void afterWrite(uint32_t offset) override;
    void setKey(int index, int key) override;
    int getKey(int index) const override;
    bool validKey(int key) const override { return isDesktopKeyCode(key); }
    bool guitarAxes(float* whammy, int* angle) override;
    void readPlayers(TPlayerWords& out) override;
    void giveDevice(int device, int player) override;
    void freePlayerDevices(int player) override;
    void setFreeDevicePlayer(int player) override;
    void deviceName(int device, char* buf, int size) override;
    bool headless() const override;
    int takeTypedText(char* buf, int size) override;  // text_input_desktop.cpp
    int takeKeyDown() override;
    void keyName(int key, char* buf, int size) override;

private:
    uint32_t* window;
    bool timerRunning;
    uint64_t timerStartUs;
    int keymap[KEYMAP_ENTRIES];  // the key sets, KEYMAP_SIZE entries each
    TPlayerWords words;  // every player's devices at the last read of the pads
};

// Pumps SDL's event queue: keys, controllers, window events. Safe to call when SDL is down.
void desktopPumpEvents();
