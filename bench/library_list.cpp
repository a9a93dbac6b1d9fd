// Listing a generated library of 50,000 songs in 2,500 group folders, half with a notes.chart
// and half with a notes.mid, through the library cache, against `cat` of the same files:
//   first scan (no cache: every song.ini and chart read) against cat of every song.ini and
//   chart file; a start from the cache against cat of every song.ini; the memory the listed
//   library holds; the song list's flat view: sorting every song by artist and one search
//   keystroke (time per operation against one 60 Hz frame) and the memory of the list. One
//   line per figure (median of a few runs); nothing is asserted. The
//   library lives in a temporary folder, which is also the working directory while it runs.
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_util.h"
#include "library/library_cache.h"
#include "library/library_scan.h"
#include "library/readdir.h"
#include "library/song_view.h"
#include "settings/settings.h"
#include "support/midi_writer.h"

namespace {

const int GROUPS = 2500, SONGS_PER_GROUP = 20, RUNS = 3;

// A small .chart: guitar and drums on Expert, `notes` notes a beat apart.
std::string textChart(int song, int notes)
{
    std::string body = "[Song]\n{\n  Resolution = 192\n}\n[SyncTrack]\n{\n  0 = B " +
                       std::to_string(100000 + song % 80000) + "\n}\n";
    for (const char* part : {"ExpertSingle", "ExpertDrums"}) {
        body += std::string("[") + part + "]\n{\n";
        for (int k = 0; k < notes; k++)
            body += "  " + std::to_string(192 * k) + " = N " + std::to_string(k % 5) + " 0\n";
        body += "}\n";
    }
    return body;
}

// Runs cat over the files in slices, since 100,000 names do not fit one command line.
double timeCat(const std::vector<std::string>& files)
{
    const size_t SLICE = 4000;
    auto start = std::chrono::steady_clock::now();
    for (size_t k = 0; k < files.size(); k += SLICE) {
        std::vector<std::string> args = {"cat"};
        for (size_t j = k; j < files.size() && j < k + SLICE; j++)
            args.push_back(files[j]);
        if (runQuiet(args, true) != 0)
            return -1;
    }
    return millisecondsSince(start);
}

size_t heapInUse()
{
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

}  // namespace

int main()
{
    TTempDir tmp;
    TChdir into(tmp.path());
    std::vector<std::string> iniFiles, allFiles;
    const TBytes midi = generatedChart(40);
    for (int g = 0; g < GROUPS; g++) {
        for (int s = 0; s < SONGS_PER_GROUP; s++) {
            int n = g * SONGS_PER_GROUP + s;
            char folder[64], ini[256];
            snprintf(folder, sizeof folder, "songs/Group %04d/Song %04d-%02d", g, g, s);
            snprintf(ini, sizeof ini,
                     "[song]\nname = Generated Song %d-%d\nartist = Band %d\nalbum = Album %d\n"
                     "genre = Genre %d\nyear = %d\ncharter = Charter %d\ndelay = %d\n",
                     g, s, (n * 7919) % 3000, g, g % 30, 1960 + g % 60, s, (s * 37) % 200 - 100);
            std::string dir = tmp.path() + "/" + folder;
            if (s % 2 == 0) {
                writeSong(dir, ini, midi);
                allFiles.push_back(std::string(folder) + "/notes.mid");
            } else {
                writeSong(dir, ini);
                writeFile(dir + "/notes.chart", textChart(n, 40));
                allFiles.push_back(std::string(folder) + "/notes.chart");
            }
            iniFiles.push_back(std::string(folder) + "/song.ini");
            allFiles.push_back(iniFiles.back());
        }
    }
    useUSBdrive = 0;

    std::vector<double> scanTimes, cacheTimes, catAllTimes, catIniTimes;
    int songs = 0;
    size_t memory = 0;
    for (int r = 0; r < RUNS; r++) {
        catAllTimes.push_back(timeCat(allFiles));
        catIniTimes.push_back(timeCat(iniFiles));

        resetBaseDirLists();
        unlink(LIBRARY_CACHE_FILE);
        size_t before = heapInUse();
        auto start = std::chrono::steady_clock::now();
        {
            TLibraryCache cache(LIBRARY_CACHE_FILE);
            cache.load();
            songs = scanLibraryWithCache(cache);
        }
        scanTimes.push_back(millisecondsSince(start));
        memory = heapInUse() - before;

        resetBaseDirLists();
        start = std::chrono::steady_clock::now();
        {
            TLibraryCache cache(LIBRARY_CACHE_FILE);
            cache.load();
            scanLibraryWithCache(cache);
        }
        cacheTimes.push_back(millisecondsSince(start));
    }
    // The song list over the library just listed: build once, then sort and search.
    TLibraryCache cache(LIBRARY_CACHE_FILE);
    cache.load();
    scanLibraryWithCache(cache);
    size_t beforeView = heapInUse();
    TSongView view;
    view.build(getBaseDirList(), SORT_FOLDER, TSongFilter());
    size_t viewMemory = heapInUse() - beforeView;
    std::vector<double> sortTimes, keyTimes;
    for (int r = 0; r < RUNS; r++) {
        view.sortBy(SORT_FOLDER);
        auto start = std::chrono::steady_clock::now();
        view.sortBy(SORT_ARTIST);
        sortTimes.push_back(millisecondsSince(start));
        // The player types "band 12": each keystroke filters the whole list again.
        const char* typed = "band 12";
        std::vector<double> perKey;
        TSongFilter filter;
        for (const char* c = typed; *c; c++) {
            filter.search += *c;
            start = std::chrono::steady_clock::now();
            view.setFilter(filter);
            perKey.push_back(millisecondsSince(start));
        }
        keyTimes.push_back(median(perKey));
        view.setFilter(TSongFilter());
    }
    resetBaseDirLists();
    const double FRAME_MS = 1000.0 / 60;
    double sortMs = median(sortTimes), keyMs = median(keyTimes);
    double scan = median(scanTimes), fromCache = median(cacheTimes);
    double catAll = median(catAllTimes), catIni = median(catIniTimes);
    printf("library: %d songs in %d groups, half .chart and half .mid\n", songs, GROUPS);
    printf("first scan: %.1f ms (%.2f x cat of every song.ini and chart; aim: at most 2)\n",
           scan, scan / catAll);
    printf("cat of every song.ini and chart: %.1f ms\n", catAll);
    printf("start from the cache: %.1f ms (%.2f x cat of every song.ini; aim: at most 0.5)\n",
           fromCache, fromCache / catIni);
    printf("cat of every song.ini: %.1f ms\n", catIni);
    printf("memory of the listed library: %.1f MB (aim: under 64)\n", memory / (1024.0 * 1024.0));
    printf("sort %d songs by artist: %.2f ms (%.2f x one 60 Hz frame; aim: at most 1)\n",
           view.total(), sortMs, sortMs / FRAME_MS);
    printf("search keystroke over %d songs: %.2f ms (%.2f x one 60 Hz frame; aim: at most 1)\n",
           view.total(), keyMs, keyMs / FRAME_MS);
    printf("memory of the song list view: %.1f MB (%.1f MB counted by the view; with the listed "
           "library %.1f MB, aim: under 64)\n",
           viewMemory / (1024.0 * 1024.0), view.memoryBytes() / (1024.0 * 1024.0),
           (memory + viewMemory) / (1024.0 * 1024.0));
    return 0;
}
