// Writes pictures of the result screen for a look by eye, at 960 x 720 and 320 x 240: a song
// played to its end with a new high score, and the same song failed ("Did not finish"), each
// with two dozen sections in the scrolling list. Each size is drawn in a child process of its
// own, since the display is brought up once per process.
//
//   results_shots OUTPUT-DIR
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/loading.h"
#include "app/results.h"
#include "app/scores.h"
#include "chart/chart.h"
#include "device/video_wiz.h"
#include "game/game.h"
#include "library/best_scores.h"
#include "library/readdir.h"
#include "player/player.h"
#include "support/flow_library.h"
#include "support/menu_harness.h"
#include "support/scripted_device.h"

// Player 0 has played Guitar Expert: every note up to `hits` hit but every ninth, and the
// rest as the numbers say.
static void finishPlay(int hits, int quality, int pointsPerHit, bool newHighscore,
                       bool musicEnded)
{
    player[0].playing = 1;
    player[0].instrument = 0;
    player[0].difficulty = 3;
    startCurrentPlay();
    TPlayerPlay& pp = stagedCurrentPlay().players[0];
    TPlayerState& p = pp.state;
    p.quality = quality;
    p.bestStreak = 87;
    p.starPhrases = 9;
    p.starPhrasesHit = 7;
    int hit = 0;
    for (size_t n = 0; n < pp.notes.size(); n++) {
        pp.progress[n] = (int)n < hits && n % 9 != 8 ? 50 : 0;
        hit += pp.progress[n] != 0;
    }
    p.score = pointsPerHit * hit;
    p.timedHits = hit;
    p.hitOffsetSum = -12L * hit;
    if (musicEnded) {  // the music stopped after the hit notes; the chart went on
        p.nextNote = hits;
        stagedCurrentPlay().endedByMusic = 1;
        stagedCurrentPlay().lastPos = pp.notes[hits]->time - 1000;
    }
    if (newHighscore)
        recordResults();
}

static int shootSize(int width, int height, const char* dir)
{
    setHeadlessSurfaceSize(width, height);
    TFlowLibrary lib;
    lib.song("Song", "name = Lanterns Over The Harbour\nartist = The Test Pattern",
             chartOf({3 * 3 + 0}, 240));
    loadSongData(getBaseDirList()->entries[0]);
    waitBestScores();  // the Best possible line, as it shows once worked out
    const char* names[] = {"Intro", "Verse 1", "Pre-Chorus", "Chorus 1", "Verse 2", "Chorus 2",
                           "Bridge", "Guitar Solo", "Breakdown", "Chorus 3", "Outro Riff",
                           "Ending"};
    track.sections.clear();
    for (int k = 0; k < 24; k++)
        track.sections.push_back({1000 + 5000 * k, std::string(names[k % 12]) +
                                                       (k >= 12 ? " (reprise)" : "")});
    const struct {
        const char* name;
        int hits, quality, pointsPerHit;
        bool record;  // also the replay offer: a play kept to its end can be watched
        bool musicEnded;
    } shots[] = {{"results_finished", 240, 800, 160, true, false},
                 {"results_failed", 130, 0, 90, false, false},
                 {"results_music_ended", 60, 650, 80, false, true}};
    for (const auto& shot : shots) {
        finishPlay(shot.hits, shot.quality, shot.pointsPerHit, shot.record, shot.musicEnded);
        char path[4096 + 64];  // the folder's path may be as long as a path gets
        snprintf(path, sizeof path, "%s/%s_%dx%d.png", dir, shot.name, width, height);
        captureFlip(path, 0);
        lib.device->press({0, KEY_CONFIRM});
        resultScreen(shot.record);
        if (!capturedFlip()) {
            fprintf(stderr, "could not write %s\n", path);
            return 1;
        }
        printf("wrote %s\n", path);
    }
    return 0;
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s OUTPUT-DIR\n", argv[0]);
        return 2;
    }
    mkdir(argv[1], 0755);
    // The song library lives in a folder of its own, made the working directory.
    char dir[4096];
    if (!realpath(argv[1], dir)) {
        fprintf(stderr, "no folder %s\n", argv[1]);
        return 1;
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const int sizes[2][2] = {{960, 720}, {320, 240}};
    int failed = 0;
    for (const auto& size : sizes) {
        fflush(stdout);
        pid_t child = fork();
        if (child == 0)
            exit(shootSize(size[0], size[1], dir));
        int status = 0;
        waitpid(child, &status, 0);
        failed |= !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    }
    return failed;
}
