// The play loop: one song played once, frame by frame. Set-up loads the stage's play-screen art
// and starts the play (play/play.h) for every joined player; every frame then samples the
// input, turns it into the players' commands, handles the pause menu, steps the play, hands its
// events to their sounds and draws the play.
#include "game/game.h"

#include "audio/audio.h"
#include "audio/audio_provider.h"
#include "audio/play_clock.h"
#include "chart/chart.h"
#include "device/frame_sample.h"
#include "device/input_wiz.h"
#include "device/strfunc.h"
#include "device/system_wiz.h"
#include "game/play_effects.h"
#include "game/play_input.h"
#include "game/playscreen.h"
#include "player/player.h"
#include "render/models.h"
#include "render/video.h"
#include "stage/stage.h"
#include "stage/stage_api.h"
#include "render/screen_name.h"

TTimeRange playRange = WHOLE_SONG;

enum { RESULT_QUIT = 0, RESULT_RESTART = 1, RESULT_FINISHED = 2, RESULT_PLAYING = 3 };

int playScreenDrawn = 1;

const int INTRO_MS = 1000;   // the neck swings up
const int ENDING_MS = 1500;  // from the end of the song to the return

// A stage texture, or the shared one from ./gfx when the stage has none.
static int loadStageTexture(const char* name)
{
    char path[1024];
    nprintf(path, sizeof path, "./stage/%s/%s", getStagePath(), name);
    int texture = loadTexture(path, TEXTURE_GAME);
    if (texture < 0) {
        nprintf(path, sizeof path, "./gfx/%s", name);
        texture = loadTexture(path, TEXTURE_GAME);
    }
    return texture;
}

// A stage note model, or the default one loaded at start-up.
static T3DModel* loadStageModel(const char* name, T3DModel* fallback)
{
    char path[1024];
    nprintf(path, sizeof path, "./stage/%s/%s", getStagePath(), name);
    T3DModel* model = new T3DModel(path);
    if (!model->valid()) {
        delete model;
        model = fallback;
    }
    return model;
}

// After the play the stage's own models go; the globals fall back to the defaults, which live
// for the whole run, so nothing is left pointing at a deleted model.
static void freeStageModel(T3DModel*& model, T3DModel* fallback)
{
    if (model && model != fallback)
        delete model;
    model = fallback;
}

static TPlay play;
static TPlayEvents events;
// Room for the events of any ordinary frame, so a play frame does not allocate.
const size_t PLAY_EVENTS_RESERVED = 256;

const TPlay& currentPlay()
{
    return play;
}

TPlay& stagedCurrentPlay()
{
    return play;
}

const TPlayerPlay& playedBy(int p)
{
    static const TPlayerPlay nobody;
    const TPlayerPlay* pp = playerOfNumber(play, p);
    return pp ? *pp : nobody;
}

void startCurrentPlay()
{
    TPlayerSetup setups[MAX_PLAYERS];
    int numbers[MAX_PLAYERS];
    int count = 0;
    for (int p = 0; p < MAX_PLAYERS; p++) {
        const TPlayer& record = player[p];
        if (!record.playing)
            continue;
        TPlayerSetup& setup = setups[count];
        setup.instrument = record.instrument;
        setup.difficulty = record.difficulty;
        setup.hyperspeed = record.hyperspeed;
        setup.leftyFlip = record.leftyFlip;
        setup.precisionMode = record.precisionMode;
        setup.doubleKick = record.expertPlus;
        setup.drumStarButton = record.drumStarButton;
        numbers[count++] = p;
    }
    startPlay(play, track, setups, numbers, count, perPlayerQuality, playSpeed(), playRange);
    setStagePlay(&play);
    events.reserve(PLAY_EVENTS_RESERVED);
    resetPlayEffects();
}

void stepCurrentPlay(const TPlayInput& input)
{
    stepPlay(play, input, events);
    playEventEffects(play, events);
}

// The first player of the play whose controller went away and is not back, -1 for none.
static int playerWithoutDevice(const TPlay& play)
{
    for (int n = 0; n < play.playerCount; n++)
        if (playerLostDevice(play.players[n].number))
            return play.players[n].number;
    return -1;
}

// The pause menu "Resume", "Restart", "Quit" for one player's keys; may set the result. While a
// player's controller is away the play cannot resume.
static void handlePauseMenu(int p, int* cursor, int* result, bool deviceAway)
{
    TAudioProvider* stream = currentAudioProvider.load();
    uint32_t press = getInputPress(p);
    if (press & INPUT_MENU_UP)
        *cursor = (*cursor + 2) % 3;
    if (press & INPUT_MENU_DOWN)
        *cursor = (*cursor + 1) % 3;
    if ((press & INPUT_MENU_CONFIRM) && !(deviceAway && *cursor == 0)) {
        if (*cursor == 0) {
            stream->setPause(0);
        } else if (*cursor == 1) {
            // Restart hands the caller a running stream, as it promises; the caller seeks back.
            stream->setPause(0);
            *result = RESULT_RESTART;
        } else {
            stream->setPause(1);
            *result = RESULT_QUIT;
        }
        *cursor = -1;
    }
    if ((press & INPUT_MENU_BACK) && *cursor >= 0 && !deviceAway) {
        stream->setPause(0);
        *cursor = -1;
    }
}

int playGame()
{
    TScreenName screen("Playing");
    freeTextures(TEXTURE_GAME);
    neckTexture = loadStageTexture("neck.png");
    effectTexture = loadStageTexture("neck_effects.png");
    noteModel = loadStageModel("note.raw", defaultNoteModel);
    notePullModel = loadStageModel("note_pull.raw", defaultNotePullModel);
    noteBgModel = loadStageModel("note_bg.raw", defaultNoteBgModel);

    startCurrentPlay();
    // In a band every press belongs to a player: a device of nobody plays for no one.
    if (play.playerCount > 1)
        setFreeDevicePlayer(-1);

    playStart();
    TPlayFrame frame;
    frame.ending = 0;
    currentAudioProvider.load()->setPause(0);
    resetPlayClock();  // a new play (or a restart, after the driver's seek) starts a new clock
    playClockFollowsFrames(true);
    frame.pauseCursor = -1;
    frame.playerAway = -1;
    frame.timeBase = 0;
    frame.intro = 1;

    int result;
    bool firstFrame = true;
    do {
        updateInputs(0);
        if (firstFrame)
            frame.timeBase = frameTime();  // the intro runs from the play's first frame
        firstFrame = false;
        result = RESULT_PLAYING;
        TPlayInput input;
        readPlayInput(play, input);
        frame.pos = input.songPos;
        // A pause pressed by any player stops the music; the frame in which it is pressed is
        // still judged. So does a controller that goes away from its player.
        bool paused = frame.pauseCursor >= 0;
        frame.playerAway = play.over ? -1 : playerWithoutDevice(play);
        if (!paused) {
            for (int n = 0; n < input.commandCount; n++) {
                bool pause = input.command[n].pause || (n == 0 && frame.playerAway >= 0);
                if (pause && frame.pauseCursor < 0) {
                    frame.pauseCursor = 0;
                    currentAudioProvider.load()->setPause(1);
                }
            }
        } else {
            for (int n = 0; n < play.playerCount && frame.pauseCursor >= 0; n++)
                handlePauseMenu(play.players[n].number, &frame.pauseCursor, &result,
                                frame.playerAway >= 0);
        }
        input.paused = paused;
        input.songEnded = input.songEnded || frame.pos >= playRange.end;
        bool wasOver = play.over;
        stepCurrentPlay(input);
        if (play.over && !wasOver && !frame.ending) {
            frame.timeBase = frameTime();
            frame.ending = 1;
        }
        if (frame.ending && frameTime() - frame.timeBase > ENDING_MS)
            result = RESULT_FINISHED;
        if (frame.intro && frameTime() - frame.timeBase > INTRO_MS)
            frame.intro = 0;

        screen.rename(frame.pauseCursor >= 0 ? "Paused" : "Playing");
        if (playScreenDrawn)
            drawPlayFrame(play, frame);
    } while (result == RESULT_PLAYING);
    playClockFollowsFrames(false);
    setFreeDevicePlayer(0);

    freeStageModel(noteModel, defaultNoteModel);
    freeStageModel(notePullModel, defaultNotePullModel);
    freeStageModel(noteBgModel, defaultNoteBgModel);
    return result;
}
