// Replays: how fast "chordvolt-inspect replay" plays back a recorded four-minute song (no frame
// drawn), against the song's length, how many such replays the score server verifies a second
// on one core, and how big replay files of four minutes are: the
// inspector's own recording (one frame per millisecond of song), and a journal of a play as the
// game records it at 60 frames a second, with the frame times and song positions jittering as
// they do on a real machine and the frets and strums of a busy chart.
//
//   bench-replay
//
// The inspector is found beside this program (../tools/chordvolt-inspect from build/bench).
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_util.h"
#include "device/journal.h"
#include "support/midi_writer.h"
#include "support/temp_dir.h"

namespace {

const int SONG_SECONDS = 240;
const double AIM_RATIO = 0.05;
const double AIM_BYTES = 100 * 1024;
const double AIM_VERIFIED_PER_SECOND = 10;

// Eighth notes at 120 BPM for four minutes, lanes walking up and down, a chord every bar.
std::string longChart()
{
    std::string chart = "[Song]\n{\n  Resolution = 192\n  Offset = 0\n}\n[SyncTrack]\n{\n"
                        "  0 = B 120000\n}\n[Events]\n{\n}\n[ExpertSingle]\n{\n";
    int eighths = SONG_SECONDS * 4;
    for (int k = 0; k < eighths; k++) {
        int tick = 96 * k;
        chart += "  " + std::to_string(tick) + " = N " + std::to_string(k % 5) + " 0\n";
        if (k % 8 == 0)
            chart += "  " + std::to_string(tick) + " = N " + std::to_string((k / 8 + 2) % 5) + " 0\n";
    }
    return chart + "}\n";
}

std::string besideThisProgram(const char* argv0, const std::string& relative)
{
    std::string self = argv0;
    size_t slash = self.find_last_of('/');
    std::string dir = slash == std::string::npos ? "." : self.substr(0, slash);
    return dir + "/" + relative;
}

long fileSize(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? (long)info.st_size : -1;
}

// A play at 60 frames a second as the game records it: frame times of 16 or 17 ms with now and
// then a late one, a song position moving in audio blocks, a fret change or strum every few
// frames.
size_t liveJournalBytes()
{
    TJournalHeader header;
    header.kind = JOURNAL_QUICK_PLAY;
    header.song = "Long";
    TJournalWriter writer(header);
    TFrameSample s;
    s.song = 1;
    s.songPos = -3000;
    unsigned noise = 12345;
    int frames = SONG_SECONDS * 60;
    for (int k = 0; k < frames; k++) {
        noise = noise * 1103515245u + 12345u;
        int step = k % 3 == 2 ? 17 : 16;
        if ((noise >> 16) % 50 == 0)
            step += 8;  // a late frame
        s.time += step;
        // The clock follows real time between 23 ms blocks; a block now and then lands late.
        s.songPos += (noise >> 20) % 40 == 0 ? step - 3 : step;
        int eighth = s.songPos / 250;
        uint32_t fret = 1u << (20 + eighth % 4);
        bool strum = s.songPos % 250 < 17 && s.songPos >= 0;
        s.buttons = s.songPos >= 0 ? fret | (strum ? 1u << 19 : 0u) : 0u;
        writer.add(s);
    }
    return writer.finish().size();
}

}  // namespace

int main(int, char** argv)
{
    std::string inspect = besideThisProgram(argv[0], "../tools/chordvolt-inspect");
    TTempDir tmp;
    std::string song = tmp.mkdir("game/songs/Long");
    writeFile(song + "/song.ini", std::string("name = Long\n"));
    writeFile(song + "/notes.chart", longChart());
    std::string file = tmp.file("long.cvr");
    if (runQuiet({inspect, "play", song, "--instrument", "guitar", "--difficulty", "expert",
                  "--record", file}, true) != 0) {
        fprintf(stderr, "bench-replay: recording with %s failed\n", inspect.c_str());
        return 1;
    }
    std::vector<double> times;
    for (int run = 0; run < 3; run++) {
        auto start = std::chrono::steady_clock::now();
        if (runQuiet({inspect, "replay", file, "--game", tmp.path() + "/game"}, true) != 0) {
            fprintf(stderr, "bench-replay: the replay failed\n");
            return 1;
        }
        times.push_back(millisecondsSince(start));
    }
    double ms = median(times);
    double ratio = ms / (SONG_SECONDS * 1000.0);
    // One line per figure: what, value, unit, ratio (to the song's length, to 100 KB).
    printf("inspect replay of a %d s song (ratio to its length; aim below %.2f), %.0f, ms, %.4f\n",
           SONG_SECONDS, AIM_RATIO, ms, ratio);
    // What the score server does per replay it verifies, one after another (one core): read
    // the header, then play it back on the song folder its hash names, every player's results.
    std::vector<double> checks;
    for (int run = 0; run < 3; run++) {
        auto start = std::chrono::steady_clock::now();
        if (runQuiet({inspect, "header", file}, true) != 0 ||
            runQuiet({inspect, "replay", file, "--song", song, "--all-players"}, true) != 0) {
            fprintf(stderr, "bench-replay: verifying the replay failed\n");
            return 1;
        }
        checks.push_back(millisecondsSince(start));
    }
    double perSecond = 1000.0 / median(checks);
    printf("replays of a %d s song verified per second on one core as the score server does "
           "(ratio to %.0f a second), %.1f, replays/s, %.2f\n",
           SONG_SECONDS, AIM_VERIFIED_PER_SECOND, perSecond, perSecond / AIM_VERIFIED_PER_SECOND);
    long inspectBytes = fileSize(file);
    printf("replay file of a %d s song by the inspector (ratio to 100 KB), %ld, bytes, %.3f\n",
           SONG_SECONDS, inspectBytes, inspectBytes / AIM_BYTES);
    size_t liveBytes = liveJournalBytes();
    printf("replay file of a %d s song at 60 frames a second (ratio to 100 KB), %zu, bytes, %.3f\n",
           SONG_SECONDS, liveBytes, liveBytes / AIM_BYTES);
    return 0;
}
