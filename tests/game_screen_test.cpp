// The play screen drawn headless at 320 x 240 from hand-made player records and note lists,
// checked on the presented pixels: where and in which colour a note reaches the strike line,
// the mirrored neck of a lefty player, the quality meter only when quality counts, the pause
// overlay, missing art, the streak message's first and last frames, and positions far outside
// the song.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <png.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <string>
#include <vector>

#include "audio/play_clock.h"
#include "chart/chart.h"
#include "support/png_fixture.h"
#include "device/input_wiz.h"
#include "device/system_wiz.h"
#include "game/game.h"
#include "player/player.h"
#include "game/playscreen.h"
#include "play/play_star.h"
#include "render/models.h"
#include "render/video.h"
#include "support/play_scene.h"
#include "support/scripted_device.h"

namespace {

const int POS = 60000;

struct GameScreen : public ::testing::Test {
    TScriptedBackend* device = nullptr;
    void SetUp() override { device = startPlayScene(); }
    void TearDown() override
    {
        endPlayScene();
        freeTextures(TEXTURE_GAME);
        neckTexture = effectTexture = -1;
    }
};

int brightness(const TFrame& f, int x, int y)
{
    return f.at(x, y, 0) + f.at(x, y, 1) + f.at(x, y, 2);
}

// The entry of keyColor (0..4) or grayColor (5) whose direction is closest to the colour.
int nearestKeyColor(double r, double g, double b)
{
    int best = -1;
    double bestCos = -2;
    for (int i = 0; i < 6; i++) {
        const int* c = i < 5 ? keyColor[i] : grayColor;
        double dot = r * c[0] + g * c[1] + b * c[2];
        double len = sqrt(r * r + g * g + b * b) * sqrt(double(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]));
        double cosine = len > 0 ? dot / len : -1;
        if (cosine > bestCos) {
            bestCos = cosine;
            best = i;
        }
    }
    return best;
}

// What a note added to a frame changed: the centre of the changed pixels and the colour of the
// bright ones among them.
struct TChange {
    int pixels = 0;
    float centreX = 0, centreY = 0;
    int colour = -1;  // nearestKeyColor of the bright changed pixels
};

TChange changeBetween(const TFrame& before, const TFrame& after)
{
    TChange change;
    double sx = 0, sy = 0, r = 0, g = 0, b = 0;
    int bright = 0;
    for (int y = 0; y < after.height; y++)
        for (int x = 0; x < after.width; x++) {
            int diff = 0;
            for (int c = 0; c < 3; c++)
                diff += abs(after.at(x, y, c) - before.at(x, y, c));
            if (diff < 60)
                continue;
            change.pixels++;
            sx += x;
            sy += y;
            if (std::max({after.at(x, y, 0), after.at(x, y, 1), after.at(x, y, 2)}) > 90) {
                bright++;
                r += after.at(x, y, 0);
                g += after.at(x, y, 1);
                b += after.at(x, y, 2);
            }
        }
    if (change.pixels) {
        change.centreX = float(sx / change.pixels);
        change.centreY = float(sy / change.pixels);
    }
    if (bright)
        change.colour = nearestKeyColor(r, g, b);
    return change;
}

// The columns [left, right] of row y that show the band of the neck's plane between x0 and x1
// across and tz0 (far) to tz1 (near) along it; false when the row misses the band.
bool bandColumns(int y, int width, int height, float x0, float x1, float tz0, float tz1, int* left,
                 int* right)
{
    float ignore, top, bottom;
    neckPixel(0, 0, tz0, width, height, &ignore, &top);
    neckPixel(0, 0, tz1, width, height, &ignore, &bottom);
    if (y < top || y > bottom)
        return false;
    // The tz of this row, found by halving between the two ends.
    float lo = tz0, hi = tz1;
    for (int i = 0; i < 30; i++) {
        float mid = (lo + hi) / 2, py;
        neckPixel(0, 0, mid, width, height, &ignore, &py);
        (py < y ? lo : hi) = mid;
    }
    float l, r, py;
    neckPixel(x0, 0, lo, width, height, &l, &py);
    neckPixel(x1, 0, lo, width, height, &r, &py);
    *left = std::max(0, int(ceilf(l)));
    *right = std::min(width - 1, int(r));
    return *left <= *right;
}

// Pixels brighter than the threshold in that band of the neck's plane.
int litInNeckBand(const TFrame& f, float x0, float x1, float tz0, float tz1, int threshold = 40)
{
    int count = 0, left, right;
    for (int y = 0; y < f.height; y++)
        if (bandColumns(y, f.width, f.height, x0, x1, tz0, tz1, &left, &right))
            for (int x = left; x <= right; x++)
                if (f.at(x, y, 0) > threshold || f.at(x, y, 1) > threshold ||
                    f.at(x, y, 2) > threshold)
                    count++;
    return count;
}

// ---- Notes at the strike line --------------------------------------------------------------

TEST_F(GameScreen, NoteAtItsTimeIsDrawnOnTheStrikeLineInItsLaneColour)
{
    struct TCase {
        int lane;
        int lefty;
        float x;  // where the lane lies across the neck
    } cases[] = {
        {0, 0, -0.8f}, {1, 0, -0.4f}, {2, 0, 0.0f}, {3, 0, 0.4f}, {4, 0, 0.8f},
        {0, 1, 0.8f},  {1, 1, 0.4f},  {2, 1, 0.0f}, {3, 1, -0.4f}, {4, 1, -0.8f},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "lane " << c.lane << " lefty " << c.lefty);
        scenePlayer().setup.leftyFlip = c.lefty;
        setSceneNotes({});
        TFrame empty = drawSceneFrame(sceneFrame(POS));
        setSceneNotes({{POS, 1 << c.lane, 0, NOTE_SINGLE}});
        TFrame withNote = drawSceneFrame(sceneFrame(POS));
        ASSERT_EQ(withNote.width, 320);

        TChange change = changeBetween(empty, withNote);
        float px, py;
        neckPixel(c.x, 0.0f, 0.0f, 320, 240, &px, &py);
        EXPECT_GT(change.pixels, 40);
        EXPECT_NEAR(change.centreX, px, 2.0f);
        EXPECT_NEAR(change.centreY, py, 4.0f);
        EXPECT_EQ(change.colour, c.lane);
    }
}

// Whether the colour points the same way as ref (the hue of a shaded surface).
bool nearColour(int r, int g, int b, const int* ref)
{
    double dot = double(r) * ref[0] + double(g) * ref[1] + double(b) * ref[2];
    double len = sqrt(double(r * r + g * g + b * b)) *
                 sqrt(double(ref[0] * ref[0] + ref[1] * ref[1] + ref[2] * ref[2]));
    return len > 0 && dot / len > 0.97 && r + g + b > 150;
}

TEST_F(GameScreen, AnOpenNoteIsABarAcrossEveryLaneInItsOwnColour)
{
    setSceneNotes({});
    TFrame empty = drawSceneFrame(sceneFrame(POS));
    for (int type : {NOTE_SINGLE, NOTE_HAMMER_ON}) {
        SCOPED_TRACE(::testing::Message() << "type " << type);
        setSceneNotes({{POS, 0, 0, type}});
        TFrame f = drawSceneFrame(sceneFrame(POS));
        // Across the neck at the strike line, from the green lane to the orange one, each lane
        // and each gap between two lanes shows the open colour just in front of the bar's middle.
        for (int step = 0; step <= 8; step++) {
            float x = -0.8f + 0.2f * step;
            float px, py;
            neckPixel(x, 0.03f, 0.025f, 320, 240, &px, &py);
            int r = f.at(int(px), int(py), 0), g = f.at(int(px), int(py), 1),
                b = f.at(int(px), int(py), 2);
            EXPECT_TRUE(nearColour(r, g, b, openColor)) << "x " << x << ": " << r << " " << g << " " << b;
        }
        // Beyond the outer lanes' notes it stops short of the neck's edges.
        TChange change = changeBetween(empty, f);
        EXPECT_GT(change.pixels, 200);
        float left, right, py;
        neckPixel(-0.8f, 0, 0, 320, 240, &left, &py);
        neckPixel(0.8f, 0, 0, 320, 240, &right, &py);
        EXPECT_NEAR(change.centreX, (left + right) / 2, 2.0f);
    }
}

TEST_F(GameScreen, TapsReadApartFromHammerOns)
{
    // The middle of a head at the strike line: a hammer-on's hollow is dark, a tap's core is
    // white, a plain gem's dome is in its lane colour.
    struct TCase {
        int type;
        bool white, dark;
    } cases[] = {{NOTE_HAMMER_ON, false, true}, {NOTE_TAP, true, false}, {NOTE_SINGLE, false, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << c.type);
        setSceneNotes({{POS, 4, 0, c.type}});
        TFrame f = drawSceneFrame(sceneFrame(POS));
        float px, py;
        neckPixel(0.0f, 0.07f, 0.0f, 320, 240, &px, &py);
        int r = f.at(int(px), int(py), 0), g = f.at(int(px), int(py), 1), b = f.at(int(px), int(py), 2);
        EXPECT_EQ(std::min({r, g, b}) > 180, c.white) << r << " " << g << " " << b;
        EXPECT_EQ(r + g + b < 150, c.dark) << r << " " << g << " " << b;
    }
}

// ---- Star power ----------------------------------------------------------------------------

TEST_F(GameScreen, NotesOfAStarPhraseAreDrawnInTheStarColour)
{
    // Hard Guitar is the scene's list: a phrase over the notes at the strike line.
    track.difficulty[2].starPower[0] = {{POS - 10, POS + 10}};
    struct TCase {
        int frets, type;
        float x, ty;  // where to look: the top of the head
        bool broken;  // the phrase already lost a note: plain colours again
        bool star;
    } cases[] = {
        {2, NOTE_SINGLE, -0.4f, 0.07f, false, true},
        {8, NOTE_HAMMER_ON, 0.5f, 0.07f, false, true},  // on the ring, beside its hollow
        {0, NOTE_SINGLE, 0.2f, 0.03f, false, true},
        {2, NOTE_SINGLE, -0.4f, 0.07f, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "frets " << c.frets << " type " << c.type << " broken " << c.broken);
        setSceneNotes({{POS, c.frets, 0, c.type}});
        scenePlayer().state.phraseBroken = c.broken;
        TFrame f = drawSceneFrame(sceneFrame(POS));
        float px, py;
        neckPixel(c.x, c.ty, 0.0f, 320, 240, &px, &py);
        int r = f.at(int(px), int(py), 0), g = f.at(int(px), int(py), 1), b = f.at(int(px), int(py), 2);
        EXPECT_EQ(nearColour(r, g, b, starColor), c.star) << r << " " << g << " " << b;
    }
    // Outside the phrase the same note keeps its lane colour.
    scenePlayer().state.phraseBroken = 0;
    setSceneNotes({{POS, 2, 0, NOTE_SINGLE}});
    track.difficulty[2].starPower[0] = {{POS + 11, POS + 500}};
    TFrame f = drawSceneFrame(sceneFrame(POS));
    float px, py;
    neckPixel(-0.4f, 0.07f, 0.0f, 320, 240, &px, &py);
    EXPECT_EQ(nearestKeyColor(f.at(int(px), int(py), 0), f.at(int(px), int(py), 1), f.at(int(px), int(py), 2)), 1);
}

TEST_F(GameScreen, TheEnergyBarFillsByQuartersAndTheNeckGlowsWhileStarPowerIsOn)
{
    setSceneNotes({});
    perPlayerQuality = 0;
    // Star-coloured pixels along the bar's quarters, left of the neck beyond the meter.
    auto quartersLit = [](const TFrame& f) {
        int lit = 0;
        for (int q = 0; q < 4; q++) {
            float px, py;
            neckPixel(-1.2f, 0.0f, -2.05f - 0.4f * q - 0.2f, 320, 240, &px, &py);
            if (nearColour(f.at(int(px), int(py), 0), f.at(int(px), int(py), 1),
                           f.at(int(px), int(py), 2), starColor))
                lit++;
        }
        return lit;
    };
    for (int quarters = 0; quarters <= 4; quarters++) {
        SCOPED_TRACE(::testing::Message() << quarters << " quarters");
        scenePlayer().state.starEnergy = 0.25 * quarters;
        EXPECT_EQ(quartersLit(drawSceneFrame(sceneFrame(POS))), quarters);
    }
    // Switched on, the neck's face turns toward the star colour.
    scenePlayer().state.starEnergy = 0.75;
    TFrame off = drawSceneFrame(sceneFrame(POS));
    scenePlayer().state.starActive = 1;
    TFrame on = drawSceneFrame(sceneFrame(POS));
    long bluer = 0;
    int left, right;
    for (int y = 0; y < 240; y++)
        if (bandColumns(y, 320, 240, -0.3f, 0.3f, -4.0f, -0.5f, &left, &right))
            for (int x = left; x <= right; x++)
                bluer += on.at(x, y, 2) - off.at(x, y, 2);
    EXPECT_GT(bluer, 5000);
    EXPECT_EQ(quartersLit(on), 3);
}

// ---- Beat lines ------------------------------------------------------------------------------

TEST_F(GameScreen, BeatLinesLieWhereTheTempoMapPutsThemAndMoveWithTheNotes)
{
    // Without the strip and the meter the neck between the lanes is dark but for the lines.
    neckTexture = -1;
    perPlayerQuality = 0;
    // A measure, then beats 300 ms apart, then twice as fast after a tempo change.
    const int times[] = {300, 600, 900, 1050, 1200};
    for (int i = 0; i < 5; i++)
        track.beats.push_back({POS + times[i], i == 0 || i == 4});
    // A note on the third line: it must sit on it whatever the position.
    setSceneNotes({{POS + 900, 16, 0, NOTE_SINGLE}});
    for (int shift : {0, 137}) {
        SCOPED_TRACE(::testing::Message() << "position moved on by " << shift);
        TFrame f = drawSceneFrame(sceneFrame(POS + shift));
        auto litAt = [&](int ahead, float* y) {
            float px, py;
            float z = -6.0f * (ahead - shift) / 1500;
            neckPixel(-0.2f, -0.008f, z, 320, 240, &px, &py);
            if (y)
                *y = py;
            int most = 0;
            for (int dy = -1; dy <= 1; dy++)
                most = std::max(most, brightness(f, int(px), int(py + 0.5f) + dy));
            return most > 100;
        };
        for (int i = 0; i < 5; i++) {
            EXPECT_TRUE(litAt(times[i], nullptr)) << times[i];
            if (i > 0) {
                EXPECT_FALSE(litAt((times[i - 1] + times[i]) / 2, nullptr)) << times[i];
            }
        }
        // Measure lines are heavier: more lit rows around them.
        auto rows = [&](int ahead) {
            float y;
            litAt(ahead, &y);
            int lit = 0;
            float px, py;
            neckPixel(-0.2f, 0.0f, -6.0f * (ahead - shift) / 1500, 320, 240, &px, &py);
            for (int dy = -4; dy <= 4; dy++)
                lit += brightness(f, int(px), int(y + 0.5f) + dy) > 100;
            return lit;
        };
        EXPECT_GT(rows(300), rows(600));
        // The note's head on the orange lane crosses the same row as its line.
        float lineY, noteX, noteY;
        litAt(900, &lineY);
        neckPixel(0.8f, 0.0f, -6.0f * (900 - shift) / 1500, 320, 240, &noteX, &noteY);
        EXPECT_NEAR(noteY, lineY, 1.0f);
        EXPECT_GT(brightness(f, int(noteX), int(noteY)), 150);
    }
}

// ---- Section names ---------------------------------------------------------------------------

std::vector<std::string> textsDrawn;
void recordText(const char* text, float, float, float)
{
    textsDrawn.push_back(text);
}

TEST_F(GameScreen, ASectionsNameShowsForTwoSecondsFromItsStart)
{
    track.sections = {{POS, "Intro"}, {POS + 5000, "Verse 1"}, {POS + 6000, "Chorus"}};
    setSceneNotes({});
    struct TCase {
        int at;
        const char* shown;  // null: no section name
    } cases[] = {
        {POS - 1, nullptr}, {POS, "Intro"}, {POS + 1999, "Intro"}, {POS + 2000, nullptr},
        {POS + 5500, "Verse 1"}, {POS + 6000, "Chorus"},  // a new one replaces the last at once
        {POS + 8000, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "at " << c.at - POS);
        const char* name = sectionNameAt(c.at);
        EXPECT_STREQ(name, c.shown);
        textsDrawn.clear();
        drawTextObserver = recordText;
        drawSceneFrame(sceneFrame(c.at));
        drawTextObserver = nullptr;
        bool drawn = c.shown && std::find(textsDrawn.begin(), textsDrawn.end(), c.shown) != textsDrawn.end();
        EXPECT_EQ(drawn, c.shown != nullptr);
    }
    track.sections.clear();
    EXPECT_EQ(sectionNameAt(POS), nullptr);
}

// A slowed song (practice) shows its speed while it plays; at full speed nothing is shown.
TEST_F(GameScreen, ASlowedSongShowsItsSpeed)
{
    setSceneNotes({});
    for (int speed : {75, 100}) {
        SCOPED_TRACE(speed);
        scenePlay().speedPercent = speed;
        textsDrawn.clear();
        drawTextObserver = recordText;
        TFrame f = drawSceneFrame(sceneFrame(POS));
        drawTextObserver = nullptr;
        bool shown = std::find(textsDrawn.begin(), textsDrawn.end(), "Speed 75%") != textsDrawn.end();
        EXPECT_EQ(shown, speed == 75);
        if (speed == 75) {
            // Kept for a look by eye (CHORDVOLT_TEST_SURFACE=960x720 for the window's size).
            std::string dir = std::string(CHORDVOLT_BINARY_DIR) + "/screenshots";
            mkdir(dir.c_str(), 0755);
            std::vector<uint8_t> rgb;
            for (int y = 0; y < f.height; y++)
                for (int x = 0; x < f.width; x++)
                    for (int c = 0; c < 3; c++)
                        rgb.push_back(f.at(x, y, c));
            EXPECT_TRUE(writePng(dir + "/play_practice_speed.png", f.width, f.height,
                                 PNG_COLOR_TYPE_RGB, 8, rgb));
        }
    }
    scenePlay().speedPercent = 100;
}

TEST_F(GameScreen, NotesEnterAtTheFarEndAndOnlyLongNotesHaveTails)
{
    struct TCase {
        int ahead;   // note time minus position, ms (visibleTime is 1500)
        int length;
        bool head;   // changes near the head's place
        bool tail;   // changes along the lane behind the head
    } cases[] = {
        {1500, 0, false, false},   // not on the neck yet
        {1499, 0, false, false},   // at the far end, fully transparent
        {500, 150, true, false},   // 150 ms is no sustain to show
        {500, 151, true, true},
        {1000, 5000, true, true},  // cut at the far end
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "ahead " << c.ahead << " length " << c.length);
        setSceneNotes({});
        TFrame empty = drawSceneFrame(sceneFrame(POS));
        setSceneNotes({{POS + c.ahead, 2, c.length, NOTE_SINGLE}});
        TFrame f = drawSceneFrame(sceneFrame(POS));
        // Changed pixels in bands of the red lane (x = -0.4) along the neck.
        auto changedIn = [&](float tz0, float tz1) {
            int count = 0, left, right;
            for (int y = 0; y < f.height; y++)
                if (bandColumns(y, f.width, f.height, -0.5f, -0.3f, tz0, tz1, &left, &right))
                    for (int x = left; x <= right; x++)
                        if (abs(brightness(f, x, y) - brightness(empty, x, y)) > 30)
                            count++;
            return count;
        };
        float z = -6.0f * c.ahead / 1500;
        EXPECT_EQ(changedIn(-6.0f, 1.0f) > 0, c.head || c.tail);
        if (c.head) {
            EXPECT_GT(changedIn(z - 0.05f, z + 0.05f), 2);
            // Behind the head and its base, toward the far end.
            EXPECT_EQ(changedIn(z - 0.5f, z - 0.2f) > 0, c.tail);
        }
    }
}

TEST_F(GameScreen, NeckSwingsUpInTheIntroAndDownAtTheEnding)
{
    struct TCase {
        int intro, ending, elapsed;
        float tilt, y;
    } cases[] = {
        {1, 0, 0, -25.0f, -12.0f},  // starts tilted back, far below
        {1, 0, 500, 10.0f, -7.0f},
        {1, 0, 1000, 45.0f, -2.0f},
        {0, 0, 300, 45.0f, -2.0f},
        {0, 1, 0, 45.0f, -2.0f},
        {0, 1, 1500, -60.0f, -17.0f},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "intro " << c.intro << " ending " << c.ending
                                          << " elapsed " << c.elapsed);
        TPlayFrame frame = sceneFrame(POS);
        frame.intro = c.intro;
        frame.ending = c.ending;
        frame.timeBase = getTime() - c.elapsed;
        TNeckPose pose = neckPose(frame);
        EXPECT_NEAR(pose.tilt, c.tilt, 1e-4);
        EXPECT_NEAR(pose.y, c.y, 1e-5);
    }
}

TEST_F(GameScreen, LeftyFlipMirrorsTheNeck)
{
    // Without the neck strip (its wood grain is not symmetric) and without the meter and the
    // dots beside the neck, everything on the neck mirrors: markers, a held fret, heads, tails.
    neckTexture = -1;
    perPlayerQuality = 0;
    holdSceneButtons(device, button(WIZ_BUTTON_GREEN));
    setSceneNotes({
        {POS + 100, 1 | 8, 0, NOTE_CHORD},
        {POS + 400, 2, 500, NOTE_SINGLE},
        {POS + 700, 4, 0, NOTE_HAMMER_ON},
        {POS + 900, 16 | 1, 800, NOTE_CHORD},
    });
    scenePlayer().setup.leftyFlip = 0;
    TFrame normal = drawSceneFrame(sceneFrame(POS));
    scenePlayer().setup.leftyFlip = 1;
    TFrame lefty = drawSceneFrame(sceneFrame(POS));

    // Compare the neck's surface (|x| < 0.95 of its plane, from the far end to beyond the
    // strike line) pixel by pixel with its mirror image, and with the unmirrored frame.
    int compared = 0, mirrorMisses = 0, sameMisses = 0, left, right;
    for (int y = 0; y < 240; y++) {
        if (!bandColumns(y, 320, 240, -0.95f, 0.95f, -6, 1, &left, &right))
            continue;
        for (int x = left; x <= right; x++) {
            compared++;
            if (abs(brightness(lefty, x, y) - brightness(normal, 319 - x, y)) > 90)
                mirrorMisses++;
            if (abs(brightness(lefty, x, y) - brightness(normal, x, y)) > 90)
                sameMisses++;
        }
    }
    ASSERT_GT(compared, 1000);
    EXPECT_LT(mirrorMisses, compared / 100);
    EXPECT_GT(sameMisses, 10 * mirrorMisses + 200);
}

// ---- Quality meter ----------------------------------------------------------------------------

TEST_F(GameScreen, QualityMeterOnlyWhenQualityCounts)
{
    struct TCase {
        int perPlayer;
        int quality;
        bool meter;
    } cases[] = {
        {1, 500, true},
        {1, 1000, true},
        {1, 0, true},  // a failed player still sees the empty meter
        {0, 500, false},
    };
    setSceneNotes({});
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "perPlayerQuality " << c.perPlayer << " quality " << c.quality);
        perPlayerQuality = c.perPlayer;
        scenePlayer().state.quality = c.quality;
        TFrame f = drawSceneFrame(sceneFrame(POS));
        int lit = litInNeckBand(f, -1.45f, -1.05f, -2.0f, -0.4f);
        if (c.meter)
            EXPECT_GT(lit, 150);
        else
            EXPECT_EQ(lit, 0);
    }
}

// ---- Streak dots, multiplier badge and danger pulse --------------------------------------------

// Where a point of the plane beside the neck (x across, tz along) lands on the frame.
void besidePixel(const TFrame& f, float x, float tz, int* px, int* py)
{
    float fx, fy;
    neckPixel(x, 0.0f, tz, f.width, f.height, &fx, &fy);
    *px = int(fx);
    *py = int(fy);
}

TEST_F(GameScreen, StreakDotsCountTowardTheNextMultiplierStep)
{
    struct TCase {
        int streak;
        int litDots;
    } cases[] = {{0, 0}, {1, 1}, {9, 9}, {10, 0}, {25, 5}, {29, 9}, {30, 10}, {47, 10}};
    setSceneNotes({});
    neckTexture = -1;
    perPlayerQuality = 0;
    scenePlayer().state.multiplier = 1;  // no badge over the far dots
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "streak " << c.streak);
        scenePlayer().state.streak = c.streak;
        TFrame f = drawSceneFrame(sceneFrame(POS));
        int lit = 0;
        for (int d = 0; d < 10; d++) {
            int x, y;
            besidePixel(f, 1.1f, -0.12f * d - 0.5f, &x, &y);
            // A lit dot glows yellow; an unlit one is dark grey.
            if (f.at(x, y, 0) > 200 && f.at(x, y, 1) > 140)
                lit++;
        }
        EXPECT_EQ(lit, c.litDots);
    }
}

TEST_F(GameScreen, BadgeShowsTheMultiplierFromTwo)
{
    struct TCase {
        int multiplier;
        int badge;  // nearest key colour of the badge's face; -1 none, -2 purple
    } cases[] = {{0, -1}, {1, -1}, {2, 3}, {3, 0}, {4, -2}};  // x2 blue, x3 green, x4 purple
    setSceneNotes({});
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "multiplier " << c.multiplier);
        scenePlayer().state.multiplier = c.multiplier;
        TFrame f = drawSceneFrame(sceneFrame(POS));
        // The badge stands upright facing the player at (MULTIPLIER_BADGE_X, 0.2 above the
        // neck, 1.7 along it); its coloured face shows below the label.
        double tilt = displayLoc.neckTilt * M_PI / 180.0;
        double wy = displayLoc.neckY + 0.2 * cos(tilt) + 1.7 * sin(tilt) - 0.21;
        double wz = displayLoc.neckZ + 0.2 * sin(tilt) - 1.7 * cos(tilt);
        int x = int((MULTIPLIER_BADGE_X / -wz + 1) * 0.5 * f.width);
        int y = int((1 - wy / -wz) * 0.5 * f.height);
        int r = f.at(x, y, 0), g = f.at(x, y, 1), b = f.at(x, y, 2);
        if (c.badge == -1)
            EXPECT_LT(r + g + b, 60);
        else if (c.badge == -2)
            EXPECT_TRUE(r > g + 60 && b > g + 60) << r << " " << g << " " << b;
        else
            EXPECT_EQ(nearestKeyColor(r, g, b), c.badge) << r << " " << g << " " << b;
    }
}

TEST_F(GameScreen, DangerPulseRedOnlyBelowAQuarterOfTheMeter)
{
    struct TCase {
        int quality;
        int clock;  // the frame's time mod 512 = 255 is the pulse's peak
        bool red;
    } cases[] = {
        {500, 255, false}, {256, 255, false}, {255, 255, false},  // amplitude 0 at 255
        {1, 255, true},    {100, 255, true},  {1, 0, false},      // the pulse's trough
        {0, 255, false},                                          // failed: no pulse
    };
    setSceneNotes({});
    perPlayerQuality = 1;
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "quality " << c.quality << " clock " << c.clock);
        device->timeMs = 512 * 200 + c.clock;
        updateInputs(0);  // a frame sampled at that time (this device's clock does not step)
        scenePlayer().state.quality = 600;  // the meter's lit segment differs by quality: compare the neck
        TFrame calm = drawSceneFrame(sceneFrame(POS));
        scenePlayer().state.quality = c.quality;
        TFrame f = drawSceneFrame(sceneFrame(POS));
        // The neck's face between the outer lanes, near half: redder than without the pulse?
        long redder = 0;
        int left, right;
        for (int y = 0; y < f.height; y++)
            if (bandColumns(y, f.width, f.height, -0.7f, -0.5f, -3.0f, -0.3f, &left, &right))
                for (int x = left; x <= right; x++)
                    redder += f.at(x, y, 0) - calm.at(x, y, 0);
        if (c.red)
            EXPECT_GT(redder, 2000);
        else
            EXPECT_EQ(redder, 0);
    }
}

// ---- Pause overlay ---------------------------------------------------------------------------

TEST_F(GameScreen, PauseOverlayDarkensTheFrameAndHighlightsTheCursor)
{
    setSceneNotes({{POS, 1, 0, 0}, {POS + 300, 4, 700, 0}, {POS + 600, 16, 0, 0}});
    // A streak message lying across the screen's middle, under the selection bar's rows.
    snprintf(scenePlayer().state.message, sizeof(scenePlayer().state.message), "50 Streak!");
    scenePlayer().state.messageTime = getTime() - 5;
    TFrame playing = drawSceneFrame(sceneFrame(POS));
    for (int cursor = 0; cursor < 3; cursor++) {
        SCOPED_TRACE(::testing::Message() << "cursor " << cursor);
        TPlayFrame frame = sceneFrame(POS);
        frame.pauseCursor = cursor;
        TFrame paused = drawSceneFrame(frame);

        // Below the menu the frame shows through at half brightness.
        long before = 0, after = 0;
        for (int y = 170; y < 240; y++)
            for (int x = 0; x < 320; x++) {
                before += brightness(playing, x, y);
                after += brightness(paused, x, y);
            }
        ASSERT_GT(before, 100000);
        EXPECT_NEAR(double(after) / before, 0.5, 0.08);

        // The green bar runs unbroken across the row of the highlighted entry, also where the
        // message's glyphs lie under it, left of the marker and right of the entry's text.
        int row = int((1.0 - (0.475 - 0.4 * cursor) / 2.0) * 0.5 * 240);
        int green = 0, checked = 0;
        for (int x = 0; x < 320; x++) {
            float ndc = (x + 0.5f) / 160.0f - 1.0f;
            if (!(ndc < -0.75f || ndc > 0.25f))
                continue;
            checked++;
            if (paused.at(x, row, 1) > 200 && paused.at(x, row, 0) < 80 && paused.at(x, row, 2) < 80)
                green++;
        }
        EXPECT_EQ(green, checked);
        // The other entries' rows carry no bar.
        int other = int((1.0 - (0.475 - 0.4 * ((cursor + 1) % 3)) / 2.0) * 0.5 * 240);
        EXPECT_LT(paused.at(310, other, 1), 100);
    }
}

// ---- Missing art and positions outside the song ----------------------------------------------

TEST_F(GameScreen, MissingNeckAndEffectTexturesDrawTheRestOfTheFrame)
{
    setSceneNotes({});
    scenePlayer().state.score = 12345;
    TFrame empty = drawSceneFrame(sceneFrame(POS));
    neckTexture = -1;
    effectTexture = -1;
    setSceneNotes({{POS, 4, 0, NOTE_SINGLE}, {POS + 500, 2, 900, NOTE_SINGLE}});
    TFrame bare = drawSceneFrame(sceneFrame(POS));

    // No strip, markers, meter or dots: the neck's surface stays dark beside the notes.
    EXPECT_GT(litInNeckBand(empty, -1, 1, -6, 0), 2000);
    EXPECT_LT(litInNeckBand(bare, -1, -0.55f, -6, 0), 10);
    // The notes and their tails are there, the yellow head on the strike line.
    float px, py;
    neckPixel(0.0f, 0.0f, 0.0f, 320, 240, &px, &py);
    EXPECT_EQ(nearestKeyColor(bare.at(int(px), int(py) - 1, 0), bare.at(int(px), int(py) - 1, 1),
                              bare.at(int(px), int(py) - 1, 2)),
              2);
    EXPECT_GT(litInNeckBand(bare, -0.45f, -0.35f, -5, -2), 50);  // the red tail
    // The score is drawn.
    EXPECT_GT(bare.litPixels(0, 0, 160, 60, 100), 40);
}

TEST_F(GameScreen, PositionsAndNotesFarOutsideTheSongDrawTheNeck)
{
    // Song positions long before the first note, notes at negative times and notes or sustains
    // reaching to the end of the clock's range.
    setSceneNotes({
        {-30000, 1, 0, NOTE_SINGLE},
        {-100, 3, 5000, NOTE_CHORD},
        {1000, 4, INT_MAX - 2000, NOTE_SINGLE},
        {INT_MAX - 10, 16, INT_MAX, NOTE_SINGLE},
    });
    for (int pos : {-40000, -30000, -1000, 0, 900, INT_MAX - 500}) {
        SCOPED_TRACE(::testing::Message() << "pos " << pos);
        TFrame f = drawSceneFrame(sceneFrame(pos));
        ASSERT_EQ(f.width, 320);
        EXPECT_GT(litInNeckBand(f, -1, 1, -6, 0), 2000);
    }
}

// ---- Streak message ------------------------------------------------------------------------------

TEST_F(GameScreen, StreakMessageFromItsFirstFrameToItsLast)
{
    // The message is set in the frame it is drawn (age 0): ln(0) has no value, so the frame
    // draws it at its starting angle of 140 degrees, the same as at 1 ms; a clock that stepped
    // back is treated alike.
    EXPECT_FLOAT_EQ(streakMessageAngle(0), 140.0f);
    EXPECT_FLOAT_EQ(streakMessageAngle(-20), 140.0f);
    EXPECT_FLOAT_EQ(streakMessageAngle(1), 140.0f);
    EXPECT_NEAR(streakMessageAngle(1000), logf(1000.0f) / 2.71 * 360 + 140, 0.01);

    neckTexture = -1;
    setSceneNotes({});
    scenePlayer().state.messageTime = -1;
    TFrame none = drawSceneFrame(sceneFrame(POS));
    snprintf(scenePlayer().state.message, sizeof(scenePlayer().state.message), "100 Streak!");

    struct TCase {
        int age;
        bool drawn;
    } cases[] = {{0, true}, {-20, true}, {1, true}, {999, true}, {2000, true}, {2999, true},
                 {3000, false}};
    TFrame atOne;
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "age " << c.age);
        int setAt = getTime() - c.age;
        scenePlayer().state.messageTime = setAt;
        TFrame f = drawSceneFrame(sceneFrame(POS));
        int changed = changeBetween(none, f).pixels;
        EXPECT_EQ(scenePlayer().state.messageTime, setAt);  // drawing only reads the record
        // The play's step clears a message once it is no longer drawn (a paused step judges
        // nothing else).
        TPlayInput input;
        input.time = getTime();
        input.songPos = POS;
        input.paused = true;
        TPlayEvents events;
        stepPlay(scenePlay(), input, events);
        if (c.drawn) {
            EXPECT_GT(changed, 30);
            EXPECT_EQ(scenePlayer().state.messageTime, setAt);
        } else {
            EXPECT_EQ(changed, 0);
            EXPECT_EQ(scenePlayer().state.messageTime, -1);
        }
        if (c.age == 0 || c.age == 1) {
            if (atOne.width) {
                EXPECT_TRUE(f.rgba == atOne.rgba) << "age 0 draws like age 1";
            }
            atOne = f;
        }
    }
}

// ---- The HUD: streak counter, badge clear of the lanes, hit timing, whammy -----------------

// Pixels of the rectangle (screen coordinates, -1..1 both ways) that differ between two frames.
int changedIn(const TFrame& a, const TFrame& b, float x0, float y0, float x1, float y1)
{
    int left = std::max(0, int((x0 + 1) / 2 * a.width)), right = std::min(a.width - 1, int((x1 + 1) / 2 * a.width));
    int top = std::max(0, int((1 - y1) / 2 * a.height)), bottom = std::min(a.height - 1, int((1 - y0) / 2 * a.height));
    int changed = 0;
    for (int y = top; y <= bottom; y++)
        for (int x = left; x <= right; x++) {
            int diff = 0;
            for (int c = 0; c < 3; c++)
                diff += abs(a.at(x, y, c) - b.at(x, y, c));
            changed += diff >= 60;
        }
    return changed;
}

TEST_F(GameScreen, TheStreakCounterShowsTheNotesHitInARow)
{
    setSceneNotes({});
    scenePlayer().state.multiplier = 1;
    scenePlayer().state.streak = 0;
    TFrame none = drawSceneFrame(sceneFrame(POS));
    const float x0 = STREAK_COUNTER_X - 0.3f, x1 = STREAK_COUNTER_X + 0.3f;
    const float y0 = STREAK_COUNTER_Y - 0.2f, y1 = STREAK_COUNTER_Y + 0.1f;
    TFrame previous = none;
    for (int streak : {1, 52, 1234}) {
        SCOPED_TRACE(::testing::Message() << "streak " << streak);
        scenePlayer().state.streak = streak;
        textsDrawn.clear();
        drawTextObserver = recordText;
        TFrame f = drawSceneFrame(sceneFrame(POS));
        drawTextObserver = nullptr;
        EXPECT_NE(std::find(textsDrawn.begin(), textsDrawn.end(), std::to_string(streak)),
                  textsDrawn.end());
        EXPECT_GT(changedIn(none, f, x0, y0, x1, y1), 20);
        EXPECT_GT(changedIn(previous, f, x0, y0, x1, y1), 10);  // a new number, new pixels
        previous = f;
    }
    scenePlayer().state.streak = 0;
}

// Everything the HUD draws on the neck's side of the screen: the neck-plane items alone on a
// cleared frame, so that what the badge adds can be told from the neck under it.
TFrame hudOnlyFrame()
{
    startHeadlessFrame();
    TNeckPose pose = neckPose(sceneFrame(POS));
    setFrustum(displayLoc.viewLeft, displayLoc.viewRight, displayLoc.viewBottom, displayLoc.viewTop);
    setZBuffer(0);
    drawNeckHud(scenePlayer(), pose);
    setZBuffer(1);
    setDefaultFrustum();
    return readHeadlessFrame();
}

// Pixels that differ between two frames inside the band of the neck's plane from x0 to x1
// across, over the whole length of the neck and the part in front of the strike line.
int changedInNeckBand(const TFrame& a, const TFrame& b, float x0, float x1)
{
    int changed = 0, left, right;
    for (int y = 0; y < a.height; y++)
        if (bandColumns(y, a.width, a.height, x0, x1, -6.0f, 2.0f, &left, &right))
            for (int x = left; x <= right; x++) {
                int diff = 0;
                for (int c = 0; c < 3; c++)
                    diff += abs(a.at(x, y, c) - b.at(x, y, c));
                changed += diff >= 30;
            }
    return changed;
}

// The badge (and the star ring behind it) stand right of the neck at every multiplier: the
// orange lane and the neck's edge show through untouched.
TEST_F(GameScreen, TheMultiplierBadgeNeverCoversTheOrangeLane)
{
    setSceneNotes({});
    scenePlayer().state.streak = 0;
    scenePlayer().state.multiplier = 1;
    scenePlayer().state.starActive = 0;
    TFrame bare = hudOnlyFrame();
    for (int star = 0; star < 2; star++)
        for (int multiplier = 1; multiplier <= 4; multiplier++) {
            SCOPED_TRACE(::testing::Message() << "multiplier " << multiplier << " star " << star);
            scenePlayer().state.multiplier = multiplier;
            scenePlayer().state.starActive = star;
            TFrame f = hudOnlyFrame();
            if (multiplier > 1 || star) {
                EXPECT_GT(changeBetween(bare, f).pixels, 100);  // the badge or ring is there
            }
            EXPECT_EQ(changedInNeckBand(bare, f, 0.55f, 1.05f), 0);
        }
    scenePlayer().state.starActive = 0;
    scenePlayer().state.multiplier = 1;
}

// The latest hit's timing: a cyan bar beyond the fret marker when early, a magenta one in
// front of it when late, white on it when on time; gone after HIT_MARK_MS.
TEST_F(GameScreen, EarlyAndLateHitsLeaveAMarkAtTheStrikeLine)
{
    setSceneNotes({});
    neckTexture = -1;
    const int blue = 8;
    float x = lanePosition(3, 0);
    struct TCase {
        int mark;
        int age;
        float tz;  // where the bar shows
        int colour;  // 0 none, 1 cyan, 2 magenta, 3 white
    } cases[] = {
        {HIT_MARK_EARLY, 0, -0.26f, 1},   {HIT_MARK_EARLY, HIT_MARK_MS - 1, -0.26f, 1},
        {HIT_MARK_LATE, 0, 0.26f, 2},     {HIT_MARK_ON_TIME, 10, 0.0f, 3},
        {HIT_MARK_EARLY, HIT_MARK_MS, -0.26f, 0}, {HIT_MARK_LATE, 0, -0.26f, 0},
        {HIT_MARK_EARLY, 0, 0.26f, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mark " << c.mark << " age " << c.age << " tz " << c.tz);
        scenePlayer().state.hitMark = c.mark;
        scenePlayer().state.hitMarkFrets = blue;
        scenePlayer().state.hitMarkTime = getTime() - c.age;
        TFrame f = drawSceneFrame(sceneFrame(POS));
        float fx, fy;
        neckPixel(x, 0.0f, c.tz, f.width, f.height, &fx, &fy);
        int r = f.at(int(fx), int(fy), 0), g = f.at(int(fx), int(fy), 1), b = f.at(int(fx), int(fy), 2);
        bool cyan = b > 180 && g > 150 && r < 130;
        bool magenta = r > 180 && b > 130 && g < 120;
        bool white = r > 200 && g > 200 && b > 200;
        EXPECT_EQ(cyan, c.colour == 1) << r << " " << g << " " << b;
        EXPECT_EQ(magenta, c.colour == 2) << r << " " << g << " " << b;
        EXPECT_EQ(white, c.colour == 3) << r << " " << g << " " << b;
    }
    scenePlayer().state.hitMark = HIT_MARK_NONE;
}

// The column where the lit pixels of a row near the middle lane are centred, or -1 for none.
// Lanes lie more than a tenth of the width apart there.
float tailCentre(const TFrame& f, int y)
{
    double sum = 0;
    int count = 0;
    for (int x = f.width / 2 - f.width / 25; x <= f.width / 2 + f.width / 25; x++)
        if (std::max({f.at(x, y, 0), f.at(x, y, 1), f.at(x, y, 2)}) > 60) {
            sum += x;
            count++;
        }
    return count ? float(sum / count) : -1.0f;
}

// The whammy bar of a guitar bends the tail of the note being held, as far as the bar goes
// down; a tail that is not held (grey once its head has passed), or a bar at rest, stays
// straight.
TEST_F(GameScreen, TheWhammyBarBendsTheHeldTail)
{
    neckTexture = -1;
    const int yellow = 4;
    setSceneNotes({{POS - 200, yellow, 3000, 0}});
    scenePlayer().progress[0] = 150;
    scenePlayer().state.nextNote = 1;
    struct TCase {
        float whammy;
        bool isHeld;
        bool bent;
    } cases[] = {{0.0f, true, false}, {1.0f, true, true}, {0.5f, true, true}, {1.0f, false, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "whammy " << c.whammy << " held " << c.isHeld);
        device->hasGuitar = true;
        device->whammy = c.whammy;
        holdSceneButtons(device, c.isHeld ? button(WIZ_BUTTON_YELLOW) : 0);
        EXPECT_FLOAT_EQ(getInputWhammy(0), c.whammy);
        scenePlayer().state.heldNote = c.isHeld ? 0 : -1;
        TFrame f = drawSceneFrame(sceneFrame(POS));
        // Rows of the tail between 1 and 4 units up the neck: how far its centre strays from
        // the middle of the frame, where lane 2 runs straight.
        float top, bottom, ignore;
        neckPixel(0, 0, -4.0f, f.width, f.height, &ignore, &top);
        neckPixel(0, 0, -1.0f, f.width, f.height, &ignore, &bottom);
        float stray = 0;
        int rows = 0;
        for (int y = int(top); y <= int(bottom); y++) {
            float centre = tailCentre(f, y);
            if (centre < 0)
                continue;
            rows++;
            stray = std::max(stray, fabsf(centre - (f.width - 1) / 2.0f));
        }
        EXPECT_GT(rows, 10);
        if (c.bent)
            EXPECT_GT(stray, 2.0f);
        else
            EXPECT_LT(stray, 1.0f);
    }
    device->hasGuitar = false;
    device->whammy = 0.0f;
    holdSceneButtons(device, 0);
}

}  // namespace
