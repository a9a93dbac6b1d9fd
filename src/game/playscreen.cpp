// The play screen: one whole frame of a song being played, drawn from the play (play/play.h),
// the chart and the song position of the frame. The neck and its notes are in playscreen_neck.cpp,
// the meters and flames beside the neck in playscreen_hud.cpp.
#include <algorithm>
#include <cmath>

#include "chart/chart.h"
#include "device/frame_sample.h"
#include "device/strfunc.h"
#include "device/system_wiz.h"
#include "device/video_wiz.h"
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

static void drawSectionName(int pos, float y)
{
    const char* name = sectionNameAt(pos);
    if (!name)
        return;
    char text[64];
    nprintf(text, sizeof text, "%s", name);
    drawTextCenter(text, 0.0f, y, 1.6f);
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

static TPlayFrame lastFrame = {0, 1, 0, 0, -1, -1};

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

static TScreenArea currentArea = WHOLE_SCREEN;
const float BAND_PICTURE_HALF_WIDTH = 0.6f;
const float BAND_TEXT_HALF_WIDTH = 0.5f;

// The height of the picture on the screen, in pixels.
static int screenHeight()
{
    int x = 0, y = 0, width = 0, height = 0;
    videoViewport(&x, &y, &width, &height);
    return height;
}

TScreenArea playerArea(int n, int count, int screenHeight)
{
    if (count <= 1)
        return WHOLE_SCREEN;
    int columns = screenHeight < BAND_ROW_MIN_HEIGHT && count > 2 ? 2 : count;
    int rows = (count + columns - 1) / columns;
    int row = n / columns, column = n % columns;
    // The last row's players are centred when it is not full.
    int inRow = row == rows - 1 ? count - row * columns : columns;
    float cellWidth = 2.0f / columns, cellHeight = 2.0f / rows;
    // What a picture shows of a player (the neck, its meters and badge, the texts drawn within
    // BAND_TEXT_HALF_WIDTH) lies within BAND_PICTURE_HALF_WIDTH of its middle, so a picture is
    // shrunk just enough for that part to fill its cell across, and a row's pictures fit its
    // height; the near end of the neck sits at the bottom of its row.
    float scale = columns * BAND_PICTURE_HALF_WIDTH;
    if (scale < (float)rows)
        scale = (float)rows;
    float left = -1.0f + (columns - inRow) * cellWidth / 2;
    float bottom = 1.0f - (row + 1) * cellHeight;
    return TScreenArea{left + (column + 0.5f) * cellWidth, bottom + 1.0f / scale, scale};
}

void usePlayerArea(const TScreenArea& area)
{
    currentArea = area;
}

void setPlayerFrustum(float left, float right, float bottom, float top)
{
    setAreaFrustum(currentArea, left, right, bottom, top);
}

// A player who failed while the band plays on: the picture greyed, and a word saying so over
// the texts.
static void drawDroppedOut()
{
    setZBuffer(0);
    setDrawPos(0.0f, 0.0f, -2.1f);
    drawQuad(2.1f * BAND_PICTURE_HALF_WIDTH, 2.1f, grayColor, 170);
    setZBuffer(1);
}

static void drawFailedWord()
{
    setZBuffer(0);
    drawTextCenter("FAILED", 0.0f, 0.35f, 3.0f);
    setZBuffer(1);
}

// Each player's name over their neck.
static void drawPlayerName(const TPlayerPlay& pp)
{
    if (pp.number < 0 || pp.number >= MAX_PLAYERS)
        return;
    drawTextCenter(player[pp.number].name, 0.0f, 0.62f, 2.0f);
}

// The band's score (the sum of the players') and streak across the top of the screen.
static void drawBandScore(const TPlay& play)
{
    long long score = 0;
    for (int n = 0; n < play.playerCount; n++)
        score += play.players[n].state.score;
    char text[64];
    nprintf(text, sizeof text, "Band %lld", score);
    drawText(text, -0.95f, 0.9f, 1.6f);
    if (play.bandStreak > 0) {
        nprintf(text, sizeof text, "Band streak %i", play.bandStreak);
        drawTextRight(text, 0.95f, 0.9f, 1.6f);
    }
}

// Under the pause menu while a player's controller is away: whose, and how to go on.
static void drawDeviceAway(int number)
{
    char text[96];
    nprintf(text, sizeof text, "Player %i (%s) lost the controller", number + 1,
            number >= 0 && number < MAX_PLAYERS ? player[number].name : "?");
    setZBuffer(0);
    drawTextCenterWidth(text, 0.0f, 0.62f, 1.15f, 1.8f);
    drawTextCenterWidth("Plug it back in to play on", 0.0f, 0.52f, 1.0f, 1.4f);
    setZBuffer(1);
}

static bool droppedOut(const TPlay& play, const TPlayerPlay& pp)
{
    return play.qualityOn && pp.state.quality <= 0;
}

void drawPlayScene(const TPlay& play, const TPlayFrame& frame)
{
    drawStage();
    TNeckPose pose = neckPose(frame);
    TNoteModels models = playNoteModels();
    int count = play.playerCount;
    int height = screenHeight();
    for (int n = 0; n < count; n++) {
        const TPlayerPlay& pp = play.players[n];
        usePlayerArea(playerArea(n, count, height));
        drawNeck(play, pp, frame.pos, pose, models);
        setZBuffer(0);
        drawNeckHud(pp, pose);
        setZBuffer(1);
    }
    // A band's texts keep to the middle of each picture, over its own neck.
    TDisplayLoc whole = displayLoc;
    if (count > 1) {
        displayLoc.textLeft = -BAND_TEXT_HALF_WIDTH;
        displayLoc.textHalfWidth = BAND_TEXT_HALF_WIDTH;
    }
    for (int n = 0; n < count; n++) {
        const TPlayerPlay& pp = play.players[n];
        usePlayerArea(playerArea(n, count, height));
        setPlayerFrustum(-1.0f, 1.0f, -1.0f, 1.0f);
        bool out = count > 1 && droppedOut(play, pp);
        if (out)
            drawDroppedOut();
        drawPlayerTexts(pp);
        if (count > 1)
            drawPlayerName(pp);
        if (out)
            drawFailedWord();
    }
    displayLoc = whole;
    usePlayerArea(WHOLE_SCREEN);
    setDefaultFrustum();
    // Over a band's necks it would cover one: it goes to the top, under the band's score.
    drawSectionName(frame.pos, count > 1 ? 0.78f : 0.42f);
    drawBestPathLabel(frame.pos);
    drawPlaySpeed(play);
    if (count > 1)
        drawBandScore(play);
    for (int n = 0; n < count; n++) {
        usePlayerArea(playerArea(n, count, height));
        setPlayerFrustum(-1.0f, 1.0f, -1.0f, 1.0f);
        drawSoloText(play.players[n]);
    }
    usePlayerArea(WHOLE_SCREEN);
    setDefaultFrustum();
    if (frame.pauseCursor >= 0)
        drawPauseOverlay(frame.pauseCursor);
    if (frame.pauseCursor >= 0 && frame.playerAway >= 0)
        drawDeviceAway(frame.playerAway);
}
