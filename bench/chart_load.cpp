// Loading a generated notes.mid (4 difficulties x 3 instruments x 5,000 notes) with the game's
// chart loading, against midicsv reading the same file in the same run; then the same notes as
// a notes.chart, against the .mid and against `wc -l` counting the lines of that text. Prints
// the times (the median of several runs) and their ratios. The files live in a temporary folder.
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
#include "library/songinfo.h"

namespace {

const int RUNS = 15;

double timeLoad(const std::string& dir)
{
    std::vector<double> times;
    for (int r = 0; r < RUNS; r++) {
        auto start = std::chrono::steady_clock::now();
        loadSongChart(track, dir.c_str());
        times.push_back(millisecondsSince(start));
    }
    return median(times);
}

// The notes of generatedChart(notesPerList) as .chart text: the same ticks, lanes, lengths and
// tempo, Guitar as Single, Bass as DoubleBass, Drums as Drums.
std::string generatedChartText(int notesPerList)
{
    static const char* const difficulties[] = {"Easy", "Medium", "Hard", "Expert"};
    static const char* const parts[] = {"Single", "DoubleBass", "Drums"};
    std::string text = "[Song]\n{\n  Name = \"Generated\"\n  Resolution = 480\n  Offset = 0\n}\n"
                       "[SyncTrack]\n{\n  0 = TS 4\n  0 = B 120000\n}\n[Events]\n{\n}\n";
    char line[64];
    for (const char* part : parts) {
        for (int d = 0; d < 4; d++) {
            text += std::string("[") + difficulties[d] + part + "]\n{\n";
            for (int n = 0; n < notesPerList; n++) {
                int tick = 120 + n * 115;
                int lane = (n * 7 + d) % 5;
                snprintf(line, sizeof line, "  %d = N %d 60\n", tick, lane);
                text += line;
                if (n % 8 == 0) {
                    snprintf(line, sizeof line, "  %d = N %d 90\n", tick, (lane + 2) % 5);
                    text += line;
                }
            }
            text += "}\n";
        }
    }
    return text;
}

int countNotesLoaded()
{
    int notes = 0;
    for (int d = 0; d < DIFFICULTY_COUNT; d++)
        for (int i = 0; i < INSTRUMENT_COUNT; i++)
            notes += countNotes(track.difficulty[d].notes[i]);
    return notes;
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
    int lists = 0, notes = countNotesLoaded();
    for (int d = 0; d < DIFFICULTY_COUNT; d++)
        for (int i = 0; i < INSTRUMENT_COUNT; i++)
            lists += track.difficulty[d].notes[i] != nullptr;
    printf("chart file: %zu bytes, %d lists, %d notes\n", file.size(), lists, notes);
    printf("chart reader: %.2f ms\n", chart);

    std::vector<double> times;
    for (int r = 0; r < RUNS; r++) {
        auto start = std::chrono::steady_clock::now();
        if (runQuiet({"midicsv", song + "/notes.mid"}) != 0) {
            printf("midicsv: not available (Debian package midicsv)\n");
            times.clear();
            break;
        }
        times.push_back(millisecondsSince(start));
    }
    if (!times.empty()) {
        double midicsv = median(times);
        printf("midicsv: %.2f ms\n", midicsv);
        printf("ratio chart reader / midicsv: %.2f (aim: at most 0.50)\n", chart / midicsv);
    }

    // The same notes as .chart text, in a folder of its own.
    std::string textSong = tmp.mkdir("GeneratedText");
    std::string text = generatedChartText(5000);
    writeFile(textSong + "/notes.chart", text);
    double textChart = timeLoad(textSong);
    long lines = (long)std::count(text.begin(), text.end(), '\n');
    printf("chart text: %zu bytes, %ld lines, %d notes\n", text.size(), lines, countNotesLoaded());
    printf(".chart load: %.2f ms\n", textChart);
    printf("ratio .chart load / .mid load: %.2f (aim: at most 2.00)\n", textChart / chart);
    times.clear();
    for (int r = 0; r < RUNS; r++) {
        auto start = std::chrono::steady_clock::now();
        if (runQuiet({"wc", "-l", textSong + "/notes.chart"}) != 0)
            break;
        times.push_back(millisecondsSince(start));
    }
    if (!times.empty()) {
        double wc = median(times);
        printf("wc -l of the .chart: %.2f ms\n", wc);
        printf("ratio .chart load / wc -l: %.2f\n", textChart / wc);
    }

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
