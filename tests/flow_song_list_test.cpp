// The song list through the scripted device (window, folders, random song, medals), song
// loading with the loading screen, and a library whose folder links lead back up the tree.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "app/flow.h"
#include "audio/audioProvider.h"
#include "chart/chart.h"
#include "library/readdir.h"
#include "render/png_image.h"
#include "support/flow_library.h"
#include "support/ogg_fixture.h"
#include "support/text_log.h"

namespace {

const uint32_t KEY_PAUSE = 1u << 7;

std::string twoDigits(int n)
{
    char buf[16];
    snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

// Titles drawn in the song rows of one frame, top to bottom.
std::vector<std::string> rowTitles(const TTextLog& log, int frame)
{
    std::vector<std::string> out;
    for (const TDrawnText& t : log.frame(frame))
        if (t.x == -0.65f)
            out.push_back(t.text);
    return out;
}

struct TWindowCase {
    int songs, ups;
    const char* first;
    const char* last;
    bool moreAbove, moreBelow;
};

TEST(FlowSongList, EightRowWindowAndMore)
{
    const TWindowCase cases[] = {
        {10, 1, "S03", "S10", true, false},
        {8, 0, "S01", "S08", false, false},
        {9, 0, "S01", "S08", false, true},
        {10, 3, "S03", "S10", true, false},  // from the tenth up to the eighth: window stays
    };
    for (const TWindowCase& c : cases) {
        SCOPED_TRACE(c.songs * 10 + c.ups);
        TFlowLibrary lib;
        for (int n = 1; n <= c.songs; n++)
            lib.song("S" + twoDigits(n), "");
        TTextLog log(lib.device);
        for (int k = 0; k < c.ups; k++)
            tap(lib.device, {KEY_UP});
        lib.device->press({0, KEY_BACK});
        EXPECT_EQ(selectSong(nullptr), nullptr);
        int frame = log.lastFrame();
        std::vector<std::string> rows = rowTitles(log, frame);
        ASSERT_EQ(rows.size(), 8u);
        EXPECT_EQ(rows.front(), c.first);
        EXPECT_EQ(rows.back(), c.last);
        bool above = false, below = false;
        for (const TDrawnText& t : log.frame(frame)) {
            if (t.text == "More..." && t.y > 0)
                above = true;
            if (t.text == "More..." && t.y < 0)
                below = true;
        }
        EXPECT_EQ(above, c.moreAbove);
        EXPECT_EQ(below, c.moreBelow);
    }
}

TEST(FlowSongList, WrapsAroundBothWays)
{
    TFlowLibrary lib;
    for (int n = 1; n <= 3; n++)
        lib.song("S" + twoDigits(n), "");
    tap(lib.device, {KEY_UP, KEY_CONFIRM});
    TDirEntry* last = selectSong(nullptr);
    ASSERT_NE(last, nullptr);
    EXPECT_STREQ(last->name, "S03");
    tap(lib.device, {KEY_DOWN, KEY_CONFIRM});
    TDirEntry* first = selectSong(last);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->name, "S01");
}

TEST(FlowSongList, FoldersInAndOut)
{
    TFlowLibrary lib;
    lib.song("A song", "");
    lib.song("G/inner 1", "");
    lib.song("G/inner 2", "");
    lib.group("H empty");
    lib.song("Z song", "");

    // Into G, back out: the highlight is on G, so one step down is the empty folder, whose
    // confirm changes nothing, and one more is "Z song".
    tap(lib.device, {KEY_DOWN, KEY_CONFIRM, KEY_BACK, KEY_DOWN, KEY_CONFIRM, KEY_DOWN, KEY_CONFIRM});
    TDirEntry* z = selectSong(nullptr);
    ASSERT_NE(z, nullptr);
    EXPECT_STREQ(z->name, "Z song");

    // Confirming the empty folder did not open it: back there leaves the list at once.
    tap(lib.device, {KEY_DOWN, KEY_DOWN, KEY_CONFIRM, KEY_BACK});
    EXPECT_EQ(selectSong(nullptr), nullptr);

    // Opening on a song inside G highlights it there; backing out of the top level gives null.
    TDirEntry* g = getBaseDirList()->entries[1];
    TDirEntry* inner2 = g->getDirList()->entries[1];
    tap(lib.device, {KEY_CONFIRM});
    EXPECT_EQ(selectSong(inner2), inner2);
    tap(lib.device, {KEY_BACK, KEY_BACK});
    EXPECT_EQ(selectSong(inner2), nullptr);
    // With no current song the first top-level entry is highlighted.
    tap(lib.device, {KEY_CONFIRM});
    EXPECT_EQ(selectSong(nullptr), getBaseDirList()->entries[0]);
}

TEST(FlowSongList, PauseKeyPicksFromTheWholeLibrary)
{
    TFlowLibrary lib;
    lib.song("Folder/only", "");
    for (int n = 1; n <= 4; n++)
        lib.song("S" + twoDigits(n), "");
    TDirEntry* folder = getBaseDirList()->entries[0];
    ASSERT_STREQ(folder->name, "Folder");
    TDirEntry* inside = folder->getDirList()->entries[0];
    std::set<std::string> picked;
    srand(1);
    for (int k = 0; k < 20; k++) {
        tap(lib.device, {KEY_PAUSE});
        TDirEntry* song = selectSong(inside);
        ASSERT_NE(song, nullptr);
        EXPECT_EQ(song->kind, DIRENTRY_SONG);
        picked.insert(song->name);
    }
    EXPECT_GT(picked.size(), 1u);
    EXPECT_TRUE(picked.count("S01") + picked.count("S02") + picked.count("S03") + picked.count("S04"));
}

TEST(FlowSongList, EmptyLibraries)
{
    TFlowLibrary lib;
    // Nothing at all: the message, then null.
    TTextLog log(lib.device);
    lib.device->press({0, KEY_CONFIRM, 0});
    EXPECT_EQ(selectSong(nullptr), nullptr);
    EXPECT_TRUE(log.shown("No songs found..."));
    // Only empty folders: they are listed, but the random song is none.
    lib.group("Empty 1");
    lib.group("Empty 2");
    resetBaseDirLists();
    tap(lib.device, {KEY_PAUSE});
    EXPECT_EQ(selectSong(nullptr), nullptr);
}

// The medal spot of row 2 in a saved song-list frame, as RGB bytes.
std::vector<unsigned char> medalSpot(const std::string& png)
{
    std::vector<unsigned char> spot;
    TPngImage* png_ = pngOpen(png.c_str());
    int width = 0, height = 0;
    if (!png_ || pngGetSize(png_, &width, &height) != 0) {
        if (png_)
            pngClose(png_);
        return spot;
    }
    std::vector<unsigned char> pixels(size_t(width) * height * 4);
    int decoded = pngDecodeRGBA8(png_, pixels.data());
    pngClose(png_);
    if (decoded != 0 || width != 320)
        return spot;
    // (-1.4, 0.28125, -1.5) with half size 0.13 lies around (-0.933, 0.1875) on the z = -1
    // plane: columns 14..35, rows 87..108 of the 320 x 240 frame.
    for (int y = 86; y < 110; y++)
        for (int x = 10; x < 40; x++)
            for (int c = 0; c < 3; c++)
                spot.push_back(pixels[(size_t(y) * width + x) * 4 + c]);
    return spot;
}

int differingBytes(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    if (a.size() != b.size() || a.empty())
        return -1;
    int n = 0;
    for (size_t k = 0; k < a.size(); k++)
        n += a[k] != b[k];
    return n;
}

TEST(FlowSongList, MedalsShowTheHighestDifficultyPlayed)
{
    struct TCase {
        const char* shot;
        int instrument, difficulty;  // -1: never played
    } cases[] = {{"song_list_unplayed", -1, -1}, {"song_list_hard", 2, 2}, {"song_list_expert", 0, 3}};
    std::vector<unsigned char> spots[3];
    for (int k = 0; k < 3; k++) {
        TFlowLibrary lib;
        lib.song("A", "name = First Song\nartist = The Band\nunlock_id = 1");
        for (int n = 1; n <= 9; n++)
            lib.song("S" + twoDigits(n), "artist = Someone");
        lib.group("Group");
        // The third row, away from the highlight's marker.
        TDirEntry* third = getBaseDirList()->entries[2];
        if (cases[k].difficulty >= 0)
            third->songInfo->highscore[cases[k].instrument][cases[k].difficulty].score = 100;
        std::string shot = std::string(CHORDVOLT_BINARY_DIR) + "/screenshots";
        mkdir(shot.c_str(), 0755);
        shot += std::string("/") + cases[k].shot + ".png";
        unlink(shot.c_str());
        lib.device->hold(0, 3);
        lib.device->press({KEY_BACK});
        captureFlip(shot.c_str(), 1);
        selectSong(nullptr);
        ASSERT_TRUE(capturedFlip());
        spots[k] = medalSpot(shot);
    }
    // Each medal changes the spot: Hard over nothing, Expert's pair over Hard's single one.
    EXPECT_GT(differingBytes(spots[0], spots[1]), 100);
    EXPECT_GT(differingBytes(spots[1], spots[2]), 100);
}

TEST(FlowSongList, LinksBackUpTheTreeAreNotFollowed)
{
    TFlowLibrary lib;
    lib.song("A/song", "");
    ASSERT_EQ(symlink("..", lib.path("songs/A/up").c_str()), 0);          // the library root
    ASSERT_EQ(symlink(".", lib.path("songs/A/self").c_str()), 0);         // itself
    ASSERT_EQ(symlink("../..", lib.path("songs/A/game").c_str()), 0);     // above the root
    ASSERT_EQ(symlink("A", lib.path("songs/B").c_str()), 0);              // a sibling: followed
    lib.song("C/D/deep", "");
    ASSERT_EQ(symlink("../../C", lib.path("songs/C/D/loop").c_str()), 0); // two levels up
    TDirList* top = getBaseDirList();
    EXPECT_EQ(top->songCount(), 3);  // A/song, B/song (through the link), C/D/deep
    TDirList* a = top->entries[0]->getDirList();
    ASSERT_EQ(a->count, 1);
    EXPECT_STREQ(a->entries[0]->name, "song");
}

TEST(FlowSongLoading, LoadsChartAndStemsThroughTheLoadingScreen)
{
    TFlowLibrary lib;
    lib.song("Song", "delay = 100", chartOf({0, 9}, 12));
    ASSERT_TRUE(writeOggFile(lib.path("songs/Song/guitar.ogg"), noiseSamples(44100 * 10, 1, 0.3)));
    ASSERT_TRUE(writeOggFile(lib.path("songs/Song/song.ogg"), noiseSamples(44100 * 10, 2, 0.3)));
    writeBytes(lib.path("songs/Song/rhythm.ogg"), "");
    writeBytes(lib.path("songs/Song/drums.ogg"), "not an ogg file at all");
    TDirEntry* song = getBaseDirList()->entries[0];
    EXPECT_EQ(loadSongData(song), 0);
    EXPECT_EQ(currentSongEntry, song);
    ASSERT_EQ(chartList(0, 0).size(), 12u);
    EXPECT_EQ(chartList(0, 0)[0].time, 1100);  // the song's delay applied
    EXPECT_EQ(chartList(3, 0).size(), 12u);
    TAudioProvider* provider = currentAudioProvider.load();
    EXPECT_GT(provider->preloadTotal(), 100000);
    // Nothing to wait for once it is loaded: the loading screen returns without a frame.
    loadingScreen();
    int frames = lib.device->framesRead;
    loadingScreen();
    EXPECT_EQ(lib.device->framesRead, frames);
    EXPECT_GE(provider->preloadDone(), provider->preloadTotal());
}

// A stream whose loading takes a known number of steps.
class TSlowLoad : public TAudioProvider {
public:
    int done = 0;
    int preloadTotal() override { return 1000; }
    int preloadDone() override { return done; }
    void doPreloadStep() override { done += done < 1000 ? 40 : 0; }
};

TEST(FlowSongLoading, LoadingScreenStepsFiveTimesAFrame)
{
    TFlowLibrary lib;
    TSlowLoad* slow = new TSlowLoad();
    setNewAudioProvider(slow);
    TTextLog log(lib.device);
    int before = lib.device->framesRead;
    loadingScreen();
    EXPECT_EQ(lib.device->framesRead - before, 5);  // 200, 400, ... 1000 of 1000
    std::vector<std::string> shown;
    for (const TDrawnText& t : log.all())
        shown.push_back(t.text);
    EXPECT_EQ(shown, (std::vector<std::string>{"Loading: 20%", "Loading: 40%", "Loading: 60%",
                                               "Loading: 80%", "Loading: 100%"}));
}

}  // namespace
