/*
 * Works out the timing of a practice pass from a chart and scores the pass afterwards. Section
 * starts and the song's end are found first, because the stretch is cut from them; the stretch's
 * start then fixes the count-in, and its two bounds decide which notes are scored. Times are
 * milliseconds of song time, and a stretch includes its start but not its end. The functions keep
 * no state between calls; only the scoring reads the live play, the rest work from their
 * arguments.
 */
#include "app/practice_plan.h"

#include "device/strfunc.h"
#include "game/game.h"
#include "player/player.h"

static const int MEASURES_PER_SECTION = 8;
static const int DEFAULT_BEAT_MS = 500;  // 120 beats per minute, as a chart without tempo plays
static const int DEFAULT_BEATS_PER_MEASURE = 4;

std::vector<TPracticeSection> practiceSections(const TTrackInfo& chart)
{
    std::vector<TPracticeSection> out;
    for (const TSection& s : chart.sections) {
        TPracticeSection section;
        section.time = s.time;
        nprintf(section.name, sizeof section.name, "%s", s.name.c_str());
        out.push_back(section);
    }
    // The chart's own sections win outright; measures are counted only when it has none.
    if (!out.empty())
        return out;
    int measure = 0;
    for (const TBeatLine& beat : chart.beats) {
        if (!beat.measure)
            continue;
        if (measure % MEASURES_PER_SECTION == 0) {
            TPracticeSection section;
            section.time = beat.time;
            nprintf(section.name, sizeof section.name, "Measure %d", measure + 1);
            out.push_back(section);
        }
        measure++;
    }
    // Keeps the list from ever being empty, so index 0 is valid for callers.
    if (out.empty()) {
        TPracticeSection section;
        section.time = 0;
        nprintf(section.name, sizeof section.name, "Measure 1");
        out.push_back(section);
    }
    return out;
}

// Scans all difficulties and instruments, so the end does not depend on the part being played. The
// extra 1 ms puts a last note inside the exclusive end: a note of length 0 at 60000 gives 60001.
// The sum is made in 64 bits and capped at INT32_MAX.
int practiceSongEnd(const TTrackInfo& chart)
{
    int end = chart.beats.empty() ? 0 : chart.beats.back().time;
    for (int d = 0; d < DIFFICULTY_COUNT; d++)
        for (int i = 0; i < INSTRUMENT_COUNT; i++)
            for (const TNote* n = chart.difficulty[d].notes[i]; n; n = n->next)
                if ((long long)n->time + n->length + 1 > end)
                    end = (long long)n->time + n->length + 1 > INT32_MAX ? INT32_MAX
                                                                         : n->time + n->length + 1;
    return end;
}

TTimeRange practiceStretch(const std::vector<TPracticeSection>& sections, int first, int last,
                           int songEnd)
{
    int count = (int)sections.size();
    if (count == 0)
        return {0, songEnd};
    // `first` must be clamped before `last`, which is then held at or above it.
    first = first < 0 ? 0 : (first >= count ? count - 1 : first);
    last = last < first ? first : (last >= count ? count - 1 : last);
    int start = sections[first].time;
    int end = last + 1 < count ? sections[last + 1].time : songEnd;
    // Keeps at least 1 ms in the stretch when two sections share a time or the last one starts at
    // the song's end.
    if (end <= start)
        end = start + 1;
    return {start, end};
}

// The length of a beat and of a measure at the start of the beat lines.
static void firstMeasure(const TTrackInfo& chart, int* beatMs, int* beats)
{
    *beatMs = DEFAULT_BEAT_MS;
    *beats = DEFAULT_BEATS_PER_MEASURE;
    const std::vector<TBeatLine>& lines = chart.beats;
    if (lines.size() >= 2 && lines[1].time > lines[0].time)
        *beatMs = lines[1].time - lines[0].time;
    for (size_t k = 1; k < lines.size(); k++)
        if (lines[k].measure) {
            *beats = (int)k;
            break;
        }
}

// With measures at 0, 2000 and 4000 and 500 ms beats, a start of 4000 clicks at 2000, 2500, 3000
// and 3500, while 4600 clicks at 4000 and 4500. A start of 0 has no earlier measure, so the
// count-in runs from -2000: the result can be negative.
int practiceCountIn(const TTrackInfo& chart, int start, std::vector<int>& clicks)
{
    clicks.clear();
    const std::vector<TBeatLine>& lines = chart.beats;
    // The last measure start before `start`, and the one before that when `start` is one.
    int holding = -1, previous = -1;
    for (size_t k = 0; k < lines.size() && lines[k].time <= start; k++)
        if (lines[k].measure) {
            previous = holding;
            holding = (int)k;
        }
    int from = holding >= 0 && lines[holding].time == start ? previous : holding;
    if (from >= 0) {
        for (size_t k = (size_t)from; k < lines.size() && lines[k].time < start; k++)
            clicks.push_back(lines[k].time);
        return lines[from].time;
    }
    // Before the first measure line (or without any): one measure of the first measure's
    // beats, ending at `start`.
    int beatMs, beats;
    firstMeasure(chart, &beatMs, &beats);
    int countStart = start - beatMs * beats;
    for (int k = 0; k < beats; k++)
        clicks.push_back(countStart + k * beatMs);
    return countStart;
}

void stretchHits(int p, const TTimeRange& stretch, int* hits, int* notes)
{
    *hits = *notes = 0;
    if (p < 0 || p >= MAX_PLAYERS)
        return;
    const TPlayerPlay& pp = playedBy(p);
    // `progress` runs parallel to `notes`; any nonzero entry counts as a hit.
    for (size_t k = 0; k < pp.notes.size(); k++) {
        if (pp.notes[k]->time < stretch.start || pp.notes[k]->time >= stretch.end)
            continue;
        (*notes)++;
        if (pp.progress[k])
            (*hits)++;
    }
}

int steppedUpSpeed(int speed, int rate)
{
    // A rate of 8999 leaves the speed alone; 9000 at speed 98 gives 103, cut to 100.
    if (rate >= 9000)
        speed += 5;
    return speed > 100 ? 100 : speed;
}

void formatSongTime(char* out, int size, int ms)
{
    // Part seconds are dropped and minutes do not roll into hours: 59999 reads 0:59, 3600000 reads
    // 60:00.
    int seconds = ms < 0 ? 0 : ms / 1000;
    nprintf(out, size, "%d:%02d", seconds / 60, seconds % 60);
}
