// What the play screen shows beside and over the neck, all cut from the effect atlas: the
// quality meter on the left, the streak dots and the multiplier badge on the right, the battery
// warning, and the flames on the frets of the note being held. Drawn without depth test, in
// the neck's tilted frame so they lie on the same plane as the neck.
#include <cstdlib>

#include "chart/chart.h"
#include "device/input_wiz.h"
#include "game/game.h"
#include "game/player.h"
#include "game/playscreen.h"
#include "render/video.h"

enum {
    CELL_FLAME = 0,
    CELL_BADGE_X2 = 1,
    CELL_BADGE_X4 = 3,
    CELL_DOT_UNLIT = 4,
    CELL_DOT_LIT = 5,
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
static void drawQualityMeter(const TPlayer& pl, const TNeckPose& pose)
{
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
static void drawStreakDots(const TPlayer& pl, const TNeckPose& pose)
{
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

// The badge stands upright, turned back against the tilt so it faces the player.
static void drawMultiplierBadge(const TPlayer& pl, const TNeckPose& pose)
{
    if (pl.multiplier <= 1)
        return;
    int cell = pl.multiplier < 4 ? CELL_BADGE_X2 + pl.multiplier - 2 : CELL_BADGE_X4;
    setDrawPos(1.2f, pose.y, displayLoc.neckZ, pose.tilt, 0.0f, 0.2f, -1.7f, 0.0f, -pose.tilt, 0.0f);
    drawEffect(cell, 0.4f, 255);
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
static void drawFlames(const TPlayer& pl, const TNeckPose& pose)
{
    if (!pl.heldNote)
        return;
    int lanes = pl.heldNote->frets ? pl.heldNote->frets : 0x1F;
    for (int k = 0; k < 5; k++) {
        if (!(lanes & (1 << k)))
            continue;
        float x = pl.leftyFlip ? 0.6f - 0.4f * k * 0.75f : 0.4f * k * 0.75f - 0.6f;
        float roll = static_cast<float>(rand() % 360);
        setDrawPos(x, 0.75f * pose.y, 0.75f * displayLoc.neckZ, 0, 0, 0, 0, 0, 0, roll);
        drawEffect(CELL_FLAME, 0.3f, 255);
    }
}

void drawNeckHud(int p, const TNeckPose& pose)
{
    const TPlayer& pl = player[p];
    if (perPlayerQuality)
        drawQualityMeter(pl, pose);
    drawStreakDots(pl, pose);
    drawMultiplierBadge(pl, pose);
    drawBatteryWarning(p, pose);
    drawFlames(pl, pose);
}
