// Time from confirming a song in the song list to the first play frame, for a four-stem song of
// four minutes, with every frame paced to 60 Hz as a real window's swap interval paces it. The
// player joins and gets ready in the fewest frames the set-up screen allows. Printed next to
// reading the four stem files once with `cat`, the least any loading can cost.
//
//   bench-song_load [--gfx DIR] [--runs N]
//
// Each run is a child process (the display comes up once per process) that stops at the first
// play frame and reports its time through a pipe; the figures are medians.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/loading.h"
#include "app/play_start.h"
#include "app/player_setup.h"
#include "app/song_list.h"
#include "audio/audio_provider.h"
#include "bench_util.h"
#include "game/game.h"
#include "library/readdir.h"
#include "render/gl_api.h"
#include "settings/settings.h"
#include "support/headless_display.h"
#include "support/menu_harness.h"
#include "support/midi_writer.h"
#include "support/ogg_fixture.h"

namespace {

const int SONG_SECONDS = 240;
const double FRAME_MS = 1000.0 / 60.0;

std::chrono::steady_clock::time_point confirmTime, lastFlip;
bool playing = false;
int reportFd = -1;

// What a run reports: milliseconds from the confirm to the end of each step.
struct TRunTimes {
    double loaded, setUp, preloaded, firstFrame;
};
TRunTimes times;

void report()
{
    times.firstFrame = millisecondsSince(confirmTime);
    if (write(reportFd, &times, sizeof times) != (ssize_t)sizeof times)
        _exit(2);
    _exit(0);
}
EGLBoolean (*realSwap)(EGLDisplay, EGLSurface) = nullptr;

// Every presented frame waits for its 60 Hz slot; the first one of the play loop ends the run.
EGLBoolean pacedSwap(EGLDisplay display, EGLSurface surface)
{
    EGLBoolean result = realSwap(display, surface);
    auto next = lastFlip + std::chrono::microseconds((long)(FRAME_MS * 1000));
    std::this_thread::sleep_until(next);
    lastFlip = std::chrono::steady_clock::now();
    if (playing)
        report();
    return result;
}

// One run: song list with the confirm held, set-up joined and ready, loading, lead-in, play.
void runOnce(const char* gfx, const std::string& dir)
{
    TScriptedBackend* device = bringUpHeadlessDisplay(gfx);
    realSwap = GL->eglSwapBuffers;
    GL->eglSwapBuffers = pacedSwap;
    TChdir into(dir);
    loadSettings();
    TDirList* list = getBaseDirList();
    lastFlip = std::chrono::steady_clock::now();
    device->press({KEY_CONFIRM});
    TDirEntry* song = selectSong(nullptr);  // confirmed in its first frame
    confirmTime = std::chrono::steady_clock::now();
    if (!song || list->count != 1)
        _exit(3);
    loadSongData(song);
    times.loaded = millisecondsSince(confirmTime);
    device->press({0, KEY_GREEN, 0, KEY_GREEN, 0});
    if (playerMenu(3) != 1)
        _exit(4);
    times.setUp = millisecondsSince(confirmTime);
    loadingScreen();
    times.preloaded = millisecondsSince(confirmTime);
    currentAudioProvider.load()->seek(leadInFrame(chartStartTime()));
    playing = true;
    playGame();
    // A play loop that draws nothing: the time when it hands back.
    report();
}

}  // namespace

int main(int argc, char** argv)
{
    std::string gfx = "data/gfx";
    int runs = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!strcmp(argv[i], "--gfx"))
            gfx = argv[i + 1];
        else if (!strcmp(argv[i], "--runs"))
            runs = atoi(argv[i + 1]);
    }
    TTempDir tmp;
    std::string songDir = tmp.path() + "/songs/Long Song";
    writeSong(songDir, "name = Long Song\nartist = Bench", generatedChart(400));
    tmp.mkdir("stage");
    static const char* const stems[4] = {"guitar", "rhythm", "drums", "song"};
    std::vector<std::string> catArgs = {"cat"};
    long bytes = 0;
    printf("encoding four stems of %d s (this takes a while)\n", SONG_SECONDS);
    fflush(stdout);
    for (int k = 0; k < 4; k++) {
        std::string path = songDir + "/" + stems[k] + ".ogg";
        if (!writeOggFile(path, noiseSamples(44100 * SONG_SECONDS, 10 + k, 0.08))) {
            printf("oggenc failed\n");
            return 1;
        }
        bytes += (long)readBytes(path).size();
        catArgs.push_back(path);
    }

    std::vector<double> playTimes, catTimes, loadTimes, setUpTimes, preloadTimes;
    for (int r = 0; r < runs; r++) {
        auto start = std::chrono::steady_clock::now();
        if (runQuiet(catArgs, true) != 0) {
            printf("cat failed\n");
            return 1;
        }
        catTimes.push_back(millisecondsSince(start));

        int fds[2];
        if (pipe(fds) != 0)
            return 1;
        fflush(stdout);
        pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            reportFd = fds[1];
            runOnce(gfx.c_str(), tmp.path());
        }
        close(fds[1]);
        TRunTimes got_ = {};
        bool got = read(fds[0], &got_, sizeof got_) == (ssize_t)sizeof got_;
        close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        if (!got) {
            printf("run %d failed (status %d)\n", r, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
            return 1;
        }
        playTimes.push_back(got_.firstFrame);
        loadTimes.push_back(got_.loaded);
        setUpTimes.push_back(got_.setUp - got_.loaded);
        preloadTimes.push_back(got_.preloaded - got_.setUp);
    }
    double play = median(playTimes), cat = median(catTimes);
    printf("stems: 4 x %d s, %.1f MB in all, preload step %d bytes\n", SONG_SECONDS, bytes / 1e6,
           PRELOAD_CHUNK);
    printf("loadSongData (stems opened, chart read): %.1f ms\n", median(loadTimes));
    printf("set-up screen, joined and ready in 5 frames: %.1f ms\n", median(setUpTimes));
    printf("loading screen: %.1f ms\n", median(preloadTimes));
    printf("confirm to first play frame at 60 Hz: %.1f ms (aim: under 500 ms)\n", play);
    printf("cat of the four stems: %.1f ms\n", cat);
    printf("ratio confirm-to-play / cat: %.2f\n", play / cat);
    return 0;
}
