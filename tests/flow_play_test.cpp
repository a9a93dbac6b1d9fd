// Quick play and practice: the lead-in seek, how results become high scores and the file, the
// result lines, score submission failures, and the screens in order through the scripted device.
#include <algorithm>
#include <climits>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/loading.h"
#include "app/play_start.h"
#include "app/replay_watch.h"
#include "app/replays.h"
#include "app/results.h"
#include "app/scores.h"
#include "app/startup.h"
#include "audio/audio.h"
#include "audio/audio_provider.h"
#include "audio/mixer.h"
#include "chart/chart.h"
#include "device/audio_wiz.h"
#include "device/input_wiz.h"
#include "device/journal_source.h"
#include "device/net_wiz.h"
#include "device/strfunc.h"
#include "game/autoplay.h"
#include "game/game.h"
#include "game/playscreen.h"
#include "game/replay.h"
#include "library/best_scores.h"
#include "library/readdir.h"
#include "menu/menu.h"
#include "online/net.h"
#include "play/play_path.h"
#include "player/player.h"
#include "settings/settings.h"
#include "support/flow_library.h"
#include "support/ogg_fixture.h"
#include "support/play_state.h"
#include "support/scripted_http_server.h"
#include "support/text_log.h"

namespace {

const uint32_t KEY_PAUSE_BUTTON = 1u << 7;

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
    TPlayerPlay& pp = stagePlay(0, 0, 3);
    TPlayerState& p = pp.state;
    p.score = score;
    p.bestStreak = hits;
    p.quality = quality;
    p.nextNote = (int)pp.notes.size();  // every note judged
    for (size_t n = 0; n < pp.notes.size(); n++)
        pp.progress[n] = (int)n < hits ? 1 : 0;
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

// Drum Expert+ results go to their own cell; Drum Expert's stays as it was.
TEST(FlowQuickPlay, ExpertPlusResultsAreKeptApartFromExpert)
{
    TFlowLibrary lib;
    lib.song("Song", "name = Tune\nartist = Band", chartOf({3 * 3 + 2}, 113));
    TDirEntry* song = getBaseDirList()->entries[0];
    song->songInfo->highscore[2][3].score = 1000;
    loadSongData(song);
    nprintf(player[0].name, sizeof player[0].name, "Ann");
    TPlayerPlay& pp = stagePlay(0, 2, 3);
    pp.setup.doubleKick = 1;
    pp.state.score = 2500;
    pp.state.quality = 500;
    pp.state.nextNote = (int)pp.notes.size();
    for (int32_t& progress : pp.progress)
        progress = 1;
    EXPECT_EQ(recordResults(), 1);
    EXPECT_EQ(song->songInfo->highscore[2][3].score, 1000);
    EXPECT_EQ(song->songInfo->expertPlus.score, 2500);
    EXPECT_STREQ(song->songInfo->expertPlus.scoreName, "Ann");
    EXPECT_EQ(song->songInfo->expertPlus.percentage, 10000);
    TSongInfo reread(lib.path("songs/Song").c_str());
    EXPECT_EQ(reread.expertPlus.score, 2500);
    EXPECT_EQ(reread.highscore[2][3].score, 1000);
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

TEST(FlowQuickPlay, ResultTexts)
{
    // 113 notes, a score of 1234 recorded over the stored score.
    struct TCase {
        const char* what;
        int perPlayerQuality, hits, quality;
        long long offsetSum;
        int timedHits;
        int storedScore;
        const char* status;
        const char* hit;
        const char* timing;
        bool musicEnded = false;  // the music ended after the hit notes, the rest still to come
    } cases[] = {
        {"finished below the high score", 1, 97, 500, -1200, 97, 5000, "", "Hit 85.84%",
         "Timing: early 12 ms"},
        {"a new high score", 1, 113, 500, 565, 113, 1000, "New high score!",
         "Hit 100.00%", "Timing: late 5 ms"},
        {"failed: all of it, marked", 1, 10, 0, 4, 10, 1000, "Did not finish",
         "Hit 8.84%", "Timing: on time"},
        {"practice: nobody fails", 0, 0, 500, 0, 0, 5000, "", "Hit 0.00%", ""},
        {"the music ended before the chart", 1, 20, 500, 0, 20, 5000,
         "Music ended before the chart", "Hit 17.69%", "Timing: on time", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TFlowLibrary lib;
        loadScoredSong(lib, c.storedScore, 0);
        perPlayerQuality = c.perPlayerQuality;
        finishSong(c.hits, 1234, c.quality);
        playState(0).hitOffsetSum = c.offsetSum;
        playState(0).timedHits = c.timedHits;
        playState(0).starPhrases = 4;
        playState(0).starPhrasesHit = 3;
        if (c.musicEnded) {
            TPlayerPlay& pp = playerPlay(0);
            pp.state.nextNote = c.hits;
            stagedCurrentPlay().endedByMusic = 1;
            stagedCurrentPlay().lastPos = pp.notes[c.hits]->time - 1000;
        }
        recordResults();
        TPlayResult result;
        playResult(0, &result);
        TResultText text;
        resultText(result, &text);
        EXPECT_STREQ(text.score, "Score 1234");
        EXPECT_STREQ(text.status, c.status);
        EXPECT_STREQ(text.hit, c.hit);
        EXPECT_STREQ(text.notes, (std::to_string(c.hits) + " of 113 notes").c_str());
        EXPECT_STREQ(text.streak, (std::string("Longest streak ") + std::to_string(c.hits)).c_str());
        EXPECT_STREQ(text.phrases, "Star phrases 3/4");
        EXPECT_STREQ(text.timing, c.timing);
    }
    perPlayerQuality = 0;
    // One rounding rule for every hit rate shown: hundredths, as the high-score table keeps it.
    EXPECT_EQ(hitRate(97, 113), 8584);
    EXPECT_EQ(hitRate(0, 0), 0);
    const std::pair<int, const char*> rates[] = {
        {9028, "90.28%"}, {5, "0.05%"}, {10000, "100.00%"}, {0, "0.00%"}};
    for (const auto& r : rates) {
        char text[16];
        formatRate(r.first, text, sizeof text);
        EXPECT_STREQ(text, r.second);
    }
}

// The result screen's "Best possible" line: the list's best possible score, worked out on its
// own thread from the moment the song was loaded, and the player's score as a share of it.
TEST(FlowQuickPlay, ResultsShowTheBestPossibleScore)
{
    TFlowLibrary lib;
    loadScoredSong(lib, 0, 0);
    waitBestScores();
    TBestPath path;
    ASSERT_EQ(findBestPath(track, 3, 0, path), 0);
    ASSERT_GT(path.score, 0);
    finishSong(50, path.score * 87 / 100 + 1, 500);
    TPlayResult result;
    playResult(0, &result);
    EXPECT_EQ(result.bestPossible, path.score);
    TResultText text;
    resultText(result, &text);
    EXPECT_EQ(std::string(text.best),
              "Best possible: " + std::to_string(path.score) + " (you: 87 %)");
    // Not worked out yet.
    result.bestPossible = -1;
    resultText(result, &text);
    EXPECT_STREQ(text.best, "Best possible: ...");
}

TEST(FlowQuickPlay, SectionHitRatesCountTheNotesFromEachSectionToTheNext)
{
    // 113 notes 500 ms apart from 1000; the first 20 hit.
    TFlowLibrary lib;
    loadScoredSong(lib, 0, 0);
    finishSong(20, 0, 500);
    track.sections = {{2000, "Verse"}, {3000, "Empty"}, {3000, "Chorus"}, {10000, "Outro"}};
    std::vector<TSectionResult> sections;
    sectionResults(0, sections);
    // Notes before the first section (1000, 1500) belong to none; "Empty" has none and is left
    // out; "Outro" runs to the last note (57000).
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_STREQ(sections[0].name, "Verse");
    EXPECT_EQ(sections[0].notes, 2);
    EXPECT_EQ(sections[0].hits, 2);
    EXPECT_STREQ(sections[1].name, "Chorus");
    EXPECT_EQ(sections[1].notes, 14);
    EXPECT_EQ(sections[1].hits, 14);
    EXPECT_STREQ(sections[2].name, "Outro");
    EXPECT_EQ(sections[2].notes, 113 - 18);
    EXPECT_EQ(sections[2].hits, 2);
    track.sections.clear();
}

// A play that failed in the second section: the sections after it read "not reached", not a
// hit rate of 0.00%.
TEST(FlowQuickPlay, SectionsAfterAFailReadNotReached)
{
    TFlowLibrary lib;
    loadScoredSong(lib, 0, 0);
    finishSong(20, 0, 0);
    playState(0).nextNote = 29;  // judged up to 15000 ms
    track.sections = {{2000, "Verse"}, {10000, "Chorus"}, {20000, "Outro"}, {40000, "Coda"}};
    std::vector<TSectionResult> sections;
    sectionResults(0, sections);
    ASSERT_EQ(sections.size(), 4u);
    const bool reached[] = {true, true, false, false};
    for (int k = 0; k < 4; k++)
        EXPECT_EQ(sections[k].reached, reached[k]) << sections[k].name;
    TTextLog log(lib.device);
    lib.device->press({0, KEY_CONFIRM});
    EXPECT_EQ(resultScreen(), RESULTS_CONTINUE);
    std::vector<std::string> rates;
    for (const TDrawnText& t : log.all())
        if (t.x > 0.3f && t.y < 0.4f && t.y > -0.6f && (t.text.back() == '%' || t.text == "not reached"))
            rates.push_back(t.text);
    EXPECT_EQ(rates, (std::vector<std::string>{"100.00%", "10.00%", "not reached", "not reached"}));
    track.sections.clear();
}

TEST(FlowQuickPlay, TheResultScreenScrollsItsSectionsAndContinuesOrRetries)
{
    TFlowLibrary lib;
    loadScoredSong(lib, 0, 0);
    finishSong(113, 5000, 500);
    // 113 notes 500 ms apart from 1000: fourteen sections of eight notes.
    track.sections.clear();
    for (int k = 0; k < 14; k++)
        track.sections.push_back({1000 + 4000 * k, "Part " + std::to_string(k + 1)});
    struct TCase {
        const char* what;
        std::vector<uint32_t> keys;
        int result;
        const char* window;  // where the section list stands in the last frame
    } cases[] = {
        {"confirm continues", {KEY_CONFIRM}, RESULTS_CONTINUE, nullptr},
        {"pause retries", {KEY_PAUSE_BUTTON}, RESULTS_RETRY, nullptr},
        {"down twice", {KEY_DOWN, KEY_DOWN, KEY_CONFIRM}, RESULTS_CONTINUE, "\x82 3-12 of 14 \x83"},
        {"no further than the end", {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_CONFIRM},
         RESULTS_CONTINUE, "\x82 5-14 of 14"},
        {"and back to the top", {KEY_DOWN, KEY_UP, KEY_UP, KEY_CONFIRM}, RESULTS_CONTINUE,
         "1-10 of 14 \x83"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TTextLog log(lib.device);
        lib.device->frames.clear();
        tap(lib.device, c.keys);
        EXPECT_EQ(resultScreen(), c.result);
        if (!c.window)
            continue;
        std::vector<std::string> last = log.textsOf(log.lastFrame());
        EXPECT_NE(std::find(last.begin(), last.end(), c.window), last.end());
    }
}

// ---- Whole songs through the scripted device, played by the auto-player ----------------------

// Drives the game from the main menu: the scripted menu presses first, then, frame by frame, the
// audio thread's part (pulling one 60 Hz frame of music) and the auto-player's buttons, until
// the result screen shows; then the presses queued for after the song.
class TAutoPlayedSong {
public:
    TFlowLibrary& lib;
    TTextLog log;
    bool autoplay = true;             // false: nothing is played, every note is missed
    std::map<int, std::vector<uint32_t>> duringPlay;  // pressed at that frame of play
    std::vector<uint32_t> afterSong;  // pressed once the (last) result screen is up
    // Pressed on the result screens before the last, one list each, in order: each leads to
    // another play (a retry) or back to the same screen (after watching the replay).
    std::vector<std::vector<uint32_t>> onEarlierResults;
    std::vector<std::vector<std::string>> resultTexts;  // what each result screen showed
    int resultFrames = 0;
    int messagesConfirmed = 0;        // "Failed to submit score" boxes, before the results
    int playFrames = 0;
    int lowestPosAfterStart = 0;      // where a restart went back to
    int highestPos = INT_MIN;         // the furthest song position seen
    bool restarted = false;
    bool pullMusic = true;            // false: no audio thread's share (the silent output plays)

    explicit TAutoPlayedSong(TFlowLibrary& library) : lib(library), log(library.device)
    {
        resetAutoPlayer();
        lib.device->onFrame = [this] { frame(); };
    }
    ~TAutoPlayedSong() { lib.device->onFrame = nullptr; }

private:
    std::vector<short> buffer = std::vector<short>(735 * 2);
    int frames = 0;
    int lastPos = INT_MIN;
    bool songOver = false;
    bool onResults = false;
    int resultsShownFor = 0;  // frames the result screen has been up with nothing queued

    bool lastFrameShowed(const std::string& start)
    {
        for (const std::string& text : log.textsOf(lib.device->framesRead))
            if (text.rfind(start, 0) == 0)
                return true;
        return false;
    }

    void frame()
    {
        if (++frames > 20000) {  // a flow that went astray: leave wherever it is
            lib.device->frames.push_back(KEY_BACK);
            return;
        }
        if (!lib.device->frames.empty() || songOver)
            return;
        if (lastFrameShowed("Failed to submit score") && resultFrames == 0) {
            messagesConfirmed++;
            lib.device->frames.push_back(KEY_CONFIRM);
            lib.device->frames.push_back(0);
            return;
        }
        // The result screen, or practice's menu after a pass.
        bool results = lastFrameShowed("\x81" "continue") || lastFrameShowed("Pass ");
        // A result screen still up long after its presses were read counts as the next one,
        // so a flow that stays there fails the test instead of waiting for ever.
        resultsShownFor = results ? resultsShownFor + 1 : 0;
        if (results && (!onResults || resultsShownFor > 30)) {
            resultsShownFor = 0;
            resultFrames++;
            resultTexts.push_back(log.textsOf(lib.device->framesRead));
            bool last = (size_t)resultFrames > onEarlierResults.size();
            songOver = last;
            for (uint32_t word : last ? afterSong : onEarlierResults[resultFrames - 1])
                lib.device->frames.push_back(word);
        }
        onResults = results;
        if (results)
            return;
        auto injected = duringPlay.find(playFrames++);
        if (injected != duringPlay.end()) {
            for (uint32_t word : injected->second)
                lib.device->frames.push_back(word);
            return;
        }
        // Playing: the audio thread's share of this frame, then the buttons for the position
        // the frame will judge against.
        TAudioProvider* stream = currentAudioProvider.load();
        if (pullMusic)
            stream->read(buffer.data(), 735);
        stream->updatePosition();
        int pos = stream->position();
        if (pos > highestPos)
            highestPos = pos;
        // A restart: the song begins again in its lead-in. (A stream whose backing track has
        // ended reports the guitar track's position instead, 0 here: that is no restart.)
        if (pos < lastPos && pos < 0) {
            resetAutoPlayer();
            restarted = true;
            lowestPosAfterStart = pos;
        }
        lastPos = pos;
        // Once the music has ended nothing more is played: a stray fret would answer a message.
        bool playing = autoplay && !stream->reachedEnd();
        lib.device->frames.push_back(playing ? autoPlayerButtons(0, pos) : 0);
    }
};

// What the first frames drew, for a failure message.
std::string lastTexts(const TTextLog& log)
{
    std::string out;
    const std::vector<TDrawnText>& all = log.all();
    // The first frames of the run: where the flow went.
    for (size_t i = all.size() > 300 ? all.size() - 300 : 0; i < all.size(); i++)
        out += std::to_string(all[i].frame) + ":" + all[i].text + " | ";
    return out;
}

// A song of eight seconds in group "Rock": Guitar Easy with 12 notes from 1000 ms, one stem.
TDirEntry* writePlayableSong(TFlowLibrary& lib)
{
    lib.song("Rock/Tune", "name = Tune\nartist = Band", chartOf({0}, 12));
    EXPECT_TRUE(writeOggFile(lib.path("songs/Rock/Tune/song.ogg"), toneSamples(44100 * 8, 440, 0.2)));
    // A stage to choose in the stage menu.
    std::string stage = lib.tmp.mkdir("stage/Plain");
    writeBytes(stage + "/stage.lua", "function draw()\nend\n");
    return getBaseDirList()->entries[0]->getDirList()->entries[0];
}

// From the main menu's "Play": into "Rock", the song, "Random Stage", join with GREEN, "Ready!".
const std::vector<uint32_t> intoTheSong = {KEY_CONFIRM, KEY_CONFIRM, KEY_CONFIRM, KEY_CONFIRM, KEY_GREEN, KEY_CONFIRM};
// From the song list inside "Rock": out to the main menu's "Play", up to "Quit", confirm.
const std::vector<uint32_t> outAndQuit = {0, KEY_BACK, 0, KEY_BACK, 0, KEY_UP, 0, KEY_CONFIRM};

int runMainMenuOnce()
{
    TMenu* menu = createMainMenu();
    int chosen = menu->run();
    delete menu;
    return chosen;
}

bool songListShowsTune(const TTextLog& log, int fromFrame)
{
    for (const TDrawnText& t : log.all())
        if (t.frame > fromFrame && t.text == "Tune" && t.x == -0.65f)
            return true;
    return false;
}

bool highscoreFileExists(TDirEntry* song)
{
    char file[1024];
    song->songInfo->highscoreFilename(file, sizeof file);
    return access(file, F_OK) == 0;
}

TEST(FlowQuickPlay, WholeSongFromTheMainMenuAndBack)
{
    TFlowLibrary lib;
    TDirEntry* song = writePlayableSong(lib);
    TAutoPlayedSong run(lib);
    tap(lib.device, intoTheSong);
    // After the results: continue, a frame of the song list, then out and quit.
    run.afterSong = {KEY_CONFIRM, 0};
    run.afterSong.insert(run.afterSong.end(), outAndQuit.begin(), outAndQuit.end());
    EXPECT_EQ(runMainMenuOnce(), 3);  // left through "Quit"
    EXPECT_EQ(run.resultFrames, 1);
    EXPECT_FALSE(run.restarted);

    // Every note hit: the result screen's lines.
    EXPECT_TRUE(run.log.shown("Hit 100.00%"));
    EXPECT_TRUE(run.log.shown("12 of 12 notes"));
    bool scoreLine = false;
    int resultFrame = 0;
    for (const TDrawnText& t : run.log.all())
        if (t.text == "Longest streak 12") {
            scoreLine = true;
            resultFrame = t.frame;
        }
    EXPECT_TRUE(scoreLine);
    EXPECT_TRUE(run.log.shown("New high score!"));  // the first play of the song
    EXPECT_TRUE(run.log.shown("Tune"));
    EXPECT_TRUE(run.log.shown("Guitar - Easy"));
    // The table on disk, as the next start reads it.
    TSongInfo reread(lib.path("songs/Rock/Tune").c_str());
    EXPECT_GT(reread.highscore[0][0].score, 0);
    EXPECT_STREQ(reread.highscore[0][0].scoreName, "Player1");
    EXPECT_EQ(reread.highscore[0][0].percentage, 10000);
    EXPECT_STREQ(reread.highscore[0][0].percentageName, "Player1");
    EXPECT_GT(reread.highscore[0][0].stars, 0);  // kept with the score it belongs to
    // The song list opened again inside "Rock" on the song just played.
    EXPECT_EQ(currentSongEntry, song);
    EXPECT_TRUE(songListShowsTune(run.log, resultFrame));
}

// Every finished quick play is kept in replays/; "Watch replay" on the result screen plays it
// and comes back; and the kept journal, played back through the game again, gives the results
// the play had.
TEST(FlowQuickPlay, AFinishedPlayIsKeptAsAReplayThatReplaysToItsResults)
{
    TFlowLibrary lib;
    writePlayableSong(lib);
    TAutoPlayedSong run(lib);
    tap(lib.device, intoTheSong);
    const uint32_t KEY_STAR = 1u << 12;
    run.onEarlierResults = {{KEY_STAR, 0}};  // watch, back to the same results
    run.afterSong = {KEY_CONFIRM, 0};
    run.afterSong.insert(run.afterSong.end(), outAndQuit.begin(), outAndQuit.end());
    EXPECT_EQ(runMainMenuOnce(), 3);
    EXPECT_TRUE(run.log.shown("\x81" "continue  Pause: retry  Star: Watch replay"));
    int score = playState(0).score;
    int hits, notes;
    playerHits(0, &hits, &notes);
    EXPECT_EQ(hits, 12);

    std::vector<std::string> kept = replaysOf("Rock/Tune", 0, 0);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0], "replays/play-00000001-" + std::to_string(score) + ".cvr");
    std::vector<uint8_t> bytes;
    char message[256];
    ASSERT_EQ(loadJournalFile(kept[0].c_str(), bytes, message, sizeof message), 0) << message;

    // The same song again, nothing of the play left, then the journal instead of the device.
    lib.device->onFrame = nullptr;
    loadSongData(currentSongEntry);
    resetPlayerRecords();
    player[0].playing = 1;
    player[0].instrument = 2;  // the journal's own choice is put back
    TReplayingSource replay(bytes);
    EXPECT_EQ(replay.header().chartSignature, chartSignature());
    applyJournalSettings(replay.header());
    setFrameSource(&replay);
    EXPECT_EQ(playWithRestarts(), 2);
    setFrameSource(nullptr);
    EXPECT_FALSE(replay.damaged());
    EXPECT_EQ(playState(0).score, score);
    playerHits(0, &hits, &notes);
    EXPECT_EQ(hits, 12);
}

// The journal of a play of several players keeps each one's choices; read back, it makes exactly
// those records join with those choices, and the play it starts has each player's set-up.
TEST(FlowQuickPlay, AJournalOfTwoPlayersPutsEachOneBack)
{
    TFlowLibrary lib;
    loadSongData(writePlayableSong(lib));
    std::vector<TPlayer> saved(player, player + MAX_PLAYERS);
    resetPlayerRecords();
    struct TChoice {
        int number, instrument, difficulty, hyperspeed, lefty, precision;
    } choices[] = {{0, 0, 3, 2, 0, 1}, {2, 1, 1, 5, 1, 0}};
    for (const TChoice& c : choices) {
        TPlayer& pl = player[c.number];
        pl.playing = 1;
        pl.instrument = c.instrument;
        pl.difficulty = c.difficulty;
        pl.hyperspeed = c.hyperspeed;
        pl.leftyFlip = c.lefty;
        pl.precisionMode = c.precision;
    }
    nprintf(player[2].name, sizeof player[2].name, "Second");
    TJournalWriter writer(playJournalHeader(JOURNAL_QUICK_PLAY, "Rock/Tune"));
    TFrameSample s;
    writer.add(s);
    std::vector<uint8_t> bytes = writer.finish();

    resetPlayerRecords();
    player[1].playing = 1;  // joined now, not in the play
    player[2].hyperspeed = 0;
    TReplayingSource replay(bytes);
    ASSERT_FALSE(replay.damaged());
    ASSERT_EQ(replay.header().players.size(), 2u);
    EXPECT_EQ(replay.header().players[1].name, "Second");
    applyJournalSettings(replay.header());
    EXPECT_EQ(player[1].playing, 0);
    startCurrentPlay();
    const TPlay& play = currentPlay();
    ASSERT_EQ(play.playerCount, 2);
    for (int k = 0; k < 2; k++) {
        SCOPED_TRACE(k);
        const TChoice& c = choices[k];
        const TPlayerPlay& pp = play.players[k];
        EXPECT_EQ(pp.number, c.number);
        EXPECT_EQ(pp.setup.instrument, c.instrument);
        EXPECT_EQ(pp.setup.difficulty, c.difficulty);
        EXPECT_EQ(pp.setup.hyperspeed, c.hyperspeed);
        EXPECT_EQ(pp.setup.leftyFlip, c.lefty);
        EXPECT_EQ(pp.setup.precisionMode, c.precision);
    }
    std::copy(saved.begin(), saved.end(), player);
}

// Watching refuses a replay recorded on another chart of the song, and the set-up's "Watch
// replay" says so when the part has no kept replay yet; neither plays anything.
TEST(FlowQuickPlay, WatchReplayRefusesAChangedChartAndAMissingReplay)
{
    TFlowLibrary lib;
    loadSongData(writePlayableSong(lib));
    TTextLog log(lib.device);
    TJournalHeader header = playJournalHeader(JOURNAL_QUICK_PLAY, "Rock/Tune");
    header.chartHash[5] ^= 1;  // recorded on a chart that differs
    TJournalWriter writer(header);
    TFrameSample s;
    writer.add(s);
    lib.device->press({0, KEY_CONFIRM, 0});
    watchReplay(writer.finish());
    EXPECT_TRUE(log.shown("The song's chart has changed since this replay was recorded"));

    lib.device->press({0, KEY_CONFIRM, 0});
    watchKeptReplay();
    EXPECT_TRUE(log.shown("No replay of this part yet"));
}

TEST(FlowQuickPlay, RefusedSubmissionShownBeforeTheResults)
{
    TFlowLibrary lib;
    TScriptedHttpServer server;
    nprintf(scoreServerBase, sizeof scoreServerBase, "%s", server.url("").c_str());
    lib.device->timeMs = 10000;
    netStartTime = 0;
    setNetKey("Key");
    netEnabled = 1;
    sendReplays = 0;  // the score alone
    server.reply(httpReply("2\x01refused"));
    TDirEntry* song = writePlayableSong(lib);
    TAutoPlayedSong run(lib);
    tap(lib.device, intoTheSong);
    run.afterSong = {KEY_CONFIRM, 0};
    run.afterSong.insert(run.afterSong.end(), outAndQuit.begin(), outAndQuit.end());
    EXPECT_EQ(runMainMenuOnce(), 3);
    EXPECT_EQ(run.messagesConfirmed, 1) << lastTexts(run.log);
    EXPECT_TRUE(run.log.shown("Failed to submit score: 1000"));
    EXPECT_EQ(run.resultFrames, 1);
    EXPECT_TRUE(highscoreFileExists(song));  // saved whatever the server said
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_NE(server.requests()[0].find("HIT=10000"), std::string::npos);
    setNetKey("");
    netEnabled = 0;
    sendReplays = 1;
}

std::vector<uint8_t> newestKeptReplay();

// With online scores on, a finished play's replay follows its score to the server: the kept
// replay's bytes, after the score. One the server refuses is told like a refused score, once
// the player leaves the results.
TEST(FlowQuickPlay, TheReplayFollowsTheScoreToTheServer)
{
    TFlowLibrary lib;
    TScriptedHttpServer server;
    nprintf(scoreServerBase, sizeof scoreServerBase, "%s", server.url("").c_str());
    lib.device->timeMs = 10000;
    netStartTime = 0;
    setNetKey("Key");
    netEnabled = 1;
    server.reply(httpReply("1\x01"));
    server.reply(httpReply("0\x01unknown chart"));
    writePlayableSong(lib);
    TAutoPlayedSong run(lib);
    tap(lib.device, intoTheSong);
    run.afterSong = {KEY_CONFIRM, 0, KEY_CONFIRM, 0};  // out of the results, then the box
    run.afterSong.insert(run.afterSong.end(), outAndQuit.begin(), outAndQuit.end());
    EXPECT_EQ(runMainMenuOnce(), 3);
    EXPECT_EQ(run.messagesConfirmed, 0) << lastTexts(run.log);  // none before the results
    EXPECT_EQ(run.resultFrames, 1);
    EXPECT_TRUE(run.log.shown("Failed to send replay: unknown chart"));
    std::vector<std::string> requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].find("POST /chordvolt/wii.php?KEY=Key&"), 0u);
    EXPECT_EQ(requests[1].find("POST /chordvolt/replay.php?KEY=Key HTTP/1.1\r\n"), 0u);
    std::vector<uint8_t> kept = newestKeptReplay();
    ASSERT_FALSE(kept.empty());
    EXPECT_NE(requests[1].find("Content-Type: application/octet-stream\r\n"), std::string::npos);
    EXPECT_EQ(requests[1].substr(requests[1].size() - kept.size()),
              std::string(kept.begin(), kept.end()));
    setNetKey("");
    netEnabled = 0;
}

TEST(FlowQuickPlay, RestartReplaysFromTheLeadIn)
{
    TFlowLibrary lib;
    writePlayableSong(lib);
    TAutoPlayedSong run(lib);
    tap(lib.device, intoTheSong);
    // Half-way through: pause, down to "Restart", confirm.
    run.duringPlay[250] = {KEY_PAUSE_BUTTON, 0, KEY_DOWN, 0, KEY_CONFIRM};
    run.afterSong = {KEY_CONFIRM, 0};
    run.afterSong.insert(run.afterSong.end(), outAndQuit.begin(), outAndQuit.end());
    EXPECT_EQ(runMainMenuOnce(), 3);
    EXPECT_TRUE(run.restarted);
    // Back to the lead-in: two seconds before the first note at 1000 ms (plus this frame).
    EXPECT_GE(run.lowestPosAfterStart, -2000);
    EXPECT_LT(run.lowestPosAfterStart, -1900);
    EXPECT_EQ(run.resultFrames, 1);  // only after the song played to its end
    EXPECT_TRUE(run.log.shown("Hit 100.00%"));
}

// The newest kept replay of Rock/Tune: its journal, checked.
std::vector<uint8_t> newestKeptReplay()
{
    std::vector<uint8_t> bytes;
    std::vector<std::string> kept = replaysOf("Rock/Tune", 0, 0);
    char message[256];
    EXPECT_FALSE(kept.empty());
    if (!kept.empty()) {
        EXPECT_EQ(loadJournalFile(kept[0].c_str(), bytes, message, sizeof message), 0) << message;
    }
    return bytes;
}

// Plays a journal of the loaded song through the game as chordvolt-inspect replay does: fresh
// player records, nothing held before its first frame, no display.
void replayHeadless(const std::vector<uint8_t>& bytes, TScriptedBackend* device)
{
    device->onFrame = nullptr;
    device->press({0});
    updateInputs(0);
    loadSongData(currentSongEntry);
    resetPlayerRecords();
    player[0].playing = 1;
    TReplayingSource replay(bytes);
    applyJournalSettings(replay.header());
    setFrameSource(&replay);
    playScreenDrawn = 0;
    EXPECT_EQ(playWithRestarts(), 2);
    playScreenDrawn = 1;
    setFrameSource(nullptr);
    EXPECT_FALSE(replay.damaged());
}

// A play that reached the end of its music is retried from the result screen ("Pause: retry")
// twice; each retry plays the whole song again from its lead-in, and each kept replay holds
// its own play and replays to its results, though the retry's Pause is still held in its
// first frame.
TEST(FlowQuickPlay, ARetryAfterTheMusicEndedPlaysTheSongAgain)
{
    TFlowLibrary lib;
    writePlayableSong(lib);
    TAutoPlayedSong run(lib);
    tap(lib.device, intoTheSong);
    run.onEarlierResults = {{KEY_PAUSE_BUTTON}, {KEY_PAUSE_BUTTON}};
    run.afterSong = {KEY_CONFIRM, 0};
    run.afterSong.insert(run.afterSong.end(), outAndQuit.begin(), outAndQuit.end());
    EXPECT_EQ(runMainMenuOnce(), 3);
    ASSERT_EQ(run.resultFrames, 3) << lastTexts(run.log);
    for (const std::vector<std::string>& texts : run.resultTexts) {
        EXPECT_NE(std::find(texts.begin(), texts.end(), "12 of 12 notes"), texts.end());
        EXPECT_NE(std::find(texts.begin(), texts.end(), "Hit 100.00%"), texts.end());
    }
    EXPECT_EQ(replaysOf("Rock/Tune", 0, 0).size(), 3u);

    int score = playState(0).score;
    replayHeadless(newestKeptReplay(), lib.device);
    int hits, notes;
    playerHits(0, &hits, &notes);
    EXPECT_EQ(hits, 12);
    EXPECT_EQ(playState(0).score, score);
}

// After "Restart" from the pause menu the kept replay starts at the restart: its song position
// never goes back, it starts in the lead-in, and it replays to the play's results.
TEST(FlowQuickPlay, AKeptReplayHoldsThePlayAfterARestartFromItsOwnStart)
{
    TFlowLibrary lib;
    writePlayableSong(lib);
    TAutoPlayedSong run(lib);
    tap(lib.device, intoTheSong);
    run.duringPlay[250] = {KEY_PAUSE_BUTTON, 0, KEY_DOWN, 0, KEY_CONFIRM};
    run.afterSong = {KEY_CONFIRM, 0};
    run.afterSong.insert(run.afterSong.end(), outAndQuit.begin(), outAndQuit.end());
    EXPECT_EQ(runMainMenuOnce(), 3);
    ASSERT_TRUE(run.restarted);
    int score = playState(0).score;

    std::vector<uint8_t> bytes = newestKeptReplay();
    TJournalReader reader;
    ASSERT_EQ(reader.open(bytes.data(), bytes.size()), 0);
    TFrameSample sample;
    ASSERT_EQ(reader.next(sample), 1);
    EXPECT_GE(sample.songPos, -2100);
    EXPECT_LT(sample.songPos, -1900);
    int back = 0;
    for (int last = sample.songPos; reader.next(sample) == 1; last = sample.songPos)
        back += sample.songPos < last;
    EXPECT_EQ(back, 0);

    replayHeadless(bytes, lib.device);
    int hits, notes;
    playerHits(0, &hits, &notes);
    EXPECT_EQ(hits, 12);
    EXPECT_EQ(playState(0).score, score);
}

// Song time one millisecond per frame with the auto-player's buttons, from the lead-in to the
// end of the music at endMs: a play as chordvolt-inspect play records it.
class TMillisecondPlay : public TFrameSource {
public:
    int time = 50000;
    int pos = -2000;
    int endMs = 8000;

    void take(TFrameSample& sample) override
    {
        sample = TFrameSample();
        sample.time = time++;
        sample.song = 1;
        sample.songPos = pos;
        sample.songEnded = pos >= endMs;
        sample.buttons = autoPlayerButtons(0, pos);
        if (pos < endMs)
            pos++;
    }
};

// A replay recorded at a millisecond per frame, watched in the window on a display of 16 ms
// frames: it runs at the speed it was recorded (the viewer's clock moves on by the recorded
// time), only the last frame of each 16 is drawn, and it reaches the play's score. The viewer's
// Pause or Back stops it with a menu that resumes it or leaves it at once; either way the
// result screen's play is what it was before.
TEST(FlowQuickPlay, AWatchedReplayRunsAtItsRecordedSpeedAndCanBeLeft)
{
    TFlowLibrary lib;
    loadSongData(writePlayableSong(lib));
    loadingScreen();  // read in now: watching needs no frame for it
    resetPlayerRecords();
    player[0].playing = 1;
    resetAutoPlayer();
    TMillisecondPlay play;
    TRecordingSource recorder(playJournalHeader(JOURNAL_QUICK_PLAY, "Rock/Tune"), &play);
    setFrameSource(&recorder);
    playScreenDrawn = 0;
    ASSERT_EQ(playWithRestarts(), 2);
    playScreenDrawn = 1;
    setFrameSource(nullptr);
    int hits, notes;
    playerHits(0, &hits, &notes);
    ASSERT_EQ(hits, 12);
    const std::string score = std::to_string(playState(0).score);
    const int recordedMs = (int)recorder.journal().frames();
    const std::vector<uint8_t> journal = recorder.journal().finish();
    playState(0).score = 4321;  // the play the result screen shows

    const uint32_t KEY_BACK_BUTTON = 1u << 9;
    struct TCase {
        const char* what;
        std::vector<uint32_t> viewer;  // pressed after 100 frames
        bool leaves;
    } cases[] = {
        {"watched to its end", {}, false},
        {"paused and resumed", {KEY_PAUSE_BUTTON, 0, KEY_CONFIRM}, false},
        {"Back opens the menu and resumes it", {KEY_BACK_BUTTON, 0, KEY_BACK_BUTTON}, false},
        {"paused and left", {KEY_PAUSE_BUTTON, 0, KEY_DOWN, 0, KEY_CONFIRM}, true},
        {"Back, up to leave", {KEY_BACK_BUTTON, 0, KEY_UP, 0, KEY_CONFIRM}, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TTextLog log(lib.device);
        lib.device->frames.clear();
        lib.device->hold(0, 100);
        lib.device->press(c.viewer);
        lib.device->press({0});
        uint32_t start = lib.device->timeMs;
        watchReplay(journal);
        int elapsed = (int)(lib.device->timeMs - start);
        std::vector<std::string> scores;  // the score of each play frame drawn
        for (const TDrawnText& t : log.all())
            if (t.x == displayLoc.textLeft + 0.1f && t.y == 0.75f)
                scores.push_back(t.text);
        EXPECT_EQ(log.shown("Leave replay"), !c.viewer.empty());
        if (c.leaves) {
            EXPECT_LT(elapsed, 16 * 110);
            EXPECT_LT(scores.size(), 110u);
        } else {
            int paused = c.viewer.empty() ? 0 : 3;  // frames the menu was up
            EXPECT_GE(elapsed, recordedMs + 16 * paused - 16);
            EXPECT_LE(elapsed, recordedMs + 16 * paused + 32);
            EXPECT_LE(scores.size(), (size_t)(recordedMs / 16 + paused + 2));
            ASSERT_FALSE(scores.empty());
            EXPECT_EQ(scores.back(), score);
        }
        EXPECT_EQ(playState(0).score, 4321);
        playerHits(0, &hits, &notes);
        EXPECT_EQ(hits, 12);
    }
}

TEST(FlowQuickPlay, QuitFromThePauseMenuReturnsToTheMainMenu)
{
    TFlowLibrary lib;
    TDirEntry* song = writePlayableSong(lib);
    TAutoPlayedSong run(lib);
    tap(lib.device, intoTheSong);
    // Pause, down twice to "Quit", confirm; on the main menu "Play" again, which opens the song
    // list on the song that was loaded; then out and quit.
    std::vector<uint32_t> quit = {KEY_PAUSE_BUTTON, 0, KEY_DOWN, 0, KEY_DOWN, 0, KEY_CONFIRM, 0,
                                  KEY_CONFIRM, 0};
    quit.insert(quit.end(), outAndQuit.begin(), outAndQuit.end());
    run.duringPlay[120] = quit;
    EXPECT_EQ(runMainMenuOnce(), 3);
    EXPECT_EQ(run.resultFrames, 0);
    EXPECT_FALSE(highscoreFileExists(song));
    EXPECT_EQ(currentSongEntry, song);
    int quitFrame = 0;
    for (const TDrawnText& t : run.log.all())
        if (t.text == "Play")
            quitFrame = t.frame;  // the main menu after the quit
    EXPECT_GT(quitFrame, 0);
    EXPECT_TRUE(songListShowsTune(run.log, 0));
}

TEST(FlowPractice, NobodyFailsNothingIsRecordedBackToTheSongList)
{
    TFlowLibrary lib;
    TDirEntry* song = writePlayableSong(lib);
    song->songInfo->highscore[0][0].score = 77;
    TAutoPlayedSong run(lib);
    run.autoplay = false;  // every note missed
    // "Practice", into the song as in quick play, then "Start" on the practice set-up (the
    // whole song at full speed).
    std::vector<uint32_t> practice = {KEY_DOWN};
    practice.insert(practice.end(), intoTheSong.begin(), intoTheSong.end());
    practice.push_back(KEY_CONFIRM);
    tap(lib.device, practice);
    // After the pass: down twice to "Song list", then out of the song list to the main menu
    // (on "Practice") and up twice to "Quit".
    run.afterSong = {KEY_DOWN, 0, KEY_DOWN, 0, KEY_CONFIRM, 0, 0, KEY_BACK, 0, KEY_BACK,
                     0, KEY_UP, 0, KEY_UP, 0, KEY_CONFIRM};
    EXPECT_EQ(runMainMenuOnce(), 3);
    EXPECT_EQ(run.resultFrames, 1) << lastTexts(run.log);
    EXPECT_TRUE(run.log.shown("Pass 1 at 100%: 0.0% (0/12)")) << lastTexts(run.log);
    EXPECT_FALSE(run.log.shown("Did not finish."));
    EXPECT_FALSE(highscoreFileExists(song));
    EXPECT_EQ(song->songInfo->highscore[0][0].score, 77);
    EXPECT_EQ(currentSongEntry, song);
    int passFrame = 0;
    for (const TDrawnText& t : run.log.all())
        if (t.text.rfind("Pass 1", 0) == 0)
            passFrame = t.frame;
    EXPECT_TRUE(songListShowsTune(run.log, passFrame));  // the song list after the pass
}

}  // namespace

namespace {

// A song whose only stem is drums.ogg plays to the end of its drums, every note judged; a song
// without any audio is refused by the song list with the reason, and nothing is played.
TEST(FlowQuickPlay, ADrumsOnlySongPlaysToItsEndAndOneWithoutAudioIsRefused)
{
    for (bool drums : {true, false}) {
        SCOPED_TRACE(drums ? "drums only" : "no audio");
        TFlowLibrary lib;
        lib.song("Rock/Tune", "name = Tune", chartOf({0}, 12));
        if (drums) {
            ASSERT_TRUE(writeOggFile(lib.path("songs/Rock/Tune/drums.ogg"), toneSamples(44100 * 8, 110, 0.2)));
        }
        std::string stage = lib.tmp.mkdir("stage/Plain");
        writeBytes(stage + "/stage.lua", "function draw()\nend\n");
        TAutoPlayedSong run(lib);
        if (!drums) {
            // Play, the folder, the song (refused), dismiss the message, out of the folder and
            // the list, Quit.
            tap(lib.device, {KEY_CONFIRM, KEY_CONFIRM, KEY_CONFIRM, KEY_CONFIRM, KEY_BACK, KEY_BACK,
                             KEY_UP, KEY_CONFIRM});
            EXPECT_EQ(runMainMenuOnce(), 3);
            EXPECT_EQ(run.resultFrames, 0);
            EXPECT_EQ(run.playFrames, 0);
            EXPECT_TRUE(run.log.shown("Cannot play this song:\nNo music the game can play"))
                << lastTexts(run.log);
            continue;
        }
        tap(lib.device, intoTheSong);
        run.afterSong = {KEY_CONFIRM, 0};
        run.afterSong.insert(run.afterSong.end(), outAndQuit.begin(), outAndQuit.end());
        EXPECT_EQ(runMainMenuOnce(), 3);
        EXPECT_EQ(run.resultFrames, 1) << lastTexts(run.log);
        EXPECT_TRUE(run.log.shown("Hit 100.00%")) << lastTexts(run.log);
        EXPECT_GE(run.highestPos, 7950);  // the drums' eight seconds, not one
    }
}

// Without a sound device the song plays silently from the device timer: the notes come at
// their times and every one is hit.
TEST(FlowQuickPlay, WithoutASoundDeviceTheSongIsPlayedAndJudged)
{
    TFlowLibrary lib;
    writePlayableSong(lib);
    closeAudio_sys();
    lib.device->hasSoundDevice = false;
    testing::internal::CaptureStderr();
    openAudioOutput();
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(audioOutputSilent());
    {
        TAutoPlayedSong run(lib);
        run.pullMusic = false;
        tap(lib.device, intoTheSong);
        run.afterSong = {KEY_CONFIRM, 0};
        run.afterSong.insert(run.afterSong.end(), outAndQuit.begin(), outAndQuit.end());
        EXPECT_EQ(runMainMenuOnce(), 3);
        EXPECT_EQ(run.resultFrames, 1) << lastTexts(run.log);
        EXPECT_TRUE(run.log.shown("Hit 100.00%"));
        EXPECT_GE(run.highestPos, 7950);
    }
    closeAudio_sys();
}

// Every song of this library is broken in its own way but still has a chart and some music;
// each can be chosen, played to its end and left, and the game keeps going. (Songs with no
// chart or no music at all are refused by the song list: FlowSongList.)
TEST(FlowQuickPlay, BrokenSongsPlayToTheirEnd)
{
    TFlowLibrary lib;
    lib.tmp.mkdir("stage/Plain");
    writeBytes(lib.path("stage/Plain/stage.lua"), "function draw()\nend\n");
    TBytes chart = chartOf({0}, 12);
    lib.song("B empty stems", "name = B empty stems", chart);
    for (const char* stem : {"guitar", "rhythm", "drums"})
        writeBytes(lib.path(std::string("songs/B empty stems/") + stem + ".ogg"), "");
    writeOggFile(lib.path("songs/B empty stems/song.ogg"), toneSamples(44100 * 2, 220, 0.2));
    lib.song("C not ogg", "name = C not ogg", chart);
    writeBytes(lib.path("songs/C not ogg/guitar.ogg"), "OggS but not really a stream at all");
    writeBytes(lib.path("songs/C not ogg/rhythm.ogg"), std::string(5000, '\xff'));
    writeOggFile(lib.path("songs/C not ogg/song.ogg"), toneSamples(44100 * 2, 330, 0.2));
    lib.song("D garbage ini", "", chart);
    writeBytes(lib.path("songs/D garbage ini/song.ini"), std::string("\x01\xfe=\n==\x80name\n=\n", 14) + std::string(3000, 'x'));
    writeOggFile(lib.path("songs/D garbage ini/song.ogg"), toneSamples(44100 * 2, 330, 0.2));
    lib.song("E bad table", "name = E bad table", chart);
    writeBytes(lib.path("highscore_E_bad_table.dat"), std::string(100, '\x02'));
    writeOggFile(lib.path("songs/E bad table/guitar.ogg"), toneSamples(44100 * 2, 220, 0.2));

    TDirList* top = getBaseDirList();
    ASSERT_EQ(top->count, 4);
    for (int k = 0; k < top->count; k++) {
        SCOPED_TRACE(top->entries[k]->name);
        TAutoPlayedSong run(lib);
        // Play, to the next song (the list opens on the one played before), stage, join, ready.
        // (First a frame with nothing held: the last run ended holding its "Quit".)
        std::vector<uint32_t> into = {0, KEY_CONFIRM};
        if (k > 0)
            into.push_back(KEY_DOWN);
        into.insert(into.end(), {KEY_CONFIRM, KEY_CONFIRM, KEY_GREEN, KEY_CONFIRM});
        tap(lib.device, into);
        run.afterSong = {KEY_CONFIRM, 0, KEY_BACK, 0, KEY_UP, 0, KEY_CONFIRM};
        EXPECT_EQ(runMainMenuOnce(), 3);
        EXPECT_EQ(run.resultFrames, 1) << "last texts: " << lastTexts(run.log);
        EXPECT_EQ(currentSongEntry, top->entries[k]);
    }
}

}  // namespace
