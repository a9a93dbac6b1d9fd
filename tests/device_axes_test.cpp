// A guitar controller's whammy bar and tilt sensor, from an SDL virtual joystick through the
// desktop backend to getInputWhammy, getInputAngle and star power.
#include <gtest/gtest.h>

#include <SDL.h>

#include "device/hw_desktop.h"
#include "device/input_axes.h"
#include "device/input_wiz.h"
#include "device/platform_wiz.h"
#include "player/player.h"
#include "game/play_input.h"
#include "play/play_star.h"
#include "support/scripted_device.h"

namespace {

const int WHAMMY_AXIS = 3;
const int TILT_AXIS = 4;

// The desktop backend with a virtual guitar of five axes plugged in and opened.
struct GuitarAxes : public ::testing::Test {
    TDesktopBackend desktop;
    int index = -1;
    SDL_Joystick* joy = nullptr;

    void SetUp() override
    {
        setDeviceBackend(&desktop);
        initPlatform();
        resetInputs();
        index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GUITAR, 5, 10, 1);
        ASSERT_GE(index, 0) << SDL_GetError();
        updateInputs(0);  // the pump sees the guitar arrive and opens it
        joy = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
        ASSERT_NE(joy, nullptr);
        setAxes(-32768, 0);
    }
    void TearDown() override
    {
        if (index >= 0)
            SDL_JoystickDetachVirtual(index);
        resetInputs();
        exitPlatform();
    }
    // Moves the bar and the neck, then reads the input of one frame.
    void setAxes(int whammy, int tilt)
    {
        SDL_JoystickSetVirtualAxis(joy, WHAMMY_AXIS, (Sint16)whammy);
        SDL_JoystickSetVirtualAxis(joy, TILT_AXIS, (Sint16)tilt);
        updateInputs(0);
    }
};

TEST_F(GuitarAxes, WhammyAndAngleReachTheInputCalls)
{
    const struct {
        int whammyAxis, tiltAxis;
        float whammy;
        int angle;
    } cases[] = {
        {-32768, 0, 0.0f, 0}, {32767, 0, 1.0f, 0}, {0, 0, 0.5f, 0},
        {-32768, 32767, 0.0f, 90}, {-32768, -32768, 0.0f, -90}, {-32768, 16384, 0.0f, 45},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.whammyAxis << " " << c.tiltAxis);
        setAxes(c.whammyAxis, c.tiltAxis);
        EXPECT_NEAR(getInputWhammy(0), c.whammy, 0.001f);
        EXPECT_EQ(getInputAngle(0), c.angle);
        EXPECT_EQ(getInputWhammy(1), 0.0f);  // only player 0 has the controller
        EXPECT_EQ(getInputAngle(1), INPUT_ANGLE_NONE);
    }
    // Unplugged: back to the values of a controller without the axes.
    SDL_JoystickDetachVirtual(index);
    index = -1;
    updateInputs(0);
    EXPECT_EQ(getInputWhammy(0), 0.0f);
    EXPECT_EQ(getInputAngle(0), INPUT_ANGLE_NONE);
}

// A gamepad that is no guitar uses its right stick for other things: it bends nothing.
TEST(GuitarAxesGamepad, AJoystickThatIsNoGuitarReportsNoAxes)
{
    TDesktopBackend desktop;
    setDeviceBackend(&desktop);
    initPlatform();
    resetInputs();
    int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 5, 10, 1);
    ASSERT_GE(index, 0) << SDL_GetError();
    updateInputs(0);
    SDL_Joystick* joy = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
    ASSERT_NE(joy, nullptr);
    SDL_JoystickSetVirtualAxis(joy, WHAMMY_AXIS, 32767);
    SDL_JoystickSetVirtualAxis(joy, TILT_AXIS, 32767);
    updateInputs(0);
    EXPECT_EQ(getInputWhammy(0), 0.0f);
    EXPECT_EQ(getInputAngle(0), INPUT_ANGLE_NONE);
    EXPECT_EQ(getInputState(0) & INPUT_STAR_POWER, 0u);
    SDL_JoystickDetachVirtual(index);
    exitPlatform();
}

// Raising the neck past the threshold is one star-power press: held up it stays one, jitter
// between the two thresholds adds none, lowering it and raising it again is the next.
TEST_F(GuitarAxes, TiltPastTheThresholdSwitchesStarPowerOnOnce)
{
    const struct {
        int tilt;
        bool pressed;
    } frames[] = {
        {0, false},     {8000, false},  {16384, true},  {32767, false}, {32767, false},
        {12000, false}, {16384, false}, {11000, false}, {20000, false}, {5000, false},
        {16384, true},  {16384, false},
    };
    int presses = 0;
    for (const auto& f : frames) {
        SCOPED_TRACE(::testing::Message() << "tilt " << f.tilt);
        setAxes(-32768, f.tilt);
        bool pressed = (getInputPress(0) & INPUT_STAR_POWER) != 0;
        EXPECT_EQ(pressed, f.pressed);
        presses += pressed;
    }
    EXPECT_EQ(presses, 2);

    // In play: a raise with half a bar switches star power on, once.
    TPlay play;
    play.playerCount = 1;
    TPlayerPlay& pp = play.players[0];
    pp.state.starEnergy = 0.75;
    TPlayEvents events;
    setAxes(-32768, 0);
    activateStarPower(play, pp, 0, commandFromInput(0, 0).starPower, 1000, events);
    EXPECT_EQ(pp.state.starActive, 0);
    for (int frame = 0; frame < 3; frame++) {
        setAxes(-32768, 30000);
        activateStarPower(play, pp, 0, commandFromInput(0, 0).starPower, 1000 + frame * 16,
                          events);
    }
    EXPECT_EQ(pp.state.starActive, 1);
    EXPECT_EQ(pp.state.activations, 1);
}

}  // namespace
