// Note judging and scoring: a player's frets and strums against the song position of the frame
// become hits, misses, points, quality and stem mutes.
#include "audio/audio.h"
#include "audio/audioProvider.h"
#include "audio/playClock.h"
#include "chart/chart.h"
#include "device/frame_sample.h"
#include "device/input_wiz.h"
#include "device/strfunc.h"
#include "device/system_wiz.h"
#include "game/game.h"
#include "game/solo.h"
#include "player/player.h"
#include "game/star_power.h"

#include <climits>
#include <cstdint>

// The held fret mask of a player: lane k is input bit 4 + k.
static int heldFrets(int p)
{
    return (int)((getInputState(p) >> 4) & 0x1F);
}

// Half the hit window, W, in ms of song time. A slowed song (practice) narrows it in song time
// so that it stays as wide in real time.
static double hitWindow(const TPlayer& record)
{
    return record.visibleTime * (record.precisionMode ? 0.05 : 0.1) * playSpeed() / 100;
}

// How far a moment of song time lies ahead of pos (negative once past). Worked out in double
// precision, which holds every difference of two 32-bit times exactly, so notes far outside
// the song cannot overflow it.
static double ahead(double time, int pos)
{
    return time - pos;
}

static int difficultyIndex(const TPlayer& record)
{
    return record.difficulty < 0 ? 0 : (record.difficulty > 3 ? 3 : record.difficulty);
}

// Whether a hit came early, on time or late, from the frame's position against the note's time.
static void markHitTiming(TPlayer& record, const TNote& note, int pos)
{
    double early = ahead(note.time, pos);
    double onTime = HIT_ON_TIME_FRACTION * hitWindow(record);
    record.hitMark = early > onTime    ? HIT_MARK_EARLY
                     : early < -onTime ? HIT_MARK_LATE
                                       : HIT_MARK_ON_TIME;
    record.hitMarkTime = frameTime();
    record.hitMarkFrets = note.frets;
}

void hitNote(TNote* note, int p, int pos)
{
    TPlayer& record = player[p];
    markHitTiming(record, *note, pos);
    currentAudioProvider.load()->setEnabled(1, record.instrument);
    note->hit[p] = 50;
    record.score += scoreMultiplier(record) * 50;
    record.streak++;
    if (record.streak > record.bestStreak)
        record.bestStreak = record.streak;
    record.nextNote = note->next;
    if (record.streak >= 10 * record.multiplier && record.multiplier < 4)
        record.multiplier++;
    if (record.streak % 50 == 0) {
        nprintf(record.message, sizeof record.message, "%i Streak!", record.streak);
        record.messageTime = frameTime();
    }
    if (perPlayerQuality)
        record.quality += qualityUp[difficultyIndex(record)];
    if (record.quality > 1000)
        record.quality = 1000;
    record.heldNote = note;
    // How early (negative) or late the hit came, for the mean shown with the results.
    record.hitOffsetSum += (long long)pos - note->time;
    record.timedHits++;
}

void misNote(int p)
{
    TPlayer& record = player[p];
    currentAudioProvider.load()->setEnabled(0, record.instrument);
    record.multiplier = 1;
    record.streak = 0;
    if (perPlayerQuality && record.quality > 0) {
        record.quality -= qualityDown[difficultyIndex(record)];
        if (record.quality <= 0) {
            record.quality = 0;
            playSuck();  // the player has failed the song
        }
    }
}

// A strum: hit the first matching note inside the window (one miss for any notes skipped on the
// way), or forgive it when it lands on a hammer-on within the window (it may already have been
// hit by fretting), or count it as a wrong strum.
static void judgeStrum(int p, int frets, int pos, double window)
{
    TPlayer& record = player[p];
    TNote* note = record.nextNote;
    for (; note && ahead(note->time, pos) < window; note = note->next) {
        if (!note->match(frets))
            continue;
        if (note != record.nextNote)
            misNote(p);
        hitNote(note, p, pos);
        return;
    }
    for (note = record.firstNote; note && ahead(note->time, pos) < window; note = note->next)
        if (note->fretOnly() && note->match(frets) && ahead(note->time, pos) > -window)
            return;
    playError();
    record.heldNote = nullptr;
    misNote(p);
}

// Sustain points: one per whole 15 ms the frets stay down, counted from 50 ms after the note's
// time until the window closes after its end.
static void judgeSustain(int p, int frets, int pos, double window)
{
    TPlayer& record = player[p];
    TNote* held = record.heldNote;
    bool holding = record.quality > 0 && held && held->match(frets) &&
                   ahead((double)held->time + held->length, pos) > -window;
    if (!holding) {
        record.heldNote = nullptr;
        return;
    }
    int64_t elapsed = (int64_t)pos - held->time;
    int64_t scored = held->hit[p];
    if (elapsed > scored) {
        int64_t steps = (elapsed - scored) / 15;
        if (steps > (INT32_MAX - scored) / 15)
            steps = (INT32_MAX - scored) / 15;  // keep the progress entry in range
        int64_t score = record.score + (int64_t)scoreMultiplier(record) * steps;
        record.score = score > INT32_MAX ? INT32_MAX : (int)score;
        held->hit[p] += (int)(15 * steps);
    }
}

bool playedByFretting(const TNote& note, const TPlayer& record)
{
    return note.type == NOTE_TAP || (note.fretOnly() && record.streak > 0);
}

void judgePlayer(int p, int pos)
{
    TPlayer& record = player[p];
    int frets = heldFrets(p);
    bool strum = (getInputPress(p) & (INPUT_STRUM_UP | INPUT_STRUM_DOWN)) != 0;
    double window = hitWindow(record);

    activateStarPower(p, pos);
    if (record.quality > 0 && strum)
        judgeStrum(p, frets, pos, window);

    // A hammer-on is played by fretting alone, but only while the player has a streak; a tap
    // with or without one. An open one is played by letting go of every fret.
    TNote* next = record.nextNote;
    if (next && playedByFretting(*next, record) && ahead(next->time, pos) < window &&
        next->match(frets))
        hitNote(next, p, pos);

    // Notes that left the window unplayed are misses; a failed player only moves past them.
    while (record.nextNote && ahead(record.nextNote->time, pos) < -window) {
        if (record.quality > 0 && record.nextNote->hit[p] == 0)
            misNote(p);
        record.nextNote = record.nextNote->next;
    }

    judgeSustain(p, frets, pos, window);
    updateStarPower(p, pos);
    updateSolos(p, pos);
}
