// The rules of a play: a frame of commands against the frame's song position becomes hits,
// misses, points, quality, sustains, star power and solos for every player, and a list of
// what happened.
#include "play/play.h"

#include <climits>
#include <cstdint>
#include <cstdio>

#include "play/play_drums.h"
#include "play/play_solo.h"
#include "play/play_star.h"

static TNote* chartList(const TTrackInfo& chart, int difficulty, int instrument)
{
    return chart.difficulty[difficulty].notes[instrument];
}

void chooseChartList(const TTrackInfo& chart, int difficulty, int instrument,
                     int* playDifficulty, int* playInstrument)
{
    *playDifficulty = difficulty;
    *playInstrument = instrument;
    if (difficulty < 0 || difficulty >= DIFFICULTY_COUNT || instrument < 0 ||
        instrument >= INSTRUMENT_COUNT)
        return;  // a choice outside the tables plays nothing
    if (chartList(chart, difficulty, instrument))
        return;
    if (instrument == 0 && chartList(chart, difficulty, 1)) {
        *playInstrument = 1;
        return;
    }
    if (instrument == 1 && chartList(chart, difficulty, 0)) {
        *playInstrument = 0;
        return;
    }
    for (int i = 0; i < INSTRUMENT_COUNT; i++) {
        for (int d = 0; d < DIFFICULTY_COUNT; d++) {
            int tryInstrument = (instrument + i) % INSTRUMENT_COUNT;
            int tryDifficulty = (difficulty + d) % DIFFICULTY_COUNT;
            if (chartList(chart, tryDifficulty, tryInstrument)) {
                *playDifficulty = tryDifficulty;
                *playInstrument = tryInstrument;
                return;
            }
        }
    }
}

static void startPlayer(TPlayerPlay& pp, const TTrackInfo& chart, TTimeRange range)
{
    TPlayerState& s = pp.state;
    s = TPlayerState();
    chooseChartList(chart, pp.setup.difficulty, pp.setup.instrument, &s.playDifficulty,
                    &s.playInstrument);
    bool known = s.playDifficulty >= 0 && s.playDifficulty < DIFFICULTY_COUNT &&
                 s.playInstrument >= 0 && s.playInstrument < INSTRUMENT_COUNT;
    pp.notes.clear();
    pp.starPhrases = nullptr;
    pp.solos = nullptr;
    if (known) {
        const TDifficulty& list = chart.difficulty[s.playDifficulty];
        for (const TNote* note = list.notes[s.playInstrument]; note; note = note->next)
            pp.notes.push_back(note);
        pp.starPhrases = &list.starPower[s.playInstrument];
        pp.solos = &list.solos[s.playInstrument];
    }
    pp.pads.clear();
    pp.padsHit.clear();
    pp.fills = nullptr;
    pp.rolls = nullptr;
    if (known && playsDrums(pp))
        startDrums(pp, chart);
    pp.progress.assign(pp.notes.size(), 0);
    // Notes before the stretch played are left out: neither judged nor missed.
    int first = 0;
    while (first < (int)pp.notes.size() && pp.notes[first]->time < range.start)
        first++;
    s.firstNote = first;
    s.nextNote = first;
    s.visibleTime = visibleTimeFor(pp.setup.difficulty, pp.setup.hyperspeed);
}

void startPlay(TPlay& play, const TTrackInfo& chart, const TPlayerSetup* setups,
               const int* numbers, int count, int qualityOn, int speedPercent,
               TTimeRange range)
{
    count = count < 0 ? 0 : (count > MAX_PLAYERS ? MAX_PLAYERS : count);
    play.playerCount = count;
    play.qualityOn = qualityOn;
    play.speedPercent = speedPercent > 0 ? speedPercent : 100;
    play.range = range;
    play.beats = &chart.beats;
    play.measures.clear();
    for (const TBeatLine& beat : chart.beats)
        if (beat.measure)
            play.measures.push_back(beat.time);
    play.lastPos = INT32_MIN;
    play.over = 0;
    play.endedByMusic = 0;
    play.bandStreak = 0;
    play.bestBandStreak = 0;
    play.badCommands = 0;
    for (int n = 0; n < count; n++) {
        TPlayerPlay& pp = play.players[n];
        pp.number = numbers ? numbers[n] : n;
        pp.setup = setups[n];
        startPlayer(pp, chart, range);
    }
}

bool playedByFretting(const TPlayerPlay& pp, int i)
{
    const TNote& note = *pp.notes[i];
    return note.type == NOTE_TAP || (note.fretOnly() && pp.state.streak > 0);
}

bool chartOutlastsMusic(const TPlay& play, const TPlayerPlay& pp)
{
    if (!play.endedByMusic || pp.state.nextNote >= (int)pp.notes.size())
        return false;
    return pp.notes[pp.state.nextNote]->time > play.lastPos + hitWindow(play, pp);
}

int playersAlive(const TPlay& play)
{
    int alive = 0;
    for (int n = 0; n < play.playerCount; n++)
        if (play.players[n].state.quality > 0)
            alive++;
    return alive;
}

const TPlayerPlay* playerOfNumber(const TPlay& play, int number)
{
    for (int n = 0; n < play.playerCount; n++)
        if (play.players[n].number == number)
            return &play.players[n];
    return nullptr;
}

// The lanes that sustain on their own (chords whose notes end apart), so a player may hold
// them down while playing other notes.
static int sustainingLanes(const TPlayerState& s)
{
    int lanes = 0;
    for (int k = 0; k < PLAY_LANES; k++)
        if (s.laneHeld[k] >= 0)
            lanes |= 1 << k;
    return lanes;
}

// Whether the held frets play note i, leaving out lanes held for a sustain of another note.
static bool matches(const TPlayerPlay& pp, int i, int frets)
{
    const TNote& note = *pp.notes[i];
    return note.match(frets & ~(sustainingLanes(pp.state) & ~note.frets));
}

// A strum: hit the first matching note inside the window (one miss for any notes skipped on the
// way), or forgive it when it lands on a hammer-on within the window (it may already have been
// hit by fretting), or count it as a wrong strum.
static void judgeStrum(const TPlay& play, TPlayerPlay& pp, int index, int frets, int pos, int now,
                       double window, TPlayEvents& events)
{
    TPlayerState& s = pp.state;
    int count = (int)pp.notes.size();
    for (int i = s.nextNote; i < count && ahead(pp.notes[i]->time, pos) < window; i++) {
        if (!matches(pp, i, frets))
            continue;
        if (i != s.nextNote)
            missNote(play, pp, index, -1, events);
        hitNote(play, pp, index, i, pos, now, events);
        return;
    }
    for (int i = s.firstNote; i < count && ahead(pp.notes[i]->time, pos) < window; i++)
        if (pp.notes[i]->fretOnly() && matches(pp, i, frets) &&
            ahead(pp.notes[i]->time, pos) > -window)
            return;
    events.push_back({PLAY_EVENT_OVERSTRUM, index, -1, 0});
    endHeld(pp, index, events);
    missNote(play, pp, index, -1, events);
}

// Points for a held sustain: one per whole SUSTAIN_STEP_MS since the part already scored.
static void scoreSustain(TPlayerPlay& pp, int i, int pos)
{
    TPlayerState& s = pp.state;
    int64_t elapsed = (int64_t)pos - pp.notes[i]->time;
    int64_t scored = pp.progress[i];
    if (elapsed <= scored)
        return;
    int64_t steps = (elapsed - scored) / SUSTAIN_STEP_MS;
    if (steps > (INT32_MAX - scored) / SUSTAIN_STEP_MS)
        steps = (INT32_MAX - scored) / SUSTAIN_STEP_MS;  // keep the progress entry in range
    int64_t score = s.score + (int64_t)scoreMultiplier(s) * steps;
    s.score = score > INT32_MAX ? INT32_MAX : (int)score;
    pp.progress[i] += (int32_t)(SUSTAIN_STEP_MS * steps);
}

// Sustains go on while their frets stay down, until the window closes after their end. A
// chord whose notes end apart holds lane by lane, each to its own end; it scores once per step
// while any of its lanes holds.
static void judgeSustain(TPlayerPlay& pp, int index, int frets, int pos, double window,
                         TPlayEvents& events)
{
    TPlayerState& s = pp.state;
    int held = s.heldNote;
    if (held >= 0) {
        const TNote& note = *pp.notes[held];
        bool holding = s.quality > 0 && matches(pp, held, frets) &&
                       ahead((double)note.time + note.length, pos) > -window;
        if (holding)
            scoreSustain(pp, held, pos);
        else
            endHeld(pp, index, events);
    }
    for (int k = 0; k < PLAY_LANES; k++) {
        int i = s.laneHeld[k];
        if (i < 0)
            continue;
        const TNote& note = *pp.notes[i];
        bool holding = s.quality > 0 && (frets & (1 << k)) &&
                       ahead((double)note.time + note.laneLength[k], pos) > -window;
        if (!holding)
            endLane(pp, index, k, events);
    }
    for (int k = 0; k < PLAY_LANES; k++) {
        int i = s.laneHeld[k];
        bool first = i >= 0;
        for (int before = 0; before < k && first; before++)
            first = s.laneHeld[before] != i;
        if (first)
            scoreSustain(pp, i, pos);
    }
}

// Notes stay on screen until FIRST_NOTE_KEEP_MS after their end; the first is left behind one
// per frame.
static void advanceFirstNote(TPlayerPlay& pp, int pos)
{
    TPlayerState& s = pp.state;
    if (s.firstNote >= (int)pp.notes.size())
        return;
    const TNote& first = *pp.notes[s.firstNote];
    if ((double)first.time + first.length - pos < -FIRST_NOTE_KEEP_MS)
        s.firstNote++;
}

static void expireStreakMessages(TPlay& play, int now)
{
    for (int n = 0; n < play.playerCount; n++) {
        TPlayerState& s = play.players[n].state;
        if (s.messageTime != -1 && now - s.messageTime >= STREAK_MESSAGE_MS)
            s.messageTime = -1;
    }
}

static void judgePlayer(TPlay& play, int index, const TPlayCommand& command, int pos, int now,
                        TPlayEvents& events)
{
    TPlayerPlay& pp = play.players[index];
    TPlayerState& s = pp.state;
    double window = hitWindow(play, pp);
    int count = (int)pp.notes.size();

    advanceFirstNote(pp, pos);
    if (playsDrums(pp)) {
        judgeDrums(play, index, command, pos, now, events);
        updateStarPower(play, pp, index, pos, events);
        updateSolos(pp, index, pos, now, events);
        return;
    }
    activateStarPower(play, pp, index, command.starPower, pos, events);
    if (s.quality > 0 && command.strum)
        judgeStrum(play, pp, index, command.frets, pos, now, window, events);

    // A hammer-on is played by fretting alone, but only while the player has a streak; a tap
    // with or without one. An open one is played by letting go of every fret.
    int next = s.nextNote;
    if (next < count && playedByFretting(pp, next) && ahead(pp.notes[next]->time, pos) < window &&
        matches(pp, next, command.frets))
        hitNote(play, pp, index, next, pos, now, events);

    // Notes that left the window unplayed are misses; a failed player only moves past them.
    while (s.nextNote < count && ahead(pp.notes[s.nextNote]->time, pos) < -window) {
        if (s.quality > 0 && pp.progress[s.nextNote] == 0)
            missNote(play, pp, index, s.nextNote, events);
        s.nextNote++;
    }

    judgeSustain(pp, index, command.frets, pos, window, events);
    updateStarPower(play, pp, index, pos, events);
    updateSolos(pp, index, pos, now, events);
}

// The frame's command of each player (an empty one for a player who sent none); commands that
// name no player of the play, repeat a player or hold lanes outside the neck are counted, and
// the rest of such a command is used.
static void sortCommands(TPlay& play, const TPlayInput& input, TPlayCommand* commands)
{
    bool given[MAX_PLAYERS] = {false, false, false, false, false};
    int count = input.commandCount < 0 ? 0 : input.commandCount;
    if (count > MAX_PLAYERS) {
        play.badCommands += count - MAX_PLAYERS;
        count = MAX_PLAYERS;
    }
    for (int c = 0; c < count; c++) {
        TPlayCommand command = input.command[c];
        if (command.player < 0 || command.player >= play.playerCount || given[command.player]) {
            play.badCommands++;
            continue;
        }
        if (command.frets & ~((1 << PLAY_LANES) - 1)) {
            play.badCommands++;
            command.frets &= (1 << PLAY_LANES) - 1;
        }
        if (command.drumHits & ~((1 << DRUM_INPUTS) - 1)) {
            play.badCommands++;
            command.drumHits &= (1 << DRUM_INPUTS) - 1;
        }
        given[command.player] = true;
        commands[command.player] = command;
    }
}

// The band's streak: notes hit by anyone since any player last missed (a wrong strum is a miss).
static void countBandStreak(TPlay& play, const TPlayEvents& events)
{
    for (const TPlayEvent& event : events) {
        if (event.type == PLAY_EVENT_HIT) {
            play.bandStreak++;
            if (play.bandStreak > play.bestBandStreak)
                play.bestBandStreak = play.bandStreak;
        } else if (event.type == PLAY_EVENT_MISS) {
            play.bandStreak = 0;
        }
    }
}

void stepPlay(TPlay& play, const TPlayInput& input, TPlayEvents& events)
{
    events.clear();
    int pos = input.songPos;
    if (pos < play.lastPos) {
        play.badCommands++;  // time does not run backwards within a play: keep the last position
        pos = play.lastPos;
    }
    play.lastPos = pos;

    TPlayCommand commands[MAX_PLAYERS];
    for (int n = 0; n < MAX_PLAYERS; n++)
        commands[n].player = n;
    sortCommands(play, input, commands);

    // Players still in the song as the frame begins: one who fails in this frame ends the song
    // in the next.
    int alive = playersAlive(play);
    expireStreakMessages(play, input.time);
    for (int n = 0; n < play.playerCount; n++) {
        play.players[n].state.frets = commands[n].frets;
        play.players[n].state.whammy = commands[n].whammy;
    }
    if (!input.paused)
        for (int n = 0; n < play.playerCount; n++)
            judgePlayer(play, n, commands[n], pos, input.time, events);
    countBandStreak(play, events);

    bool ended = input.songEnded || pos >= play.range.end;
    if ((ended || alive <= 0) && !play.over) {
        play.over = 1;
        play.endedByMusic = input.songEnded && alive > 0;
        events.push_back({PLAY_EVENT_SONG_OVER, -1, -1, alive <= 0 ? 1 : 0});
    }
}
