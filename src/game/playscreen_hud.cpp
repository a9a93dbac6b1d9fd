// What the play screen shows beside and over the neck: from the effect atlas the quality meter
// on the left, the streak dots and the multiplier badge on the right, the battery warning, and
// the flames on the frets of the note being held; the early / late mark of the latest hit; in plain quads the star-power energy bar on
// the left beyond the meter. Drawn without depth test, in
// the neck's tilted frame so they lie on the same plane as the neck.
#include <cstdlib>

#include "chart/chart.h"
#include "device/frame_sample.h"
#include "device/input_wiz.h"
#include "device/random_wiz.h"
#include "player/player.h"
#include "game/playscreen.h"
#include "play/play.h"
#include "play/play_drums.h"
#include "device/system_wiz.h"
#include "render/video.h"

enum {
    CELL_FLAME = 0,
    CELL_MULTIPLIER_BADGE_X2 = 1,
    CELL_MULTIPLIER_BADGE_X4 = 3,
    CELL_DOT_UNLIT = 4,
    CELL_DOT_LIT = 5,
    CELL_MARKER_PRESSED = 7,
    CELL_METER_LOW = 8,
    CELL_NEEDLE = 11,
    CELL_METER_LOW_LIT = 12,
};

// A point at (tx, ty, tz) of the plane tilted like the neck, whose origin sits at x across.
static void besideNeck(float x, const TNeckPose& pose, float ty, float tz)
{
    setDrawPos(x, pose.y, displayLoc.neckZ, pose.tilt, 0.0f, ty, tz, 0.0f, 90.0f, 0.0f);
}

// Three segment backgrounds from low (near the player) to high, the lit segment of the
// current third, and the needle from tz -0.62 (empty) to -1.72 (full).
static void drawQualityMeter(const TPlayerPlay& pp, const TNeckPose& pose)
{
    const TPlayerState& pl = pp.state;
    for (int segment = 0; segment < 3; segment++) {
        besideNeck(-1.2f, pose, -0.012f + 0.001f * segment, -0.8f - 0.4f * segment);
        drawEffect(CELL_METER_LOW + segment, 0.26f, 255);
    }
    int lit = pl.quality > 666 ? 2 : pl.quality > 333 ? 1 : pl.quality > 0 ? 0 : -1;
    if (lit >= 0) {
        besideNeck(-1.2f, pose, -0.009f, -0.8f - 0.4f * lit);
        drawEffect(CELL_METER_LOW_LIT + lit, 0.26f, 255);
    }
    besideNeck(-1.15f, pose, 0.008f, -0.0011f * pl.quality - 0.62f);
    drawEffect(CELL_NEEDLE, 0.17f, 255);
}

// Ten dots counting the notes toward the next multiplier step; all lit from a streak of 30.
static void drawStreakDots(const TPlayerPlay& pp, const TNeckPose& pose)
{
    const TPlayerState& pl = pp.state;
    for (int d = 0; d < 10; d++) {
        float tz = -0.12f * d - 0.5f;
        besideNeck(1.1f, pose, 0.001f * d - 0.01f, tz);
        drawEffect(CELL_DOT_UNLIT, 0.1f, 255);
        if (pl.streak > 29 || d < pl.streak % 10) {
            besideNeck(1.1f, pose, 0.001f * d - 0.0095f, tz);
            drawEffect(CELL_DOT_LIT, 0.1f, 255);
        }
    }
}

// The star-power energy bar lies on the plane left of the neck beyond the quality meter, from
// ENERGY_NEAR away from the player: four quarters, each the fill of one phrase. From half a
// bar on, when star power can be switched on, the fill pulses; while it is on it glows white.
const float ENERGY_X = -1.2f;
const float ENERGY_NEAR = -2.05f;
const float ENERGY_LENGTH = 1.6f;

static void drawEnergyBar(const TPlayerPlay& pp, const TNeckPose& pose)
{
    const TPlayerState& pl = pp.state;
    besideNeck(ENERGY_X, pose, -0.012f, ENERGY_NEAR - ENERGY_LENGTH / 2);
    drawQuad(0.11f, ENERGY_LENGTH / 2 + 0.03f, noColor, 210);
    float filled = static_cast<float>(ENERGY_LENGTH * pl.starEnergy);
    if (filled > 0.0f) {
        int alpha = 255;
        if (!pl.starActive && pl.starEnergy >= STAR_ACTIVATION_MIN) {
            int t = frameTime() % 600;
            alpha = 150 + (t < 300 ? t : 600 - t) * 105 / 300;
        }
        besideNeck(ENERGY_X, pose, -0.011f, ENERGY_NEAR - filled / 2);
        drawQuad(0.08f, filled / 2, starColor, alpha);
        if (pl.starActive) {
            static const int white[3] = {255, 255, 255};
            besideNeck(ENERGY_X, pose, -0.0105f, ENERGY_NEAR - filled / 2);
            drawQuad(0.03f, filled / 2, white, 200);
        }
    }
    for (int quarter = 1; quarter < 4; quarter++) {
        besideNeck(ENERGY_X, pose, -0.01f, ENERGY_NEAR - ENERGY_LENGTH * quarter / 4);
        drawQuad(0.09f, 0.012f, noColor, 255);
    }
}

// The badge stands upright, turned back against the tilt so it faces the player, right of the
// streak dots: its left edge (and that of the star ring) stays clear of the neck's edge at 1.0
// and of the dots out to 1.2, so it never hides the orange lane. While star power doubles the
// points a ring in the star colour stands behind it.

static void drawMultiplierBadge(const TPlayerPlay& pp, const TNeckPose& pose)
{
    const TPlayerState& pl = pp.state;
    if (pl.starActive) {
        setDrawPos(MULTIPLIER_BADGE_X, pose.y, displayLoc.neckZ, pose.tilt, 0.0f, 0.2f, -1.72f, 0.0f,
                   -pose.tilt, 0.0f);
        drawEffect(CELL_MARKER_PRESSED, 0.52f, starColor, 255);
    }
    if (pl.multiplier <= 1)
        return;
    int cell = pl.multiplier < 4 ? CELL_MULTIPLIER_BADGE_X2 + pl.multiplier - 2 : CELL_MULTIPLIER_BADGE_X4;
    setDrawPos(MULTIPLIER_BADGE_X, pose.y, displayLoc.neckZ, pose.tilt, 0.0f, 0.2f, -1.7f, 0.0f, -pose.tilt,
               0.0f);
    drawEffect(cell, 0.4f, 255);
}

// The timing of the latest hit, for HIT_MARK_MS: a short bar on each lane of the note, beyond
// the fret marker when the hit came early, in front of it when late, on it when on time. The
// side tells it apart as well as the colour does.
const int hitEarlyColor[3] = {60, 220, 255};
const int hitLateColor[3] = {255, 70, 200};
const int hitOnTimeColor[3] = {255, 255, 255};
const float HIT_MARK_OFFSET = 0.26f;  // just clear of the marker's half size 0.2

static void drawHitMark(const TPlayerPlay& pp, const TNeckPose& pose)
{
    const TPlayerState& pl = pp.state;
    int age = frameTime() - pl.hitMarkTime;
    if (pl.hitMark == HIT_MARK_NONE || age < 0 || age >= HIT_MARK_MS)
        return;
    const int* color = pl.hitMark == HIT_MARK_EARLY ? hitEarlyColor
                       : pl.hitMark == HIT_MARK_LATE ? hitLateColor
                                                     : hitOnTimeColor;
    float tz = pl.hitMark == HIT_MARK_EARLY ? -HIT_MARK_OFFSET
               : pl.hitMark == HIT_MARK_LATE ? HIT_MARK_OFFSET
                                             : 0.0f;
    if (playsDrums(pp)) {
        // Drum lanes are laid out by kit: one mark across the neck.
        setDrawPos(0.0f, pose.y, displayLoc.neckZ, pose.tilt, 0.0f, 0.003f, tz, 0.0f, 90.0f, 0.0f);
        drawQuad(0.9f, 0.035f, color, 255);
        return;
    }
    int lanes = pl.hitMarkFrets ? pl.hitMarkFrets : 0x04;  // an open note: the middle lane
    for (int k = 0; k < 5; k++) {
        if (!(lanes & (1 << k)))
            continue;
        float x = lanePosition(k, pp.setup.leftyFlip);
        setDrawPos(0.0f, pose.y, displayLoc.neckZ, pose.tilt, x, 0.003f, tz, 0.0f, 90.0f, 0.0f);
        drawQuad(0.15f, 0.035f, color, 255);
    }
}

static void drawBatteryWarning(int p, const TNeckPose& pose)
{
    // The handheld reports -1 (no reading), which as unsigned is never low.
    if (static_cast<unsigned>(getInputBatteryLevel(p)) >= 30)
        return;
    setDrawPos(0.0f, pose.y, displayLoc.neckZ, pose.tilt, 0.0f, 0.0f, -4.0f, 0.0f, -pose.tilt, 0.0f);
    drawMenuObject(2, 0.5f, 200);
}

// A flame on each fret of the held note, facing the viewer at the strike line, turned by a new
// random angle every frame so it flickers. An open note burns on every lane.
static void drawFlames(const TPlayerPlay& pp, const TNeckPose& pose)
{
    const TPlayerState& pl = pp.state;
    int lanes = 0;
    if (pl.heldNote >= 0)
        lanes = pp.notes[pl.heldNote]->frets ? pp.notes[pl.heldNote]->frets : 0x1F;
    for (int k = 0; k < PLAY_LANES; k++)
        if (pl.laneHeld[k] >= 0)
            lanes |= 1 << k;
    for (int k = 0; k < 5; k++) {
        if (!(lanes & (1 << k)))
            continue;
        float x = pp.setup.leftyFlip ? 0.6f - 0.4f * k * 0.75f : 0.4f * k * 0.75f - 0.6f;
        float roll = static_cast<float>(randomBelow(RANDOM_COSMETIC, 360));
        setDrawPos(x, 0.75f * pose.y, 0.75f * displayLoc.neckZ, 0, 0, 0, 0, 0, 0, roll);
        drawEffect(CELL_FLAME, 0.3f, 255);
    }
}

void drawNeckHud(const TPlayerPlay& pp, const TNeckPose& pose)
{
    if (perPlayerQuality)
        drawQualityMeter(pp, pose);
    drawEnergyBar(pp, pose);
    drawStreakDots(pp, pose);
    drawMultiplierBadge(pp, pose);
    drawHitMark(pp, pose);
    drawBatteryWarning(pp.number, pose);
    drawFlames(pp, pose);
}
