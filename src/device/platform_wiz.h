// The platform seam: the handheld's register window (timer, button pads), the touch screen and
// the master-volume mixer. All game code reaches the hardware through the functions declared here
// and in input_wiz.h / system_wiz.h / net_wiz.h; only TDeviceBackend implementations touch the OS.
#pragma once
#include <cstdint>

#include "device/player_words.h"

// Offsets into the 128 KiB register window at physical 0xC0000000.
enum {
    REG_TIMER_COUNT = 0x1980,    // 32-bit, microseconds
    REG_TIMER_CONTROL = 0x1988,  // 0x6B start, 0x4B latch before a read, 0x23 stop
    REG_TIMER_CLKENB = 0x19C0,   // 0x0C enable, 0 at shutdown
    REG_TIMER_CLKGEN = 0x19C4,   // 0x922 start, 0 at shutdown
    REG_BUTTONS_LOW = 0xa058,    // 16-bit, low half of the button word, 0 = pressed
    REG_BUTTONS_HIGH = 0xa098,   // 16-bit, high half
};
const uint32_t REGISTER_WINDOW_BASE = 0xC0000000u;
const uint32_t REGISTER_WINDOW_SIZE = 0x20000u;

// What lies under the register window. The handheld maps /dev/mem; the desktop emulates the
// timer and the pads in an ordinary buffer; tests script both. Emulated windows get a chance to
// refresh a register before it is read and to react after it is written.
class TDeviceBackend {
public:
    virtual ~TDeviceBackend() {}
    virtual const char* name() const = 0;

    // Register window: a handle (>= 0) or -1, then the mapped window or null.
    virtual int openMemory() = 0;
    virtual void* mapRegisters(int fd) = 0;
    virtual void unmapRegisters(void* window) = 0;
    virtual void closeMemory(int fd) = 0;
    virtual void beforeRead(uint32_t offset) { (void)offset; }
    virtual void afterWrite(uint32_t offset) { (void)offset; }

    // Touch screen: a handle or null; configured is set to 1 when calibration succeeded.
    virtual void* openTouch(int* configured) { *configured = 0; return nullptr; }
    virtual int readTouch(void* touch, int& x, int& y) { (void)touch; (void)x; (void)y; return 0; }
    virtual void closeTouch(void* touch) { (void)touch; }

    // Master-volume mixer, in the OSS word (left in the low byte, right in the next).
    // Both return -1 when there is no hardware mixer; the audio output then scales by wizVolume.
    virtual int mixerWrite(int word) { (void)word; return -1; }
    virtual int mixerRead(int* word) { (void)word; return -1; }
    virtual bool softwareVolume() const { return true; }

    // The keyboard map, 16 entries a key set (input_wiz.h); a build without a keyboard keeps it
    // at 0.
    virtual void setKey(int index, int key) { (void)index; (void)key; }
    virtual int getKey(int index) const { (void)index; return 0; }
    // Whether a number names a key of this build's keyboard; 0 (no key) never does.
    virtual bool validKey(int key) const { return key > 0; }

    // A guitar controller's whammy bar (0 released .. 1 pressed fully) and neck angle in
    // degrees (-90 pointing down .. 90 straight up, 0 level); false when no controller
    // attached reports them. The handheld has neither.
    virtual bool guitarAxes(float* whammy, int* angle) { (void)whammy; (void)angle; return false; }

    // Band play. Each device (a controller, a keyboard key set) belongs to one player or to
    // nobody. Called once per frame after the button registers: the words of players 1..4,
    // who has a device and who lost one, and a device of nobody pressed this frame. A backend
    // of one pad leaves them as they start.
    virtual void readPlayers(TPlayerWords& words) { words = TPlayerWords(); }
    // Gives a device to a player (0..DEVICE_PLAYERS-1), or back to nobody with player -1.
    virtual void giveDevice(int device, int player) { (void)device; (void)player; }
    // Every device of the player goes back to nobody (the player left).
    virtual void freePlayerDevices(int player) { (void)player; }
    // The player whose word also holds the presses of devices that belong to nobody (-1:
    // none), so one person can use any controller in the menus. 0 at start.
    virtual void setFreeDevicePlayer(int player) { (void)player; }
    // A device's name for the screen ("Keyboard", the controller's own name); "" if unknown.
    virtual void deviceName(int device, char* buf, int size)
    {
        (void)device;
        if (size > 0)
            buf[0] = 0;
    }

    // A key that went down since the last call, as a key code (0: none; a device without a
    // keyboard never has one), and a key code's name for the screen.
    virtual int takeKeyDown() { return 0; }
    virtual void keyName(int key, char* buf, int size)
    {
        (void)key;
        if (size > 0)
            buf[0] = 0;
    }

    // True when there is no window system: the display draws into an off-screen surface.
    virtual bool headless() const { return false; }

    // False when the machine has no sound device to open: the game then plays silently.
    virtual bool soundDevice() const { return true; }

    // Text typed on a keyboard since the last call, as UTF-8 into buf (always terminated, cut
    // at a character boundary when it does not fit); returns its length. A device without a
    // keyboard never has any.
    virtual int takeTypedText(char* buf, int size) { if (size > 0) buf[0] = 0; return 0; }
};

// The backend in use: the desktop emulation or, in a handheld build, the real hardware.
// Tests install a scripted one before initPlatform.
TDeviceBackend* deviceBackend();
void setDeviceBackend(TDeviceBackend* backend);

extern int S_MemFD;
extern volatile uint32_t* MEMREGS32;  // null while not mapped
extern volatile uint16_t* MEMREGS16;
extern void* S_TouchScreenDevice;

uint32_t regRead32(uint32_t offset);
uint16_t regRead16(uint32_t offset);
void regWrite32(uint32_t offset, uint32_t value);

void initPlatform();
void exitPlatform();
