// The library's first listing in steps, driven one step at a time as the main menu's frames
// would: the count comes first, then the reading, every song once, the cache saved at the end;
// folder links that loop end nowhere; the progress line's text.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "library/library_cache.h"
#include "library/library_scan.h"
#include "library/readdir.h"
#include "settings/settings.h"
#include "support/songs_folder.h"
#include "support/temp_dir.h"

namespace {

class LibraryScan : public ::testing::Test {
protected:
    TSongsFolder folder;
    TTempDir& tmp = folder.tmp;

    void song(const std::string& relative)
    {
        std::string dir = tmp.mkdir("songs/" + relative);
        FILE* ini = fopen((dir + "/song.ini").c_str(), "w");
        ASSERT_TRUE(ini);
        fprintf(ini, "[song]\nname = %s\n", relative.c_str());
        fclose(ini);
    }

    // Eleven songs: two at the top, the rest in groups two levels deep, a hidden folder and an
    // empty group, and a link from inside a group back to the top.
    void library()
    {
        song("Top A");
        song("Top B");
        for (int g = 0; g < 3; g++)
            for (int s = 0; s < 3; s++)
                song("Group " + std::to_string(g) + "/Inner/Song " + std::to_string(s));
        tmp.mkdir("songs/.hidden/Not Counted");
        tmp.mkdir("songs/Empty Group");
        ASSERT_EQ(symlink("../..", tmp.file("songs/Group 0/back up").c_str()), 0);
    }
};

struct TProgress {
    bool counting;
    int read, total;
};

TEST_F(LibraryScan, CountsThenReadsEverySongOnceAndSavesTheCache)
{
    library();
    std::vector<TProgress> seen;
    {
        TLibraryScan scan(LIBRARY_CACHE_FILE);
        int steps = 0;
        while (scan.step()) {
            seen.push_back({scan.counting(), scan.songsRead(), scan.songsTotal()});
            ASSERT_LT(++steps, 100) << "the scan does not end";
        }
        EXPECT_TRUE(scan.done());
        EXPECT_FALSE(scan.step());
        EXPECT_EQ(scan.songsRead(), 11);
        EXPECT_EQ(scan.songsTotal(), 11);
    }
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(seen.front().counting);
    bool wasReading = false;
    for (size_t k = 0; k < seen.size(); k++) {
        SCOPED_TRACE(k);
        const TProgress& p = seen[k];
        if (p.counting) {
            EXPECT_FALSE(wasReading) << "counting again after reading began";
            EXPECT_EQ(p.read, 0);
        } else {
            wasReading = true;
            EXPECT_EQ(p.total, 11);
        }
        EXPECT_LE(p.read, p.total);
        if (k > 0) {
            EXPECT_GE(p.read, seen[k - 1].read);
            EXPECT_GE(p.total, seen[k - 1].total);
        }
    }
    EXPECT_TRUE(wasReading);
    EXPECT_EQ(getBaseDirList()->songCount(), 11);
    // The cache was saved: a fresh start takes every song from it.
    resetBaseDirLists();
    TLibraryCache cache(LIBRARY_CACHE_FILE);
    EXPECT_EQ(cache.load(), LIBRARY_CACHE_OK);
    EXPECT_EQ(scanLibraryWithCache(cache), 11);
    EXPECT_EQ(cache.reused, 11);
    EXPECT_EQ(cache.scanned, 0);
}

// The song list needs the whole library: a scan still running is finished by the listing.
TEST_F(LibraryScan, TheSongListFinishesARunningScan)
{
    library();
    TLibraryScan scan(LIBRARY_CACHE_FILE);
    for (int k = 0; k < 3; k++)
        ASSERT_TRUE(scan.step());
    runningLibraryScan = &scan;
    EXPECT_EQ(scanGameLibrary(), 11);
    runningLibraryScan = nullptr;
    EXPECT_TRUE(scan.done());
    EXPECT_EQ(scan.songsRead(), 11);
}

TEST_F(LibraryScan, AnEmptyLibraryEndsAtOnce)
{
    TLibraryScan scan(LIBRARY_CACHE_FILE);
    scan.finish();
    EXPECT_TRUE(scan.done());
    EXPECT_EQ(scan.songsRead(), 0);
    EXPECT_EQ(scan.songsTotal(), 0);
}

// With the second song folder switched on, the scan counts and reads both roots, and the
// cache it saves serves both on the next start.
TEST_F(LibraryScan, TheSecondSongFolderJoinsTheScanAndTheCache)
{
    library();
    tmp.mkdir("drive");
    for (const char* name : {"Drive One", "Drive Two"}) {
        std::string dir = tmp.mkdir(std::string("drive/") + name);
        FILE* ini = fopen((dir + "/song.ini").c_str(), "w");
        ASSERT_TRUE(ini);
        fprintf(ini, "name = %s\n", name);
        fclose(ini);
    }
    TDirBase drive = {"./drive", 1};
    TDirBase* both[3] = {&folder.base, &drive, nullptr};
    dirBaseList = both;
    useUSBdrive = 1;
    {
        TLibraryScan scan(LIBRARY_CACHE_FILE);
        while (scan.counting())
            scan.step();
        EXPECT_EQ(scan.songsTotal(), 13);
        scan.finish();
        EXPECT_EQ(scan.songsRead(), 13);
    }
    EXPECT_EQ(getBaseDirList()->songCount(), 13);
    resetBaseDirLists();
    TLibraryCache cache(LIBRARY_CACHE_FILE);
    ASSERT_EQ(cache.load(), LIBRARY_CACHE_OK);
    EXPECT_EQ(scanLibraryWithCache(cache), 13);
    EXPECT_EQ(cache.reused, 13);
    EXPECT_EQ(cache.scanned, 0);
}

TEST(LibraryScanProgress, GroupsThousands)
{
    const struct {
        int done, total;
        const char* text;
    } cases[] = {
        {0, 0, "Scanning songs: 0 / 0"},
        {12345, 50000, "Scanning songs: 12,345 / 50,000"},
        {999, 1000, "Scanning songs: 999 / 1,000"},
        {100, 100000, "Scanning songs: 100 / 100,000"},
        {1234567, 1234567, "Scanning songs: 1,234,567 / 1,234,567"},
        {-5, 7, "Scanning songs: 0 / 7"},
    };
    for (const auto& c : cases) {
        char line[64];
        formatScanProgress(line, sizeof line, c.done, c.total);
        EXPECT_STREQ(line, c.text);
    }
}

}  // namespace
