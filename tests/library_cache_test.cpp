// The library cache: the first scan records every song folder, later starts take unchanged
// folders from it and scan only what changed; a damaged cache or one of another version is
// refused and rebuilt.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "chart/chart_load.h"
#include "library/best_scores.h"
#include "library/files.h"
#include "library/library_cache.h"
#include "library/library_scan.h"
#include "library/readdir.h"
#include "play/play_path.h"
#include "settings/settings.h"
#include "support/midi_writer.h"
#include "support/songs_folder.h"

namespace {

// A .chart with `notes` notes on Expert and Easy guitar and on Expert drums, one a beat at
// 120 bpm (500 ms apart), each half a beat long on guitar.
std::string textChart(int notes)
{
    std::string body = "[Song]\n{\n  Name = \"Charted\"\n  Artist = \"Chart Band\"\n"
                       "  Resolution = 192\n}\n[SyncTrack]\n{\n  0 = B 120000\n}\n";
    for (const char* part : {"ExpertSingle", "EasySingle", "ExpertDrums"}) {
        body += std::string("[") + part + "]\n{\n";
        for (int k = 0; k < notes; k++)
            body += "  " + std::to_string(192 * k) + " = N " + std::to_string(k % 5) + " " +
                    (strcmp(part, "ExpertDrums") == 0 ? "0" : "96") + "\n";
        body += "}\n";
    }
    return body;
}

// What a listing shows of one song, to compare a scan with a start from the cache.
std::string describe(const TSongInfo& s)
{
    std::ostringstream out;
    auto text = [](const char* t) { return t ? std::string(t) : std::string("-"); };
    out << text(s.name) << "|" << text(s.artist) << "|" << text(s.unlock_id) << "|" << text(s.album)
        << "|" << text(s.genre) << "|" << text(s.year) << "|" << text(s.charter) << "|"
        << text(s.chartFile) << "|" << text(s.cover) << "|" << s.delay << "|" << s.song_length
        << "|" << s.preview_start_time << "|" << s.diff_guitar << "|" << s.diff_drums << "|"
        << s.chartKind << "|" << s.chartLengthMs << "|" << s.rules.hopoFrequency << "|"
        << s.rules.proDrums << "|" << s.highscore[0][3].score;
    for (int d = 0; d < DIFFICULTY_COUNT; d++)
        for (int i = 0; i < INSTRUMENT_COUNT; i++)
            out << "," << s.noteCounts[d][i];
    return out.str();
}

using TListing = std::map<std::string, std::string>;  // song path -> describe()

void collect(TDirList* list, TListing& out)
{
    for (int k = 0; k < list->count; k++) {
        TDirEntry* e = list->entries[k];
        char path[1024];
        e->getFullPath(path, sizeof path);
        if (e->kind == DIRENTRY_SONG)
            out[path] = describe(*e->songInfo);
        else
            collect(e->getDirList(), out);
    }
}

// Each test runs in an empty game folder holding "./songs".
class LibraryCache : public ::testing::Test {
protected:
    TSongsFolder folder;
    TTempDir& tmp = folder.tmp;

    // One start of the game: the cache file read, the library listed through it and saved.
    struct TStart {
        int loadResult, reused, scanned, songs;
        TListing listing;
    };
    TStart start()
    {
        resetBaseDirLists();
        TLibraryCache cache(LIBRARY_CACHE_FILE);
        TStart s;
        s.loadResult = cache.load();
        s.songs = scanLibraryWithCache(cache);
        s.reused = cache.reused;
        s.scanned = cache.scanned;
        collect(getBaseDirList(), s.listing);
        return s;
    }
    // The listing without any cache, as a reference.
    TListing scanWithoutCache()
    {
        resetBaseDirLists();
        TListing out;
        collect(getBaseDirList(), out);
        return out;
    }

    void addLibrary()
    {
        writeSong(tmp.file("songs/Mid"),
                  "name = Midi Song\nartist = Band\nalbum = Record\ngenre = Rock\nyear = 1999\n"
                  "charter = Someone\nsong_length = 61000\npreview_start_time = 5000\n"
                  "diff_guitar = 4\ndiff_drums = -1\nhopo_frequency = 80\npro_drums = true\n"
                  "cover = art/front.jpg\n",
                  generatedChart(12));
        tmp.mkdir("songs/Group/Charted");
        writeFile(tmp.file("songs/Group/Charted/notes.chart"), textChart(11));
        writeSong(tmp.file("songs/Group/IniOnly"), "name = No Chart\n");
    }
};

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Sets a folder's modification time to a value of its own, so a change is seen however
// coarse the file system's clock is.
void touchFolder(const std::string& path, time_t seconds)
{
    struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

TEST_F(LibraryCache, FirstScanRecordsEverySongAndTheNextStartReusesIt)
{
    addLibrary();
    TStart first = start();
    EXPECT_EQ(first.loadResult, LIBRARY_CACHE_MISSING);
    EXPECT_EQ(first.songs, 3);
    EXPECT_EQ(first.scanned, 3);
    EXPECT_EQ(first.reused, 0);
    EXPECT_EQ(first.listing, scanWithoutCache());
    EXPECT_FALSE(fileExists("./library.cache.tmp"));

    // What the scan learnt of each chart: the kind, the lists with notes, the length.
    resetBaseDirLists();
    TDirList* top = getBaseDirList();
    ASSERT_EQ(top->count, 2);
    TSongInfo* mid = top->entries[1]->songInfo;
    ASSERT_NE(mid, nullptr);
    EXPECT_EQ(mid->chartKind, CHART_SOURCE_MIDI);
    EXPECT_EQ(mid->instrumentMask(), 7);
    EXPECT_EQ(mid->noteCounts[3][0], 12);
    EXPECT_EQ(mid->lengthMs(), 61000);  // song.ini's length wins over the chart's
    TDirList* group = top->entries[0]->getDirList();
    ASSERT_EQ(group->count, 2);
    TSongInfo* charted = group->entries[0]->songInfo;
    EXPECT_STREQ(charted->name, "Charted");
    EXPECT_EQ(charted->chartKind, CHART_SOURCE_TEXT);
    EXPECT_EQ(charted->instrumentMask(), 1 | 4);
    EXPECT_EQ(charted->noteCounts[3][0], 11);
    EXPECT_EQ(charted->noteCounts[0][0], 11);
    EXPECT_EQ(charted->noteCounts[2][0], 0);
    EXPECT_EQ(charted->lengthMs(), 10 * 500 + 250);  // the last note's end
    TSongInfo* iniOnly = group->entries[1]->songInfo;
    EXPECT_EQ(iniOnly->chartKind, CHART_SOURCE_NONE);
    EXPECT_EQ(iniOnly->instrumentMask(), 0);
    EXPECT_EQ(iniOnly->lengthMs(), -1);

    TStart second = start();
    EXPECT_EQ(second.loadResult, LIBRARY_CACHE_OK);
    EXPECT_EQ(second.reused, 3);
    EXPECT_EQ(second.scanned, 0);
    EXPECT_EQ(second.listing, first.listing);
}

// A chosen song's best possible scores go into its record of the cache; the next start reads
// them with the rest, and keeps every other record as it was.
TEST_F(LibraryCache, BestPossibleScoresOfAChosenSongAreKeptForTheNextStart)
{
    addLibrary();
    TStart first = start();
    ASSERT_EQ(first.scanned, 3);
    resetBaseDirLists();
    TDirEntry* mid = getBaseDirList()->entries[1];
    EXPECT_EQ(mid->songInfo->bestPossible[3][0], -1);
    char songPath[1024];
    mid->getFullPath(songPath, sizeof songPath);
    TTrackInfo chart;
    ASSERT_EQ(loadSongChart(chart, songPath), 0);
    startBestScores(songPath, chart);
    waitBestScores();
    EXPECT_TRUE(bestScoresDone(songPath));
    // Every list the chart has gets its score; the others stay unknown.
    int expected[DIFFICULTY_COUNT][INSTRUMENT_COUNT];
    int lists = 0;
    for (int d = 0; d < DIFFICULTY_COUNT; d++) {
        for (int i = 0; i < INSTRUMENT_COUNT; i++) {
            TBestPath path;
            expected[d][i] = findBestPath(chart, d, i, path) == 0 ? path.score : -1;
            lists += expected[d][i] >= 0;
            EXPECT_EQ(bestScoreOf(songPath, d, i), expected[d][i]) << d << " " << i;
        }
    }
    EXPECT_GT(lists, 0);

    // The next start lists the song from the cache with its scores.
    TStart second = start();
    EXPECT_EQ(second.reused, 3);
    EXPECT_EQ(second.scanned, 0);
    EXPECT_EQ(second.listing, first.listing);
    TSongInfo* again = getBaseDirList()->entries[1]->songInfo;
    for (int d = 0; d < DIFFICULTY_COUNT; d++)
        for (int i = 0; i < INSTRUMENT_COUNT; i++)
            EXPECT_EQ(again->bestPossible[d][i], expected[d][i]) << d << " " << i;
}

TEST_F(LibraryCache, HighScoresAreReadFreshOnAStartFromTheCache)
{
    addLibrary();
    start();
    resetBaseDirLists();
    TSongInfo* mid = getBaseDirList()->entries[1]->songInfo;
    mid->highscore[0][3].score = 4321;
    ASSERT_EQ(mid->saveHighscores(), 0);
    TStart next = start();
    EXPECT_EQ(next.reused, 3);
    EXPECT_NE(next.listing["./songs/Mid"].find("|4321,"), std::string::npos)
        << next.listing["./songs/Mid"];
}

TEST_F(LibraryCache, OnlyWhatChangedBetweenStartsIsScanned)
{
    addLibrary();
    writeSong(tmp.file("songs/Gone"), "name = Gone\n");
    writeSong(tmp.file("songs/Group/Notes"), "name = Notes\n", generatedChart(12));
    start();

    writeSong(tmp.file("songs/Group/Added"), "name = Added\n");
    ASSERT_EQ(system("rm -r songs/Gone"), 0);
    writeFile(tmp.file("songs/Mid/song.ini"), "name = Midi Song Renamed\n");
    // A chart file replaced by one of another size, the folder itself untouched.
    writeFile(tmp.file("songs/Group/Notes/notes.mid"), generatedChart(20));
    // A chart added beside the one read: the folder's time changes, so it is scanned again.
    writeFile(tmp.file("songs/Group/Charted/notes.mid"), generatedChart(15));
    touchFolder(tmp.file("songs/Group/Charted"), 1000000);

    TStart next = start();
    EXPECT_EQ(next.loadResult, LIBRARY_CACHE_OK);
    EXPECT_EQ(next.songs, 5);
    EXPECT_EQ(next.scanned, 4);  // added, renamed, new chart file, chart added
    EXPECT_EQ(next.reused, 1);   // the song with only a song.ini
    EXPECT_EQ(next.listing, scanWithoutCache());
    EXPECT_EQ(next.listing.count("./songs/Gone"), 0u);
    EXPECT_EQ(next.listing.count("./songs/Group/Added"), 1u);
    EXPECT_EQ(next.listing["./songs/Mid"].rfind("Midi Song Renamed|", 0), 0u);

    // The removed song is dropped from the file: the next start finds everything current.
    TStart third = start();
    EXPECT_EQ(third.reused, 5);
    EXPECT_EQ(third.scanned, 0);
    EXPECT_EQ(third.listing, next.listing);
}

TEST_F(LibraryCache, DamagedOrForeignCacheIsRefusedAndRebuilt)
{
    addLibrary();
    TStart first = start();
    const std::string good = readAll("library.cache");
    ASSERT_GT(good.size(), 24u);
    std::string otherVersion = good;
    otherVersion[8] = (char)(LIBRARY_CACHE_VERSION + 1);
    std::string flipped = good;
    flipped[good.size() / 2] ^= 0x40;
    std::string longer = good + "x";
    struct {
        const char* what;
        std::string content;
        int result;
    } cases[] = {
        {"empty", "", LIBRARY_CACHE_DAMAGED},
        {"cut in the header", good.substr(0, 10), LIBRARY_CACHE_DAMAGED},
        {"cut in a record", good.substr(0, good.size() - 7), LIBRARY_CACHE_DAMAGED},
        {"a byte changed", flipped, LIBRARY_CACHE_DAMAGED},
        {"bytes added", longer, LIBRARY_CACHE_DAMAGED},
        {"not a cache", "[settings]\nvolume=3\n", LIBRARY_CACHE_DAMAGED},
        {"another version", otherVersion, LIBRARY_CACHE_OTHER_VERSION},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writeFile(tmp.file("library.cache"), c.content));
        TStart refused = start();
        EXPECT_EQ(refused.loadResult, c.result);
        EXPECT_EQ(refused.scanned, 3);
        EXPECT_EQ(refused.reused, 0);
        EXPECT_EQ(refused.listing, first.listing);
        // The rebuilt file is good again.
        TStart after = start();
        EXPECT_EQ(after.loadResult, LIBRARY_CACHE_OK);
        EXPECT_EQ(after.reused, 3);
    }
}

TEST_F(LibraryCache, ASaveThatFailsLeavesTheOldFile)
{
    addLibrary();
    start();
    const std::string before = readAll("library.cache");
    writeSong(tmp.file("songs/New"), "name = New\n");
    resetBaseDirLists();
    TLibraryCache cache("./missing-folder/library.cache");
    cache.load();
    scanLibraryWithCache(cache);
    EXPECT_NE(cache.save(), 0);
    EXPECT_EQ(readAll("library.cache"), before);
}

// As root every folder stays readable, so the scan after the folder is closed runs in a
// child process under an ordinary user id.
TEST_F(LibraryCache, AFolderThatBecomesUnreadableIsNotListedFromTheCache)
{
    addLibrary();
    TStart first = start();
    ASSERT_EQ(first.songs, 3);
    ASSERT_EQ(chmod(tmp.file("songs/Mid").c_str(), 0), 0);
    bool asRoot = geteuid() == 0;
    if (asRoot) {
        ASSERT_EQ(system(("chmod -R a+rwX '" + tmp.path() + "' && chmod 0 songs/Mid").c_str()), 0);
    }
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (asRoot && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(10);
        TStart next = start();
        bool ok = next.songs == 2 && next.reused == 2 && next.scanned == 0 &&
                  next.listing.count("./songs/Mid") == 0;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    chmod(tmp.file("songs/Mid").c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // Readable again: scanned and listed as before.
    TStart later = start();
    EXPECT_EQ(later.songs, 3);
    EXPECT_EQ(later.listing, first.listing);
}

}  // namespace
