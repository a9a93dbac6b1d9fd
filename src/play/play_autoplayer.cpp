// The auto-player's rules: commands that play a player's list perfectly.
#include "play/play_autoplayer.h"

#include "play/play_drums.h"

// Moves past notes that the judging has taken (a hammer-on hit by fretting becomes the held
// note) and notes that left the window unplayed.
static void skipPlayedNotes(TAutoPlayer& state, const TPlay& play, const TPlayerPlay& pp, int pos)
{
    double window = hitWindow(play, pp);
    int count = (int)pp.notes.size();
    while (state.next < count &&
           (pp.progress[state.next] != 0 || (double)pp.notes[state.next]->time - pos < -window)) {
        if (pp.progress[state.next] != 0)
            state.current = state.next;
        state.next++;
    }
}

// Lanes of chords whose notes end apart that still sustain: they stay down under later notes.
static int sustainedLanes(const TPlayerPlay& pp, int pos)
{
    int lanes = 0;
    for (int k = 0; k < PLAY_LANES; k++) {
        int i = pp.state.laneHeld[k];
        if (i >= 0 && (double)pos <= (double)pp.notes[i]->time + pp.notes[i]->laneLength[k])
            lanes |= 1 << k;
    }
    return lanes;
}

static TPlayCommand playNotes(TAutoPlayer& state, const TPlayerPlay& pp, int index, int pos);
static TPlayCommand playDrums(TAutoPlayer& state, const TPlay& play, const TPlayerPlay& pp,
                              int index, int pos);

TPlayCommand autoPlayerCommand(TAutoPlayer& state, const TPlay& play, int index, int pos)
{
    TPlayCommand command;
    command.player = index;
    if (index < 0 || index >= play.playerCount)
        return command;
    const TPlayerPlay& pp = play.players[index];
    if (!state.started) {
        state = TAutoPlayer();
        state.started = true;
        state.next = pp.state.nextNote;
    }
    skipPlayedNotes(state, play, pp, pos);
    if (playsDrums(pp))
        return playDrums(state, play, pp, index, pos);
    command = playNotes(state, pp, index, pos);
    command.frets |= sustainedLanes(pp, pos);
    return command;
}

// The frets and strum of the notes themselves: the next note's frets before it arrives, a strum
// when it is due, a sustain's frets while it lasts.
static TPlayCommand playNotes(TAutoPlayer& state, const TPlayerPlay& pp, int index, int pos)
{
    TPlayCommand command;
    command.player = index;
    int count = (int)pp.notes.size();
    const TNote* next = state.next < count ? pp.notes[state.next] : nullptr;
    bool due = next && (double)pos >= next->time;
    bool fretOnly = next && playedByFretting(pp, state.next);
    if (due && !fretOnly && !state.strummed) {
        state.current = state.next;
        state.next++;
        state.strummed = true;
        command.frets = next->frets;
        command.strum = true;
        return command;
    }
    state.strummed = false;

    const TNote* held = state.current >= 0 ? pp.notes[state.current] : nullptr;
    bool sustaining = held && (double)pos <= (double)held->time + held->length;
    if (sustaining && !due)
        command.frets = held->frets;
    else if (next)
        command.frets = next->frets;
    else if (sustaining)
        command.frets = held->frets;
    return command;
}

// Whether some note in the window still wants a pad the input strikes.
static bool noteWants(const TPlay& play, const TPlayerPlay& pp, int from, int input, int pos)
{
    double window = hitWindow(play, pp);
    for (int i = from; i < (int)pp.notes.size() && pp.notes[i]->time - (double)pos < window; i++)
        if (pp.progress[i] == 0 &&
            (padsOfInput(input, pp.drumKit, pp.notes[i]->cymbals) & pp.pads[i] & ~pp.padsHit[i]))
            return true;
    return false;
}

// Drums: every pad of the next note struck at once in the first frame at or after its time
// (an input struck in the frame before waits a frame, to be let go first); a roll kept going
// with a strike on its first pad every ROLL_HOLD_MS / 2 where no note wants it.
static TPlayCommand playDrums(TAutoPlayer& state, const TPlay& play, const TPlayerPlay& pp,
                              int index, int pos)
{
    TPlayCommand command;
    command.player = index;
    int count = (int)pp.notes.size();
    int last = state.lastHits;
    state.lastHits = 0;
    if (state.next < count && (double)pos >= pp.notes[state.next]->time) {
        // An input struck in the last frame is still down: it strikes again a frame later.
        int i = state.next;
        command.drumHits = inputsForPads(pp.pads[i] & ~pp.padsHit[i], pp.notes[i]->cymbals,
                                         pp.drumKit) & ~last;
        state.lastHits = command.drumHits;
        return command;
    }
    if (!pp.rolls)
        return command;
    for (const TDrumRoll& roll : *pp.rolls) {
        if (roll.start > pos || roll.end < pos)
            continue;
        int input = inputsForPads(roll.pads & -roll.pads, 0, pp.drumKit);
        if (pos - state.rollStrike >= ROLL_HOLD_MS / 2 && !(input & last) &&
            !noteWants(play, pp, state.next, input, pos)) {
            command.drumHits = input;
            state.lastHits = input;
            state.rollStrike = pos;
        }
        break;
    }
    return command;
}

bool starPowerReady(const TPlay& play, int index)
{
    if (index < 0 || index >= play.playerCount)
        return false;
    const TPlayerState& s = play.players[index].state;
    return !s.starActive && s.quality > 0 && s.starEnergy >= STAR_ACTIVATION_MIN;
}
