// The player set-up screen through the scripted device: joining, every "back", the menus and
// options, the high-score grid and its pages, and the settings saved on closing.
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/loading.h"
#include "app/player_setup.h"
#include "app/song_list.h"
#include "audio/audio_provider.h"
#include "chart/chart.h"
#include "device/input_wiz.h"
#include "library/readdir.h"
#include "player/player.h"
#include "settings/settings.h"
#include "support/flow_library.h"
#include "support/text_log.h"

namespace {

const std::string ON = "\x9E", OFF = "\x9F";

// A song with Guitar at Hard and Expert only, loaded as the current song.
TDirEntry* loadHardExpertSong(TFlowLibrary& lib)
{
    lib.song("Song", "name = Title\nartist = Artist", chartOf({2 * 3 + 0, 3 * 3 + 0}, 12));
    TDirEntry* song = getBaseDirList()->entries[0];
    loadSongData(song);
    return song;
}

bool fileExists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

// Texts drawn where the set-up menus put their rows.
std::vector<std::string> menuRows(const TTextLog& log, int frame)
{
    std::vector<std::string> out;
    for (const TDrawnText& t : log.frame(frame))
        if (t.x == PLAYER_MENU_TEXT_X)
            out.push_back(t.text);
    return out;
}

struct TScriptCase {
    const char* what;
    std::vector<uint32_t> taps;
    int result;
    int playing;
};

TEST(FlowSetup, JoiningAndBackingOutLevelByLevel)
{
    const TScriptCase cases[] = {
        {"back before joining leaves", {KEY_BACK}, 0, 0},
        {"join, back un-joins, back leaves", {KEY_GREEN, KEY_BACK, KEY_BACK}, 0, 0},
        {"sub-menu back returns to the player menu", {KEY_GREEN, KEY_DOWN, KEY_CONFIRM, KEY_BACK, KEY_BACK, KEY_BACK}, 0, 0},
        {"ready, back, ready again", {KEY_GREEN, KEY_CONFIRM}, 1, 1},
    };
    for (const TScriptCase& c : cases) {
        SCOPED_TRACE(c.what);
        TFlowLibrary lib;
        loadHardExpertSong(lib);
        TTextLog log(lib.device);
        tap(lib.device, c.taps);
        int before = lib.device->framesRead;
        EXPECT_EQ(playerMenu(3), c.result);
        EXPECT_EQ(player[0].playing, c.playing);
        // Each tap is a press and a release frame; the screen ends on the last press, except
        // "Ready!", which closes on the frame after it.
        EXPECT_EQ(lib.device->framesRead - before, (int)c.taps.size() * 2 - (c.result ? 0 : 1));
        EXPECT_TRUE(log.shown("GREEN"));
    }
}

TEST(FlowSetup, BackFromThePlayerMenuAsksToJoinAgain)
{
    TFlowLibrary lib;
    loadHardExpertSong(lib);
    TTextLog log(lib.device);
    tap(lib.device, {KEY_GREEN, KEY_BACK});
    lib.device->press({0, KEY_BACK});
    EXPECT_EQ(playerMenu(3), 0);
    std::vector<std::string> joined = menuRows(log, lib.device->framesRead - 3);
    // Easy, the saved choice, is not in the song: the nearest difficulty it has is shown.
    EXPECT_EQ(joined, (std::vector<std::string>{"Ready!", "Guitar", "Hard", "Options"}));
    std::vector<std::string> last = log.textsOf(log.lastFrame());
    EXPECT_NE(std::find(last.begin(), last.end(), "GREEN"), last.end());
}

TEST(FlowSetup, InstrumentAndDifficultyMenus)
{
    TFlowLibrary lib;
    lib.song("Song", "name = Title", chartOf({2 * 3 + 0, 3 * 3 + 0, 0 * 3 + 1, 1 * 3 + 1}, 12));
    loadSongData(getBaseDirList()->entries[0]);
    TTextLog log(lib.device);
    // Bass from the instrument menu (Guitar, Bass), then Normal from its difficulty menu (Easy,
    // Normal); a second visit of the instrument menu backed out of changes nothing.
    tap(lib.device, {KEY_GREEN, KEY_DOWN, KEY_CONFIRM, KEY_DOWN, KEY_CONFIRM});
    tap(lib.device, {KEY_DOWN, KEY_CONFIRM, KEY_DOWN, KEY_CONFIRM});
    tap(lib.device, {KEY_UP, KEY_CONFIRM, KEY_UP, KEY_BACK});
    tap(lib.device, {KEY_UP, KEY_CONFIRM});
    EXPECT_EQ(playerMenu(3), 1);
    EXPECT_EQ(player[0].instrument, 1);
    EXPECT_EQ(player[0].difficulty, 1);
    EXPECT_EQ(player[0].partHeld, 0);
    EXPECT_TRUE(log.shown("Ready!"));
    // The ready state shows the choices.
    std::vector<std::string> last = log.textsOf(log.lastFrame());
    EXPECT_NE(std::find(last.begin(), last.end(), "Normal"), last.end());
    bool sawBassRow = false;
    for (const TDrawnText& t : log.all())
        if (t.x == PLAYER_MENU_TEXT_X && t.text == "Bass")
            sawBassRow = true;
    EXPECT_TRUE(sawBassRow);
    // The choices are settings: saved as the screen closed.
    EXPECT_TRUE(fileExists(lib.path("settings.ini")));
}

// Menu rows drawn in any frame, each once.
std::vector<std::string> rowsEverShown(const TTextLog& log)
{
    std::vector<std::string> out;
    for (const TDrawnText& t : log.all())
        if (t.x == PLAYER_MENU_TEXT_X && std::find(out.begin(), out.end(), t.text) == out.end())
            out.push_back(t.text);
    return out;
}

// A song without the saved part: the menus offer only what the chart has, the nearest part is
// chosen and said so, and the saved choice stays as it was (for the settings file and the next
// song), unless the player picks another one.
TEST(FlowSetup, OffersOnlyThePartsTheSongHas)
{
    const struct {
        const char* what;
        std::vector<int> lists;  // difficulty * 3 + instrument
        int instrument, difficulty;      // the saved choice
        int playInstrument, playDifficulty;
        const char* notice;
        std::vector<std::string> rows;   // every menu row seen: player menu and both sub-menus
    } cases[] = {
        {"Expert guitar only, Easy saved", {3 * 3 + 0}, 0, 0, 0, 3,
         "No Guitar Easy in this song: Guitar Expert instead",
         {"Ready!", "Guitar", "Expert", "Options"}},
        {"drums only, Guitar Easy saved", {2 * 3 + 2}, 0, 0, 2, 2,
         "No Guitar Easy in this song: Drum Hard instead",
         {"Ready!", "Drum", "Hard", "Options"}},
        {"bass stands in for guitar", {1 * 3 + 1, 3 * 3 + 2}, 0, 1, 1, 1,
         "No Guitar Normal in this song: Bass Normal instead",
         {"Ready!", "Bass", "Normal", "Options", "Drum"}},
        {"the nearer difficulty, the easier of two", {0 * 3 + 0, 2 * 3 + 0}, 0, 1, 0, 0,
         "No Guitar Normal in this song: Guitar Easy instead",
         {"Ready!", "Guitar", "Easy", "Options", "Hard"}},
        {"the song has the saved part", {1 * 3 + 0, 3 * 3 + 0}, 0, 3, 0, 3, "",
         {"Ready!", "Guitar", "Expert", "Options", "Normal"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TFlowLibrary lib;
        lib.song("Song", "name = Title", chartOf(c.lists, 12));
        loadSongData(getBaseDirList()->entries[0]);
        player[0].instrument = c.instrument;
        player[0].difficulty = c.difficulty;
        ASSERT_EQ(saveSettings(), 0);  // the saved choice, as a settings file would hold it
        unlink(lib.path("settings.ini").c_str());
        TTextLog log(lib.device);
        // Join, visit the instrument menu and the difficulty menu, backing out of each; ready.
        // The frame with the instrument menu open is kept for a look by eye.
        std::string shot = std::string(CHORDVOLT_BINARY_DIR) + "/screenshots/setup_part_notice.png";
        mkdir((std::string(CHORDVOLT_BINARY_DIR) + "/screenshots").c_str(), 0755);
        bool keep = &c == &cases[1];
        tap(lib.device, {KEY_GREEN, KEY_DOWN, KEY_CONFIRM});
        lib.device->hold(0, keep ? 30 : 0);
        if (keep)
            captureFlip(shot.c_str(), 35);
        tap(lib.device, {KEY_BACK, KEY_DOWN, KEY_CONFIRM, KEY_BACK, KEY_UP, KEY_UP, KEY_CONFIRM});
        ASSERT_EQ(playerMenu(3), 1);
        EXPECT_TRUE(!keep || capturedFlip());
        EXPECT_EQ(player[0].instrument, c.playInstrument);
        EXPECT_EQ(player[0].difficulty, c.playDifficulty);
        EXPECT_EQ(rowsEverShown(log), c.rows);
        if (c.notice[0]) {
            EXPECT_TRUE(log.shown(c.notice));
        }
        char notice[96];
        buildPartNotice(player[0], notice, sizeof notice);
        EXPECT_STREQ(notice, c.notice);
        // Nothing chosen: nothing saved, and the next song starts from the saved choice again.
        EXPECT_FALSE(fileExists(lib.path("settings.ini")));
        EXPECT_EQ(ownInstrument(player[0]), c.instrument);
        EXPECT_EQ(ownDifficulty(player[0]), c.difficulty);
        lib.device->press({KEY_BACK});
        EXPECT_EQ(selectSong(nullptr), nullptr);
        EXPECT_EQ(player[0].instrument, c.instrument);
        EXPECT_EQ(player[0].difficulty, c.difficulty);
    }
}

// A difficulty picked on a song that lacks the saved instrument becomes the saved difficulty;
// the saved instrument stays.
TEST(FlowSetup, APickedDifficultyIsSavedTheStandInInstrumentIsNot)
{
    TFlowLibrary lib;
    lib.song("Song", "name = Title", chartOf({1 * 3 + 2, 3 * 3 + 2}, 12));
    loadSongData(getBaseDirList()->entries[0]);
    player[0].instrument = 0;
    player[0].difficulty = 0;
    // Join, difficulty menu (Normal, Expert): Expert; ready.
    tap(lib.device, {KEY_GREEN, KEY_DOWN, KEY_DOWN, KEY_CONFIRM, KEY_DOWN, KEY_CONFIRM,
                     KEY_UP, KEY_UP, KEY_CONFIRM});
    ASSERT_EQ(playerMenu(3), 1);
    EXPECT_EQ(player[0].instrument, 2);
    EXPECT_EQ(player[0].difficulty, 3);
    EXPECT_EQ(ownInstrument(player[0]), 0);
    EXPECT_EQ(ownDifficulty(player[0]), 3);
    EXPECT_TRUE(fileExists(lib.path("settings.ini")));
}

TEST(FlowSetup, OptionsSpeedAndFlip)
{
    TFlowLibrary lib;
    loadHardExpertSong(lib);
    player[0].hyperspeed = 5;
    TTextLog log(lib.device);
    int start = lib.device->framesRead;
    // Options is the fourth row; speed the third option, flip the first.
    tap(lib.device, {KEY_GREEN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_CONFIRM});
    tap(lib.device, {KEY_DOWN, KEY_DOWN, KEY_CONFIRM});
    tap(lib.device, {KEY_UP, KEY_UP, KEY_CONFIRM, KEY_CONFIRM});
    lib.device->press({0});
    int frame = start + 25;  // the frame after the release above
    tap(lib.device, {KEY_BACK, KEY_BACK, KEY_BACK});
    EXPECT_EQ(playerMenu(3), 0);
    EXPECT_EQ(player[0].hyperspeed, 0);
    EXPECT_EQ(player[0].leftyFlip, 0);
    EXPECT_EQ(menuRows(log, frame),
              (std::vector<std::string>{"Lefty " + OFF, "Precision " + OFF, "Speed 0",
                                        "Change name", "Expert+ " + OFF, "SP button " + OFF}));
    EXPECT_TRUE(log.shown("Lefty " + ON));
    // Speed and flip ended where they started, so the file was not rewritten.
    EXPECT_FALSE(fileExists(lib.path("settings.ini")));
}

TEST(FlowSetup, NothingChangedNothingSaved)
{
    TFlowLibrary lib;
    loadHardExpertSong(lib);
    tap(lib.device, {KEY_GREEN, KEY_CONFIRM});
    EXPECT_EQ(playerMenu(3), 1);
    EXPECT_FALSE(fileExists(lib.path("settings.ini")));
}

TEST(FlowSetup, HighscoreGridLines)
{
    TFlowLibrary lib;
    TDirEntry* song = loadHardExpertSong(lib);
    THighscore(&cells)[3][4] = song->songInfo->highscore;
    cells[0][2].score = 1234;
    cells[0][3].score = 56789;
    cells[0][3].percentage = 8584;
    char lines[6][GRID_LINE_SIZE];
    buildHighscoreGrid(song->songInfo, lines);
    EXPECT_STREQ(lines[0], "Guitar       "
                           "        "
                           "    1234"
                           "   56789");
    EXPECT_STREQ(lines[1], "Guitar        "
                           "        "
                           "   0.00%"
                           "  85.84%");
    for (int k = 2; k < 6; k++)
        EXPECT_STREQ(lines[k], "");
    // The score columns end under the heading's words.
    EXPECT_EQ(strlen(lines[0]), strlen(gridHeading));
}

TEST(FlowSetup, YellowSwitchesTheGridPageBeforeJoining)
{
    TFlowLibrary lib;
    TDirEntry* song = loadHardExpertSong(lib);
    song->songInfo->highscore[0][3].percentage = 8584;
    TTextLog log(lib.device);
    tap(lib.device, {KEY_YELLOW, KEY_YELLOW});
    lib.device->press({KEY_BACK});
    EXPECT_EQ(playerMenu(3), 0);
    auto gridLine = [&](int frame) {
        for (const TDrawnText& t : log.frame(frame))
            if (t.x == -0.9f && t.y == -0.55f)
                return t.text;
        return std::string();
    };
    int start = log.all().front().frame;
    EXPECT_EQ(gridLine(start).find('%'), std::string::npos);       // scores
    EXPECT_NE(gridLine(start + 1).find("85.84%"), std::string::npos);  // after yellow: rates
    EXPECT_EQ(gridLine(start + 3).find('%'), std::string::npos);   // and back
}

// A provider whose preload advances one tenth a step, to see the set-up screen while the
// audio is still loading and after it has finished.
class TTenthsLoad : public TAudioProvider {
public:
    int done = 0;
    int preloadTotal() override { return 10; }
    int preloadDone() override { return done; }
    void doPreloadStep() override { done += done < 10 ? 1 : 0; }
};

// "Loading: n%" shows while the song's audio loads and goes away once all of it has.
TEST(FlowSetup, TheLoadingLineGoesAwayWhenTheAudioHasLoaded)
{
    TFlowLibrary lib;
    loadHardExpertSong(lib);
    setNewAudioProvider(new TTenthsLoad());
    TTextLog log(lib.device);
    lib.device->hold(0, 14);  // 14 frames: done after the tenth
    lib.device->press({KEY_BACK});
    EXPECT_EQ(playerMenu(3), 0);
    std::vector<std::string> loading;
    for (const TDrawnText& t : log.all())
        if (t.text.rfind("Loading", 0) == 0)
            loading.push_back(t.text);
    std::vector<std::string> expected;
    for (int percent = 10; percent < 100; percent += 10)
        expected.push_back("Loading: " + std::to_string(percent) + "%");
    EXPECT_EQ(loading, expected);
}

// Under the grid the screen names who holds the records of the chart the player has chosen.
TEST(FlowSetup, RecordHoldersOfTheChosenChartAreNamed)
{
    TFlowLibrary lib;
    TDirEntry* song = loadHardExpertSong(lib);
    THighscore& cell = song->songInfo->highscore[0][3];
    struct TCase {
        int score, rate;
        const char* scoreName;
        const char* rateName;
        const char* line;
    } cases[] = {
        {56789, 8584, "Alice", "Bob", "Best: 56789 Alice, 85.84% Bob"},
        {0, 0, "", "", "No high score yet"},
        {120, 0, "", "", "Best: 120 ?, 0.00% ?"},
        // A name that fills its field without a terminator is cut at 15 characters.
        {7, 100, "ABCDEFGHIJKLMNOPQ", "x", "Best: 7 ABCDEFGHIJKLMNO, 1.00% x"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.line);
        cell.score = c.score;
        cell.percentage = c.rate;
        memset(cell.scoreName, 0, sizeof cell.scoreName);
        memset(cell.percentageName, 0, sizeof cell.percentageName);
        memcpy(cell.scoreName, c.scoreName, std::min(strlen(c.scoreName), sizeof cell.scoreName));
        memcpy(cell.percentageName, c.rateName, strlen(c.rateName));
        char line[96];
        buildRecordHolders(song->songInfo, 0, 3, line, sizeof line);
        EXPECT_STREQ(line, c.line);
    }
    char line[96];
    buildRecordHolders(nullptr, 0, 3, line, sizeof line);
    EXPECT_STREQ(line, "No high score yet");
    buildRecordHolders(song->songInfo, 7, -1, line, sizeof line);
    EXPECT_STREQ(line, "No high score yet");

    // On the screen: the line for the player's instrument and difficulty (Expert Guitar).
    cell.score = 56789;
    cell.percentage = 8584;
    strcpy(cell.scoreName, "Alice");
    strcpy(cell.percentageName, "Bob");
    player[0].instrument = 0;
    player[0].difficulty = 3;
    TTextLog log(lib.device);
    // Joined, in the options menu: the frame is kept for a look by eye.
    std::string dir = std::string(CHORDVOLT_BINARY_DIR) + "/screenshots";
    mkdir(dir.c_str(), 0755);
    std::string shot = dir + "/setup_screen.png";
    tap(lib.device, {KEY_GREEN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_CONFIRM, KEY_DOWN});
    lib.device->hold(0, 30);
    captureFlip(shot.c_str(), 40);
    tap(lib.device, {KEY_BACK, KEY_BACK, KEY_BACK});
    EXPECT_EQ(playerMenu(3), 0);
    EXPECT_TRUE(capturedFlip());
    EXPECT_TRUE(log.shown("Best: 56789 Alice, 85.84% Bob"));
}

// A song with kept replays offers "Watch replay" under Options; the frame with it highlighted is
// kept for a look by eye.
TEST(FlowSetup, WatchReplayIsTheLastRow)
{
    TFlowLibrary lib;
    loadHardExpertSong(lib);
    TTextLog log(lib.device);
    std::string dir = std::string(CHORDVOLT_BINARY_DIR) + "/screenshots";
    mkdir(dir.c_str(), 0755);
    std::string shot = dir + "/setup_screen_replay.png";
    tap(lib.device, {KEY_GREEN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN});
    lib.device->hold(0, 30);
    captureFlip(shot.c_str(), 30);
    tap(lib.device, {KEY_BACK, KEY_BACK, KEY_BACK});
    EXPECT_EQ(playerMenu(PLAYER_MENU_DIFFICULTY | PLAYER_MENU_INSTRUMENT | PLAYER_MENU_REPLAY), 0);
    EXPECT_TRUE(capturedFlip());
    EXPECT_TRUE(log.shown("Watch replay"));
}

}  // namespace

namespace {

// One frame of a band on the set-up screen: player 0's device word, a device of nobody pressed
// (its number, NO_DEVICE for none) and the word of player 1's device.
struct TBandFrame {
    uint32_t first;
    int joinDevice;
    uint32_t second;
};

void scriptBand(TScriptedBackend* device, const std::vector<TBandFrame>& frames)
{
    for (const TBandFrame& f : frames) {
        device->frames.push_back(f.first);
        TPlayerWords words;
        words.joinDevice = f.joinDevice;
        words.buttons[1] = f.second;
        words.attached = 1 | 2;
        device->playerFrames.push_back(words);
    }
}

int rowsNamed(const TTextLog& log, int frame, const char* text)
{
    int count = 0;
    for (const TDrawnText& t : log.frame(frame))
        count += t.text == text && t.x == PLAYER_MENU_TEXT_X;
    return count;
}

}  // namespace

// A second device's press seats player 1 with that device and a column of their own; the play
// starts once both are ready, and not before.
TEST(FlowSetup, ASecondPlayerJoinsWithAnyDeviceAndBothGetReady)
{
    TFlowLibrary lib;
    loadHardExpertSong(lib);
    TTextLog log(lib.device);
    player[1].playing = 0;
    const int N = NO_DEVICE;
    scriptBand(lib.device, {
                               {KEY_GREEN, N, 0},    // player 0 joins
                               {0, N, 0},
                               {0, 7, 0},            // device 7 asks to join: player 1
                               {0, N, 0},
                               {KEY_CONFIRM, N, 0},  // player 0 is ready, player 1 is not
                               {0, N, 0},
                               {0, N, KEY_CONFIRM},  // player 1's "Ready!"
                               {0, N, 0},
                           });
    int start = lib.device->framesRead;
    EXPECT_EQ(playerMenu(3 | PLAYER_MENU_BAND), 1);
    EXPECT_EQ(player[0].playing, 1);
    EXPECT_EQ(player[1].playing, 1);
    EXPECT_EQ(player[1].ready, 1);
    ASSERT_EQ(lib.device->given.size(), 1u);
    EXPECT_EQ(lib.device->given[0].device, 7);
    EXPECT_EQ(lib.device->given[0].player, 1);
    // Both players' menus side by side once player 1 is in; before that one column.
    EXPECT_EQ(rowsNamed(log, start + 2, "Ready!"), 1);
    EXPECT_EQ(rowsNamed(log, start + 4, "Ready!"), 2);
    EXPECT_TRUE(log.shown("More players: press a button on another controller"));
    // Player 0 ready alone did not start the play: it started the frame after player 1's.
    EXPECT_EQ(lib.device->framesRead - start, 8);
    // Devices of nobody feed player 0 again after the screen.
    EXPECT_EQ(lib.device->freeDevicePlayer, 0);
    player[1].playing = 0;
}

// A joined player backs out of their menu and leaves: their device goes back to nobody, and
// the first player can still leave the screen as alone.
TEST(FlowSetup, AJoinedPlayerLeavesAgain)
{
    TFlowLibrary lib;
    loadHardExpertSong(lib);
    player[1].playing = 0;
    const int N = NO_DEVICE;
    scriptBand(lib.device, {
                               {KEY_GREEN, N, 0},
                               {0, N, 0},
                               {0, 3, 0},
                               {0, N, 0},
                               {0, N, KEY_BACK},  // player 1 leaves
                               {0, N, 0},
                               {KEY_BACK, N, 0},  // player 0 un-joins
                               {0, N, 0},
                               {KEY_BACK, N, 0},  // and leaves the screen
                           });
    EXPECT_EQ(playerMenu(3 | PLAYER_MENU_BAND), 0);
    EXPECT_EQ(player[0].playing, 0);
    EXPECT_EQ(player[1].playing, 0);
    ASSERT_EQ(lib.device->freed.size(), 2u);
    EXPECT_EQ(lib.device->freed[0], 1);
    EXPECT_EQ(lib.device->freed[1], 0);
}

// Without PLAYER_MENU_BAND (practice) the screen is player 0's: a device of nobody seats no one,
// and a band joined before is let go with its devices.
TEST(FlowSetup, WithoutBandChoiceOnlyTheFirstPlayerJoins)
{
    TFlowLibrary lib;
    loadHardExpertSong(lib);
    player[2].playing = 1;
    TPlayerWords before;  // player 2 still has the controller of the band before
    before.attached = 1 | 4;
    lib.device->playerWords = before;
    updateInputs(1);
    const int N = NO_DEVICE;
    scriptBand(lib.device, {
                               {KEY_GREEN, N, 0},
                               {0, N, 0},
                               {0, 7, 0},
                               {0, N, 0},
                               {KEY_CONFIRM, N, 0},
                               {0, N, 0},
                           });
    EXPECT_EQ(playerMenu(3), 1);
    EXPECT_EQ(player[1].playing, 0);
    EXPECT_EQ(player[2].playing, 0);
    EXPECT_TRUE(lib.device->given.empty());
    EXPECT_NE(std::find(lib.device->freed.begin(), lib.device->freed.end(), 2),
              lib.device->freed.end());
}
