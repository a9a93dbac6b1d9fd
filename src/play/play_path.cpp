// The best path: one play of the list without star power gives the points of every frame, and
// a dynamic programme over the frames that score picks where to switch star power on. The
// method is described in play_path.h.
#include "play/play_path.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "play/play.h"
#include "play/play_autoplayer.h"
#include "play/play_star.h"

// The list is played on a second past its last note's end, as the inspector plays it.
static const int PATH_PLAY_AFTER_LAST_NOTE_MS = 1000;
// Quiet frames are stepped over up to this many milliseconds before a frame that may change.
static const int PATH_STEP_MARGIN_MS = 2;

static int clampToInt(long long value)
{
    return value < INT_MIN ? INT_MIN : (value > INT_MAX ? INT_MAX : (int)value);
}

// The frames after pos in which the play can change: the auto-player's frets or strum change
// (a note due, a sustain's end, a note given up), a note enters or leaves its window, a sustain
// scores its next step or its window closes. Each is taken from a little before to just after
// its millisecond, so rounding of the window cannot skip it; the frames between are quiet.
// Returns the next frame to step, or LLONG_MAX when nothing is left to come.
static long long nextFrame(const TAutoPlayer& autoPlayer, const TPlayerPlay& pp, long long pos,
                           double window)
{
    if (autoPlayer.strummed)
        return pos + 1;  // the strum is released in the next frame
    long long next = LLONG_MAX;
    // A change decided by comparing with the window (in doubles): a few frames around it.
    auto consider = [&](double at) {
        long long boundary = (long long)std::floor(at) + 1;
        if (boundary > pos)
            next = std::min(next, boundary - PATH_STEP_MARGIN_MS - 1);
    };
    // A change at an exact millisecond: that frame alone.
    auto exactly = [&](long long at) {
        if (at > pos)
            next = std::min(next, at);
    };
    const TPlayerState& s = pp.state;
    int count = (int)pp.notes.size();
    auto sustain = [&](int i, int length) {
        const TNote& note = *pp.notes[i];
        exactly((long long)note.time + pp.progress[i] + SUSTAIN_STEP_MS);
        consider((double)note.time + length + window);
        exactly((long long)note.time + length + 1);
    };
    if (s.heldNote >= 0)
        sustain(s.heldNote, pp.notes[s.heldNote]->length);
    for (int k = 0; k < PLAY_LANES; k++)
        if (s.laneHeld[k] >= 0)
            sustain(s.laneHeld[k], pp.notes[s.laneHeld[k]]->laneLength[k]);
    if (autoPlayer.current >= 0 && autoPlayer.current < count)
        exactly((long long)pp.notes[autoPlayer.current]->time +
                pp.notes[autoPlayer.current]->length + 1);
    for (int n : {s.nextNote, autoPlayer.next}) {
        if (n < 0 || n >= count)
            continue;
        double time = pp.notes[n]->time;
        consider(time - window);
        exactly((long long)time);
        consider(time + window);
    }
    if (next == LLONG_MAX)
        return next;
    return std::max(next, pos + 1);
}

int pathTimeline(const TTrackInfo& chart, int difficulty, int instrument, TPathTimeline& out,
                 bool everyFrame, const TPathRules& rules)
{
    out = TPathTimeline();
    if (difficulty < 0 || difficulty >= DIFFICULTY_COUNT || instrument < 0 ||
        instrument >= INSTRUMENT_COUNT || !chart.difficulty[difficulty].notes[instrument])
        return -1;
    TPlay play;
    TPlayerSetup setup;
    setup.instrument = instrument;
    setup.difficulty = difficulty;
    // Drums: fills would switch star power on by themselves in what must be a play without
    // it; with the button chosen instead nothing switches it on, since the button is never
    // pressed here.
    setup.drumStarButton = 1;
    startPlay(play, chart, &setup, nullptr, 1, 1, 100, TTimeRange{INT32_MIN, INT32_MAX});
    TPlayerPlay& pp = play.players[0];
    TPlayerState& s = pp.state;
    int count = (int)pp.notes.size();
    if (count == 0)
        return -1;

    double window = hitWindow(play, pp);
    long long lastEnd = LLONG_MIN;
    for (const TNote* note : pp.notes)
        lastEnd = std::max(lastEnd, (long long)note->time + note->length);
    int end = clampToInt(lastEnd + PATH_PLAY_AFTER_LAST_NOTE_MS);
    long long pos = (long long)pp.notes[0]->time - (long long)std::ceil(window) - 10;

    TAutoPlayer autoPlayer;
    TPlayEvents events;
    events.reserve(16);
    TPlayInput input;
    input.commandCount = 1;
    int scored = 0;
    while (pos <= end && !play.over) {
        int at = clampToInt(pos);
        input.time = at;
        input.songPos = at;
        input.songEnded = at >= end;
        input.command[0] = autoPlayerCommand(autoPlayer, play, 0, at);
        int judgedFrom = s.nextNote;
        stepPlay(play, input, events);
        int bonus = 0, phrases = 0;
        for (const TPlayEvent& e : events) {
            if (e.type == PLAY_EVENT_SOLO_BONUS)
                bonus += e.value;
            else if (e.type == PLAY_EVENT_PHRASE_COMPLETE && e.value)
                phrases++;
        }
        int points = s.score - scored - bonus;
        scored = s.score;
        if (points > 0 || phrases > 0) {
            bool may = !rules.mayActivate || rules.mayActivate(pp, at, judgedFrom, s.nextNote);
            out.events.push_back(TPathEvent{at, points, phrases, may});
            out.phrases += phrases;
        }
        if (everyFrame) {
            pos++;
            continue;
        }
        pos = nextFrame(autoPlayer, pp, pos, window);
        if (pos == LLONG_MAX)
            break;  // every note judged and no sustain left: nothing more can score
    }
    out.score = s.score;
    return 0;
}

namespace {

// Star power switched on in one event frame: where it runs out and what it adds.
struct TSegment {
    int end;          // last frame it is on in
    long long extra;  // the points it doubles
    int next;         // first event after it
    int phrases;      // phrases completed while it was on
};

class TPathSearch {
public:
    TPathSearch(const TPathTimeline& timeline, const std::vector<TBeatLine>* beats)
        : ev(timeline.events), beats(beats), n((int)timeline.events.size())
    {
        prefix.assign(n + 1, 0);
        beat.resize(n);
        nextPhrase.assign(n + 1, n);
        for (int i = 0; i < n; i++) {
            prefix[i + 1] = prefix[i] + ev[i].points;
            beat[i] = beatPosition(beats, ev[i].pos);
        }
        for (int i = n - 1; i >= 0; i--)
            nextPhrase[i] = ev[i].phrases > 0 ? i : nextPhrase[i + 1];
    }

    // hint: where the search expects the first event after the segment (-1 for none).
    TSegment segment(int j, int quarters, int hint = -1) const;
    long long search(std::vector<int>& activateAt, std::vector<int>& quartersAt) const;

private:
    double energy(double from, double fromBeat, long long ms) const
    {
        return starEnergyAt(from, fromBeat, beatAt(clampToInt(ms)));
    }
    double beatAt(int ms) const;
    // The first frame after t (where the bar still holds something) at which it is empty,
    // at or before limit when bounded (the bar is known empty at limit), else anywhere.
    long long runsOut(double from, double fromBeat, long long t, bool bounded,
                      long long limit) const;

    const std::vector<TPathEvent>& ev;
    const std::vector<TBeatLine>* beats;
    int n;
    std::vector<long long> prefix;  // points of the events before i
    std::vector<double> beat;       // beat position of each event's frame
    std::vector<int> nextPhrase;    // first event from i on that completes a phrase, or n
    mutable size_t beatHint = 0;    // the beat line after the last time asked about
};

// beatPosition with the beat line found from the one last used: the search asks about times
// close to each other. The same beat line and the same arithmetic give the same double.
double TPathSearch::beatAt(int ms) const
{
    if (!beats || beats->size() < 2)
        return beatPosition(beats, ms);
    const std::vector<TBeatLine>& lines = *beats;
    size_t size = lines.size(), i = std::min(beatHint, size);
    // i becomes the first beat line after ms, as upper_bound finds it; a long way off, it is
    // looked up.
    int steps = 0;
    while (i < size && lines[i].time <= ms && ++steps < 16)
        i++;
    while (i > 0 && lines[i - 1].time > ms && ++steps < 16)
        i--;
    if (steps >= 16)
        i = std::upper_bound(lines.begin(), lines.end(), ms,
                             [](int t, const TBeatLine& b) { return t < b.time; }) -
            lines.begin();
    beatHint = i;
    return beatPositionAfter(lines, ms, i);
}

// The song time of a beat position: beatPosition turned round, on the same pieces of the tempo
// map (a guess only: the exact frame is then found with beatPosition itself).
static double timeOfBeat(const std::vector<TBeatLine>* lines, double beat)
{
    if (!lines || lines->empty())
        return beat * STAR_DEFAULT_BEAT_MS;
    const std::vector<TBeatLine>& beats = *lines;
    if (beats.size() == 1)
        return beats[0].time + beat * STAR_DEFAULT_BEAT_MS;
    double last = (double)beats.size() - 2;
    double from = std::floor(beat);
    from = from < 0 ? 0 : (from > last ? last : from);
    size_t i = (size_t)from;
    double length = (double)beats[i + 1].time - beats[i].time;
    if (length <= 0)
        length = STAR_DEFAULT_BEAT_MS;
    return beats[i].time + (beat - from) * length;
}

long long TPathSearch::runsOut(double from, double fromBeat, long long t, bool bounded,
                               long long limit) const
{
    long long top = bounded ? limit : INT_MAX;
    double guess = timeOfBeat(beats, fromBeat + (from - STAR_EMPTY) * STAR_FULL_BAR_BEATS);
    long long u = guess != guess ? t + 1 : (long long)std::ceil(std::min(guess, (double)top));
    u = std::max(t + 1, std::min(u, top));
    // A bracket around the guess, widened step by step: the bar holds something at lo and is
    // empty at hi.
    long long lo = t, hi = top;
    for (long long width = 1; ; width *= 2) {
        long long below = std::max(t, u - width);
        if (below == t || energy(from, fromBeat, below) > STAR_EMPTY) {
            lo = below;
            break;
        }
        u = below;
    }
    for (long long width = 1; ; width *= 2) {
        long long above = std::min(top, std::max(u, lo + 1) + width - 1);
        if (above >= top || energy(from, fromBeat, above) <= STAR_EMPTY) {
            hi = above;
            break;
        }
        lo = above;
    }
    while (hi - lo > 1) {
        long long mid = lo + (hi - lo) / 2;
        if (energy(from, fromBeat, mid) <= STAR_EMPTY)
            hi = mid;
        else
            lo = mid;
    }
    return hi;
}

// Follows the rules' own arithmetic frame by frame, jumping from one phrase completion to the
// next: between them the bar only drains, so whether it lasts to the next one is one look at
// the frame before it.
TSegment TPathSearch::segment(int j, int quarters, int hint) const
{
    double from = STAR_PHRASE_FILL * quarters;
    double fromBeat = beat[j];
    long long t = ev[j].pos;
    int i = j, phrases = 0;
    long long extra = 0;
    for (;;) {
        int g = nextPhrase[i];
        bool reaches = g < n && (ev[g].pos == t || energy(from, fromBeat, (long long)ev[g].pos - 1) >
                                                       STAR_EMPTY);
        if (!reaches) {
            long long u = runsOut(from, fromBeat, t, g < n, g < n ? (long long)ev[g].pos - 1 : 0);
            // The first event after u: a few steps from the hint as a rule, else looked up.
            int next = std::max(i, std::min(hint, n)), steps = 0;
            while (next > i && ev[next - 1].pos > u && ++steps < 32)
                next--;
            while (next < n && ev[next].pos <= u && ++steps < 32)
                next++;
            if (steps >= 32)
                next = (int)(std::upper_bound(ev.begin() + i, ev.end(), u,
                                              [](long long p, const TPathEvent& e) {
                                                  return p < e.pos;
                                              }) -
                             ev.begin());
            extra += prefix[next] - prefix[i];
            return TSegment{clampToInt(u), extra, next, phrases};
        }
        extra += prefix[g + 1] - prefix[i];
        t = ev[g].pos;
        for (int k = 0; k < ev[g].phrases; k++) {
            from = std::min(1.0, starEnergyAt(from, fromBeat, beat[g]) + STAR_PHRASE_FILL);
            fromBeat = beat[g];
        }
        phrases += ev[g].phrases;
        i = g + 1;
        if (starEnergyAt(from, fromBeat, beat[g]) <= STAR_EMPTY)
            return TSegment{(int)t, extra, i, phrases};
    }
}

const int BAR_QUARTERS = 4;
const int MIN_QUARTERS = 2;  // STAR_ACTIVATION_MIN in quarters of a bar

long long TPathSearch::search(std::vector<int>& activateAt, std::vector<int>& quartersAt) const
{
    // best[j * 5 + q]: the most the events from j on add with q quarters in the bar, star power
    // off; on[j * 5 + q]: switching it on in event j is how.
    std::vector<long long> best((size_t)(n + 1) * (BAR_QUARTERS + 1), 0);
    std::vector<char> on((size_t)n * (BAR_QUARTERS + 1), 0);
    // Star power switched on one event earlier mostly runs out near where it did from the next.
    int hint[BAR_QUARTERS + 1] = {-1, -1, -1, -1, -1};
    for (int j = n - 1; j >= 0; j--) {
        TSegment segments[BAR_QUARTERS + 1];
        for (int q = 0; q <= BAR_QUARTERS; q++) {
            int filled = std::min(BAR_QUARTERS, q + ev[j].phrases);
            long long value = best[(size_t)(j + 1) * (BAR_QUARTERS + 1) + filled];
            if (q >= MIN_QUARTERS && ev[j].mayActivate) {
                segments[q] = segment(j, q, hint[q]);
                hint[q] = segments[q].next;
                long long with = segments[q].extra + best[(size_t)segments[q].next * (BAR_QUARTERS + 1)];
                if (with > value) {
                    value = with;
                    on[(size_t)j * (BAR_QUARTERS + 1) + q] = 1;
                }
            }
            best[(size_t)j * (BAR_QUARTERS + 1) + q] = value;
        }
    }
    activateAt.clear();
    quartersAt.clear();
    int q = 0;
    for (int j = 0; j < n;) {
        if (on[(size_t)j * (BAR_QUARTERS + 1) + q]) {
            activateAt.push_back(j);
            quartersAt.push_back(q);
            j = segment(j, q).next;
            q = 0;
        } else {
            q = std::min(BAR_QUARTERS, q + ev[j].phrases);
            j++;
        }
    }
    return best[0];
}

}  // namespace

void bestPathOf(const TPathTimeline& timeline, const std::vector<TBeatLine>* beats, TBestPath& out)
{
    out = TBestPath();
    out.noStarPowerScore = timeline.score;
    out.phrases = timeline.phrases;
    out.events = (int)timeline.events.size();
    TPathSearch search(timeline, beats);
    std::vector<int> activateAt, quartersAt;
    long long extra = search.search(activateAt, quartersAt);
    long long score = (long long)timeline.score + extra;
    out.score = score > INT_MAX ? INT_MAX : (int)score;
    for (size_t k = 0; k < activateAt.size(); k++) {
        TSegment segment = search.segment(activateAt[k], quartersAt[k]);
        out.activations.push_back(TPathActivation{timeline.events[activateAt[k]].pos, segment.end});
        out.phrasesUsed += quartersAt[k] + segment.phrases;
    }
}

int findBestPath(const TTrackInfo& chart, int difficulty, int instrument, TBestPath& out,
                 const TPathRules& rules)
{
    TPathTimeline timeline;
    if (pathTimeline(chart, difficulty, instrument, timeline, false, rules) != 0) {
        out = TBestPath();
        return -1;
    }
    bestPathOf(timeline, &chart.beats, out);
    return 0;
}
