// The player set-up screen through the scripted device: joining, every "back", the menus and
// options, the high-score grid and its pages, and the settings saved on closing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/flow.h"
#include "chart/chart.h"
#include "player/player.h"
#include "library/readdir.h"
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
        if (t.x == -0.1865f)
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
    EXPECT_EQ(joined, (std::vector<std::string>{"Ready!", "Guitar", "Easy", "Options"}));
    std::vector<std::string> last = log.textsOf(log.lastFrame());
    EXPECT_NE(std::find(last.begin(), last.end(), "GREEN"), last.end());
}

TEST(FlowSetup, InstrumentAndDifficultyMenus)
{
    TFlowLibrary lib;
    loadHardExpertSong(lib);
    TTextLog log(lib.device);
    // Bass from the instrument menu, then Expert from the difficulty menu; a second visit of
    // the instrument menu backed out of changes nothing.
    tap(lib.device, {KEY_GREEN, KEY_DOWN, KEY_CONFIRM, KEY_DOWN, KEY_CONFIRM});
    tap(lib.device, {KEY_DOWN, KEY_CONFIRM, KEY_UP, KEY_CONFIRM});
    tap(lib.device, {KEY_UP, KEY_CONFIRM, KEY_DOWN, KEY_BACK});
    tap(lib.device, {KEY_UP, KEY_CONFIRM});
    EXPECT_EQ(playerMenu(3), 1);
    EXPECT_EQ(player[0].instrument, 1);
    EXPECT_EQ(player[0].difficulty, 3);
    EXPECT_TRUE(log.shown("Ready!"));
    // The ready state shows the choices.
    std::vector<std::string> last = log.textsOf(log.lastFrame());
    EXPECT_NE(std::find(last.begin(), last.end(), "Expert"), last.end());
    bool sawBassRow = false;
    for (const TDrawnText& t : log.all())
        if (t.x == -0.1865f && t.text == "Bass")
            sawBassRow = true;
    EXPECT_TRUE(sawBassRow);
    // The choices are settings: saved as the screen closed.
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
              (std::vector<std::string>{"Flip " + OFF, "Prec. " + OFF, "Speed:0", "Ch.Name"}));
    EXPECT_TRUE(log.shown("Flip " + ON));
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

}  // namespace
