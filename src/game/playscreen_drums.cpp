// The drum neck: four lanes of pads (five on a five-lane kit) with the kick as a bar across the
// whole neck. Toms are the note gems, cymbals flat plates with a white rim, an accent sits on a
// white plate and a ghost is small and faint; a 2x kick has a white stripe through its bar. A
// fill that will switch star power on is shaded on the neck with its last note in the star
// colour, and a roll is a lane of colour along the pads it is played on. A lefty player sees the
// pads mirrored; the kick stays across the neck.
#include <algorithm>

#include "chart/chart.h"
#include "game/playscreen.h"
#include "play/play_drums.h"
#include "play/play_star.h"
#include "player/player.h"
#include "render/gl_api.h"
#include "render/models.h"
#include "render/video.h"

namespace {

struct TDrumLane {
    int pad;    // PAD_*
    int color;  // index into keyColor
};

const TDrumLane fourLanes[4] = {{PAD_RED, 1}, {PAD_YELLOW, 2}, {PAD_BLUE, 3}, {PAD_GREEN, 0}};
const TDrumLane fiveLanes[5] = {{PAD_RED, 1}, {PAD_YELLOW, 2}, {PAD_BLUE, 3}, {PAD_GREEN, 4},
                                {PAD_FIVE_GREEN, 0}};
// The kick is orange, as on most kits' charts; on a five-lane kit, where orange is a pad, violet.
const int fiveKickColor[3] = {170, 90, 255};
const int white[3] = {255, 255, 255};

const TDrumLane* lanesOf(int kit, int* count)
{
    *count = kit == DRUM_KIT_FIVE ? 5 : 4;
    return kit == DRUM_KIT_FIVE ? fiveLanes : fourLanes;
}

const int* kickColor(int kit)
{
    return kit == DRUM_KIT_FIVE ? fiveKickColor : keyColor[4];
}

// Lane k of count across the neck, mirrored for a lefty player.
float drumLaneX(int k, int count, int lefty)
{
    float step = count == 5 ? 0.4f : 0.45f;
    float x = (static_cast<float>(k) - (count - 1) / 2.0f) * step;
    return lefty ? -x : x;
}

float neckZ(long long ahead, long long visible)
{
    return -NECK_LENGTH * static_cast<float>(ahead) / static_cast<float>(visible);
}

int fadeAlpha(float z)
{
    return z < -4.0f ? static_cast<int>((z + 6.0f) * 127) : 255;
}

void drawKick(const TNote& note, float z, int const* color, int alpha, const TNeckPose& pose)
{
    // Thicker than a beat line, on a dark border, so the two never look alike.
    neckFrame(pose, 0.0f, 0.015f, z, 0.0f, 90.0f, 0.0f);
    drawQuad(0.93f, 0.06f, noColor, alpha);
    neckFrame(pose, 0.0f, 0.02f, z, 0.0f, 90.0f, 0.0f);
    drawQuad(0.9f, 0.042f, color, alpha);
    if (note.doubleKick) {
        neckFrame(pose, 0.0f, 0.025f, z, 0.0f, 90.0f, 0.0f);
        drawQuad(0.84f, 0.018f, white, alpha);
    }
}

// A cymbal: a flat diamond plate with a white rim, lying on the neck above the lane.
void drawCymbal(float x, float z, int const* color, int alpha, float size, const TNeckPose& pose)
{
    neckFrame(pose, x, 0.03f, z, 45.0f, 90.0f, 0.0f);
    drawQuad(0.125f * size, 0.125f * size, white, alpha);
    neckFrame(pose, x, 0.035f, z, 45.0f, 90.0f, 0.0f);
    drawQuad(0.1f * size, 0.1f * size, color, alpha);
}

// The shaded stretch of a fill, and where it ends.
void drawFill(const TTimeRange& fill, int pos, long long visible, const TNeckPose& pose)
{
    long long from = std::max<long long>((long long)fill.start - pos, 0);
    long long to = std::min<long long>((long long)fill.end - pos, visible);
    if (to <= from)
        return;
    float zFrom = neckZ(from, visible), zTo = neckZ(to, visible);
    neckFrame(pose, 0.0f, -0.003f, (zFrom + zTo) / 2, 0.0f, 90.0f, 0.0f);
    drawQuad(0.95f, (zFrom - zTo) / 2, starColor, 90);
    if ((long long)fill.end - pos <= visible) {
        neckFrame(pose, 0.0f, -0.002f, zTo, 0.0f, 90.0f, 0.0f);
        drawQuad(0.95f, 0.02f, starColor, 230);
    }
}

void drawRolls(const TPlayerPlay& pp, int pos, long long visible, const TNeckPose& pose)
{
    if (!pp.rolls)
        return;
    int count;
    const TDrumLane* lanes = lanesOf(pp.drumKit, &count);
    for (const TDrumRoll& roll : *pp.rolls) {
        long long from = std::max<long long>((long long)roll.start - pos, -visible / 6);
        long long to = std::min<long long>((long long)roll.end - pos, visible);
        if (to <= from)
            continue;
        float zFrom = neckZ(from, visible), zTo = neckZ(to, visible);
        for (int k = 0; k < count; k++) {
            if (!(roll.pads & lanes[k].pad))
                continue;
            neckFrame(pose, drumLaneX(k, count, pp.setup.leftyFlip), 0.004f, (zFrom + zTo) / 2,
                      0.0f, 90.0f, 0.0f);
            drawQuad(0.13f, (zFrom - zTo) / 2, keyColor[lanes[k].color], 110);
        }
    }
}

// The fill's last note: the one that switches star power on.
int fillLastNote(const TPlayerPlay& pp, const TTimeRange& fill)
{
    if (pp.state.fillLive)
        return pp.state.fillLastNote;
    int last = -1;
    for (int i = pp.state.nextNote; i < (int)pp.notes.size() && pp.notes[i]->time <= fill.end; i++)
        if (pp.notes[i]->time >= fill.start)
            last = i;
    return last;
}

}  // namespace

void drawDrumMarkers(const TPlayerPlay& pp, const TNeckPose& pose)
{
    int count;
    const TDrumLane* lanes = lanesOf(pp.drumKit, &count);
    neckFrame(pose, 0.0f, -0.004f, 0.0f, 0.0f, 90.0f, 0.0f);
    drawQuad(0.95f, 0.02f, kickColor(pp.drumKit), 200);
    for (int k = 0; k < count; k++) {
        neckFrame(pose, drumLaneX(k, count, pp.setup.leftyFlip), -0.005f, 0.0f, 0.0f, 90.0f, 0.0f);
        drawEffect(6, 0.2f, keyColor[lanes[k].color], 172);
    }
}

void drawDrumNotes(const TPlay& play, const TPlayerPlay& pp, int pos, const TNeckPose& pose,
                   const TNoteModels& models)
{
    const TPlayerState& pl = pp.state;
    const long long visible = pl.visibleTime;
    int count;
    const TDrumLane* lanes = lanesOf(pp.drumKit, &count);
    TTimeRange fill = {0, -1};
    int fillNote = -1;
    if (drumFillShowing(play, pp, pos, &fill)) {
        drawFill(fill, pos, visible, pose);
        fillNote = fillLastNote(pp, fill);
    }
    drawRolls(pp, pos, visible, pose);

    int phrase = -1;
    for (int i = pl.firstNote; i < (int)pp.notes.size(); i++) {
        const TNote& note = *pp.notes[i];
        long long ahead = static_cast<long long>(note.time) - pos;
        if (ahead >= visible)
            break;
        bool star = starNote(pp, note.time, &phrase) || i == fillNote;
        if (pp.progress[i] != 0)
            continue;
        float z = neckZ(ahead, visible);
        int alpha = fadeAlpha(z);
        bool gray = pl.quality < 1 || ahead < -0.05 * visible;
        int pads = i < (int)pp.pads.size() ? pp.pads[i] & ~pp.padsHit[i] : note.frets;
        if (pads & PAD_KICK)
            drawKick(note, z, gray ? grayColor : star ? starColor : kickColor(pp.drumKit), alpha, pose);
        for (int k = 0; k < count; k++) {
            int pad = lanes[k].pad;
            if (!(pads & pad))
                continue;
            int const* color = gray ? grayColor : star ? starColor : keyColor[lanes[k].color];
            float x = drumLaneX(k, count, pp.setup.leftyFlip);
            bool ghost = (note.ghosts & pad) != 0;
            int a = ghost ? alpha * 2 / 5 : alpha;
            if (note.accents & pad) {
                neckFrame(pose, x, 0.006f, z, 0.0f, 90.0f, 0.0f);
                drawQuad(0.19f, 0.095f, white, alpha);
            }
            if (note.cymbals & pad)
                drawCymbal(x, z, color, a, ghost ? 0.7f : 1.0f, pose);
            else
                drawHead(note, lanes[k].color, star ? MODEL_SLOT_STAR : lanes[k].color, x, z,
                         color, a, pose, models);
        }
    }
}
