// The analogue inputs of a guitar controller: the whammy bar and the tilt of its neck, taken once
// per input update from the frame's sample. Tilting the neck up past TILT_ON_DEGREES holds the
// star-power bit in player 0's input word until it comes back below TILT_OFF_DEGREES, so one
// raise of the guitar is one press however much the sensor jitters around the threshold.
#pragma once
#include <cstdint>

const int TILT_ON_DEGREES = 45;
const int TILT_OFF_DEGREES = 30;
// What getInputAngle reports when no controller has a tilt sensor (never reached by a sensor).
const int INPUT_ANGLE_NONE = 100;

struct TFrameSample;
// Takes the axes of this frame's sample; called by updateInputs after the buttons.
void updateInputAxes(const TFrameSample& sample);
// The input-word bits the axes hold for a player (INPUT_STAR_POWER while tilted up).
uint32_t axisInputBits(int player);
// Back to no controller: whammy 0, angle INPUT_ANGLE_NONE, not tilted.
void resetInputAxes();

// Player 0's whammy bar (0..1) and neck tilt in degrees (-90..90; INPUT_ANGLE_NONE without a
// sensor). Other players read as having no controller; -1 reads player 0.
float getInputWhammy(int player);
int getInputAngle(int player);
