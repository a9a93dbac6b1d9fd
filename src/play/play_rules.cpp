/*
 * Defines the tables play is tuned by and derives the visible time from two.
 */
#include "play/play_rules.h"

const char* const PLAY_RULES_VERSION = "chordvolt-rules-2";

const int showTime[4] = {2500, 2000, 1500, 1000};
const float hyperSpeedFactor[6] = {1.0f, 0.9f, 0.8f, 0.7f, 0.6f, 0.5f};
const int qualityUp[4] = {9, 7, 6, 5};
const int qualityDown[4] = {10, 12, 14, 17};

static int clampIndex(int value, int last)
{
    return value < 0 ? 0 : (value > last ? last : value);
}

int visibleTimeFor(int difficulty, int hyperspeed)
{
    // The product must round to float before it is truncated: 1000 * 0.7f gives 700 here, but
    // would give 699 in double.
    float product =
        (float)showTime[clampIndex(difficulty, 3)] * hyperSpeedFactor[clampIndex(hyperspeed, 5)];
    return (int)product;
}
