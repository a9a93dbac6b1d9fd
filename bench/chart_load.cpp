// Loading a generated notes.mid (4 difficulties x 3 instruments x 5,000 notes) with the game's
// chart reader, against midicsv reading the same file in the same run. Prints both times (the
// median of several runs) and their ratio. The file lives in a temporary folder.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "chart/midi.h"
#include "library/readdir.h"
#include "bench_util.h"
#include "support/midi_writer.h"

namespace {

const int RUNS = 15;

double timeLoad(const std::string& dir)
{
    std::vector<double> times;
    for (int r = 0; r < RUNS; r++) {
        auto start = std::chrono::steady_clock::now();
        track.load(dir.c_str());
        times.push_back(millisecondsSince(start));
    }
    return median(times);
}

}  // namespace

int main()
{
    TTempDir tmp;
    std::string song = tmp.mkdir("Generated");
    TBytes file = generatedChart(5000);
    writeFile(song + "/notes.mid", file);
    currentSongEntry = nullptr;

    double chart = timeLoad(song);
    int lists = 0, notes = 0;
    for (int d = 0; d < DIFFICULTY_COUNT; d++)
        for (int i = 0; i < INSTRUMENT_COUNT; i++) {
            lists += track.difficulty[d].notes[i] != nullptr;
            notes += countNotes(track.difficulty[d].notes[i]);
        }
    printf("chart file: %zu bytes, %d lists, %d notes\n", file.size(), lists, notes);
    printf("chart reader: %.2f ms\n", chart);

    std::vector<double> times;
    for (int r = 0; r < RUNS; r++) {
        auto start = std::chrono::steady_clock::now();
        if (runQuiet({"midicsv", song + "/notes.mid"}) != 0) {
            printf("midicsv: not available (Debian package midicsv)\n");
            return 0;
        }
        times.push_back(millisecondsSince(start));
    }
    double midicsv = median(times);
    printf("midicsv: %.2f ms\n", midicsv);
    printf("ratio chart reader / midicsv: %.2f (aim: at most 0.50)\n", chart / midicsv);

    // One long list: 20,000 Expert Guitar notes, to show insertion stays linear in practice.
    std::vector<TMidiTrackWriter> tracks(2);
    for (uint32_t n = 0; n < 20000; n++) {
        tracks[1].note(n * 60, n % 7 == 0 ? 250 : 30, 96 + (int)(n % 5));
    }
    writeFile(song + "/notes.mid", midiFile(1, 480, tracks));
    double longChart = timeLoad(song);
    printf("20,000-note Expert chart: %d notes in %.2f ms\n",
           countNotes(track.difficulty[3].notes[0]), longChart);
    track.reset();
    return 0;
}
