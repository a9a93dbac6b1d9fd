// The chart builder. A chart file's notes are in ticks; play wants one list per difficulty and
// instrument in milliseconds, one entry per start time, each with its kind (strum, chord,
// hammer-on, tap). Files with named tracks (.chart text, named-track .mid) follow the community
// rules in file ticks; MIDI files without track names keep the rules this game has always
// applied to them (chords by equal start millisecond, 200 ms hammer-ons, truncated times).
#include "chart/chart_builder.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <map>
#include <new>


namespace {

enum { MIN_LIST_NOTES = 10 };
// Beat lines stop here: a broken file with notes near the end of the tick range would ask for
// more lines than memory holds. 200,000 beats is well over an hour at 300 BPM in 32nds.
enum { MAX_BEAT_LINES = 200000 };
// Lane bit of an open note while building; it never reaches a TNote (open is frets 0).
const int OPEN_BIT = 1 << 5;
const int FRET_BITS = 31;
const int DRUM = INSTRUMENT_DRUM;
// Drums while building: the pad bits (PAD_*), and a 2x kick on a bit of its own until the
// chords are made, so that a kick and a 2x kick on one tick are not duplicates.
const int DOUBLE_KICK_BIT = 1 << 6;
const int PAD_BITS = (1 << DRUM_PADS) - 1;
const int WORK_LANES = 7;

struct TWorkNote {
    int64_t tick;
    int64_t length;
    int mask;     // lane bits, OPEN_BIT for an open note
    int dynamic;  // drums: DRUM_*
};

struct TChord {
    int64_t tick;
    int64_t length;  // the longest note's
    int mask;
    int type;
    int64_t laneLength[5];  // each fretted lane's own length
    // Drums: pad masks.
    int cymbals;
    int accents;
    int ghosts;
    int doubleKick;
};

int bitCount(int mask)
{
    int n = 0;
    for (; mask; mask &= mask - 1)
        n++;
    return n;
}

int32_t clampTo32(int64_t value)
{
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : (int32_t)value;
}

int32_t addDelay(int32_t time, int32_t delay)
{
    return clampTo32((int64_t)time + delay);
}

// Truncation towards minus infinity, as the older MIDI reader counted whole milliseconds. The
// tiny bias keeps a time that is a whole millisecond in exact arithmetic from landing one below
// through rounding error.
int32_t truncateMs(double ms)
{
    ms = std::floor(ms + 1e-6);
    if (!(ms < 2147483647.0))
        return ms != ms ? 0 : INT32_MAX;
    if (ms < -2147483648.0)
        return INT32_MIN;
    return (int32_t)ms;
}

// Answers "does a range cover this tick" for ticks asked in ascending order: a range covers the
// tick when it started at or before it and the furthest end of those ranges reaches it.
class TRangeSweep {
public:
    explicit TRangeSweep(const std::vector<TTickRange>& source) : ranges(source)
    {
        std::stable_sort(ranges.begin(), ranges.end(),
                         [](const TTickRange& a, const TTickRange& b) { return a.start < b.start; });
    }
    bool covers(int64_t tick)
    {
        while (next < ranges.size() && ranges[next].start <= tick) {
            maxEnd = std::max(maxEnd, ranges[next].end);
            next++;
        }
        return next > 0 && maxEnd >= tick;
    }

private:
    std::vector<TTickRange> ranges;
    size_t next = 0;
    int64_t maxEnd = INT64_MIN;
};

class TBuilder {
public:
    TBuilder(const TChartSource& src, const TChartRules& rules, TTrackInfo& out)
        : src(src), rules(rules), out(out)
    {
    }
    void run();

private:
    const TChartSource& src;
    const TChartRules& rules;
    TTrackInfo& out;
    TTempoMap tempo;
    int32_t delay = 0;
    int64_t lastTick = 0;  // the latest tick of a note end, section or phrase, for beat lines

    int32_t timeOf(int64_t tick) const { return addDelay(roundMs(tempo.msAt(tick)), delay); }
    void warn(const std::string& line) { out.warnings.push_back(line); }
    void buildList(int d, int i);
    void buildOldList(int d, int i);
    int drumMask(int lane) const;
    void drumChords(std::vector<TChord>& chords, const TSourceList& list);
    void drumPhrases(int d, const std::vector<TChord>& chords);
    std::vector<TWorkNote> laneNotes(const TSourceList& list, int i, int d);
    void classify(std::vector<TChord>& chords, const TSourceList& list, int i);
    void storeList(int d, int i, const std::vector<TChord>& chords);
    void setLaneLengths(TNote& note, const TChord& c);
    std::vector<TTimeRange> phrases(const std::vector<TTickRange>& ranges);
    void buildSections();
    void buildBeats();
};

// The notes of one source list on lane bits, in tick order, with one note per tick and lane
// (the longest), the sustain cut-off applied and same-lane sustains clipped at the next note.
std::vector<TWorkNote> TBuilder::laneNotes(const TSourceList& list, int i, int d)
{
    std::vector<TWorkNote> notes;
    notes.reserve(list.notes.size());
    int dropped = 0;
    for (const TSourceNote& n : list.notes) {
        int mask = 0;
        if (i == DRUM)
            mask = drumMask(n.lane);
        else if (n.lane >= 0 && n.lane <= 4)
            mask = 1 << n.lane;
        else if (n.lane == LANE_OPEN)
            mask = OPEN_BIT;
        if (mask == 0 || n.tick < 0) {
            dropped++;
            continue;
        }
        notes.push_back({n.tick, n.length > 0 ? n.length : 0, mask, n.dynamic});
    }
    if (dropped)
        warn(formatLine("%s %s: %d note%s on no lane the game plays (or before the song's start) "
                        "left out", difficultyName[d], instrumentName[i], dropped,
                        dropped == 1 ? "" : "s"));
    std::stable_sort(notes.begin(), notes.end(),
                     [](const TWorkNote& a, const TWorkNote& b) { return a.tick < b.tick; });

    // One note per tick and lane: the longest of duplicates.
    std::vector<TWorkNote> unique;
    unique.reserve(notes.size());
    int duplicates = 0;
    for (size_t k = 0; k < notes.size();) {
        size_t end = k;
        while (end < notes.size() && notes[end].tick == notes[k].tick)
            end++;
        size_t first = unique.size();
        for (size_t j = k; j < end; j++) {
            bool merged = false;
            for (size_t u = first; u < unique.size() && !merged; u++) {
                if (unique[u].mask == notes[j].mask) {
                    unique[u].length = std::max(unique[u].length, notes[j].length);
                    merged = true;
                    duplicates++;
                }
            }
            if (!merged)
                unique.push_back(notes[j]);
        }
        k = end;
    }
    if (duplicates)
        warn(formatLine("%s %s: %d note%s repeated on the same tick and lane; the longest kept",
                        difficultyName[d], instrumentName[i], duplicates,
                        duplicates == 1 ? " is" : "s are"));

    int64_t cutoff = sustainCutoff(src.format, src.resolution, rules);
    int64_t lastOnLane[WORK_LANES];
    std::fill(lastOnLane, lastOnLane + WORK_LANES, (int64_t)-1);
    for (size_t k = 0; k < unique.size(); k++) {
        TWorkNote& n = unique[k];
        if (n.length < cutoff)
            n.length = 0;
        int lane = 0;
        while (!(n.mask & (1 << lane)))
            lane++;
        if (lastOnLane[lane] >= 0) {
            TWorkNote& before = unique[(size_t)lastOnLane[lane]];
            if (before.length > n.tick - before.tick)
                before.length = n.tick - before.tick;  // a sustain ends where the lane's next note starts
        }
        lastOnLane[lane] = (int64_t)k;
    }
    return unique;
}

// Note kinds of the named formats. A single note is a natural hammer-on when a note comes
// before it, it starts at most the threshold after that note and it shares no lane with it (so a
// single after a chord holding its lane is strummed, as on our older charts). Then `.chart`
// flips (N 5) invert that, `.mid` markers set it outright (strum beating hammer-on where both
// cover a note), and taps beat everything. Drums have neither hammer-ons nor taps.
void TBuilder::classify(std::vector<TChord>& chords, const TSourceList& list, int i)
{
    int64_t threshold = hopoThreshold(src.format, src.resolution, rules);
    std::vector<int64_t> flips = list.flipTicks;
    std::sort(flips.begin(), flips.end());
    TRangeSweep hopo(list.forceHopo), strum(list.forceStrum), taps(list.taps);
    const TChord* prev = nullptr;
    for (TChord& c : chords) {
        bool chord = bitCount(c.mask) > 1;
        if (i == DRUM) {
            c.type = chord ? NOTE_CHORD : NOTE_SINGLE;
            continue;
        }
        bool hammerOn = !chord && prev && c.tick - prev->tick <= threshold && (c.mask & prev->mask) == 0;
        if (src.format == CHART_SOURCE_TEXT && std::binary_search(flips.begin(), flips.end(), c.tick))
            hammerOn = !hammerOn;
        bool forcedStrum = strum.covers(c.tick);
        bool forcedHopo = hopo.covers(c.tick);
        if (forcedStrum)
            hammerOn = false;
        else if (forcedHopo)
            hammerOn = true;
        c.type = hammerOn ? NOTE_HAMMER_ON : chord ? NOTE_CHORD : NOTE_SINGLE;
        if (taps.covers(c.tick))
            c.type = NOTE_TAP;
        prev = &c;
    }
}

// Each lane of a chord keeps its own length. Only a chord whose notes end apart is marked
// (endsApart) and keeps the lanes' lengths; for the others every lane ends with the chord.
void TBuilder::setLaneLengths(TNote& note, const TChord& c)
{
    for (int k = 0; k < 5; k++) {
        if (!(c.mask & (1 << k)))
            continue;
        int64_t end = timeOf(c.tick + std::min(c.laneLength[k], INT64_MAX - c.tick));
        note.laneLength[k] = clampTo32(std::max((int64_t)0, end - note.time));
    }
    note.endsApart = 0;
    for (int k = 0; k < 5; k++)
        if ((note.frets & (1 << k)) && note.laneLength[k] != note.length)
            note.endsApart = 1;
    if (!note.endsApart)
        std::fill(note.laneLength, note.laneLength + 5, 0);
}

// Turns the chords of one list into its TNote list. Two chords that round to the same
// millisecond (very fast tempos at a high resolution) become one, so times stay strictly
// increasing.
void TBuilder::storeList(int d, int i, const std::vector<TChord>& chords)
{
    TNote* head = nullptr;
    TNote* tail = nullptr;
    int count = 0, merged = 0;
    for (const TChord& c : chords) {
        int32_t time = timeOf(c.tick);
        int32_t end = timeOf(c.tick + std::min(c.length, INT64_MAX - c.tick));
        int bits = i == DRUM ? PAD_BITS : FRET_BITS;
        if (tail && tail->time >= time) {
            if (i == DRUM) {
                if (c.mask & PAD_KICK)
                    tail->doubleKick = (tail->frets & PAD_KICK) ? tail->doubleKick && c.doubleKick
                                                                : c.doubleKick;
                tail->cymbals |= c.cymbals;
                tail->accents |= c.accents;
                tail->ghosts |= c.ghosts & ~tail->accents;
            }
            tail->frets |= c.mask & bits;
            if (i != DRUM)
                setLaneLengths(*tail, c);
            if (tail->type == NOTE_SINGLE && bitCount(tail->frets) > 1)
                tail->type = NOTE_CHORD;
            merged++;
            continue;
        }
        TNote* note = new (std::nothrow) TNote();
        if (!note)
            break;
        note->frets = c.mask & bits;
        note->time = time;
        note->cymbals = c.cymbals;
        note->accents = c.accents;
        note->ghosts = c.ghosts;
        note->doubleKick = c.doubleKick;
        note->length = clampTo32((int64_t)end - time);
        note->type = c.type;
        note->next = nullptr;
        if (i != DRUM)
            setLaneLengths(*note, c);  // a drum hit has no sustain to hold lane by lane
        if (tail)
            tail->next = note;
        else
            head = note;
        tail = note;
        count++;
    }
    if (merged)
        warn(formatLine("%s %s: %d note%s too close to the one before to be told apart (same "
                        "millisecond); merged into it", difficultyName[d], instrumentName[i],
                        merged, merged == 1 ? "" : "s"));
    if (count < MIN_LIST_NOTES) {
        if (count > 0) {
            warn(formatLine("%s %s has only %d note%s; the game drops a part with fewer than 10",
                            difficultyName[d], instrumentName[i], count, count == 1 ? "" : "s"));
            out.droppedLists++;
        } else if (src.lists[d][i].present) {
            warn(formatLine("%s %s is in the chart without notes", difficultyName[d],
                            instrumentName[i]));
        }
        freeNoteList(head);
        return;
    }
    out.difficulty[d].notes[i] = head;
    if (!chords.empty())
        lastTick = std::max(lastTick, chords.back().tick + std::min(chords.back().length,
                                                                     INT64_MAX - chords.back().tick));
    out.difficulty[d].starPower[i] = phrases(src.lists[d][i].starPower);
    out.difficulty[d].solos[i] = phrases(src.lists[d][i].solos);
    if (i == DRUM)
        drumPhrases(d, chords);
}

std::vector<TTimeRange> TBuilder::phrases(const std::vector<TTickRange>& ranges)
{
    std::vector<TTickRange> sorted;
    for (const TTickRange& r : ranges)
        if (r.start >= 0 && r.end >= r.start)
            sorted.push_back(r);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TTickRange& a, const TTickRange& b) { return a.start < b.start; });
    std::vector<TTimeRange> out;
    out.reserve(sorted.size());
    for (const TTickRange& r : sorted) {
        out.push_back({timeOf(r.start), timeOf(r.end)});
        lastTick = std::max(lastTick, r.end);
    }
    return out;
}

void TBuilder::buildList(int d, int i)
{
    const TSourceList& list = src.lists[d][i];
    std::vector<TWorkNote> notes = laneNotes(list, i, d);
    std::vector<TChord> chords;
    bool openInChord = false;
    for (const TWorkNote& n : notes) {
        if (chords.empty() || chords.back().tick != n.tick)
            chords.push_back({n.tick, n.length, 0, NOTE_SINGLE, {0, 0, 0, 0, 0}, 0, 0, 0, 0});
        TChord& c = chords.back();
        c.mask |= n.mask;
        if (n.dynamic == DRUM_ACCENT && (n.mask & ~PAD_KICK & PAD_BITS))
            c.accents |= n.mask;
        else if (n.dynamic == DRUM_GHOST && (n.mask & ~PAD_KICK & PAD_BITS))
            c.ghosts |= n.mask;
        c.length = std::max(c.length, n.length);
        for (int k = 0; k < 5; k++)
            if (n.mask & (1 << k))
                c.laneLength[k] = n.length;
    }
    for (TChord& c : chords) {
        if ((c.mask & OPEN_BIT) && (c.mask & FRET_BITS)) {
            c.mask &= ~OPEN_BIT;  // an open note cannot sound together with fretted ones
            openInChord = true;
        }
    }
    if (openInChord)
        warn(formatLine("%s %s: an open note on the same tick as fretted notes is left out",
                        difficultyName[d], instrumentName[i]));
    if (i == DRUM)
        drumChords(chords, list);
    classify(chords, list, i);
    storeList(d, i, chords);
}

// Charts for our older reader: notes are timed in whole milliseconds (truncated), a note
// starting on the same millisecond as another joins it as a chord and the chord keeps the
// length of the note released first; then chords are type 1 and a single note is a hammer-on
// when it shares no lane with the note before and starts less than 200 ms after it.
void TBuilder::buildOldList(int d, int i)
{
    const TSourceList& list = src.lists[d][i];
    struct TTimed {
        int64_t endTick;
        int32_t start, end;
        int lane;
    };
    std::vector<TTimed> timed;
    timed.reserve(list.notes.size());
    for (const TSourceNote& n : list.notes) {
        if (n.lane < 0 || n.lane > 4 || n.tick < 0)
            continue;
        int64_t endTick = n.tick + std::min(std::max(n.length, (int64_t)0), INT64_MAX - n.tick);
        timed.push_back({endTick, truncateMs(tempo.msAt(n.tick)), truncateMs(tempo.msAt(endTick)),
                         n.lane});
    }
    // The older reader made notes as their note-offs came, so the first released sets a
    // chord's length.
    std::stable_sort(timed.begin(), timed.end(),
                     [](const TTimed& a, const TTimed& b) { return a.endTick < b.endTick; });
    std::map<int32_t, TNote*> byStart;
    for (const TTimed& t : timed) {
        auto found = byStart.find(t.start);
        if (found != byStart.end()) {
            found->second->frets |= 1 << t.lane;
            continue;
        }
        TNote* note = new (std::nothrow) TNote();
        if (!note)
            break;
        note->frets = 1 << t.lane;
        note->time = t.start;
        note->length = clampTo32((int64_t)t.end - t.start);
        byStart[t.start] = note;
        lastTick = std::max(lastTick, t.endTick);
    }
    TNote* head = nullptr;
    TNote** link = &head;
    int32_t prevFrets = ~0;
    int64_t prevTime = 0;
    int count = 0;
    for (auto& entry : byStart) {
        TNote* n = entry.second;
        if (bitCount(n->frets) > 1)
            n->type = NOTE_CHORD;
        else if ((n->frets & prevFrets) == 0 && (int64_t)n->time - prevTime <= 199)
            n->type = NOTE_HAMMER_ON;
        else
            n->type = NOTE_SINGLE;
        prevFrets = n->frets;
        prevTime = n->time;
        n->time = addDelay(n->time, delay);
        *link = n;
        link = &n->next;
        count++;
    }
    *link = nullptr;
    if (count < MIN_LIST_NOTES) {
        if (count > 0) {
            warn(formatLine("%s %s has only %d note%s; the game drops a part with fewer than 10",
                            difficultyName[d], instrumentName[i], count, count == 1 ? "" : "s"));
            out.droppedLists++;
        }
        freeNoteList(head);
        return;
    }
    out.difficulty[d].notes[i] = head;
}

// A drum lane's bit while building: the five-lane green is its own pad only on a five-lane kit
// (elsewhere it is played as the green).
int TBuilder::drumMask(int lane) const
{
    if (lane >= 0 && lane <= 4)
        return 1 << lane;
    if (lane == LANE_DRUM_FIVE_GREEN)
        return out.drumKit == DRUM_KIT_FIVE ? PAD_FIVE_GREEN : PAD_GREEN;
    if (lane == LANE_DRUM_DOUBLE_KICK)
        return DOUBLE_KICK_BIT;
    return 0;
}

// The pad bit a `.chart` drum mark's lane names on this kit.
static int markPad(int lane, int kit)
{
    if (lane == LANE_DRUM_FIVE_GREEN)
        return kit == DRUM_KIT_FIVE ? PAD_FIVE_GREEN : PAD_GREEN;
    return lane >= 1 && lane <= 4 ? 1 << lane : 0;
}

// A drum chord's 2x kick becomes its kick (marked doubleKick when the tick has no other kick);
// on a pro kit yellow, blue and green are cymbals as the format says (`.chart`: a flag on the
// tick; `.mid`: no tom marker covering it); `.chart` accent and ghost marks apply to the pads
// the tick has.
void TBuilder::drumChords(std::vector<TChord>& chords, const TSourceList& list)
{
    std::vector<TDrumMark> marks = list.drumMarks;
    std::stable_sort(marks.begin(), marks.end(),
                     [](const TDrumMark& a, const TDrumMark& b) { return a.tick < b.tick; });
    TRangeSweep toms[3] = {TRangeSweep(list.toms[0]), TRangeSweep(list.toms[1]),
                           TRangeSweep(list.toms[2])};
    bool pro = out.drumKit == DRUM_KIT_PRO;
    size_t m = 0;
    for (TChord& c : chords) {
        if (c.mask & DOUBLE_KICK_BIT) {
            c.doubleKick = (c.mask & PAD_KICK) ? 0 : 1;
            c.mask = (c.mask & ~DOUBLE_KICK_BIT) | PAD_KICK;
        }
        int accents = 0, ghosts = 0, cymbalFlags = 0;
        while (m < marks.size() && marks[m].tick < c.tick)
            m++;
        for (size_t k = m; k < marks.size() && marks[k].tick == c.tick; k++) {
            int pad = marks[k].kind == DRUM_MARK_CYMBAL ? 1 << marks[k].lane
                                                         : markPad(marks[k].lane, out.drumKit);
            if (marks[k].kind == DRUM_MARK_CYMBAL)
                cymbalFlags |= pad;
            else if (marks[k].kind == DRUM_MARK_ACCENT)
                accents |= pad;
            else
                ghosts |= pad;
        }
        c.accents = (c.accents | accents) & c.mask;
        c.ghosts = (c.ghosts | ghosts) & c.mask & ~c.accents;
        c.cymbals = 0;
        for (int lane = 2; pro && lane <= 4; lane++) {
            bool tom = toms[lane - 2].covers(c.tick);
            bool cymbal = src.format == CHART_SOURCE_TEXT ? (cymbalFlags & (1 << lane)) != 0 : !tom;
            if (cymbal && (c.mask & (1 << lane)))
                c.cymbals |= 1 << lane;
        }
    }
}

// Overlapping or touching ranges made one (a `.mid` fill is often five notes on one stretch).
static std::vector<TTimeRange> joinRanges(std::vector<TTimeRange> ranges)
{
    std::vector<TTimeRange> joined;
    for (const TTimeRange& r : ranges) {
        if (!joined.empty() && r.start <= joined.back().end)
            joined.back().end = std::max(joined.back().end, r.end);
        else
            joined.push_back(r);
    }
    return joined;
}

// A drum list's fills and rolls. A roll is played on the pads of the notes it covers: the first
// one (one lane) or two (two lanes) pads other than the kick.
void TBuilder::drumPhrases(int d, const std::vector<TChord>& chords)
{
    const TSourceList& list = src.lists[d][DRUM];
    out.difficulty[d].drumFills = joinRanges(phrases(list.fills));
    std::vector<TDrumRoll>& rolls = out.difficulty[d].drumRolls;
    for (int lanes = 1; lanes <= 2; lanes++) {
        std::vector<TTimeRange> ranges = joinRanges(phrases(list.rolls[lanes - 1]));
        for (const TTimeRange& r : ranges) {
            int pads = 0, found = 0;
            for (const TChord& c : chords) {
                int32_t time = timeOf(c.tick);
                if (time < r.start || time > r.end)
                    continue;
                for (int bit = 1; bit < DRUM_PADS && found < lanes; bit++)
                    if ((c.mask & (1 << bit)) && !(pads & (1 << bit))) {
                        pads |= 1 << bit;
                        found++;
                    }
            }
            if (pads)
                rolls.push_back({r.start, r.end, lanes, pads});
        }
    }
    std::stable_sort(rolls.begin(), rolls.end(),
                     [](const TDrumRoll& a, const TDrumRoll& b) { return a.start < b.start; });
}

void TBuilder::buildSections()
{
    std::vector<TTextEvent> sorted;
    for (const TTextEvent& e : src.sections)
        if (e.tick >= 0)
            sorted.push_back(e);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TTextEvent& a, const TTextEvent& b) { return a.tick < b.tick; });
    for (const TTextEvent& e : sorted) {
        out.sections.push_back({timeOf(e.tick), e.text});
        lastTick = std::max(lastTick, e.tick);
    }
}

// One line per beat of the time signature (a beat is the signature's note value: a quarter in
// 4/4, an eighth in 6/8) from tick 0 to the last note, each signature change starting a measure.
void TBuilder::buildBeats()
{
    std::vector<TTimeSignature> signatures;
    for (const TTimeSignature& s : src.signatures)
        if (s.tick >= 0 && s.numerator > 0 && s.denominator > 0)
            signatures.push_back(s);
    std::stable_sort(signatures.begin(), signatures.end(),
                     [](const TTimeSignature& a, const TTimeSignature& b) { return a.tick < b.tick; });
    if (signatures.empty() || signatures[0].tick > 0)
        signatures.insert(signatures.begin(), TTimeSignature{0, 4, 4});
    if (src.endTick > lastTick)
        lastTick = src.endTick;

    for (size_t k = 0; k < signatures.size() && out.beats.size() < MAX_BEAT_LINES; k++) {
        // The last of several signatures on one tick wins.
        if (k + 1 < signatures.size() && signatures[k + 1].tick == signatures[k].tick)
            continue;
        const TTimeSignature& s = signatures[k];
        int64_t step = (int64_t)src.resolution * 4 / s.denominator;
        if (step < 1)
            step = 1;
        int64_t last = k + 1 < signatures.size() ? signatures[k + 1].tick - 1 : lastTick;
        int beat = 0;
        for (int64_t tick = s.tick; tick <= last && out.beats.size() < MAX_BEAT_LINES; beat++) {
            out.beats.push_back({timeOf(tick), beat % s.numerator == 0});
            if (tick > INT64_MAX - step)
                break;
            tick += step;
        }
    }
    if (out.beats.size() >= MAX_BEAT_LINES)
        warn(formatLine("beat lines stop after %d beats", (int)MAX_BEAT_LINES));
}

void TBuilder::run()
{
    tempo.build(src.tempos, src.resolution, &out.warnings);
    delay = chartDelayMs(src, rules);
    out.drumKit = src.format == CHART_SOURCE_MIDI_OLD ? DRUM_KIT_FOUR : drumKitOf(src, rules);
    for (int d = 0; d < DIFFICULTY_COUNT; d++)
        for (int i = 0; i < INSTRUMENT_COUNT; i++) {
            if (src.format == CHART_SOURCE_MIDI_OLD)
                buildOldList(d, i);
            else
                buildList(d, i);
        }
    buildSections();
    buildBeats();
}

}  // namespace

void TTempoMap::build(const std::vector<TTempoChange>& tempos, int res,
                      std::vector<std::string>* warnings)
{
    resolution = res > 0 ? res : 192;
    std::vector<TTempoChange> sorted;
    int dropped = 0;
    for (const TTempoChange& t : tempos) {
        if (t.usPerQuarter == 0 || t.tick < 0)
            dropped++;
        else
            sorted.push_back(t);
    }
    if (dropped && warnings)
        warnings->push_back(formatLine("%d tempo%s of 0 (or before the song's start) ignored; the "
                                       "tempo before %s stays", dropped, dropped == 1 ? "" : "s",
                                       dropped == 1 ? "it" : "them"));
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TTempoChange& a, const TTempoChange& b) { return a.tick < b.tick; });
    points.clear();
    points.push_back({0, 0.0, 500000});
    for (const TTempoChange& t : sorted) {
        TPoint& last = points.back();
        if (t.tick == last.tick) {
            last.usPerQuarter = t.usPerQuarter;  // the last tempo on a tick wins
            continue;
        }
        double start = last.startUs + (double)(t.tick - last.tick) * last.usPerQuarter / resolution;
        points.push_back({t.tick, start, t.usPerQuarter});
    }
}

double TTempoMap::msAt(int64_t tick) const
{
    if (points.empty())
        return (double)tick * 500.0 / resolution;
    auto after = std::upper_bound(points.begin(), points.end(), tick,
                                  [](int64_t t, const TPoint& p) { return t < p.tick; });
    const TPoint& p = after == points.begin() ? points.front() : *(after - 1);
    // tick >= p.tick except before tick 0, where the first tempo runs backwards; both are far
    // from overflowing in the subtraction.
    double us = p.startUs + (double)(tick - p.tick) * p.usPerQuarter / resolution;
    return us / 1000.0;
}

int64_t hopoThreshold(int format, int resolution, const TChartRules& rules)
{
    if (rules.hopoFrequency > 0)
        return rules.hopoFrequency;
    if (rules.eighthNoteHopo)
        return resolution / 2;
    if (format == CHART_SOURCE_TEXT)
        return 65 * (int64_t)resolution / 192;
    return resolution / 3 + 1;
}

int64_t sustainCutoff(int format, int resolution, const TChartRules& rules)
{
    if (rules.sustainCutoff > 0)
        return rules.sustainCutoff;
    return format == CHART_SOURCE_MIDI ? resolution / 3 : 0;
}

int32_t roundMs(double ms)
{
    ms = std::floor(ms + 0.5);
    if (!(ms < 2147483647.0))
        return ms != ms ? 0 : INT32_MAX;
    if (ms < -2147483648.0)
        return INT32_MIN;
    return (int32_t)ms;
}

int32_t chartDelayMs(const TChartSource& src, const TChartRules& rules)
{
    if (rules.delayMs != 0)
        return rules.delayMs;
    if (src.format != CHART_SOURCE_TEXT || !std::isfinite(src.offsetSeconds))
        return 0;
    return roundMs(src.offsetSeconds * 1000.0);
}

int buildChart(const TChartSource& src, const TChartRules& rules, TTrackInfo& out)
{
    out.reset();
    out.format = src.format;
    out.warnings = src.warnings;
    if (src.format == CHART_SOURCE_NONE)
        return CHART_BUILD_NOTHING;
    if (src.resolution <= 0) {
        out.warnings.push_back("the chart gives no ticks per quarter note; no note can be timed");
        return CHART_BUILD_BAD_RESOLUTION;
    }
    TBuilder(src, rules, out).run();
    return CHART_BUILD_OK;
}

std::string formatLine(const char* format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    return line;
}

int drumKitOf(const TChartSource& src, const TChartRules& rules)
{
    if (rules.proDrums == 1)
        return DRUM_KIT_PRO;
    if (rules.fiveLaneDrums == 1)
        return DRUM_KIT_FIVE;
    if (src.proDrumMarkers)
        return DRUM_KIT_PRO;
    if (src.fiveLaneGreen)
        return DRUM_KIT_FIVE;
    return DRUM_KIT_FOUR;
}
