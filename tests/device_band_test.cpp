// Band input: each controller belongs to one player, through the desktop backend with SDL's
// virtual joysticks (plain joysticks with vendor and product ids, as USB guitars report), and the
// per-player words of the scripted device.
#include <SDL.h>
#include <gtest/gtest.h>

#include "device/hw_desktop.h"
#include "device/input_wiz.h"
#include "device/pad_profiles.h"
#include "device/pads_desktop.h"
#include "device/platform_wiz.h"
#include "support/scripted_device.h"
#include "support/temp_dir.h"

#include <fstream>
#include <string>

namespace {

// Plain-joystick buttons (device/pads_desktop.cpp): 0 green and confirm, 1 red and back, 2
// yellow.
const int JOY_GREEN = 0, JOY_RED = 1, JOY_YELLOW = 2;

// The desktop backend with virtual controllers plugged in as the test asks.
struct BandDevices : public ::testing::Test {
    TDesktopBackend desktop;

    void SetUp() override
    {
        setDeviceBackend(&desktop);
        initPlatform();
        resetInputs();
    }
    void TearDown() override
    {
        for (int i = SDL_NumJoysticks() - 1; i >= 0; i--)
            if (SDL_JoystickIsVirtual(i))
                SDL_JoystickDetachVirtual(i);
        updateInputs(0);
        resetInputs();
        exitPlatform();
    }
    // Plugs in a guitar-like joystick with the ids; returns its instance id once the pump has
    // seen it.
    SDL_JoystickID plug(uint16_t vendor, uint16_t product)
    {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GUITAR;
        desc.naxes = 5;
        desc.nbuttons = 10;
        desc.nhats = 1;
        desc.vendor_id = vendor;
        desc.product_id = product;
        desc.name = "Test Guitar";
        int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        updateInputs(0);  // the pump sees it arrive and opens it
        return SDL_JoystickGetDeviceInstanceID(index);
    }
    void unplug(SDL_JoystickID id)
    {
        for (int i = 0; i < SDL_NumJoysticks(); i++)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) {
                SDL_JoystickDetachVirtual(i);
                break;
            }
        updateInputs(0);
    }
    // A key goes down or up on the keyboard, then one frame is read.
    void key(int code, bool down)
    {
        SDL_Event event;
        SDL_zero(event);
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.keysym.sym = code;
        SDL_PushEvent(&event);
        updateInputs(0);
    }
    // Holds (or lets go of) a button of a controller, then reads one frame.
    void hold(SDL_JoystickID id, int button, bool down)
    {
        SDL_Joystick* joy = SDL_JoystickFromInstanceID(id);
        ASSERT_NE(joy, nullptr);
        SDL_JoystickSetVirtualButton(joy, button, down ? 1 : 0);
        updateInputs(0);
    }
};

// A device of nobody feeds the first player (so anyone can use the menus) and asks to join; given
// to a player, its presses reach that player only, and the press that joined is no press in the
// player's own menus.
TEST_F(BandDevices, AControllerGivenToAPlayerReachesOnlyThatPlayer)
{
    SDL_JoystickID a = plug(0x1234, 0x0001), b = plug(0x1234, 0x0002);
    hold(a, JOY_GREEN, true);
    EXPECT_TRUE(getInputPress(0) & INPUT_MENU_CONFIRM);
    EXPECT_EQ(joiningDevice(), a);
    EXPECT_EQ(getInputState(1) & INPUT_FRET_GREEN, 0u);

    giveDeviceToPlayer(a, 1);
    setFreeDevicePlayer(-1);
    updateInputs(0);  // still held: player 1 holds green, but did not press it
    EXPECT_TRUE(getInputState(1) & INPUT_FRET_GREEN);
    EXPECT_TRUE(getInputState(1) & INPUT_GUITAR_CONTROLLER);
    EXPECT_EQ(getInputPress(1) & INPUT_FRET_GREEN, 0u);
    EXPECT_EQ(getInputState(0) & INPUT_FRET_GREEN, 0u);
    EXPECT_TRUE(playerHasDevice(1));
    EXPECT_FALSE(playerHasDevice(2));
    EXPECT_EQ(joiningDevice(), NO_DEVICE);  // a pressed nothing new, and is no longer free

    hold(a, JOY_YELLOW, true);
    EXPECT_TRUE(getInputPress(1) & INPUT_FRET_YELLOW);
    EXPECT_EQ(getInputState(0) & INPUT_FRET_YELLOW, 0u);
    EXPECT_EQ(getInputState(2), 0u);

    // b belongs to nobody, who feeds nobody now: it only asks to join.
    hold(b, JOY_RED, true);
    EXPECT_EQ(getInputState(0) & INPUT_FRET_RED, 0u);
    EXPECT_EQ(getInputState(1) & INPUT_FRET_RED, 0u);
    EXPECT_EQ(joiningDevice(), b);
    giveDeviceToPlayer(b, 2);
    updateInputs(0);
    hold(b, JOY_RED, false);
    hold(b, JOY_RED, true);
    EXPECT_TRUE(getInputPress(2) & INPUT_MENU_BACK);
    EXPECT_EQ(getInputPress(1) & INPUT_MENU_BACK, 0u);

    // A player who leaves gives the controller back to nobody, which feeds player 0 again.
    freePlayerDevices(1);
    setFreeDevicePlayer(0);
    hold(a, JOY_YELLOW, false);
    hold(a, JOY_YELLOW, true);
    EXPECT_TRUE(getInputPress(0) & INPUT_FRET_YELLOW);
    EXPECT_EQ(getInputState(1), 0u);
    EXPECT_FALSE(playerHasDevice(1));
}

// A controller that goes away from its player leaves the player without it (and says so) until
// the same controller comes back, which gives the player back; another one does not.
TEST_F(BandDevices, AControllerThatLeavesAndComesBackIsTheSamePlayersAgain)
{
    SDL_JoystickID a = plug(0x1234, 0x0001);
    plug(0x1234, 0x0002);
    giveDeviceToPlayer(a, 1);
    setFreeDevicePlayer(-1);
    updateInputs(0);
    EXPECT_FALSE(playerLostDevice(1));

    unplug(a);
    EXPECT_TRUE(playerLostDevice(1));
    EXPECT_FALSE(playerHasDevice(1));
    EXPECT_EQ(getInputState(1), 0u);

    SDL_JoystickID other = plug(0x1234, 0x0003);
    EXPECT_TRUE(playerLostDevice(1));  // a different controller is nobody's
    hold(other, JOY_GREEN, true);
    EXPECT_EQ(getInputState(1) & INPUT_FRET_GREEN, 0u);
    EXPECT_EQ(joiningDevice(), other);

    SDL_JoystickID back = plug(0x1234, 0x0001);
    EXPECT_FALSE(playerLostDevice(1));
    EXPECT_TRUE(playerHasDevice(1));
    hold(back, JOY_YELLOW, true);
    EXPECT_TRUE(getInputPress(1) & INPUT_FRET_YELLOW);

    // A player who leaves while the controller is away stops waiting for it.
    unplug(back);
    EXPECT_TRUE(playerLostDevice(1));
    freePlayerDevices(1);
    updateInputs(0);
    EXPECT_FALSE(playerLostDevice(1));
    SDL_JoystickID again = plug(0x1234, 0x0001);
    hold(again, JOY_GREEN, true);
    EXPECT_EQ(getInputState(1), 0u);
    EXPECT_EQ(joiningDevice(), again);
}

// The keyboard's second key set is a device of its own once any of its keys is mapped: it asks
// to join, its keys reach only the player given it, and a key of it presses nothing in the
// first set, not even where the first set has it as an alias.
TEST_F(BandDevices, TheSecondKeySetIsADeviceOfItsOwnOnceMapped)
{
    key(SDLK_q, true);
    EXPECT_EQ(joiningDevice(), NO_DEVICE);  // unmapped: q is no key of play
    key(SDLK_q, false);
    setKeyboardKey(KEYMAP_SIZE + 0, SDLK_q);  // green
    setKeyboardKey(KEYMAP_SIZE + 2, SDLK_1);  // yellow; 1 is green in the first set
    updateInputs(0);
    key(SDLK_q, true);
    EXPECT_EQ(joiningDevice(), SECOND_KEYBOARD_DEVICE);
    EXPECT_TRUE(getInputState(0) & INPUT_FRET_GREEN);  // nobody's keys feed player 0
    giveDeviceToPlayer(SECOND_KEYBOARD_DEVICE, 1);
    setFreeDevicePlayer(-1);
    key(SDLK_q, false);
    key(SDLK_1, true);
    EXPECT_EQ(getInputState(1) & (INPUT_FRET_GREEN | INPUT_FRET_YELLOW), INPUT_FRET_YELLOW);
    EXPECT_EQ(getInputState(0) & INPUT_FRET_GREEN, 0u);
    key(SDLK_1, false);
    key(SDLK_F1, true);  // the first set, nobody's now: it only asks to join
    EXPECT_EQ(joiningDevice(), KEYBOARD_DEVICE);
    EXPECT_EQ(getInputState(1) & INPUT_FRET_GREEN, 0u);
    key(SDLK_F1, false);
    for (int i = 0; i < KEYMAP_SIZE; i++)
        setKeyboardKey(KEYMAP_SIZE + i, 0);
}

// A controller whose ids have a line in the profiles is read as its line says; one without is
// read as before. Lines that cannot be read are counted and skipped.
TEST_F(BandDevices, AProfileFoundByItsIdsPutsTheFretsWhereItsLineSays)
{
    TTempDir tmp;
    std::ofstream(tmp.file("controllers.txt"))
        << "# a test guitar whose frets are buttons 5 to 9\n"
           "1234:00aa guitar green=b5 red=b6 yellow=b7 blue=b8 orange=b9 strumup=h0up "
           "strumdown=h0down whammy=a3 tilt=a4 \"Odd Guitar\"\n"
           "\n"
           "this is no line\n";
    int bad = -1, first = -1;
    EXPECT_EQ(loadPadProfiles(tmp.file("controllers.txt").c_str(), &bad, &first), 1);
    EXPECT_EQ(bad, 1);
    EXPECT_EQ(first, 4);
    SDL_JoystickID odd = plug(0x1234, 0x00aa), plain = plug(0x1234, 0x00bb);
    const struct {
        SDL_JoystickID id;
        int button;
        uint32_t state;
    } presses[] = {
        {odd, 5, INPUT_FRET_GREEN | INPUT_DRUM_LANE2},  // green confirms in menus too
        {odd, 7, INPUT_FRET_YELLOW},
        {odd, 0, 0},                                    // not in its line
        {plain, 0, INPUT_FRET_GREEN | INPUT_DRUM_LANE2},  // the usual plain-joystick layout
        {plain, 8, 0},                                  // no fret, no pad
    };
    for (const auto& p : presses) {
        SCOPED_TRACE(p.button);
        hold(p.id, p.button, true);
        EXPECT_EQ(getInputState(0) & ~INPUT_BUILTIN_PAD, p.state);
        hold(p.id, p.button, false);
    }
    SDL_JoystickSetVirtualHat(SDL_JoystickFromInstanceID(odd), 0, SDL_HAT_DOWN);
    updateInputs(0);
    EXPECT_TRUE(getInputState(0) & INPUT_STRUM_DOWN);
    clearPadProfiles();
}

TEST(PadProfiles, LinesAreReadOrRefusedWhole)
{
    const struct {
        const char* line;
        bool read;
    } cases[] = {
        {"1430:4748 guitar green=pad:a whammy=padaxis:rightx \"X-plorer\"", true},
        {"  1bad:2 pad green=b0 strumup=h0up strumdown=h1down\r\n", true},
        {"# 1430:4748 guitar green=b0", false},
        {"1430 guitar green=b0", false},
        {"12345:0001 guitar green=b0", false},
        {"1430:4748 drums green=b0", false},
        {"1430:4748 guitar", false},
        {"1430:4748 guitar purple=b0", false},
        {"1430:4748 guitar green=b256", false},
        {"1430:4748 guitar green=bx", false},
        {"1430:4748 guitar whammy=b1", false},
        {"1430:4748 guitar green=pad:nothing", false},
        {"1430:4748 guitar green=h0sideways", false},
        {"1430:4748 guitar green=b0 \"no end", false},
        {"1430:4748 guitar green=b0 \"name\" more", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        TPadProfile profile;
        EXPECT_EQ(parsePadProfile(c.line, &profile), c.read);
    }
    TPadProfile profile;
    ASSERT_TRUE(parsePadProfile(cases[0].line, &profile));
    EXPECT_EQ(profile.vendor, 0x1430);
    EXPECT_EQ(profile.product, 0x4748);
    EXPECT_TRUE(profile.guitar);
    EXPECT_EQ(profile.action[PAD_GREEN].kind, PAD_INPUT_PAD_BUTTON);
    EXPECT_EQ(profile.action[PAD_RED].kind, PAD_INPUT_NONE);
    EXPECT_EQ(profile.whammy.kind, PAD_INPUT_PAD_AXIS);
    EXPECT_STREQ(profile.name, "X-plorer");
    // The shipped file: every line read.
    int bad = -1, first = -1;
    EXPECT_GE(loadPadProfiles(CHORDVOLT_SOURCE_DIR "/data/controllers.txt", &bad, &first), 2);
    EXPECT_EQ(bad, 0) << "line " << first;
    EXPECT_NE(findPadProfile(0x1430, 0x4748), nullptr);
    EXPECT_EQ(findPadProfile(0x1430, 0x4749), nullptr);
    clearPadProfiles();
}

// The scripted device hands each player a word of their own; players past the band and numbers
// outside -1..4 read nothing; -1 reads them all.
TEST(BandInput, ScriptedPlayersHaveWordsOfTheirOwn)
{
    TScriptedBackend* dev = installScriptedDevice();
    TPlayerWords words;
    words.buttons[1] = button(WIZ_BUTTON_YELLOW);
    words.buttons[3] = button(WIZ_BUTTON_STRUM_DOWN);
    words.attached = 1 | 2 | 8;
    dev->playerFrames.push_back(words);
    dev->press({button(WIZ_BUTTON_GREEN)});
    updateInputs(0);
    const struct {
        int player;
        uint32_t state;
    } cases[] = {
        {0, INPUT_BUILTIN_PAD | INPUT_FRET_GREEN},
        {1, INPUT_GUITAR_CONTROLLER | INPUT_FRET_YELLOW},
        {2, 0},
        {3, INPUT_GUITAR_CONTROLLER | INPUT_STRUM_DOWN},
        {4, 0},
        {5, 0},
        {-2, 0},
        {-1, INPUT_BUILTIN_PAD | INPUT_GUITAR_CONTROLLER | INPUT_FRET_GREEN | INPUT_FRET_YELLOW |
                 INPUT_STRUM_DOWN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.player);
        EXPECT_EQ(getInputState(c.player), c.state);
        EXPECT_EQ(getInputPress(c.player) & ~INPUT_CONTROLLER_MASK,
                  c.state & ~INPUT_CONTROLLER_MASK);
    }
    // Held on: no new presses for anyone.
    updateInputs(0);
    for (int p = -1; p < 5; p++)
        EXPECT_EQ(getInputPress(p) & ~INPUT_CONTROLLER_MASK, 0u) << p;
}

}  // namespace
