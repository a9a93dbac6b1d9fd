// The play loop: one song played once, frame by frame. Set-up loads the stage's play-screen art
// and gives each joined player a chart list; every frame then reads the input, fixes the song
// position, handles the pause menu, judges, detects the end and draws.
#include "game/game.h"

#include "audio/audio.h"
#include "audio/audioProvider.h"
#include "audio/playClock.h"
#include "chart/chart.h"
#include "device/frame_sample.h"
#include "device/input_wiz.h"
#include "device/strfunc.h"
#include "device/system_wiz.h"
#include "game/solo.h"
#include "player/player.h"
#include "game/star_power.h"
#include "render/models.h"
#include "render/video.h"
#include "stage/stage.h"
#include "render/screen_name.h"

TTimeRange playRange = WHOLE_SONG;

enum { RESULT_QUIT = 0, RESULT_RESTART = 1, RESULT_FINISHED = 2, RESULT_PLAYING = 3 };

int playScreenDrawn = 1;

const int INTRO_MS = 1000;   // the neck swings up
const int ENDING_MS = 1500;  // from the end of the song to the return
const int FIRST_NOTE_KEEP_MS = 400;  // a note stays on screen this long after its end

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

static TNote* chartList(int difficulty, int instrument)
{
    return track.difficulty[difficulty].notes[instrument];
}

// The list a player plays: the chosen one; else Guitar and Bass stand in for each other at the
// same difficulty; else the chosen instrument and then the others, each at the chosen difficulty
// and then the harder ones (wrapping to Easy). With no chart at all the choice stays, empty.
static void chooseChartList(int difficulty, int instrument, int* playDifficulty,
                            int* playInstrument)
{
    *playDifficulty = difficulty;
    *playInstrument = instrument;
    if (difficulty < 0 || difficulty >= DIFFICULTY_COUNT || instrument < 0 ||
        instrument >= INSTRUMENT_COUNT)
        return;  // a choice outside the tables plays nothing
    if (chartList(difficulty, instrument))
        return;
    if (instrument == 0 && chartList(difficulty, 1)) {
        *playInstrument = 1;
        return;
    }
    if (instrument == 1 && chartList(difficulty, 0)) {
        *playInstrument = 0;
        return;
    }
    for (int i = 0; i < INSTRUMENT_COUNT; i++) {
        for (int d = 0; d < DIFFICULTY_COUNT; d++) {
            int tryInstrument = (instrument + i) % INSTRUMENT_COUNT;
            int tryDifficulty = (difficulty + d) % DIFFICULTY_COUNT;
            if (chartList(tryDifficulty, tryInstrument)) {
                *playDifficulty = tryDifficulty;
                *playInstrument = tryInstrument;
                return;
            }
        }
    }
}

// The song fields of a joined player at the start of a play. heldNote, message and messageTime
// are left as they are (the flow clears them before every play).
static void startPlayer(TPlayer& record, int p)
{
    chooseChartList(record.difficulty, record.instrument, &record.playDifficulty,
                    &record.playInstrument);
    bool known = record.playDifficulty >= 0 && record.playDifficulty < DIFFICULTY_COUNT &&
                 record.playInstrument >= 0 && record.playInstrument < INSTRUMENT_COUNT;
    TNote* head = known ? chartList(record.playDifficulty, record.playInstrument) : nullptr;
    TNote* first = head;
    while (first && first->time < playRange.start)
        first = first->next;
    record.firstNote = first;
    record.nextNote = first;
    record.visibleTime = visibleTimeFor(record.difficulty, record.hyperspeed);
    record.quality = 500;
    record.score = 0;
    record.streak = 0;
    record.bestStreak = 0;
    record.multiplier = 0;
    record.hitMark = HIT_MARK_NONE;
    for (TNote* note = head; note; note = note->next)
        note->hit[p] = 0;
    resetStarPower(record, head);
    resetSolos(record, head);
    record.hitOffsetSum = 0;
    record.timedHits = 0;
}

// The song position of this frame, sampled once with the input; every decision of the frame uses
// it. Live, it is the play clock: the stream's position followed smoothly between audio blocks,
// minus the output latency and the player's calibration offset, so what is seen is what is
// judged.
static int frameSongPosition()
{
    return frameSample().songPos;
}

void expireStreakMessage(TPlayer& record, int now)
{
    if (record.messageTime != -1 && now - record.messageTime >= STREAK_MESSAGE_MS)
        record.messageTime = -1;
}

// The pause menu "Resume", "Restart", "Quit" for one player's keys; may set the result.
static void handlePauseMenu(int p, int* cursor, int* result)
{
    TAudioProvider* stream = currentAudioProvider.load();
    uint32_t press = getInputPress(p);
    if (press & INPUT_MENU_UP)
        *cursor = (*cursor + 2) % 3;
    if (press & INPUT_MENU_DOWN)
        *cursor = (*cursor + 1) % 3;
    if (press & INPUT_MENU_CONFIRM) {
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
    if ((press & INPUT_MENU_BACK) && *cursor >= 0) {
        stream->setPause(0);
        *cursor = -1;
    }
}

// Notes stay on screen until 400 ms after their end; the first is left behind one per frame.
static void advanceFirstNote(TPlayer& record, int pos)
{
    TNote* first = record.firstNote;
    if (first && (double)first->time + first->length - pos < -FIRST_NOTE_KEEP_MS)
        record.firstNote = first->next;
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

    for (int p = 0; p < MAX_PLAYERS; p++)
        if (player[p].playing)
            startPlayer(player[p], p);

    playStart();
    TPlayFrame frame;
    frame.ending = 0;
    currentAudioProvider.load()->setPause(0);
    resetPlayClock();  // a new play (or a restart, after the driver's seek) starts a new clock
    playClockFollowsFrames(true);
    frame.pauseCursor = -1;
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
        frame.pos = frameSongPosition();
        int alive = 0;
        for (int p = 0; p < MAX_PLAYERS; p++) {
            TPlayer& record = player[p];
            if (!record.playing)
                continue;
            if (record.quality > 0)
                alive++;
            expireStreakMessage(record, frameTime());
            if (frame.pauseCursor == -1) {
                if (getInputPress(p) & INPUT_PAUSE) {
                    frame.pauseCursor = 0;
                    currentAudioProvider.load()->setPause(1);
                }
                advanceFirstNote(record, frame.pos);
                judgePlayer(p, frame.pos);
            } else {
                handlePauseMenu(p, &frame.pauseCursor, &result);
            }
        }

        TAudioProvider* stream = currentAudioProvider.load();
        bool over = frameSample().songEnded || frame.pos >= playRange.end;
        if ((over || alive <= 0) && !frame.ending) {
            if (alive <= 0) {
                stream->setPause(1);  // every player failed: the music stops
                playOut();
            }
            frame.timeBase = frameTime();
            frame.ending = 1;
        }
        if (frame.ending && frameTime() - frame.timeBase > ENDING_MS)
            result = RESULT_FINISHED;
        if (frame.intro && frameTime() - frame.timeBase > INTRO_MS)
            frame.intro = 0;

        screen.rename(frame.pauseCursor >= 0 ? "Paused" : "Playing");
        if (playScreenDrawn)
            drawPlayFrame(frame);
    } while (result == RESULT_PLAYING);
    playClockFollowsFrames(false);

    freeStageModel(noteModel, defaultNoteModel);
    freeStageModel(notePullModel, defaultNotePullModel);
    freeStageModel(noteBgModel, defaultNoteBgModel);
    return result;
}
