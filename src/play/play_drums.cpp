// Drums: strikes against the notes' pads, fills, rolls and dynamics.
#include "play/play_drums.h"

#include <algorithm>

#include "play/play_notes.h"
#include "play/play_star.h"

bool playsDrums(const TPlayerPlay& pp)
{
    return pp.state.playInstrument == INSTRUMENT_DRUM;
}

void startDrums(TPlayerPlay& pp, const TTrackInfo& chart)
{
    TPlayerState& s = pp.state;
    const TDifficulty& list = chart.difficulty[s.playDifficulty];
    bool expertPlus = pp.setup.doubleKick && s.playDifficulty == DIFFICULTY_COUNT - 1;
    pp.drumKit = chart.drumKit;
    pp.fills = &list.drumFills;
    pp.rolls = &list.drumRolls;
    pp.pads.clear();
    size_t kept = 0;
    for (const TNote* note : pp.notes) {
        int pads = note->frets & ((1 << DRUM_PADS) - 1);
        if (note->doubleKick && !expertPlus)
            pads &= ~PAD_KICK;
        if (!pads)
            continue;
        pp.notes[kept++] = note;
        pp.pads.push_back(pads);
    }
    pp.notes.resize(kept);
    pp.padsHit.assign(kept, 0);
}

int padsOfInput(int input, int kit, int cymbals)
{
    int colour = 0;  // the pad of the input's colour
    bool cymbalInput = false;
    switch (input) {
    case DRUM_IN_KICK: return PAD_KICK;
    case DRUM_IN_RED: return PAD_RED;
    case DRUM_IN_YELLOW_PAD: colour = PAD_YELLOW; break;
    case DRUM_IN_BLUE_PAD: colour = PAD_BLUE; break;
    case DRUM_IN_GREEN_PAD: colour = PAD_GREEN; break;
    case DRUM_IN_YELLOW_CYMBAL: colour = PAD_YELLOW; cymbalInput = true; break;
    case DRUM_IN_BLUE_CYMBAL: colour = PAD_BLUE; cymbalInput = true; break;
    case DRUM_IN_GREEN_CYMBAL: colour = PAD_GREEN; cymbalInput = true; break;
    default: return 0;
    }
    if (kit == DRUM_KIT_PRO)
        return ((cymbals & colour) != 0) == cymbalInput ? colour : 0;
    if (kit == DRUM_KIT_FIVE && colour == PAD_GREEN)
        return cymbalInput ? PAD_GREEN : PAD_FIVE_GREEN | PAD_GREEN;
    return colour;
}

int inputsForPads(int pads, int cymbals, int kit)
{
    int inputs = 0;
    if (pads & PAD_KICK)
        inputs |= DRUM_IN_KICK;
    if (pads & PAD_RED)
        inputs |= DRUM_IN_RED;
    bool pro = kit == DRUM_KIT_PRO;
    if (pads & PAD_YELLOW)
        inputs |= pro && (cymbals & PAD_YELLOW) ? DRUM_IN_YELLOW_CYMBAL : DRUM_IN_YELLOW_PAD;
    if (pads & PAD_BLUE)
        inputs |= pro && (cymbals & PAD_BLUE) ? DRUM_IN_BLUE_CYMBAL : DRUM_IN_BLUE_PAD;
    if (pads & PAD_GREEN)
        inputs |= (pro && (cymbals & PAD_GREEN)) || kit == DRUM_KIT_FIVE ? DRUM_IN_GREEN_CYMBAL
                                                                         : DRUM_IN_GREEN_PAD;
    if (pads & PAD_FIVE_GREEN)
        inputs |= DRUM_IN_GREEN_PAD;
    return inputs;
}

// The index of the measure that holds pos (-1 before the first measure line).
static int measureAt(const TPlay& play, int pos)
{
    auto after = std::upper_bound(play.measures.begin(), play.measures.end(), pos);
    return (int)(after - play.measures.begin()) - 1;
}

// The stretch of a fill made for measure m of a list without fills: its second half.
static bool measureFill(const TPlay& play, int m, TTimeRange* fill)
{
    if (m < 0 || m + 1 >= (int)play.measures.size())
        return false;
    int start = play.measures[m], end = play.measures[m + 1];
    *fill = {start + (end - start) / 2, end - 1};
    return true;
}

static bool starReady(const TPlayerState& s)
{
    return !s.starActive && s.quality > 0 && s.starEnergy >= STAR_ACTIVATION_MIN;
}

// The fill that begins now is played for star power: its last note switches it on. A fill
// without a note still to play is none.
static void armFill(TPlayerPlay& pp, const TTimeRange& fill)
{
    TPlayerState& s = pp.state;
    int last = -1;
    for (int i = s.nextNote; i < (int)pp.notes.size() && pp.notes[i]->time <= fill.end; i++)
        if (pp.notes[i]->time >= fill.start)
            last = i;
    if (last < 0 || pp.progress[last] != 0)
        return;
    s.fillLive = 1;
    s.fillStart = fill.start;
    s.fillEnd = fill.end;
    s.fillLastNote = last;
}

// Fills come up as the song reaches them; one that begins while star power is ready is played
// for it. Without fills in the chart, one is made over the second half of every fourth measure
// counted from the measure star power became ready in.
static void updateFill(const TPlay& play, TPlayerPlay& pp, int pos)
{
    TPlayerState& s = pp.state;
    if (s.fillLive && (s.nextNote > s.fillLastNote || s.starActive)) {
        s.fillLive = 0;  // its last note was judged
        s.fillEnd = -1;
    }
    bool ready = starReady(s);
    if (pp.fills && !pp.fills->empty()) {
        const std::vector<TTimeRange>& fills = *pp.fills;
        while (s.fillIndex < (int)fills.size() && fills[s.fillIndex].start <= pos) {
            if (ready && !s.fillLive)
                armFill(pp, fills[s.fillIndex]);
            s.fillIndex++;
        }
        return;
    }
    if (!ready) {
        s.readyMeasure = -1;
        return;
    }
    int m = measureAt(play, pos);
    if (s.readyMeasure < 0)
        s.readyMeasure = m;
    TTimeRange fill;
    int since = m - s.readyMeasure;
    if (!s.fillLive && since > 0 && since % FILL_EVERY_MEASURES == 0 && s.fillIndex <= m &&
        measureFill(play, m, &fill) && pos >= fill.start) {
        s.fillIndex = m + 1;
        armFill(pp, fill);
    }
}

bool drumFillShowing(const TPlay& play, const TPlayerPlay& pp, int pos, TTimeRange* fill)
{
    const TPlayerState& s = pp.state;
    if (!playsDrums(pp) || pp.setup.drumStarButton)
        return false;
    if (s.fillLive) {
        *fill = {s.fillStart, s.fillEnd};
        return true;
    }
    if (!starReady(s))
        return false;
    if (pp.fills && !pp.fills->empty()) {
        if (s.fillIndex >= (int)pp.fills->size())
            return false;
        *fill = (*pp.fills)[s.fillIndex];
        return true;
    }
    int m = measureAt(play, pos);
    int from = s.readyMeasure >= 0 ? s.readyMeasure : m;
    int next = from + FILL_EVERY_MEASURES;
    while (next < m || (next == m && s.fillIndex > m))
        next += FILL_EVERY_MEASURES;
    return measureFill(play, next, fill);
}

// An accent struck hard or a ghost struck softly, where the input tells how hard.
static void dynamicsBonus(TPlayerPlay& pp, const TNote& note, int pad, int velocity)
{
    TPlayerState& s = pp.state;
    if (velocity <= 0)
        return;
    bool right = ((note.accents & pad) && velocity >= ACCENT_VELOCITY_MIN) ||
                 ((note.ghosts & pad) && velocity <= GHOST_VELOCITY_MAX);
    if (!right)
        return;
    s.score += DYNAMICS_BONUS_POINTS * scoreMultiplier(s);
    s.dynamicHits++;
}

// The roll the song is in or comes to next; rolls that are over are left behind.
static const TDrumRoll* currentRoll(TPlayerPlay& pp, int pos)
{
    TPlayerState& s = pp.state;
    if (!pp.rolls)
        return nullptr;
    while (s.rollIndex < (int)pp.rolls->size() && (*pp.rolls)[s.rollIndex].end < pos) {
        s.rollIndex++;
        s.rollScored = INT32_MIN;
    }
    return s.rollIndex < (int)pp.rolls->size() ? &(*pp.rolls)[s.rollIndex] : nullptr;
}

// A strike on a pad of the roll the song is in keeps the roll going.
static bool strikesRoll(TPlayerPlay& pp, int input, int pos)
{
    const TDrumRoll* roll = currentRoll(pp, pos);
    if (!roll || pos < roll->start)
        return false;
    int kit = pp.drumKit == DRUM_KIT_FIVE ? DRUM_KIT_FIVE : DRUM_KIT_FOUR;  // any pad of its colour
    if (!(padsOfInput(input, kit, 0) & roll->pads))
        return false;
    pp.state.rollHitTime = pos;
    return true;
}

// Points for a roll kept going, as for a held sustain: one per SUSTAIN_STEP_MS times the
// multiplier; stretches where it was not kept going score nothing.
static void scoreRoll(TPlayerPlay& pp, int pos)
{
    TPlayerState& s = pp.state;
    const TDrumRoll* roll = currentRoll(pp, pos);
    if (!roll || pos < roll->start)
        return;
    int from = std::max(roll->start, s.rollScored);
    int until = std::min(pos, roll->end);
    if (until <= from)
        return;
    if (s.quality <= 0 || (long long)pos - s.rollHitTime > ROLL_HOLD_MS) {
        s.rollScored = until;
        return;
    }
    int steps = (until - from) / SUSTAIN_STEP_MS;
    s.score += scoreMultiplier(s) * steps;
    s.rollScored = from + steps * SUSTAIN_STEP_MS;
}

// Note i has had its last pad struck: it is hit, notes skipped on the way are one miss, and the
// last note of a fill being played switches star power on.
static void completeNote(TPlay& play, TPlayerPlay& pp, int index, int i, int pos, int now,
                         TPlayEvents& events)
{
    TPlayerState& s = pp.state;
    if (i != s.nextNote)
        missNote(play, pp, index, -1, events);
    hitNote(play, pp, index, i, pos, now, events);
    if (s.fillLive && i == s.fillLastNote) {
        s.fillLive = 0;
        s.fillEnd = -1;
        activateStarPower(play, pp, index, true, pos, events);
    }
}

// One input struck: the first note in the window that still wants a pad it strikes takes it.
static bool strike(TPlay& play, TPlayerPlay& pp, int index, int input, int velocity, int pos,
                   int now, double window, TPlayEvents& events)
{
    int count = (int)pp.notes.size();
    for (int i = pp.state.nextNote; i < count && ahead(pp.notes[i]->time, pos) < window; i++) {
        if (pp.progress[i] != 0)
            continue;
        int pad = padsOfInput(input, pp.drumKit, pp.notes[i]->cymbals) & pp.pads[i] & ~pp.padsHit[i];
        if (!pad)
            continue;
        pad &= -pad;  // one pad a strike
        pp.padsHit[i] |= pad;
        dynamicsBonus(pp, *pp.notes[i], pad, velocity);
        if (pp.padsHit[i] == pp.pads[i])
            completeNote(play, pp, index, i, pos, now, events);
        return true;
    }
    return false;
}

void judgeDrums(TPlay& play, int index, const TPlayCommand& command, int pos, int now,
                TPlayEvents& events)
{
    TPlayerPlay& pp = play.players[index];
    TPlayerState& s = pp.state;
    double window = hitWindow(play, pp);
    int count = (int)pp.notes.size();

    if (pp.setup.drumStarButton)
        activateStarPower(play, pp, index, command.starPower, pos, events);
    else
        updateFill(play, pp, pos);

    for (int b = 0; b < DRUM_INPUTS && s.quality > 0; b++) {
        int input = 1 << b;
        if (!(command.drumHits & input))
            continue;
        bool played = strike(play, pp, index, input, command.velocity[b], pos, now, window, events);
        bool rolled = strikesRoll(pp, input, pos);
        if (!played && !rolled) {
            events.push_back({PLAY_EVENT_OVERSTRUM, index, -1, 0});
            missNote(play, pp, index, -1, events);
        }
    }

    // Notes that left the window not wholly struck are misses; a failed player only moves past.
    while (s.nextNote < count && ahead(pp.notes[s.nextNote]->time, pos) < -window) {
        if (s.quality > 0 && pp.progress[s.nextNote] == 0)
            missNote(play, pp, index, s.nextNote, events);
        s.nextNote++;
    }
    scoreRoll(pp, pos);
}
