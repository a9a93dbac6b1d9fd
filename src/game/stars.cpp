#include "game/stars.h"

#include <climits>
#include <cstdint>

#include "chart/chart.h"

const int starThresholdTenths[STAR_COUNT] = {1, 5, 10, 20, 28};

int notePoints(const TNote& note)
{
    // The judging scores a held note in whole 15 ms steps from 50 ms after its time, the 50 ms
    // the hit itself stands for.
    int64_t held = (int64_t)note.length - 50;
    int64_t points = 50 + (held > 0 ? held / 15 : 0);
    return points > INT_MAX ? INT_MAX : (int)points;
}

int baseScore(const TNote* head)
{
    int64_t total = 0;
    for (const TNote* note = head; note && total < INT_MAX; note = note->next)
        total += notePoints(*note);
    return total > INT_MAX ? INT_MAX : (int)total;
}

int starsFor(int score, int base)
{
    if (base <= 0)
        return 0;
    int stars = 0;
    // Compared in tenths, in 64 bits, so no rounding and no overflow decides a star.
    for (int k = 0; k < STAR_COUNT; k++)
        if ((int64_t)score * 10 >= (int64_t)base * starThresholdTenths[k])
            stars = k + 1;
    return stars;
}
