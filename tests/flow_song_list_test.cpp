// The song list through the scripted device (window, folders, random song, medals), song
// loading with the loading screen, and a library whose folder links lead back up the tree.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <png.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/loading.h"
#include "app/song_list.h"
#include "audio/audio_provider.h"
#include "audio/preview_provider.h"
#include "chart/chart.h"
#include "device/journal_source.h"
#include "device/random_wiz.h"
#include "library/library_scan.h"
#include "library/readdir.h"
#include "library/song_view.h"
#include "render/png_image.h"
#include "settings/settings.h"
#include "support/audio_state.h"
#include "support/flow_library.h"
#include "support/ogg_fixture.h"
#include "support/png_fixture.h"
#include "support/text_log.h"

namespace {

const uint32_t KEY_PAUSE = 1u << 7;
// Frames enough for the scan of the larger test library to end inside the song list.
const int SCAN_FRAMES = 40;

std::string twoDigits(int n)
{
    char buf[16];
    snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

// A song the game can play: a guitar chart and a short backing track.
void playableSong(TFlowLibrary& lib, const std::string& folder, const std::string& ini)
{
    lib.song(folder, ini, chartOf({0}, 12));
    ASSERT_TRUE(writeOggFile(lib.path("songs/" + folder + "/song.ogg"), toneSamples(4410, 440, 0.2)));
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
        playableSong(lib, "S" + twoDigits(n), "");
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
    playableSong(lib, "A song", "");
    playableSong(lib, "G/inner 1", "");
    playableSong(lib, "G/inner 2", "");
    lib.group("H empty");
    playableSong(lib, "Z song", "");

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
    playableSong(lib, "Folder/only", "");
    for (int n = 1; n <= 4; n++)
        playableSong(lib, "S" + twoDigits(n), "");
    TDirEntry* folder = getBaseDirList()->entries[0];
    ASSERT_STREQ(folder->name, "Folder");
    TDirEntry* inside = folder->getDirList()->entries[0];
    std::set<std::string> picked;
    setRandomSeeds(TRandomSeeds{1, 1});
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


// The "N songs" count of the status line in one frame (-1 when none was drawn).
int shownCount(const TTextLog& log, int frame)
{
    for (const TDrawnText& t : log.frame(frame)) {
        size_t at = t.text.rfind("  ");
        if (t.text.rfind("Sort: ", 0) == 0 && at != std::string::npos)
            return atoi(t.text.c_str() + at + 2);
    }
    return -1;
}

int firstFrame(const TTextLog& log)
{
    return log.all().empty() ? 0 : log.all().front().frame;
}

// The texts drawn, for a failure message.
std::string textsSeen(const TTextLog& log)
{
    std::string out;
    for (const TDrawnText& t : log.all())
        out += std::to_string(t.frame) + ":" + t.text + " | ";
    return out;
}

bool drewText(const TTextLog& log, const std::string& text)
{
    for (const TDrawnText& t : log.all())
        if (t.text == text)
            return true;
    return false;
}

// A song the game cannot play is refused with the reason and the list stays; a playable one
// beside it is returned.
TEST(FlowSongList, UnplayableSongsAreRefusedWithTheReason)
{
    const struct {
        const char* folder;
        const char* reason;
    } cases[] = {
        {"No chart", "No chart the game can read"},
        {"Not a chart", "No chart the game can read"},  // a notes.chart of random bytes
        {"No notes", "No notes in the parts the game plays"},
        {"No audio", "No music the game can play"},
        {"Broken audio", "No music the game can play"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        TFlowLibrary lib;
        std::string folder = c.folder;
        TBytes chart = folder == "No chart" || folder == "Not a chart" ? TBytes() : chartOf({0}, folder == "No notes" ? 0 : 12);
        lib.song(folder, "name = " + folder, chart);
        if (folder == "Not a chart") {
            std::string noise;
            for (uint32_t k = 0, x = 12345; k < 4000; k++, x = x * 1103515245 + 12345)
                noise += (char)(x >> 24);
            writeBytes(lib.path("songs/" + folder + "/notes.chart"), noise);
        }
        if (folder == "No chart" || folder == "Not a chart" || folder == "No notes") {
            ASSERT_TRUE(writeOggFile(lib.path("songs/" + folder + "/song.ogg"),
                                     toneSamples(4410, 440, 0.2)));
        }
        if (folder == "Broken audio")
            writeBytes(lib.path("songs/" + folder + "/song.ogg"), "OggS but no stream at all");
        playableSong(lib, "Z good", "");
        TTextLog log(lib.device);
        // Confirm the broken song (refused), dismiss the message, then the good one.
        tap(lib.device, {KEY_CONFIRM, KEY_CONFIRM, KEY_DOWN, KEY_CONFIRM});
        TDirEntry* picked = selectSong(nullptr);
        ASSERT_NE(picked, nullptr);
        EXPECT_STREQ(picked->name, "Z good");
        EXPECT_TRUE(drewText(log, std::string("Cannot play this song:\n") + c.reason))
            << textsSeen(log);
    }
}

TEST(FlowSongList, EmptyNameShowsTheFolderName)
{
    TFlowLibrary lib;
    lib.song("Folder Title", "name =   \nartist = Someone");
    lib.song("Tagged", "name = <b></b>\nartist = Someone");
    TTextLog log(lib.device);
    lib.device->press({0, KEY_BACK});
    EXPECT_EQ(selectSong(nullptr), nullptr);
    EXPECT_EQ(rowTitles(log, log.lastFrame()),
              (std::vector<std::string>{"Folder Title", "Tagged"}));
}

// Yellow steps the sort order, which the settings keep: the next list opens in it.
TEST(FlowSongList, SortOrderChangesAndIsRemembered)
{
    TFlowLibrary lib;
    lib.song("1", "name = Charlie\nartist = Able");
    lib.song("2", "name = Alpha\nartist = Baker");
    lib.song("G/3", "name = Bravo\nartist = Ábel");
    {
        TTextLog log(lib.device);
        tap(lib.device, {KEY_YELLOW});
        lib.device->press({KEY_BACK});
        EXPECT_EQ(selectSong(nullptr), nullptr);
        EXPECT_EQ(rowTitles(log, log.lastFrame()),
                  (std::vector<std::string>{"Alpha", "Bravo", "Charlie"}));
    }
    EXPECT_EQ(songSortOrder, SORT_TITLE);
    EXPECT_TRUE(settingsChanged());
    TTextLog log(lib.device);
    tap(lib.device, {KEY_YELLOW});  // on to Artist: "Ábel" before "Able", both before "Baker"
    lib.device->press({KEY_BACK});
    EXPECT_EQ(selectSong(nullptr), nullptr);
    EXPECT_EQ(rowTitles(log, log.lastFrame()),
              (std::vector<std::string>{"Bravo", "Charlie", "Alpha"}));
    EXPECT_EQ(songSortOrder, SORT_ARTIST);
}

// Typed characters narrow the list at once; keys that are also buttons ('p' is pause) only
// type while the search is open; back takes a character away.
TEST(FlowSongList, TypingSearchesAndPicksAmongMatches)
{
    TFlowLibrary lib;
    for (const char* name : {"Alpha", "Zoo", "Zebra", "Mozart", "Pzoo"})
        playableSong(lib, name, std::string("name = ") + name);
    TTextLog log(lib.device);
    lib.device->typing = {"", "z", "o", "", "p", "", "o", "", ""};
    lib.device->press({0, 0, 0, KEY_BACK, KEY_PAUSE, KEY_BACK, 0, KEY_DOWN, KEY_CONFIRM});
    TDirEntry* picked = selectSong(nullptr);
    ASSERT_NE(picked, nullptr);
    EXPECT_STREQ(picked->name, "Zoo");
    std::vector<int> counts;
    for (int f = firstFrame(log); f <= log.lastFrame(); f++)
        counts.push_back(shownCount(log, f));
    // All 5; "z" 4; "zo" 2 (Pzoo, Zoo); back to "z"; "zp" typed with the pause key ignored;
    // back to "z"; "zo" again, then down to Zoo.
    EXPECT_EQ(counts, (std::vector<int>{5, 4, 2, 4, 0, 4, 2, 2})) << textsSeen(log);
}

// Typed text is part of a frame's sample: a search typed while recording is typed again by the
// replay, with the keyboard silent, and picks the same song.
TEST(FlowSongList, TypedSearchReplaysFromItsJournal)
{
    TFlowLibrary lib;
    for (const char* name : {"Alpha", "Zoo", "Zebra", "Mozart", "Pzoo"})
        playableSong(lib, name, std::string("name = ") + name);
    lib.device->typing = {"", "z", "o", "", "p", "", "o", "", ""};
    lib.device->press({0, 0, 0, KEY_BACK, KEY_PAUSE, KEY_BACK, 0, KEY_DOWN, KEY_CONFIRM});
    TRecordingSource recorder(TJournalHeader(), nullptr);
    setFrameSource(&recorder);
    TDirEntry* picked = selectSong(nullptr);
    setFrameSource(nullptr);
    ASSERT_NE(picked, nullptr);
    ASSERT_STREQ(picked->name, "Zoo");

    ASSERT_TRUE(lib.device->typing.empty());
    TReplayingSource replay(recorder.journal().finish());
    setFrameSource(&replay);
    TDirEntry* again = selectSong(nullptr);
    setFrameSource(nullptr);
    ASSERT_NE(again, nullptr);
    EXPECT_STREQ(again->name, "Zoo");
    EXPECT_FALSE(replay.damaged());
}

// On a button pad: blue opens the strip, yellow and blue move along it, orange adds the
// letter; the pause key then picks among the matches only.
TEST(FlowSongList, PadStripSearchAndRandomAmongShown)
{
    TFlowLibrary lib;
    for (const char* name : {"Cab", "Dog", "Bird", "Cow"})
        playableSong(lib, name, std::string("name = ") + name);
    TTextLog log(lib.device);
    // Open, step from "A" to "C", add it: "C" matches Cab and Cow.
    tap(lib.device, {KEY_BLUE, KEY_BLUE, KEY_BLUE, KEY_ORANGE});
    setRandomSeeds(TRandomSeeds{3, 3});
    std::set<std::string> picked;
    lib.device->press({KEY_PAUSE});
    TDirEntry* song = selectSong(nullptr);
    ASSERT_NE(song, nullptr);
    EXPECT_TRUE(std::string(song->name) == "Cab" || std::string(song->name) == "Cow") << song->name;
    EXPECT_TRUE(drewText(log, "Search: C_"));
    for (int k = 0; k < 10; k++) {
        lib.device->press({0});
        tap(lib.device, {KEY_BLUE, KEY_BLUE, KEY_BLUE, KEY_ORANGE, KEY_PAUSE});
        TDirEntry* again = selectSong(nullptr);
        ASSERT_NE(again, nullptr);
        picked.insert(again->name);
    }
    EXPECT_EQ(picked, (std::set<std::string>{"Cab", "Cow"}));
}

// Orange steps the instrument filter, star power the difficulty filter.
TEST(FlowSongList, InstrumentAndDifficultyFilterKeys)
{
    TFlowLibrary lib;
    lib.song("Guitar Expert", "", chartOf({3 * 3 + 0}, 12));
    lib.song("Bass Easy", "", chartOf({0 * 3 + 1}, 12));
    lib.song("Drums Hard", "", chartOf({2 * 3 + 2}, 12));
    const uint32_t KEY_STAR = 1u << 12;
    TTextLog log(lib.device);
    tap(lib.device, {KEY_ORANGE, KEY_ORANGE, KEY_ORANGE, KEY_ORANGE, KEY_STAR, KEY_STAR});
    lib.device->press({KEY_BACK});
    EXPECT_EQ(selectSong(nullptr), nullptr);
    std::vector<int> counts;
    for (int f = firstFrame(log); f <= log.lastFrame(); f += 2)
        counts.push_back(shownCount(log, f));
    // Guitar 1, Bass 1, Drum 1, all 3, Easy 1, Normal 0.
    EXPECT_EQ(counts, (std::vector<int>{1, 1, 1, 3, 1, 0})) << textsSeen(log);
    EXPECT_TRUE(drewText(log, "No song matches"));
}

// The list with details and with the search strip, saved in build/screenshots for a look (run
// with CHORDVOLT_TEST_SURFACE=960x720 for the desktop window's size).
TEST(FlowSongList, ScreenshotWithDetailsAndSearch)
{
    TFlowLibrary lib;
    lib.song("First", "name = Night Drive\nartist = The Volts\nalbum = Neon Roads\nyear = 2019\n"
                      "genre = Synthwave\ncharter = Ada\ndiff_guitar = 4\nsong_length = 245000",
             chartOf({3 * 3 + 0, 3 * 3 + 1}, 12));
    for (int n = 1; n <= 9; n++)
        lib.song("S" + twoDigits(n), "name = Song number " + std::to_string(n) +
                                         " with a rather long title\nartist = Someone");
    lib.group("Group");
    TDirEntry* first = getBaseDirList()->entries[0];
    first->songInfo->highscore[0][3].score = 123456;
    for (int d = 0; d < DIFFICULTY_COUNT; d++)
        first->songInfo->bestPossible[d][0] = 234567;
    std::string dir = std::string(CHORDVOLT_BINARY_DIR) + "/screenshots";
    mkdir(dir.c_str(), 0755);
    // Each search is typed, then back takes its letters away, closes the search and leaves.
    const struct {
        const char* name;
        const char* letters;
    } shots[] = {{"song_list_details", ""}, {"song_list_search", "ni"},
                 {"song_list_search_many", "so"}, {"song_list_no_match", "zq"}};
    for (const auto& c : shots) {
        std::string shot = dir + "/" + c.name + ".png";
        unlink(shot.c_str());
        // One quiet frame, then a letter a frame; the shot is of the frame of the last letter.
        int letters = (int)strlen(c.letters);
        lib.device->hold(0, letters ? letters + 1 : 3);
        lib.device->typing.push_back("");
        for (int k = 0; k < letters; k++)
            lib.device->typing.push_back(std::string(1, c.letters[k]));
        std::vector<uint32_t> keys = {KEY_BACK};
        for (int k = 0; letters && k <= letters; k++) {
            keys.push_back(0);
            keys.push_back(KEY_BACK);
        }
        lib.device->press(keys);
        captureFlip(shot.c_str(), letters ? letters : 2);
        EXPECT_EQ(selectSong(nullptr), nullptr);
        EXPECT_TRUE(capturedFlip()) << c.name;
    }
}

// A square PNG of colour bands (top half warm, bottom half cool, a light frame) as album art.
bool writeBandArt(const std::string& path, int side)
{
    std::vector<uint8_t> rgb(static_cast<size_t>(side) * side * 3);
    for (int y = 0; y < side; y++) {
        for (int x = 0; x < side; x++) {
            bool frame = x < side / 16 || y < side / 16 || x >= side - side / 16 || y >= side - side / 16;
            uint8_t* p = &rgb[(static_cast<size_t>(y) * side + x) * 3];
            p[0] = frame ? 240 : y < side / 2 ? 230 : 30;
            p[1] = frame ? 240 : y < side / 2 ? 90 + x * 100 / side : 60;
            p[2] = frame ? 240 : y < side / 2 ? 20 : 200;
        }
    }
    return writePng(path, side, side, PNG_COLOR_TYPE_RGB, 8, rgb);
}

// The highlighted song's art below its details: drawn where the details column ends, and
// gone on a song without art. Saved as build/screenshots/song_list_art.png (run with
// CHORDVOLT_TEST_SURFACE=960x720 for the desktop window's size).
TEST(FlowSongList, ScreenshotWithAlbumArt)
{
    TFlowLibrary lib;
    lib.song("First", "name = Night Drive\nartist = The Volts\nalbum = Neon Roads\nyear = 2019\n"
                      "genre = Synthwave\ncover = art/front.png",
             chartOf({3 * 3 + 0}, 12));
    lib.song("Second", "name = No Art Here\nartist = Someone");
    mkdir(lib.path("songs/First/art").c_str(), 0755);
    ASSERT_TRUE(writeBandArt(lib.path("songs/First/art/front.png"), 300));
    std::string dir = std::string(CHORDVOLT_BINARY_DIR) + "/screenshots";
    mkdir(dir.c_str(), 0755);
    std::string shot = dir + "/song_list_art.png", plain = dir + "/song_list_no_art.png";
    unlink(shot.c_str());
    unlink(plain.c_str());
    songListWaitsForArt = true;
    lib.device->hold(0, 3);
    lib.device->press({KEY_BACK});
    captureFlip(shot.c_str(), 2);
    EXPECT_EQ(selectSong(nullptr), nullptr);
    EXPECT_TRUE(capturedFlip());
    // One step down: the second song has no art, and nothing of the first one's stays.
    lib.device->press({KEY_DOWN, 0, 0, 0, 0, KEY_BACK});
    captureFlip(plain.c_str(), 3);
    EXPECT_EQ(selectSong(nullptr), nullptr);
    EXPECT_TRUE(capturedFlip());
    songListWaitsForArt = false;

    // The art's spot: right of the details' text column, low on the screen.
    const struct {
        const char* file;
        bool art;
    } shots[] = {{shot.c_str(), true}, {plain.c_str(), false}};
    for (const auto& c : shots) {
        SCOPED_TRACE(c.file);
        TPngImage* image = pngOpen(c.file);
        ASSERT_NE(image, nullptr);
        int w = 0, h = 0;
        ASSERT_EQ(pngGetSize(image, &w, &h), 0);
        std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
        ASSERT_EQ(pngDecodeRGBA8(image, pixels.data()), 0);
        pngClose(image);
        // Screen x 0.665, y -0.50 (upper, warm half) and -0.70 (lower, cool half).
        int x = (int)((0.665f + 1.0f) / 2.0f * w);
        int warmY = (int)((1.0f + 0.50f) / 2.0f * h), coolY = (int)((1.0f + 0.70f) / 2.0f * h);
        const uint8_t* warm = &pixels[(static_cast<size_t>(warmY) * w + x) * 4];
        const uint8_t* cool = &pixels[(static_cast<size_t>(coolY) * w + x) * 4];
        if (c.art) {
            EXPECT_GT(warm[0], 150);
            EXPECT_LT(warm[2], 80);
            EXPECT_GT(cool[2], 130);
            EXPECT_LT(cool[0], 80);
        } else {
            EXPECT_LT(warm[0], 100);
            EXPECT_LT(cool[2], 100);
        }
    }
}

// The preview on the device's scripted clock: it starts once the highlight has rested half a
// second on a song with music and stops when the list closes; scrolling on every frame, or a
// clock that stands still, starts none. The stopped preview waits for the audio thread in
// cleanupAudioProvider, where the test finds it.
TEST(FlowSongList, PreviewStartsAfterTheHighlightRests)
{
    const struct {
        const char* name;
        int frameMs;
        std::vector<uint32_t> keys;
        bool preview;
    } cases[] = {
        {"rests", 100, {0, 0, 0, 0, 0, 0, 0, 0, KEY_BACK}, true},
        {"clock stands still", 0, {0, 0, 0, 0, 0, 0, 0, 0, KEY_BACK}, false},
        {"scrolls on", 100, {KEY_DOWN, 0, KEY_DOWN, 0, KEY_DOWN, 0, KEY_DOWN, 0, KEY_BACK}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFlowLibrary lib;
        playableSong(lib, "A", "name = Alpha\npreview_start_time = 1000");
        playableSong(lib, "B", "name = Beta");
        resetAudioState();
        lib.device->frameMs = c.frameMs;
        lib.device->press(c.keys);
        EXPECT_EQ(selectSong(nullptr), nullptr);
        EXPECT_EQ(currentAudioProvider.load(), nullAudioProvider);
        TAudioProvider* stopped = cleanupAudioProvider.load();
        EXPECT_EQ(dynamic_cast<TPreviewProvider*>(stopped) != nullptr, c.preview);
        resetAudioState();
    }
}

// A scan the main menu started and has not finished: the list opens at once with the songs
// read so far, takes in the rest as the scan goes on a few folders a frame, shows the progress
// until the end, and the whole library in the end.
TEST(FlowSongList, ShowsTheSongsScannedSoFar)
{
    TFlowLibrary lib;
    for (int g = 0; g < 12; g++)
        for (int n = 0; n < 5; n++)
            lib.song("Group " + twoDigits(g) + "/Song " + twoDigits(n),
                     "name = Song " + twoDigits(g) + twoDigits(n));
    int savedOrder = songSortOrder;
    songSortOrder = SORT_TITLE;
    resetBaseDirLists();
    TTextLog log(lib.device);
    {
        TLibraryScan scan(lib.path("library.cache").c_str());
        while (scan.counting())
            scan.step();
        runningLibraryScan = &scan;
        lib.device->hold(0, 2 * SCAN_FRAMES);
        lib.device->press({KEY_BACK});
        EXPECT_EQ(selectSong(nullptr), nullptr);
        runningLibraryScan = nullptr;
        EXPECT_TRUE(scan.done());
    }
    songSortOrder = savedOrder;
    std::vector<int> counts;
    std::vector<bool> progress;
    for (int f = firstFrame(log); f <= log.lastFrame(); f++) {
        int shown = shownCount(log, f);
        if (shown < 0)
            continue;
        counts.push_back(shown);
        bool scanning = false;
        for (const TDrawnText& t : log.frame(f))
            scanning = scanning || t.text.rfind("Scanning songs: ", 0) == 0;
        progress.push_back(scanning);
    }
    ASSERT_GE(counts.size(), 3u) << textsSeen(log);
    EXPECT_LT(counts.front(), 60) << textsSeen(log);
    EXPECT_EQ(counts.back(), 60);
    for (size_t k = 1; k < counts.size(); k++)
        EXPECT_GE(counts[k], counts[k - 1]);
    EXPECT_TRUE(progress.front());
    EXPECT_FALSE(progress.back());
}

// Re-sorting, searching or filtering keeps the highlight on the song it was on; a search that
// hides it puts it on the first match. Confirm tells which song is highlighted.
TEST(FlowSongList, ViewChangesKeepTheHighlightedSong)
{
    const uint32_t KEY_STAR = 1u << 12;
    // Folders 1..5 hold Echo, Delta, Charlie, Bravo, Alpha: every change below moves the
    // highlighted song to another row. Charlie has only an Expert drum part.
    const uint32_t D = KEY_DOWN;
    const struct {
        const char* what;
        std::vector<const char*> typing;
        std::vector<uint32_t> keys;
        const char* picked;
    } cases[] = {
        {"sort by title", {}, {D, 0, D, 0, D, 0, KEY_YELLOW, 0, KEY_CONFIRM}, "Bravo"},
        {"sort twice", {}, {D, 0, D, 0, D, 0, KEY_YELLOW, 0, KEY_YELLOW, 0, KEY_CONFIRM}, "Bravo"},
        {"search keeps it", {"", "", "", "", "", "", "a"}, {D, 0, D, 0, D, 0, 0, 0, KEY_CONFIRM}, "Bravo"},
        {"search hides it", {"", "", "r"}, {D, 0, 0, 0, KEY_CONFIRM}, "Charlie"},
        {"instrument filter", {}, {D, 0, D, 0, D, 0, KEY_ORANGE, 0, KEY_CONFIRM}, "Bravo"},
        {"difficulty filter", {}, {D, 0, D, 0, D, 0, KEY_STAR, 0, KEY_CONFIRM}, "Bravo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TFlowLibrary lib;
        const char* titles[] = {"Echo", "Delta", "Charlie", "Bravo", "Alpha"};
        for (int n = 0; n < 5; n++) {
            std::string folder = std::to_string(n + 1);
            lib.song(folder, std::string("name = ") + titles[n], chartOf({n == 2 ? 3 * 3 + 2 : 0}, 12));
            ASSERT_TRUE(writeOggFile(lib.path("songs/" + folder + "/song.ogg"),
                                     toneSamples(4410, 440, 0.2)));
        }
        songSortOrder = SORT_FOLDER;
        lib.device->typing.assign(c.typing.begin(), c.typing.end());
        lib.device->press(c.keys);
        TDirEntry* picked = selectSong(nullptr);
        ASSERT_NE(picked, nullptr);
        EXPECT_STREQ(picked->songInfo->name, c.picked);
    }
}

// The foot and the highlight: the search line takes the eighth row's place (seven rows while it
// is open), a view without songs draws no highlight bar and says so, the bar ends where the
// details column starts, and the position of the highlight in the list is shown.
TEST(FlowSongList, SearchLineRowsEmptyViewAndPosition)
{
    TFlowLibrary lib;
    for (int n = 1; n <= 12; n++)
        lib.song("S" + twoDigits(n), "name = Song " + twoDigits(n));
    TTextLog log(lib.device);
    // Down twice, then open the search and type "s" (every song matches), then "q" (none).
    lib.device->typing = {"", "", "", "", "", "s", "", "q"};
    lib.device->press({KEY_DOWN, 0, KEY_DOWN, 0, KEY_BLUE, 0, 0, 0, KEY_BACK, KEY_BACK, KEY_BACK,
                       KEY_BACK});
    EXPECT_EQ(selectSong(nullptr), nullptr);
    int before = firstFrame(log) + 3, searching = firstFrame(log) + 6, none = firstFrame(log) + 7;
    EXPECT_EQ(rowTitles(log, before).size(), 8u) << textsSeen(log);
    EXPECT_EQ(rowTitles(log, searching).size(), 7u) << textsSeen(log);
    std::vector<std::string> seen = log.textsOf(before);
    EXPECT_NE(std::find(seen.begin(), seen.end(), "3 / 12"), seen.end()) << textsSeen(log);
    seen = log.textsOf(none);
    EXPECT_NE(std::find(seen.begin(), seen.end(), "No song matches"), seen.end()) << textsSeen(log);
    // The button hints at the foot while the search is closed.
    char hints[96];
    buildSongListHints(hints, sizeof hints);
    seen = log.textsOf(before);
    EXPECT_NE(std::find(seen.begin(), seen.end(), hints), seen.end()) << textsSeen(log);
}

// "312 / 2,075": thousands are grouped.
TEST(FlowSongList, PositionGroupsThousands)
{
    const struct {
        int at, count;
        const char* text;
    } cases[] = {{0, 1, "1 / 1"}, {311, 2075, "312 / 2,075"}, {999, 1000, "1,000 / 1,000"},
                 {1233999, 1234567, "1,234,000 / 1,234,567"}};
    for (const auto& c : cases) {
        char text[32];
        formatListPosition(text, sizeof text, c.at, c.count);
        EXPECT_STREQ(text, c.text);
    }
}

}  // namespace
