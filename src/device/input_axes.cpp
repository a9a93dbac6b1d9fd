/*
 * Keeps player 0's whammy, neck angle and tilt state in statics that updateInputAxes sets from the
 * sample and the other functions read until the next one.
 */
#include "device/input_axes.h"

#include "device/frame_sample.h"
#include "device/input_bits.h"

static float whammyNow = 0.0f;
static int angleNow = INPUT_ANGLE_NONE;
static bool tiltedUp = false;

void updateInputAxes(const TFrameSample& sample)
{
    // Losing the axes also drops a held tilt.
    if (!sample.axes) {
        resetInputAxes();
        return;
    }
    float whammy = sample.whammy;
    int angle = sample.angle;
    whammyNow = whammy < 0.0f ? 0.0f : (whammy > 1.0f ? 1.0f : whammy);
    angleNow = angle < -90 ? -90 : (angle > 90 ? 90 : angle);
    // Angles from 30 to 44 match neither branch: 45, 35, 29 read as on, on, off.
    if (angleNow >= TILT_ON_DEGREES)
        tiltedUp = true;
    else if (angleNow < TILT_OFF_DEGREES)
        tiltedUp = false;
}

uint32_t axisInputBits(int player)
{
    return player == 0 && tiltedUp ? (uint32_t)INPUT_STAR_POWER : 0u;
}

void resetInputAxes()
{
    whammyNow = 0.0f;
    angleNow = INPUT_ANGLE_NONE;
    tiltedUp = false;
}

// Only player 0 has a controller; other players read as the handheld without one.
float getInputWhammy(int player)
{
    return player == 0 || player == -1 ? whammyNow : 0.0f;
}

int getInputAngle(int player)
{
    return player == 0 || player == -1 ? angleNow : INPUT_ANGLE_NONE;
}
