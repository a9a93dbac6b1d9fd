// Stars: a play earns 0 to 5 stars from its score against the chart list's base score, the
// score of every note hit at multiplier 1 with its sustain held to the end (no streak
// multiplier, no star power, no solo bonus). One to five stars take 0.1, 0.5, 1.0, 2.0 and
// 2.8 times the base score; with multipliers up to x4 and star power a perfect play gets five.
#pragma once

class TNote;

const int STAR_COUNT = 5;
// The thresholds in tenths of the base score.
extern const int starThresholdTenths[STAR_COUNT];

// Points of one note at multiplier 1: 50 for the hit and one per whole 15 ms held from 50 ms
// after its time to its end.
int notePoints(const TNote& note);
// The base score of a list: notePoints summed over it (at most INT32_MAX).
int baseScore(const TNote* head);
// Stars for a score against a base score; 0 when the base is 0 or less (an empty list).
int starsFor(int score, int base);
