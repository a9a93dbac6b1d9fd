#include "app/calibrate.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <vector>

#include "audio/audio.h"
#include "audio/audio_provider.h"
#include "audio/play_clock.h"
#include "chart/chart.h"
#include "device/input_wiz.h"
#include "device/strfunc.h"
#include "game/game.h"
#include "player/player.h"
#include "game/play_input.h"
#include "game/playscreen.h"
#include "menu/menu.h"
#include "render/models.h"
#include "render/screen_loop.h"
#include "render/video.h"
#include "app/desktop_options.h"
#include "render/screen_name.h"

// ---- the arithmetic ----

static int medianOf(std::vector<int> values)
{
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    // Even count: the mean of the middle two, rounded toward zero like the rest of the game.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int calibrationFromStrums(const int* diffs, int count, int* offset)
{
    if (count <= 0)
        return -1;
    std::vector<int> all(diffs, diffs + count);
    int middle = medianOf(all);
    // Outliers are measured from the median rather than from the click, so a setup that is
    // steadily 200 ms late still calibrates; a strum far from the others is a slip.
    std::vector<int> kept;
    for (int d : all)
        if (std::abs(d - middle) <= CALIBRATION_OUTLIER_MS)
            kept.push_back(d);
    if ((int)kept.size() < CALIBRATION_MIN_STRUMS)
        return -1;
    *offset = medianOf(kept);
    return (int)kept.size();
}

int calibrationClickFor(int strumMs)
{
    // Nearest click: round strumMs / period, with negative times rounding down too.
    int shifted = strumMs + CALIBRATION_PERIOD_MS / 2;
    if (shifted < 0)
        return -1;
    int click = shifted / CALIBRATION_PERIOD_MS;
    return click < CALIBRATION_CLICKS ? click : -1;
}

// ---- the click track ----

const int CLICK_PERIOD_FRAMES = AUDIO_FREQUENCY / 1000 * CALIBRATION_PERIOD_MS;
const int LEAD_IN_FRAMES = AUDIO_FREQUENCY * 2;  // two quiet seconds before the first click

// The metronome as a stream: "./sfx/click.ogg" at the start of every period, the first one at
// song time 0, CALIBRATION_CLICKS of them; silence after. It never ends, so the play clock
// keeps running past the last click while the last strums come in.
class TClickProvider : public TAudioProvider {
public:
    TClickProvider() { ReadSFX("./sfx/click.ogg", &click); }
    ~TClickProvider() override { free(click.sampleData); }
    void seek(int frame) override { framePos.store(frame, std::memory_order_relaxed); }
    int read(short* buffer, int frames) override
    {
        if (paused.load(std::memory_order_relaxed))
            return 0;
        int start = framePos.load(std::memory_order_relaxed);
        for (int i = 0; i < frames; i++) {
            int f = start + i;
            int inClick = f % CLICK_PERIOD_FRAMES * 2;
            bool audible = f >= 0 && f / CLICK_PERIOD_FRAMES < CALIBRATION_CLICKS &&
                           inClick + 1 < click.sampleCount;
            buffer[2 * i] = audible ? click.sampleData[inClick] : 0;
            buffer[2 * i + 1] = audible ? click.sampleData[inClick + 1] : 0;
        }
        framePos.store(start + frames, std::memory_order_relaxed);
        return frames;
    }
    int position() override { return msPos.load(std::memory_order_relaxed); }
    void updatePosition() override { msPos.store(framesToMs(framePos.load(std::memory_order_relaxed))); }
    void setPause(int p) override { paused.store(p, std::memory_order_relaxed); }

private:
    TSFX click;
    std::atomic<int> framePos{0};
    std::atomic<int> msPos{0};
    std::atomic<int> paused{1};
};

// ---- drawing ----
//
// The run is drawn on the play screen's own neck, from a record of its own: one green note per
// click, for the input of player 0. The game's player records and the play's note models are
// left alone; the neck is drawn with the default models.

class TCalibrationNeck {
public:
    TCalibrationNeck()
    {
        // Before the first song no neck art is loaded; a later play frees these with the rest
        // of its slot when it loads its own.
        if (neckTexture < 0)
            neckTexture = loadTexture("./gfx/neck.png", TEXTURE_GAME);
        if (effectTexture < 0)
            effectTexture = loadTexture("./gfx/neck_effects.png", TEXTURE_GAME);
        for (int k = CALIBRATION_CLICKS - 1; k >= 0; k--) {
            TNote& note = notes[k];
            note = TNote();
            note.frets = 1;  // green
            note.time = k * CALIBRATION_PERIOD_MS;
            note.next = k + 1 < CALIBRATION_CLICKS ? &notes[k + 1] : nullptr;
        }
        record.number = 0;
        record.setup.leftyFlip = player[0].leftyFlip;
        record.state.visibleTime = 1500;
        record.notes.clear();
        for (const TNote& note : notes)
            record.notes.push_back(&note);
        record.progress.assign(CALIBRATION_CLICKS, 0);
    }
    TCalibrationNeck(const TCalibrationNeck&) = delete;
    TCalibrationNeck& operator=(const TCalibrationNeck&) = delete;

    // A strummed click's note leaves the neck as a hit note does.
    void strummed(int click) { record.progress[click] = SUSTAIN_START_MS; }

    void draw(int pos)
    {
        // As in a song, notes leave the list of drawn ones 400 ms after they have passed.
        int& first = record.state.firstNote;
        while (first < CALIBRATION_CLICKS && notes[first].time - pos < -FIRST_NOTE_KEEP_MS)
            first++;
        record.state.frets = commandFromInput(0, 0).frets;
        TPlayFrame frame = {pos, 0, 0, 0, -1, -1};
        TNoteModels models = {defaultNoteModel, defaultNotePullModel, defaultNoteBgModel};
        setZBuffer(1);
        static const TPlay noPlay;  // the clicks belong to no play
        drawNeck(noPlay, record, pos, neckPose(frame), models);
        setZBuffer(0);
        setDefaultFrustum();
    }

private:
    TPlayerPlay record;
    TNote notes[CALIBRATION_CLICKS];
};

static void drawRunText(int clicksDone, int strums)
{
    char line[64];
    drawTextCenter("Strum on each click", 0.0f, 0.86f, 1.6f);
    nprintf(line, sizeof line, "Click %i of %i   Strums %i", clicksDone, CALIBRATION_CLICKS, strums);
    drawTextCenter(line, 0.0f, 0.7f, 1.1f);
    nprintf(line, sizeof line, "%c Back: stop", FONT_BUTTON_BACK);
    drawTextRight(line, 0.97f, -0.9f, 0.9f);
}

// ---- one run ----

static const uint32_t STOP_KEYS = INPUT_PAUSE | 0x00200000u;  // back without the red fret

int runCalibration(char* message, int size)
{
    TScreenName screen("Calibration run");
    int oldOffset = calibrationOffset();
    TClickProvider* clicks = new TClickProvider();
    clicks->seek(-LEAD_IN_FRAMES);
    setNewAudioProvider(clicks);  // the audio side owns it from here
    // Measured against the clock without any offset: the median is then the offset itself.
    setCalibrationOffset(0);
    clicks->setPause(0);
    resetPlayClock();

    TCalibrationNeck neck;
    int diffs[CALIBRATION_CLICKS];
    int strummedMask = 0;
    int strums = 0;
    bool stopped = false;
    const int endMs = (CALIBRATION_CLICKS - 1) * CALIBRATION_PERIOD_MS + CALIBRATION_PERIOD_MS / 2;
    runScreen(0, [&] {
        int pos = updatePlayClock();
        uint32_t press = getInputPress(0);
        if (press & STOP_KEYS) {
            stopped = true;
            return SCREEN_LEAVE;
        }
        if (commandFromInput(0, 0).strum) {
            int k = calibrationClickFor(pos);
            // Only the first strum near a click counts; a second one is a slip.
            if (k >= 0 && !((strummedMask >> k) & 1)) {
                diffs[strums++] = pos - k * CALIBRATION_PERIOD_MS;
                strummedMask |= 1 << k;
                neck.strummed(k);
            }
        }
        int clicksDone = pos < 0 ? 0 : std::min(CALIBRATION_CLICKS, pos / CALIBRATION_PERIOD_MS + 1);
        drawFire();
        neck.draw(pos);
        drawRunText(clicksDone, strums);
        // Depth writes back on before the flip: its clear of the depth buffer obeys them, and
        // a depth buffer left from this frame would hide the next frame's neck.
        setZBuffer(1);
        return pos > endMs ? SCREEN_LAST_FRAME : SCREEN_STAY;
    });
    clicks->setPause(1);
    setNewAudioProvider(nullAudioProvider);

    int offset = oldOffset;
    int used = stopped ? -1 : calibrationFromStrums(diffs, strums, &offset);
    setCalibrationOffset(used >= 0 ? offset : oldOffset);
    if (stopped)
        nprintf(message, (unsigned)size, "Stopped: offset kept at %+i ms", oldOffset);
    else if (used < 0)
        nprintf(message, (unsigned)size, "Too few steady strums (%i):\noffset kept at %+i ms", strums,
                oldOffset);
    else
        nprintf(message, (unsigned)size, "Offset set to %+i ms\n(%i of %i strums used)", offset, used,
                CALIBRATION_CLICKS);
    return used;
}

// ---- the screen ----

static char calibrationMessage[96];

static int startRun(TMenu*, TDefaultMenuItem*)
{
    runCalibration(calibrationMessage, sizeof calibrationMessage);
    return 0;
}

static int stepOffset(int delta)
{
    setCalibrationOffset(calibrationOffset() + delta);
    nprintf(calibrationMessage, sizeof calibrationMessage, "%s", "");
    return 0;
}

static int offsetLater(TMenu*, TDefaultMenuItem*)
{
    return stepOffset(5);
}

static int offsetEarlier(TMenu*, TDefaultMenuItem*)
{
    return stepOffset(-5);
}

static int offsetReset(TMenu*, TDefaultMenuItem*)
{
    setCalibrationOffset(0);
    nprintf(calibrationMessage, sizeof calibrationMessage, "%s", "Offset reset");
    return 0;
}

int calibrateMenu(TMenu* parent, TDefaultMenuItem*)
{
    TScreenName screen("Calibration");
    TMenu menu;
    if (parent)
        menu.copySettings(parent);
    menu.addItem("Strum along", startRun);
    menu.addItem("Offset +5 ms", offsetLater);
    menu.addItem("Offset -5 ms", offsetEarlier);
    menu.addItem("Reset offset", offsetReset);
    menu.addItem("Quit", nullptr);
    calibrationMessage[0] = 0;
    runScreen(1, [&] {
        drawFire();
        int r = menu.runNoLoop();
        char line[48];
        nprintf(line, sizeof line, "Offset: %+i ms", calibrationOffset());
        drawTextCenter("Calibrate", 0.0f, 0.86f, 2.2f);
        drawTextCenter(line, 0.0f, 0.62f, 1.6f);
        drawTextCenter(calibrationMessage, 0.0f, -0.72f, 1.1f);
        return r == 0 ? SCREEN_STAY : SCREEN_LAST_FRAME;
    });
    saveDesktopOptions();
    return 0;
}
