// The best-path search on one long list: 60,000 Expert Guitar notes with 40 star phrases (a
// chord every eighth note, a sustain every sixth), against loading that chart with the game's
// chart loading. Prints the times (the median of several runs) and their ratio.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_util.h"
#include "chart/midi.h"
#include "library/readdir.h"
#include "library/songinfo.h"
#include "play/play_path.h"
#include "support/midi_writer.h"

namespace {

const int RUNS = 5;
const int NOTES = 60000;
const int PHRASES = 40;

std::string longChartText()
{
    std::string text = "[Song]\n{\n  Name = \"Long\"\n  Resolution = 480\n  Offset = 0\n}\n"
                       "[SyncTrack]\n{\n  0 = TS 4\n  0 = B 120000\n}\n[Events]\n{\n}\n"
                       "[ExpertSingle]\n{\n";
    char line[64];
    const int step = 115;
    for (int n = 0; n < NOTES; n++) {
        int tick = 120 + n * step;
        int lane = (n * 7) % 5;
        snprintf(line, sizeof line, "  %d = N %d %d\n", tick, lane, n % 6 == 0 ? 400 : 0);
        text += line;
        if (n % 8 == 0) {
            snprintf(line, sizeof line, "  %d = N %d 0\n", tick, (lane + 2) % 5);
            text += line;
        }
    }
    // Phrases of eight notes spread over the list.
    for (int k = 0; k < PHRASES; k++) {
        int first = (NOTES / PHRASES) * k + 100;
        snprintf(line, sizeof line, "  %d = S 2 %d\n", 120 + first * step, 8 * step - 1);
        text += line;
    }
    return text + "}\n";
}

}  // namespace

int main()
{
    TTempDir tmp;
    std::string song = tmp.mkdir("Long");
    writeFile(song + "/notes.chart", longChartText());
    currentSongEntry = nullptr;

    std::vector<double> loads, searches, timelines, programmes;
    TBestPath path;
    for (int r = 0; r < RUNS; r++) {
        auto start = std::chrono::steady_clock::now();
        loadSongChart(track, song.c_str());
        loads.push_back(millisecondsSince(start));
        start = std::chrono::steady_clock::now();
        findBestPath(track, 3, 0, path);
        searches.push_back(millisecondsSince(start));
        // Its two halves: the play without star power, and the dynamic programme.
        TPathTimeline timeline;
        start = std::chrono::steady_clock::now();
        pathTimeline(track, 3, 0, timeline);
        timelines.push_back(millisecondsSince(start));
        start = std::chrono::steady_clock::now();
        TBestPath again;
        bestPathOf(timeline, &track.beats, again);
        programmes.push_back(millisecondsSince(start));
    }
    double load = median(loads), search = median(searches);
    printf("list: %d notes, %d star phrases, %d activation candidates, %zu activations\n",
           countNotes(track.difficulty[3].notes[0]), path.phrases, path.events,
           path.activations.size());
    printf("chart load: %.2f ms\n", load);
    printf("best path search: %.2f ms (aim: under 100 on one core)\n", search);
    printf("of which the play without star power: %.2f ms, the dynamic programme: %.2f ms\n",
           median(timelines), median(programmes));
    printf("ratio best path search / chart load: %.2f\n", search / load);
    track.reset();
    return 0;
}
