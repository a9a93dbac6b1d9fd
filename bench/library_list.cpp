// Listing a generated library of 5,000 songs in 250 group folders (getBaseDirList plus
// songCount, which reads every song.ini and looks for every high-score file), against `cat` of
// every song.ini once. Prints both times (median of several runs) and their ratio. The library
// lives in a temporary folder, which is also the working directory while it runs.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "library/readdir.h"
#include "settings/settings.h"
#include "bench_util.h"
#include "support/midi_writer.h"

namespace {

const int GROUPS = 250, SONGS_PER_GROUP = 20, RUNS = 7;

}  // namespace

int main()
{
    TTempDir tmp;
    TChdir into(tmp.path());
    std::vector<std::string> catArgs = {"cat"};
    for (int g = 0; g < GROUPS; g++) {
        for (int s = 0; s < SONGS_PER_GROUP; s++) {
            char folder[64], ini[256];
            snprintf(folder, sizeof folder, "songs/Group %03d/Song %03d-%02d", g, g, s);
            snprintf(ini, sizeof ini,
                     "[song]\nname = Generated Song %d-%d\nartist = Band %d\ndelay = %d\n%s", g, s,
                     g % 40, (s * 37) % 200 - 100, s % 5 == 0 ? "unlock_id = 1\n" : "");
            writeSong(tmp.path() + "/" + folder, ini);
            catArgs.push_back(std::string(folder) + "/song.ini");
        }
    }
    useUSBdrive = 0;

    std::vector<double> listTimes, catTimes;
    int songs = 0;
    for (int r = 0; r < RUNS; r++) {
        auto start = std::chrono::steady_clock::now();
        if (runQuiet(catArgs, true) != 0) {
            printf("cat failed\n");
            return 1;
        }
        catTimes.push_back(millisecondsSince(start));

        resetBaseDirLists();
        start = std::chrono::steady_clock::now();
        songs = getBaseDirList()->songCount();
        listTimes.push_back(millisecondsSince(start));
    }
    resetBaseDirLists();
    double list = median(listTimes), cat = median(catTimes);
    printf("library: %d songs in %d groups\n", songs, GROUPS);
    printf("song tree listing: %.2f ms\n", list);
    printf("cat of every song.ini: %.2f ms\n", cat);
    printf("ratio listing / cat: %.2f (aim: at most 2.00)\n", list / cat);
    return 0;
}
