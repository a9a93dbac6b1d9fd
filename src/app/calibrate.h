// Calibration of the play clock: the player strums along with a steady click, and the median
// difference between the strums and the clicks becomes the offset the play clock subtracts
// (audio/play_clock.h), saved in the desktop options file (app/desktop_options.h).
#pragma once

class TMenu;
class TDefaultMenuItem;

const int CALIBRATION_CLICKS = 16;
const int CALIBRATION_PERIOD_MS = 1000;  // one click a second: a strum pairs with a click up to
                                         // half a period away, which covers the +-500 ms limit
const int CALIBRATION_OUTLIER_MS = 150;  // strums further than this from the median are dropped
const int CALIBRATION_MIN_STRUMS = CALIBRATION_CLICKS / 2;  // fewer usable strums: no result

// The offset from the strum-minus-click differences (ms) of one run: the median of all, then
// the median of those within CALIBRATION_OUTLIER_MS of it. Returns the number of strums used,
// or -1 (and *offset untouched) when fewer than CALIBRATION_MIN_STRUMS are usable.
int calibrationFromStrums(const int* diffs, int count, int* offset);

// The click a strum at song time strumMs belongs to (the nearest one), or -1 when it lies
// outside the run.
int calibrationClickFor(int strumMs);

// The settings menu's "Calibrate" entry: the calibration screen. Saves the options file when
// it closes (only if the offset changed) and returns 0.
int calibrateMenu(TMenu* menu, TDefaultMenuItem* item);

// One run of 16 clicks as the screen plays it: the text the screen then shows ("Offset set to
// ..." or why the old offset was kept) goes to message (at least 64 bytes). Returns the strums
// used, or -1 when the offset was kept (nothing usable, or the player backed out).
int runCalibration(char* message, int size);
