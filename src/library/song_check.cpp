#include "library/song_check.h"

#include "audio/audio_provider.h"
#include "audio/song_stems.h"
#include "chart/chart.h"
#include "chart/chart_load.h"
#include "chart/chart_source.h"
#include "device/strfunc.h"
#include "library/songinfo.h"

const char* const UNPLAYABLE_NO_CHART = "No chart the game can read";
const char* const UNPLAYABLE_NO_NOTES = "No notes in the parts the game plays";
const char* const UNPLAYABLE_NO_AUDIO = "No music the game can play";

int playableStemCount(const char* songDir)
{
    TSongStem found[ROLE_COUNT];
    int count = findSongStems(songDir, chartAudioStreams(songDir), found);
    int playable = 0;
    for (int k = 0; k < count; k++) {
        if (found[k].role == ROLE_PREVIEW)
            continue;
        // A stem's decoder meets the file's data only while the file is read in.
        TStemProvider* stem = openStemFile(found[k].path);
        for (int last = -1; stem->preloadDone() < stem->preloadTotal() && stem->preloadDone() != last;) {
            last = stem->preloadDone();
            stem->doPreloadStep();
        }
        if (!stem->error())
            playable++;
        delete stem;
    }
    return playable;
}

// A chart file the readers could not read at all (random bytes, a text with no [section], a file
// with no MIDI header), told apart from a chart that was read and has no notes to play.
static bool chartUnreadable(const char* songDir)
{
    TTrackInfo chart;
    loadChart(chart, songDir, TChartRules());
    return chart.format == CHART_SOURCE_NONE;
}

bool songPlayable(const char* songDir, const TSongInfo& info, char* reason, int size)
{
    const char* why = nullptr;
    if (info.chartKind == CHART_SOURCE_NONE)
        why = UNPLAYABLE_NO_CHART;
    else if (info.instrumentMask() == 0)
        why = chartUnreadable(songDir) ? UNPLAYABLE_NO_CHART : UNPLAYABLE_NO_NOTES;
    else if (playableStemCount(songDir) == 0)
        why = UNPLAYABLE_NO_AUDIO;
    if (why && size > 0)
        nprintf(reason, size, "%s", why);
    else if (size > 0)
        reason[0] = 0;
    return why == nullptr;
}
