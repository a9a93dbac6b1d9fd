// Judging one note: a hit, a miss, and the sustains a hit starts and ends.
#include "play/play_notes.h"

#include <cstdio>

#include "play/play_star.h"

double hitWindow(const TPlay& play, const TPlayerPlay& pp)
{
    double fraction = pp.setup.precisionMode ? PRECISION_WINDOW_FRACTION : HIT_WINDOW_FRACTION;
    return pp.state.visibleTime * fraction * play.speedPercent / 100;
}

static int difficultyIndex(const TPlayerPlay& pp)
{
    int d = pp.setup.difficulty;
    return d < 0 ? 0 : (d > 3 ? 3 : d);
}

// Whether a hit came early, on time or late, from the frame's position against the note's time.
static void markHitTiming(const TPlay& play, TPlayerPlay& pp, const TNote& note, int pos, int now)
{
    TPlayerState& s = pp.state;
    double early = ahead(note.time, pos);
    double onTime = HIT_ON_TIME_FRACTION * hitWindow(play, pp);
    s.hitMark = early > onTime ? HIT_MARK_EARLY : early < -onTime ? HIT_MARK_LATE : HIT_MARK_ON_TIME;
    s.hitMarkTime = now;
    s.hitMarkFrets = note.frets;
}

void endHeld(TPlayerPlay& pp, int index, TPlayEvents& events)
{
    if (pp.state.heldNote >= 0)
        events.push_back({PLAY_EVENT_SUSTAIN_END, index, pp.state.heldNote, 0});
    pp.state.heldNote = -1;
}

void endLane(TPlayerPlay& pp, int index, int k, TPlayEvents& events)
{
    int note = pp.state.laneHeld[k];
    pp.state.laneHeld[k] = -1;
    for (int other = 0; other < PLAY_LANES; other++)
        if (pp.state.laneHeld[other] == note)
            return;  // the note still sustains on another lane
    events.push_back({PLAY_EVENT_SUSTAIN_END, index, note, 0});
}

// The hit note's sustain starts. A new note ends the sustain of the note hit before it, and of
// any note on its own lanes; a chord whose notes end apart sustains lane by lane.
static void startSustain(TPlayerPlay& pp, int index, int i, TPlayEvents& events)
{
    const TNote& note = *pp.notes[i];
    for (int k = 0; k < PLAY_LANES; k++)
        if ((note.frets & (1 << k)) && pp.state.laneHeld[k] >= 0)
            endLane(pp, index, k, events);
    endHeld(pp, index, events);
    if (note.endsApart) {
        for (int k = 0; k < PLAY_LANES; k++)
            if (note.frets & (1 << k))
                pp.state.laneHeld[k] = i;
    } else {
        pp.state.heldNote = i;
    }
}

void hitNote(const TPlay& play, TPlayerPlay& pp, int index, int i, int pos, int now,
                    TPlayEvents& events)
{
    TPlayerState& s = pp.state;
    const TNote& note = *pp.notes[i];
    markHitTiming(play, pp, note, pos, now);
    pp.progress[i] = SUSTAIN_START_MS;
    s.score += scoreMultiplier(s) * HIT_POINTS;
    s.streak++;
    if (s.streak > s.bestStreak)
        s.bestStreak = s.streak;
    s.nextNote = i + 1;
    if (s.streak >= MULTIPLIER_STEP_NOTES * s.multiplier && s.multiplier < MULTIPLIER_MAX)
        s.multiplier++;
    if (s.streak % STREAK_MESSAGE_EVERY == 0) {
        snprintf(s.message, sizeof s.message, "%i Streak!", s.streak);
        s.messageTime = now;
    }
    if (play.qualityOn)
        s.quality += qualityUp[difficultyIndex(pp)];
    if (s.quality > QUALITY_MAX)
        s.quality = QUALITY_MAX;
    events.push_back({PLAY_EVENT_HIT, index, i, 0});
    if (pp.state.playInstrument != INSTRUMENT_DRUM)
        startSustain(pp, index, i, events);  // a drum is struck, not held
    // How early (negative) or late the hit came, for the mean shown with the results.
    s.hitOffsetSum += (long long)pos - note.time;
    s.timedHits++;
}

void missNote(const TPlay& play, TPlayerPlay& pp, int index, int note, TPlayEvents& events)
{
    TPlayerState& s = pp.state;
    events.push_back({PLAY_EVENT_MISS, index, note, 0});
    s.multiplier = MULTIPLIER_AFTER_MISS;
    s.streak = 0;
    if (play.qualityOn && s.quality > 0) {
        s.quality -= qualityDown[difficultyIndex(pp)];
        if (s.quality <= 0) {
            s.quality = 0;
            events.push_back({PLAY_EVENT_PLAYER_FAILED, index, -1, 0});
        }
    }
}

