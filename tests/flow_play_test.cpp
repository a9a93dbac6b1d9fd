// Quick play and practice: the lead-in seek, how results become high scores and the file, the
// result lines, score submission failures, and the screens in order through the scripted device.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/flow.h"
#include "app/modes.h"
#include "audio/audioProvider.h"
#include "chart/chart.h"
#include "device/net_wiz.h"
#include "device/strfunc.h"
#include "game/player.h"
#include "library/readdir.h"
#include "online/net.h"
#include "settings/settings.h"
#include "support/flow_library.h"
#include "support/scripted_http_server.h"
#include "support/text_log.h"

namespace {

TEST(FlowQuickPlay, LeadInSeekBeforeTheFirstNote)
{
    struct TCase {
        const char* ini;
        bool chart;
        int startMs, frame;
    } cases[] = {
        {"delay = -500", true, 500, -110250},
        {"delay = 4000", true, 2000, -44100},  // first note at 5000: one second before the audio
        {"delay = -1500", true, -500, -154350},
        {"", false, 2000, -44100},  // no chart at all
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.ini);
        TFlowLibrary lib;
        lib.song("Song", c.ini, c.chart ? chartOf({0, 4, 11}, 12) : TBytes());
        loadSongData(getBaseDirList()->entries[0]);
        EXPECT_EQ(chartStartTime(), c.startMs);
        EXPECT_EQ(leadInFrame(chartStartTime()), c.frame);
    }
}

// Player 0 has played Guitar Expert of a loaded 113-note song: hits of the first notes marked,
// score and meter set.
void finishSong(int hits, int score, int quality)
{
    TPlayer& p = player[0];
    p.playing = 1;
    p.playInstrument = 0;
    p.playDifficulty = 3;
    p.score = score;
    p.bestStreak = hits;
    p.quality = quality;
    int n = 0;
    for (TNote* note = track.difficulty[3].notes[0]; note; note = note->next)
        note->hit[0] = n++ < hits ? 1 : 0;
}

TSongInfo* loadScoredSong(TFlowLibrary& lib, int storedScore, int storedRate)
{
    lib.song("Song", "name = Tune\nartist = Band", chartOf({3 * 3 + 0}, 113));
    TDirEntry* song = getBaseDirList()->entries[0];
    THighscore& cell = song->songInfo->highscore[0][3];
    cell.score = storedScore;
    cell.percentage = storedRate;
    nprintf(cell.scoreName, sizeof cell.scoreName, "Old");
    nprintf(cell.percentageName, sizeof cell.percentageName, "Old");
    loadSongData(song);
    nprintf(player[0].name, sizeof player[0].name, "Ann");
    return song->songInfo;
}

TEST(FlowQuickPlay, ResultsBecomeHighScores)
{
    struct TCase {
        const char* what;
        int hits, score, quality;
        int wantScore;
        const char* wantScoreName;
        int wantRate;
        const char* wantRateName;
        bool saved;
    } cases[] = {
        {"equal score keeps the stored one", 50, 1000, 500, 1000, "Old", 5000, "Old", false},
        {"one more replaces it", 50, 1001, 500, 1001, "Ann", 5000, "Old", true},
        {"better rate alone replaces the rate", 97, 10, 500, 1000, "Old", 8584, "Ann", true},
        {"a failed player changes nothing", 113, 99999, 0, 1000, "Old", 5000, "Old", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TFlowLibrary lib;
        TSongInfo* info = loadScoredSong(lib, 1000, 5000);
        finishSong(c.hits, c.score, c.quality);
        EXPECT_EQ(recordResults(), c.saved ? 1 : 0);
        const THighscore& cell = info->highscore[0][3];
        EXPECT_EQ(cell.score, c.wantScore);
        EXPECT_STREQ(cell.scoreName, c.wantScoreName);
        EXPECT_EQ(cell.percentage, c.wantRate);
        EXPECT_STREQ(cell.percentageName, c.wantRateName);
        char file[1024];
        info->highscoreFilename(file, sizeof file);
        EXPECT_EQ(access(file, F_OK) == 0, c.saved);
        if (c.saved) {
            // Read back as a fresh start would.
            TSongInfo reread(lib.path("songs/Song").c_str());
            EXPECT_EQ(reread.highscore[0][3].score, c.wantScore);
            EXPECT_EQ(reread.highscore[0][3].percentage, c.wantRate);
            EXPECT_STREQ(reread.highscore[0][3].percentageName, c.wantRateName);
        }
    }
}

TEST(FlowQuickPlay, UnwritableHighscoreFileKeepsTheScoresInMemory)
{
    TFlowLibrary lib;
    TSongInfo* info = loadScoredSong(lib, 0, 0);
    char file[1024];
    info->highscoreFilename(file, sizeof file);
    ASSERT_EQ(mkdir(file, 0755), 0);  // a folder where the file should go: no save can succeed
    finishSong(113, 4000, 500);
    EXPECT_EQ(recordResults(), 1);
    EXPECT_EQ(info->highscore[0][3].score, 4000);
    EXPECT_EQ(info->highscore[0][3].percentage, 10000);
    struct stat st;
    ASSERT_EQ(stat(file, &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST(FlowQuickPlay, ResultLines)
{
    struct TCase {
        int perPlayerQuality, hits, quality;
        const char* score;
        const char* hit;
    } cases[] = {
        {1, 97, 500, "Score:  1234 Streak:  97", "Hit: 85.8% (97/113)"},
        {1, 97, 0, "Did not finish.", ""},
        {0, 0, 0, "Score:  1234 Streak:   0", "Hit: 0.0% (0/113)"},  // practice: nobody fails
    };
    TFlowLibrary lib;
    loadScoredSong(lib, 0, 0);
    for (const TCase& c : cases) {
        perPlayerQuality = c.perPlayerQuality;
        finishSong(c.hits, 1234, c.quality);
        char scoreLine[64], hitLine[64];
        resultLines(0, scoreLine, sizeof scoreLine, hitLine, sizeof hitLine);
        EXPECT_STREQ(scoreLine, c.score);
        EXPECT_STREQ(hitLine, c.hit);
    }
    EXPECT_EQ(hitRate(97, 113), 8584);
    EXPECT_EQ(hitRate(0, 0), 0);
}

TEST(FlowQuickPlay, RefusedSubmissionIsShownAndTheTableStillSaved)
{
    TFlowLibrary lib;
    TScriptedHttpServer server;
    nprintf(scoreServerBase, sizeof scoreServerBase, "%s", server.url("").c_str());
    lib.device->timeMs = 10000;
    netStartTime = 0;
    setNetKey("Key");
    netEnabled = 1;
    server.reply(httpReply("0\x01no"));
    TSongInfo* info = loadScoredSong(lib, 0, 0);
    finishSong(113, 4000, 500);
    TTextLog log(lib.device);
    lib.device->press({0, KEY_CONFIRM});
    EXPECT_EQ(recordResults(), 1);
    EXPECT_TRUE(log.shown("Failed to submit score: 1000"));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_NE(server.requests()[0].find("SCORE=4000&HIT=10000"), std::string::npos);
    char file[1024];
    info->highscoreFilename(file, sizeof file);
    EXPECT_EQ(access(file, F_OK), 0);
    setNetKey("");
    netEnabled = 0;
}

}  // namespace
