// Writes pictures of a band's screens for a look by eye, at 960 x 720 and 320 x 240: the set-up
// screen with three players joined (one choosing an instrument, one in the options, one ready),
// and the result screen of a band of three, one of whom failed. Each size is drawn in a child
// process of its own, since the display is brought up once per process.
//
//   band_shots OUTPUT-DIR
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>

#include "app/loading.h"
#include "app/controls.h"
#include "app/player_setup.h"
#include "app/results.h"
#include "chart/chart.h"
#include "device/input_wiz.h"
#include "device/strfunc.h"
#include "device/video_wiz.h"
#include "game/game.h"
#include "library/readdir.h"
#include "player/player.h"
#include "support/flow_library.h"
#include "support/menu_harness.h"
#include "support/scripted_device.h"

namespace {

const char* const names[3] = {"Alice", "Bob", "Carol"};

// Queues one frame: player 0's word, a device of nobody pressed, players 1 and 2's words.
void frame(TScriptedBackend* device, uint32_t first, int join, uint32_t second, uint32_t third)
{
    device->frames.push_back(first);
    TPlayerWords words;
    words.joinDevice = join;
    words.buttons[1] = second;
    words.buttons[2] = third;
    words.attached = 1 | 2 | 4;
    device->playerFrames.push_back(words);
}

bool shootSetup(TScriptedBackend* device, const char* path)
{
    const int N = NO_DEVICE;
    frame(device, KEY_GREEN, N, 0, 0);  // Alice joins
    frame(device, 0, N, 0, 0);
    frame(device, 0, 5, 0, 0);  // a second controller: Bob
    frame(device, 0, N, 0, 0);
    frame(device, 0, 6, 0, 0);  // a third: Carol
    frame(device, 0, N, 0, 0);
    frame(device, KEY_CONFIRM, N, KEY_DOWN, KEY_DOWN);  // Alice ready; the others move down
    frame(device, 0, N, 0, 0);
    frame(device, 0, N, KEY_CONFIRM, KEY_DOWN);  // Bob opens the instruments, Carol moves on
    frame(device, 0, N, 0, 0);
    frame(device, 0, N, KEY_DOWN, KEY_DOWN);
    frame(device, 0, N, 0, 0);
    frame(device, 0, N, 0, KEY_CONFIRM);  // Carol opens the options
    for (int k = 0; k < 30; k++)
        frame(device, 0, N, 0, 0);
    // The picture, then everyone backs out: the menus close, the players leave, the screen too.
    captureFlip(path, 40);
    for (int k = 0; k < 2; k++) {  // out of the sub-menus, then out of the band
        frame(device, 0, N, KEY_BACK, KEY_BACK);
        frame(device, 0, N, 0, 0);
    }
    for (int k = 0; k < 3; k++) {  // not ready, not joined, out of the screen
        frame(device, KEY_BACK, N, 0, 0);
        frame(device, 0, N, 0, 0);
    }
    playerMenu(3 | PLAYER_MENU_BAND);
    return capturedFlip();
}

// Alice and Bob finished, Carol failed half-way.
void finishBandPlay()
{
    for (int p = 0; p < 3; p++) {
        player[p].playing = 1;
        player[p].instrument = p == 1 ? 1 : 0;
        player[p].difficulty = 3 - p;
    }
    startCurrentPlay();
    TPlay& play = stagedCurrentPlay();
    for (int n = 0; n < play.playerCount; n++) {
        TPlayerPlay& pp = play.players[n];
        int hit = 0;
        for (size_t k = 0; k < pp.notes.size(); k++) {
            pp.progress[k] = (n < 2 || k < pp.notes.size() / 2) && k % (7 + n) != 3 ? 50 : 0;
            hit += pp.progress[k] != 0;
        }
        pp.state.score = hit * (150 - 20 * n);
        pp.state.bestStreak = 40 + 17 * n;
        pp.state.starPhrases = 4;
        pp.state.starPhrasesHit = 3 - n;
        pp.state.quality = n == 2 ? 0 : 700;
    }
    play.bestBandStreak = 33;
}

int shootSize(int width, int height, const char* dir)
{
    setHeadlessSurfaceSize(width, height);
    TFlowLibrary lib;
    lib.song("Song", "name = Lanterns Over The Harbour\nartist = The Test Pattern",
             chartOf({3 * 3 + 0, 2 * 3 + 0, 3 * 3 + 1, 2 * 3 + 1, 1 * 3 + 0}, 120));
    loadSongData(getBaseDirList()->entries[0]);
    for (int p = 0; p < MAX_PLAYERS; p++) {
        player[p].playing = 0;
        if (p < 3)
            nprintf(player[p].name, sizeof player[p].name, "%s", names[p]);
    }
    char path[4200];
    snprintf(path, sizeof path, "%s/setup_band3_%dx%d.png", dir, width, height);
    if (!shootSetup(lib.device, path)) {
        fprintf(stderr, "could not write %s\n", path);
        return 1;
    }
    printf("wrote %s\n", path);

    finishBandPlay();
    snprintf(path, sizeof path, "%s/results_band3_%dx%d.png", dir, width, height);
    captureFlip(path, 0);
    lib.device->press({0, KEY_CONFIRM});
    resultScreen(false);
    if (!capturedFlip()) {
        fprintf(stderr, "could not write %s\n", path);
        return 1;
    }
    printf("wrote %s\n", path);

    // The Controls screen's list of the first key set's actions with the default keys.
    static const int keys[KEY_ACTIONS] = {SDLK_F1, SDLK_F2, SDLK_F3, SDLK_F4, SDLK_F5, SDLK_UP,
                                          SDLK_DOWN, SDLK_RETURN, SDLK_ESCAPE, SDLK_p, SDLK_PLUS,
                                          SDLK_MINUS, SDLK_RSHIFT};
    for (int a = 0; a < KEY_ACTIONS; a++)
        setKeyboardKey(a, keys[a]);
    snprintf(path, sizeof path, "%s/controls_keys1_%dx%d.png", dir, width, height);
    lib.device->hold(0, 40);
    tap(lib.device, {KEY_CONFIRM, KEY_DOWN, KEY_DOWN});
    lib.device->hold(0, 20);
    tap(lib.device, {KEY_BACK, KEY_BACK});
    captureFlip(path, 60);
    controlsMenu(nullptr, nullptr);
    if (!capturedFlip()) {
        fprintf(stderr, "could not write %s\n", path);
        return 1;
    }
    printf("wrote %s\n", path);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s OUTPUT-DIR\n", argv[0]);
        return 2;
    }
    mkdir(argv[1], 0755);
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
