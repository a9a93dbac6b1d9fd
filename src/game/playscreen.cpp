// The play screen: one whole frame of a song being played, drawn from the play (play/play.h),
// the chart and the song position of the frame. The neck and its notes are in playscreen_neck.cpp,
// the meters and flames beside the neck in playscreen_hud.cpp.
#include <algorithm>
#include <cmath>

#include "chart/chart.h"
#include "device/frame_sample.h"
#include "device/strfunc.h"
#include "device/system_wiz.h"
#include "player/player.h"
#include "game/playscreen.h"
#include "game/solo.h"
#include "play/play.h"
#include "render/video.h"
#include "stage/stage.h"

TDisplayLoc displayLoc = {-2.0f, -2.5f, -1.0f, 1.0f, -1.0f, 1.0f, 45.0f, -1.0f, 1.0f};
int neckTexture = -1;
int effectTexture = -1;
T3DModel* noteModel = nullptr;
T3DModel* notePullModel = nullptr;
T3DModel* noteBgModel = nullptr;
const float noteModelType[4] = {0.2f, 7.0f, 0.4f, 0.5f};

TNoteModels playNoteModels()
{
    return TNoteModels{noteModel, notePullModel, noteBgModel};
}

const int EFFECT_CELLS = 16;

void drawEffect(int cell, float halfSize, int alpha)
{
    static const int white[3] = {255, 255, 255};
    drawEffect(cell, halfSize, white, alpha);
}

void drawEffect(int cell, float halfSize, int const* color, int alpha)
{
    if (cell < 0 || cell >= EFFECT_CELLS)
        return;
    drawTexturedQuad(TEXTURE_GAME, effectTexture, (cell % 4) * 0.25f, (cell / 4) * 0.25f, 0.25f,
                     0.25f, halfSize, halfSize, color, alpha);
}

TNeckPose neckPose(const TPlayFrame& frame)
{
    // The neck swings up from below during the first second and back down at the end.
    double y = displayLoc.neckY, tilt = displayLoc.neckTilt;
    if (frame.intro) {
        double e = frameTime() - frame.timeBase;
        tilt += (1000 - e) * -0.07;
        y += (1000 - e) * -0.01;
    }
    if (frame.ending) {
        double e = frameTime() - frame.timeBase;
        tilt += e * -0.07;
        y += e * -0.01;
    }
    return TNeckPose{static_cast<float>(y), static_cast<float>(tilt)};
}

float streakMessageAngle(int ageMs)
{
    int age = ageMs < 1 ? 1 : ageMs;
    float turns = logf(static_cast<float>(age));
    return static_cast<float>(turns / 2.71 * 360 + 140);
}

// The notes hit in a row, right of the neck under the multiplier badge; shown from the
// first hit on so a streak of one is news too.
static void drawStreakCounter(const TPlayerPlay& pp)
{
    const TPlayerState& pl = pp.state;
    if (pl.streak <= 0)
        return;
    char text[32];
    nprintf(text, sizeof text, "%i", pl.streak);
    drawTextCenter(text, STREAK_COUNTER_X, STREAK_COUNTER_Y, 1.6f);
    drawTextCenter("streak", STREAK_COUNTER_X, STREAK_COUNTER_Y - 0.07f, 0.8f);
}

void drawPlayerTexts(const TPlayerPlay& pp)
{
    const TPlayerState& pl = pp.state;
    char text[128];
    nprintf(text, sizeof(text), "%i", pl.score);
    drawText(text, displayLoc.textLeft + 0.1f, 0.75f, 1.4f);
    drawStreakCounter(pp);

    // An old message is cleared by the frame's update (expireStreakMessage); until then it is
    // simply not drawn.
    if (pl.messageTime == -1)
        return;
    int age = frameTime() - pl.messageTime;
    if (age >= STREAK_MESSAGE_MS)
        return;
    float x = displayLoc.textLeft + displayLoc.textHalfWidth;
    float angle = streakMessageAngle(age);
    if (age < 1000) {
        drawTextRotated(pl.message, x, 0.0f, 2.5f, angle);
    } else {
        // Shrinks through zero at about 2667 ms and comes back mirrored.
        drawTextRotated(pl.message, x, 0.0f, static_cast<float>(2.5 - 0.0015 * (age - 1000)), angle);
    }
}

const char* sectionNameAt(int pos)
{
    const std::vector<TSection>& sections = track.sections;
    auto after = std::upper_bound(sections.begin(), sections.end(), pos,
                                  [](int t, const TSection& s) { return t < s.time; });
    if (after == sections.begin())
        return nullptr;
    const TSection& current = *(after - 1);
    if ((long long)pos - current.time >= SECTION_NAME_MS || current.name.empty())
        return nullptr;
    return current.name.c_str();
}

// The name of a section that has just begun, over the far end of the neck.
// A slowed song (practice) shows its speed at the top right for as long as it plays.
static void drawPlaySpeed(const TPlay& play)
{
    int speed = play.speedPercent;
    if (speed == 100)
        return;
    char text[32];
    nprintf(text, sizeof(text), "Speed %i%%", speed);
    drawTextRight(text, 0.95f, 0.85f, 1.4f);
}

static void drawSectionName(int pos)
{
    const char* name = sectionNameAt(pos);
    if (!name)
        return;
    char text[64];
    nprintf(text, sizeof text, "%s", name);
    drawTextCenter(text, 0.0f, 0.42f, 1.6f);
}

// Drawn without depth test, each item over the ones before: glyphs of the score and the streak
// message (z = -1) have written depth over their whole quads, which would punch holes into the
// selection bar (z = -2) and the marker (z = -1.5) behind them.
void drawPauseMenu(const char* title, const char* const* entries, int count, int cursor)
{
    setZBuffer(0);
    setDrawPos(0.0f, 0.0f, -2.1f);
    drawQuad(3.0f, 3.0f, noColor, 128);
    drawTextCenter(title, 0.0f, 0.8f, 4.0f);
    setDrawPos(0.0f, static_cast<float>(0.475 - 0.4 * cursor), -2.0f);
    drawQuad(2.0f, 0.1f, keyColor[0], 255);
    setDrawPos(-0.75f, static_cast<float>(0.35625 - 0.3 * cursor), -1.5f);
    drawMenuObject(1, 0.3f, 255);
    for (int k = 0; k < count; k++)
        drawText(entries[k], -0.4f, static_cast<float>(0.2 - 0.2 * k), 2.0f);
    setZBuffer(1);
}

void drawPauseOverlay(int cursor)
{
    static const char* const entries[] = {"Resume", "Restart", "Quit"};
    drawPauseMenu("PAUSE", entries, 3, cursor);
}

// A solo's running percentage, then its bonus, in the free space above the far end of the neck.
static void drawSoloText(const TPlayerPlay& pp)
{
    char text[48];
    if (soloText(pp.state, frameTime(), text, sizeof text))
        drawTextCenter(text, 0.0f, 0.58f, 1.8f);
}

static TPlayFrame lastFrame = {0, 1, 0, 0, -1};

const TPlayFrame& lastPlayFrame()
{
    return lastFrame;
}

void drawPlayFrame(const TPlay& play, const TPlayFrame& frame)
{
    drawPlayScene(play, frame);
    flipBuffers();
    lastFrame = frame;
}

void drawPlayScene(const TPlay& play, const TPlayFrame& frame)
{
    drawStage();
    TNeckPose pose = neckPose(frame);
    TNoteModels models = playNoteModels();
    for (int n = 0; n < play.playerCount; n++) {
        const TPlayerPlay& pp = play.players[n];
        drawNeck(pp, frame.pos, pose, models);
        setZBuffer(0);
        drawNeckHud(pp, pose);
        setZBuffer(1);
    }
    setDefaultFrustum();
    for (int n = 0; n < play.playerCount; n++)
        drawPlayerTexts(play.players[n]);
    drawSectionName(frame.pos);
    drawBestPathLabel(frame.pos);
    drawPlaySpeed(play);
    for (int n = 0; n < play.playerCount; n++)
        drawSoloText(play.players[n]);
    if (frame.pauseCursor >= 0)
        drawPauseOverlay(frame.pauseCursor);
}
