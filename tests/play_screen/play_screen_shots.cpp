// Writes pictures of the play screen for a look by eye: a busy moment of a song (chords, tails,
// a held chord with flames, the x4 badge, a spinning streak message), the same moment paused,
// a player close to failing, the busy moment under a watched replay's pause menu, the busy
// moment with star power on, the marks of practice's best path, a run of open notes among taps
// and hammer-ons, and bands of two and four players side by side (one failed; the four also
// paused by a lost controller), at 960 x 720
// and 320 x 240. The display is brought up once per process, so each size
// is drawn in a child process of its own.
//
//   play_screen_shots OUTPUT-DIR
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "device/input_wiz.h"
#include "device/video_wiz.h"
#include "game/game.h"
#include "game/playscreen.h"
#include "render/video.h"
#include "chart/chart.h"
#include "player/player.h"
#include "play/play_star.h"
#include "support/scripted_device.h"
#include "support/play_scene.h"

// Draws the frame and writes it as DIR/NAME_WxH.png.
static bool shoot(const TPlayFrame& frame, const char* dir, const char* name, int width, int height)
{
    TFrame picture = drawSceneFrame(frame);
    char path[1024];
    snprintf(path, sizeof(path), "%s/%s_%dx%d.png", dir, name, width, height);
    if (picture.width != width || !writeFramePng(picture, path)) {
        fprintf(stderr, "could not write %s\n", path);
        return false;
    }
    printf("wrote %s\n", path);
    return true;
}

static int shootSize(int width, int height, const char* dir)
{
    setHeadlessSurfaceSize(width, height);
    TScriptedBackend* device = startPlayScene();
    int pos = setBusyScene(device);
    // The busy moment, the same paused on "Restart", and near failing with the red pulse at
    // its peak (the clock at 255 mod 512).
    const char* names[3] = {"play_busy", "play_paused", "play_danger"};
    for (int shot = 0; shot < 3; shot++) {
        TPlayFrame frame = sceneFrame(pos);
        frame.pauseCursor = shot == 1 ? 1 : -1;
        if (shot == 2) {
            scenePlayer().state.quality = 40;
            device->timeMs = device->timeMs / 512 * 512 + 255;
        }
        TFrame picture = drawSceneFrame(frame);
        char path[1024];
        snprintf(path, sizeof(path), "%s/%s_%dx%d.png", dir, names[shot], width, height);
        if (picture.width != width || !writeFramePng(picture, path)) {
            fprintf(stderr, "could not write %s\n", path);
            return 1;
        }
        printf("wrote %s\n", path);
    }
    // The busy moment under a watched replay's own pause menu, on "Leave replay".
    {
        static const char* const entries[] = {"Resume", "Leave replay"};
        drawPlayScene(scenePlay(), sceneFrame(pos));
        drawPauseMenu("REPLAY", entries, 2, 1);
        TFrame picture = readHeadlessFrame();
        flipBuffers();
        char path[1024];
        snprintf(path, sizeof(path), "%s/play_replay_paused_%dx%d.png", dir, width, height);
        if (picture.width != width || !writeFramePng(picture, path)) {
            fprintf(stderr, "could not write %s\n", path);
            return 1;
        }
        printf("wrote %s\n", path);
    }
    // The busy moment with star power on: a phrase coming in, the bar draining.
    pos = setBusyScene(device);
    track.difficulty[2].starPower[0] = {{pos + 300, pos + 1000}};
    scenePlayer().state.starEnergy = 0.6;
    scenePlayer().state.starActive = 1;
    // A guitar's whammy bar pressed most of the way down bends the held chord's tails.
    device->hasGuitar = true;
    device->whammy = 0.8f;
    holdSceneButtons(device, button(WIZ_BUTTON_GREEN) | button(WIZ_BUTTON_RED));
    if (!shoot(sceneFrame(pos), dir, "play_star", width, height))
        return 1;
    device->hasGuitar = false;
    scenePlayer().state.starEnergy = 0;
    scenePlayer().state.starActive = 0;
    track.difficulty[2].starPower[0].clear();

    // Practice's best path: star power to be switched on half a beat ahead (its line and the
    // label), running out further up the neck.
    pos = setBusyScene(device);
    showBestPath({{pos + 250, pos + 650}});
    if (!shoot(sceneFrame(pos), dir, "play_best_path", width, height))
        return 1;
    showBestPath({});

    // A chord whose notes end apart, its green note held on under the next notes.
    pos = setApartChordScene(device);
    if (!shoot(sceneFrame(pos), dir, "play_apart_chord", width, height))
        return 1;

    // A run of open notes among taps and hammer-ons.
    pos = setOpenRunScene(device);
    if (!shoot(sceneFrame(pos), dir, "play_open", width, height))
        return 1;

    // Bands of two and four on the busy moment, the last player failed, and the four paused by
    // a controller that went away.
    for (int count : {2, 4}) {
        pos = setBusyScene(device);
        setBandScene(count);
        char name[32];
        snprintf(name, sizeof name, "play_band%d", count);
        if (!shoot(sceneFrame(pos), dir, name, width, height))
            return 1;
        if (count == 4) {
            TPlayFrame away = sceneFrame(pos);
            away.pauseCursor = 0;
            away.playerAway = 2;
            if (!shoot(away, dir, "play_band4_away", width, height))
                return 1;
        }
    }
    scenePlay().playerCount = 1;
    scenePlay().bandStreak = 0;

    // Drums on a pro kit (cymbals and toms, an accent, a ghost, a 2x kick, a roll, a fill coming
    // in with star power ready), the same for a lefty player, and a five-lane kit.
    pos = setDrumScene(device, DRUM_KIT_PRO);
    if (!shoot(sceneFrame(pos), dir, "play_drums_pro", width, height))
        return 1;
    scenePlayer().setup.leftyFlip = 1;
    if (!shoot(sceneFrame(pos), dir, "play_drums_pro_lefty", width, height))
        return 1;
    scenePlayer().setup.leftyFlip = 0;
    pos = setDrumScene(device, DRUM_KIT_FIVE);
    if (!shoot(sceneFrame(pos), dir, "play_drums_five", width, height))
        return 1;
    endPlayScene();
    return 0;
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s OUTPUT-DIR\n", argv[0]);
        return 2;
    }
    mkdir(argv[1], 0755);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const int sizes[2][2] = {{960, 720}, {320, 240}};
    int failed = 0;
    for (const auto& size : sizes) {
        fflush(stdout);
        pid_t child = fork();
        if (child == 0)
            exit(shootSize(size[0], size[1], argv[1]));
        int status = 0;
        waitpid(child, &status, 0);
        failed |= !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    }
    return failed;
}
