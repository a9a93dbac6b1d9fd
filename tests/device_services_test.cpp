/*
 * Drives the device layer through the backend last handed to setDeviceBackend: timer and button
 * registers, mixer volume, clock, and keyboard and joystick input. The register tests use a plain
 * array that logs writes, the desktop tests run the real SDL backend, and the clock tests set the
 * time by hand. The mutex and socket tests need no backend. Where a test starts the platform in
 * its own process, it installs the backend before initPlatform and calls exitPlatform while that
 * local object still exists.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include <SDL.h>

#include "device/hw_desktop.h"
#include "device/input_wiz.h"
#include "device/net_wiz.h"
#include "device/platform_wiz.h"
#include "device/system_wiz.h"
#include "support/scripted_device.h"

namespace {

// The handheld's register logic against an ordinary buffer in place of /dev/mem: nothing
// emulated, every register write recorded in order.
class TFakeWindow : public TDeviceBackend {
public:
    const char* name() const override { return "fake"; }
    int openMemory() override { return openResult; }
    void* mapRegisters(int) override { return mapFails ? nullptr : window; }
    void unmapRegisters(void* w) override { unmapped = (w == window); }
    void closeMemory(int fd) override { closedFd = fd; }
    // Logs the whole 32-bit word read back through MEMREGS32, so the mapping must be in place
    // before the first write. The offset counts bytes and the array counts words: 0x19C4 >> 2 is
    // index 0x671.
    void afterWrite(uint32_t offset) override
    {
        writes.push_back({offset, MEMREGS32[offset >> 2]});
    }
    int mixerWrite(int word) override { mixer = word; return 0; }
    int mixerRead(int* word) override { *word = mixerReadValue; return 0; }

    struct TWrite {
        uint32_t offset, value;
        bool operator==(const TWrite& o) const { return offset == o.offset && value == o.value; }
    };
    // Holds 0x20000 bytes as 32768 words, enough for the highest offset used here, 0xa098. It
    // starts zeroed, which the button registers would report as everything held, so a test must
    // fill both halves before reading buttons.
    uint32_t window[0x20000 / 4] = {};
    std::vector<TWrite> writes;
    int openResult = 7;
    bool mapFails = false;
    bool unmapped = false;
    int closedFd = -1;
    int mixer = -1;
    int mixerReadValue = 0;
};

TEST(DeviceRegisters, StartupAndShutdownProgramTheTimer)
{
    TFakeWindow fake;
    setDeviceBackend(&fake);
    initPlatform();
    EXPECT_EQ(S_MemFD, 7);
    EXPECT_EQ((void*)MEMREGS32, (void*)fake.window);
    // Compared as a whole vector, so an extra, missing or reordered write fails too.
    std::vector<TFakeWindow::TWrite> start = {{0x19C4, 0x922}, {0x19C0, 0x0C}, {0x1988, 0x6B}};
    EXPECT_EQ(fake.writes, start);

    fake.writes.clear();
    // The counter is in microseconds and the division truncates: 123456789 gives 123456 ms.
    fake.window[0x1980 / 4] = 123456789;
    EXPECT_EQ(GetTimerMilliSeconds(), 123456u);
    EXPECT_EQ(fake.window[0x1988 / 4], 0x4Bu);  // latched before the read
    fake.window[0x1980 / 4] = 0xFFFFFFFFu;      // the end of the 32-bit count
    EXPECT_EQ(GetTimerMilliSeconds(), 4294967u);
    EXPECT_GE(getTime(), 0);

    // Buttons read 0 while pressed: low half at 0xa058, high half at 0xa098.
    uint16_t* regs16 = reinterpret_cast<uint16_t*>(fake.window);
    // Offsets are halved because this view has 16-bit elements. Inverting leaves one bit at 0,
    // pressed, and the other fifteen at 1, released.
    regs16[0xa058 / 2] = (uint16_t)~(1u << WIZ_BUTTON_PAUSE);
    regs16[0xa098 / 2] = (uint16_t)~(1u << (WIZ_BUTTON_GREEN - 16));
    EXPECT_EQ(GetButtonState(), button(WIZ_BUTTON_PAUSE) | button(WIZ_BUTTON_GREEN));

    // Reading the timer logs its latch write, so the log is emptied to leave just the shutdown
    // sequence.
    fake.writes.clear();
    exitPlatform();
    std::vector<TFakeWindow::TWrite> stop = {
        {0x19C0, 0x0C}, {0x1988, 0x23}, {0x1980, 0}, {0x19C0, 0}, {0x19C4, 0}};
    EXPECT_EQ(fake.writes, stop);
    EXPECT_TRUE(fake.unmapped);
    EXPECT_EQ(fake.closedFd, 7);
    EXPECT_EQ(S_MemFD, -1);
    EXPECT_EQ(MEMREGS32, nullptr);
    exitPlatform();  // a second run finds nothing to release
    // Closing again with the reset descriptor would have replaced the 7 with -1.
    EXPECT_EQ(fake.closedFd, 7);
}

TEST(DeviceRegisters, MixerGetsTheSameValueForBothChannels)
{
    TFakeWindow fake;
    setDeviceBackend(&fake);
    // Pairs of requested and kept volume; requests outside 0 to 100 are clamped to the nearer end.
    const int cases[][2] = {{150, 100}, {-5, 0}, {42, 42}, {100, 100}, {0, 0}};
    for (const auto& c : cases) {
        SetVolume(c[0]);
        EXPECT_EQ(wizVolume, c[1]);
        // One channel sits in the low byte and the other in the next: 42 becomes 0x2A2A.
        EXPECT_EQ(fake.mixer, c[1] | (c[1] << 8));
    }
    fake.mixerReadValue = 0x3C3C;
    EXPECT_EQ(GetVolume(), 60);
    fake.mixerReadValue = 0x7F7F;  // more than 100 on the mixer reads as 100
    EXPECT_EQ(GetVolume(), 100);
}

TEST(DeviceRegistersDeathTest, UnopenableMemoryEndsStartup)
{
    // The threadsafe style runs the test binary anew for each child instead of continuing from a
    // bare fork. Each statement below runs in that child, so its backend and its exit leave this
    // process alone.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TFakeWindow fake;
            fake.openResult = -1;
            setDeviceBackend(&fake);
            initPlatform();
        },
        testing::ExitedWithCode(255), "/dev/mem open failed\\.");
    // Opening succeeds here and the mapping returns null. The empty pattern matches whatever is
    // printed, so the exit status decides.
    EXPECT_EXIT(
        {
            TFakeWindow fake;
            fake.mapFails = true;
            setDeviceBackend(&fake);
            initPlatform();
        },
        testing::ExitedWithCode(255), "");
}

TEST(DesktopBackend, TimerCountsMicrosecondsOnceStarted)
{
    TDesktopBackend desktop;
    setDeviceBackend(&desktop);
    initPlatform();
    int a = getTime();
    usleep(30000);
    int b = getTime();
    EXPECT_GE(a, 0);
    // The sleep lasts at least 30 ms; 25 leaves slack for rounding to whole milliseconds. The
    // upper bound would catch a result left in microseconds, about 30000.
    EXPECT_GE(b - a, 25);
    EXPECT_LT(b - a, 2000);
    // Without a window nothing is held: every button register reads all ones.
    EXPECT_EQ(regRead16(REG_BUTTONS_LOW), 0xFFFF);
    EXPECT_EQ(GetButtonState(), 0u);
    exitPlatform();
    // A stopped timer no longer moves.
    EXPECT_EQ(GetTimerMilliSeconds(), 0u);
}

TEST(DesktopBackend, KeyMapDefaultsAndVolumeStaysInSoftware)
{
    TDesktopBackend desktop;
    setDeviceBackend(&desktop);
    EXPECT_EQ(getKeyboardKey(0), keymapDefaultKey[0]);
    setKeyboardKey(0, 'q');
    EXPECT_EQ(getKeyboardKey(0), 'q');
    EXPECT_TRUE(desktop.softwareVolume());
    SetVolume(35);
    EXPECT_EQ(GetVolume(), 35);
    SetVolume(1000);
    EXPECT_EQ(GetVolume(), 100);
    int x = 0, y = 0;
    EXPECT_EQ(GetCursorPos(x, y), 0);
}

TEST(DeviceClock, NetStatusComesUpAfterThreeSeconds)
{
    TScriptedBackend* dev = installScriptedDevice();
    dev->timeMs = 1000;
    initNetwork();
    EXPECT_EQ(netStartTime, 1000);
    // 3999 - 1000 is 2999 ms, one short of the three seconds; at 4000 the difference is exactly
    // 3000 and the status turns to 1.
    dev->timeMs = 3999;
    EXPECT_EQ(netStatus(), 0);
    dev->timeMs = 4000;
    EXPECT_EQ(netStatus(), 1);
}

TEST(DeviceClock, MillisecondsFromTheMicrosecondCounter)
{
    TScriptedBackend* dev = installScriptedDevice();
    // 4294967 ms is 4294967000 microseconds, still below 2^32 (4294967296). One millisecond more
    // wraps to 704 microseconds, which truncates to 0 ms.
    dev->timeMs = 4294967;
    EXPECT_EQ(getTime(), 4294967);
    dev->timeMs = 4294968;  // past 2^32 microseconds the counter starts again
    EXPECT_EQ(getTime(), 0);
}

TEST(DeviceMutex, LocksAndUnlocks)
{
    void* m = createMutex();
    ASSERT_NE(m, nullptr);
    lockMutex(m);
    unlockMutex(m);
    destroyMutex(m);
}

TEST(DeviceNet, ConnectFailuresAndLoopbackExchange)
{
    // A port nobody listens on: bind one, note it, close it.
    int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still 0, so the system picks a free one, and getsockname then reads it back.
    ASSERT_EQ(bind(probe, (sockaddr*)&addr, sizeof addr), 0);
    socklen_t len = sizeof addr;
    getsockname(probe, (sockaddr*)&addr, &len);
    int closedPort = ntohs(addr.sin_port);
    close(probe);
    // The result tells which stage failed: -3 the connection, -2 the host name (null included), -1
    // the socket itself.
    EXPECT_EQ(netConnect("127.0.0.1", closedPort), -3);
    EXPECT_EQ(netConnect("no-such-host.invalid", 80), -2);
    EXPECT_EQ(netConnect(nullptr, 80), -2);

    // No descriptors left: the socket itself cannot be made.
    rlimit old;
    getrlimit(RLIMIT_NOFILE, &old);
    rlimit none = old;
    // Only the soft limit drops. The hard limit stays, which lets the old value be restored before
    // the result is checked.
    none.rlim_cur = 0;
    setrlimit(RLIMIT_NOFILE, &none);
    int noSocket = netConnect("127.0.0.1", closedPort);
    setrlimit(RLIMIT_NOFILE, &old);
    EXPECT_EQ(noSocket, -1);

    // A listener on loopback: connect, send, receive, and see the close.
    int server = socket(AF_INET, SOCK_STREAM, 0);
    // The address still holds the closed port from the first part; zero asks for a fresh one.
    addr.sin_port = 0;
    ASSERT_EQ(bind(server, (sockaddr*)&addr, sizeof addr), 0);
    // The backlog lets netConnect finish before accept is called, so one thread can play both
    // ends.
    listen(server, 1);
    getsockname(server, (sockaddr*)&addr, &len);
    int client = netConnect("localhost", ntohs(addr.sin_port));
    ASSERT_GE(client, 0);
    int peer = accept(server, nullptr, nullptr);
    // Success is 0 here, not a byte count, while netRecv returns the number of bytes received.
    EXPECT_EQ(netSend(client, "ping", 4), 0);
    char buffer[8] = {};
    EXPECT_EQ(recv(peer, buffer, sizeof buffer, 0), 4);
    EXPECT_EQ(send(peer, "pong", 4, 0), 4);
    EXPECT_EQ(netRecv(client, buffer, sizeof buffer), 4);
    EXPECT_EQ(memcmp(buffer, "pong", 4), 0);
    close(peer);
    // A plain recv reports the peer's orderly close as 0; netRecv turns it into -1.
    EXPECT_EQ(netRecv(client, buffer, sizeof buffer), -1);
    netClose(client);
    close(server);
}

}  // namespace

namespace {

// A USB guitar seen by SDL as a plain joystick, plugged in and out while the game runs.
TEST(DesktopBackend, JoystickHotPlugAndButtonNumbering)
{
    TDesktopBackend desktop;
    setDeviceBackend(&desktop);
    initPlatform();
    // No axes, ten buttons and one hat.
    int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GUITAR, 0, 10, 1);
    ASSERT_GE(index, 0) << SDL_GetError();
    GetButtonState();  // the pump sees the device arrive and opens it
    // SDL finds a joystick by instance ID only once it is open, so a non-null result shows that
    // the read above opened it.
    SDL_Joystick* joy = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
    ASSERT_NE(joy, nullptr);

    // Indexed by joystick button number: 0 and 1 arrive as confirm and back, 2 to 4 as coloured
    // frets.
    const int frets[5] = {WIZ_BUTTON_CONFIRM, WIZ_BUTTON_BACK, WIZ_BUTTON_YELLOW, WIZ_BUTTON_BLUE,
                          WIZ_BUTTON_ORANGE};
    for (int b = 0; b < 5; b++) {
        SDL_JoystickSetVirtualButton(joy, b, 1);
        SDL_JoystickUpdate();
        EXPECT_EQ(GetButtonState(), button(frets[b])) << b;
        // This release takes effect at the next SDL_JoystickUpdate, so the following exact
        // comparison also proves that the previous button was let go.
        SDL_JoystickSetVirtualButton(joy, b, 0);
    }
    SDL_JoystickSetVirtualHat(joy, 0, SDL_HAT_DOWN);
    SDL_JoystickUpdate();
    EXPECT_EQ(GetButtonState(), button(WIZ_BUTTON_STRUM_DOWN));

    // The hat is still held down at this point, so the zero below shows that unplugging drops held
    // input.
    SDL_JoystickDetachVirtual(index);
    EXPECT_EQ(GetButtonState(), 0u);  // gone: nothing held, nothing crashes
    EXPECT_EQ(GetButtonState(), 0u);
    exitPlatform();
}

}  // namespace

namespace {

// Queues a key event with just its type and key code set. It counts once a later GetButtonState
// pumps the queue.
void sendKey(Uint32 type, SDL_Keycode key)
{
    SDL_Event event = {};
    event.type = type;
    event.key.keysym.sym = key;
    SDL_PushEvent(&event);
}

TEST(DesktopBackend, KeyboardFeedsTheButtonRegisters)
{
    TDesktopBackend desktop;
    setDeviceBackend(&desktop);
    initPlatform();
    const struct {
        SDL_Keycode key;
        int bit;
    } table[] = {
        {SDLK_F1, WIZ_BUTTON_GREEN}, {SDLK_3, WIZ_BUTTON_YELLOW}, {SDLK_F5, WIZ_BUTTON_ORANGE},
        {SDLK_UP, WIZ_BUTTON_STRUM_UP}, {SDLK_DOWN, WIZ_BUTTON_STRUM_DOWN},
        {SDLK_RETURN, WIZ_BUTTON_CONFIRM}, {SDLK_ESCAPE, WIZ_BUTTON_BACK},
        {SDLK_BACKSPACE, WIZ_BUTTON_BACK}, {SDLK_p, WIZ_BUTTON_PAUSE},
        {SDLK_RSHIFT, WIZ_BUTTON_STAR_POWER}, {SDLK_SPACE, WIZ_BUTTON_STAR_POWER},
        {SDLK_KP_PLUS, WIZ_BUTTON_VOLUP}, {SDLK_MINUS, WIZ_BUTTON_VOLDOWN},
    };
    // Exact equality means a key may set no bit but its own. Two keys can share a button, as
    // Escape and Backspace do.
    for (const auto& t : table) {
        sendKey(SDL_KEYDOWN, t.key);
        EXPECT_EQ(GetButtonState(), button(t.bit)) << SDL_GetKeyName(t.key);
        sendKey(SDL_KEYUP, t.key);
        EXPECT_EQ(GetButtonState(), 0u);
    }
    // Down and up between two reads: the next read still sees the key, the one after does not.
    sendKey(SDL_KEYDOWN, SDLK_F2);
    // A press has to be remembered until one read has reported it; going by the latest key state
    // alone would lose this tap.
    sendKey(SDL_KEYUP, SDLK_F2);
    EXPECT_EQ(GetButtonState(), button(WIZ_BUTTON_RED));
    EXPECT_EQ(GetButtonState(), 0u);

    // A remapped entry moves the button to the new key.
    setKeyboardKey(0, SDLK_j);
    sendKey(SDL_KEYDOWN, SDLK_F1);
    EXPECT_EQ(GetButtonState(), 0u);
    // F1 is still down here, so green comes from the new key alone.
    sendKey(SDL_KEYDOWN, SDLK_j);
    EXPECT_EQ(GetButtonState(), button(WIZ_BUTTON_GREEN));
    sendKey(SDL_KEYUP, SDLK_j);
    sendKey(SDL_KEYUP, SDLK_F1);
    exitPlatform();
}

}  // namespace
