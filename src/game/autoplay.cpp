#include "game/autoplay.h"

#include "audio/playClock.h"

#include "chart/chart.h"
#include "device/input_wiz.h"
#include "game/game.h"
#include "game/star_power.h"
#include "player/player.h"

// One player's progress through the list.
struct TAutoPlayer {
    bool started;    // the first call after a reset takes the list from the player record
    TNote* next;     // first note not yet played or given up
    TNote* current;  // note played last, whose sustain may still be held
    bool strummed;   // the last word held strum-down: the next one must release it
    bool starPressed;  // the last star-power word pressed it: the next one releases it
};

static TAutoPlayer autoPlayer[MAX_PLAYERS];

void resetAutoPlayer()
{
    for (TAutoPlayer& state : autoPlayer)
        state = TAutoPlayer{false, nullptr, nullptr, false, false};
}

uint32_t fretButtons(int frets)
{
    static const int laneButton[5] = {WIZ_BUTTON_GREEN, WIZ_BUTTON_RED, WIZ_BUTTON_YELLOW,
                                      WIZ_BUTTON_BLUE, WIZ_BUTTON_ORANGE};
    uint32_t word = 0;
    for (int k = 0; k < 5; k++)
        if (frets & (1 << k))
            word |= 1u << laneButton[k];
    return word;
}

// Moves past notes that the judging has taken (a hammer-on hit by fretting becomes the held
// note) and notes that left the window unplayed.
static void skipPlayedNotes(TAutoPlayer& state, int p, int pos)
{
    const TPlayer& record = player[p];
    double window = record.visibleTime * (record.precisionMode ? 0.05 : 0.1) * playSpeed() / 100;
    while (state.next && (state.next->hit[p] != 0 || (double)state.next->time - pos < -window)) {
        if (state.next->hit[p] != 0)
            state.current = state.next;
        state.next = state.next->next;
    }
}

uint32_t autoPlayerButtons(int p, int pos)
{
    if (p < 0 || p >= MAX_PLAYERS)
        return 0;
    TAutoPlayer& state = autoPlayer[p];
    if (!state.started) {
        state = TAutoPlayer{true, player[p].nextNote, nullptr, false, false};
    }
    skipPlayedNotes(state, p, pos);

    TNote* next = state.next;
    bool due = next && (double)pos >= next->time;
    bool fretOnly = next && playedByFretting(*next, player[p]);
    if (due && !fretOnly && !state.strummed) {
        state.current = next;
        state.next = next->next;
        state.strummed = true;
        return fretButtons(next->frets) | (1u << WIZ_BUTTON_STRUM_DOWN);
    }
    state.strummed = false;

    TNote* held = state.current;
    bool sustaining = held && (double)pos <= (double)held->time + held->length;
    if (sustaining && !due)
        return fretButtons(held->frets);
    if (next)
        return fretButtons(next->frets);
    return sustaining ? fretButtons(held->frets) : 0;
}

uint32_t autoPlayerStarPower(int p)
{
    if (p < 0 || p >= MAX_PLAYERS)
        return 0;
    TAutoPlayer& state = autoPlayer[p];
    const TPlayer& record = player[p];
    bool may = !record.starActive && record.quality > 0 && record.starEnergy >= STAR_ACTIVATION_MIN;
    state.starPressed = may && !state.starPressed;
    return state.starPressed ? 1u << WIZ_BUTTON_STAR_POWER : 0;
}
