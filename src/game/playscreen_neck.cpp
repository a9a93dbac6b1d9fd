// The neck of one player: the tilted fretboard strip scrolling with the song, the beat lines of
// the tempo map over it, the red danger pulse of a player close to failing, the star-power glow,
// the fret markers at the strike line, and the notes with their sustain tails travelling toward
// the player.
//
// Everything is placed in the neck frame: x across the neck, ty the height above its surface,
// tz along it (0 = strike line, -6 = the far end where notes enter).
#include <algorithm>
#include <cmath>
#include <vector>

#include "chart/chart.h"
#include "device/frame_sample.h"
#include "device/input_wiz.h"
#include "device/system_wiz.h"
#include "player/player.h"
#include "game/playscreen.h"
#include "play/play_drums.h"
#include "play/play_star.h"
#include "render/gl_api.h"
#include "render/models.h"
#include "render/video.h"


float lanePosition(int lane, int lefty)
{
    double x = lefty ? 0.8 - 0.4 * lane : 0.4 * lane - 0.8;
    return static_cast<float>(x);
}

// The neck frame of this frame's pose at (tx, ty, tz), turned (rotY, rotX2, rotZ).
void neckFrame(const TNeckPose& pose, float tx, float ty, float tz, float rotY, float rotX2,
               float rotZ)
{
    setDrawPos(0.0f, pose.y, displayLoc.neckZ, pose.tilt, tx, ty, tz, rotY, rotX2, rotZ);
}

// A player below a quarter of the meter sees the neck pulse red, stronger the lower it is.
static void drawDangerPulse(const TPlayerPlay& pp, const TNeckPose& pose)
{
    const TPlayerState& pl = pp.state;
    if (pl.quality < 1 || pl.quality > 255)
        return;
    int k = 255 - pl.quality;
    int t = frameTime() % 512;
    if (t > 255)
        t = 511 - t;
    int alpha = t * k / 255;
    neckFrame(pose, 0.0f, -0.02f, -1.0f, 0.0f, 90.0f, 0.0f);
    drawQuad(1.0f, 3.0f, keyColor[1], alpha);
    neckFrame(pose, 0.0f, -0.02f, -5.0f, 0.0f, 90.0f, 0.0f);
    drawQuadFade(1.0f, 1.0f, keyColor[1], alpha, 0);
}

// Six pieces of the strip cover the neck from the far end to beyond the strike line; scroll is
// the phase (0..1) of the two-unit texture repeat, so the frets move in step with the notes.
static void drawNeckStrip(float s, const TNeckPose& pose)
{
    int fadeTop = static_cast<int>(s * 255);
    neckFrame(pose, 0.0f, -0.01f, s - 6.0f, 0.0f, 90.0f, 0.0f);
    drawTexturedQuadFade(TEXTURE_GAME, neckTexture, 0.0f, 0.0f, 1.0f, s, 1.0f, s, fadeTop, 0);
    neckFrame(pose, 0.0f, -0.01f, s - 5.0f, 0.0f, 90.0f, 0.0f);
    drawTexturedQuadFade(TEXTURE_GAME, neckTexture, 0.0f, s, 1.0f, 1.0f - s, 1.0f, 1.0f - s, 255,
                         fadeTop);
    neckFrame(pose, 0.0f, -0.01f, s - 4.0f, 0.0f, 90.0f, 0.0f);
    drawTexturedQuad(TEXTURE_GAME, neckTexture, 0.0f, 0.0f, 1.0f, s, 1.0f, s, 255);
    for (int piece = 0; piece < 3; piece++) {
        neckFrame(pose, 0.0f, -0.01f, 2.0f * s - 3.0f + 2.0f * piece, 0.0f, 90.0f, 0.0f);
        drawTexturedQuad(TEXTURE_GAME, neckTexture, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 255);
    }
}

// A line across the neck on every beat of the tempo map, heavier on the first beat of a
// measure. Each is placed like a note of its time, so the lines move exactly with the notes;
// they lie over the scrolling strip and run on past the strike line as far as the neck goes.
static void drawBeatLines(const TPlayerPlay& pp, int pos, const TNeckPose& pose)
{
    const TPlayerState& pl = pp.state;
    // Gold, so they read apart from the strip's own silver fret bars.
    static const int lineColor[3] = {255, 205, 110};
    const std::vector<TBeatLine>& beats = track.beats;
    const long long visible = pl.visibleTime;
    long long from = pos - visible / 6;
    auto first = std::lower_bound(beats.begin(), beats.end(), from,
                                  [](const TBeatLine& b, long long t) { return b.time < t; });
    for (auto line = first; line != beats.end(); ++line) {
        long long ahead = static_cast<long long>(line->time) - pos;
        if (ahead >= visible)
            break;
        float z = -NECK_LENGTH * static_cast<float>(ahead) / static_cast<float>(visible);
        int alpha = z < -4.0f ? static_cast<int>((z + 6.0f) * 127) : 255;
        // Farther lines are drawn longer along the neck by about what the perspective takes
        // away, so every line keeps its thickness on screen and none thins out to nothing.
        float grow = 1.0f - 0.27f * std::min(z, 0.0f);
        neckFrame(pose, 0.0f, -0.008f, z, 0.0f, 90.0f, 0.0f);
        if (line->measure)
            drawQuad(0.97f, 0.018f * grow * grow, lineColor, alpha * 220 / 255);
        else
            drawQuad(0.97f, 0.009f * grow * grow, lineColor, alpha * 160 / 255);
    }
}

// The best path shown in practice, with the song time its label appears at for each.
struct TPathMark {
    TPathActivation activation;
    int labelFrom;
};
static std::vector<TPathMark> pathMarks;

void showBestPath(const std::vector<TPathActivation>& activations)
{
    pathMarks.clear();
    for (const TPathActivation& a : activations) {
        // One beat of the tempo map before the activation (the beat is taken at its time).
        double perMs = beatPosition(&track.beats, a.start) - beatPosition(&track.beats, a.start - 1);
        int beatMs = perMs > 0 ? (int)std::lround(1.0 / perMs) : STAR_DEFAULT_BEAT_MS;
        pathMarks.push_back(TPathMark{a, a.start - beatMs});
    }
}

void drawBestPathLabel(int pos)
{
    for (const TPathMark& mark : pathMarks) {
        if (pos >= mark.labelFrom && pos <= mark.activation.start) {
            drawTextCenter("Star power now", 0.0f, 0.36f, 1.6f);
            return;
        }
    }
}

// A line across the neck at each activation of the best path (star colour) and at each end
// (white), placed like a note of that time.
static void drawBestPathLines(const TPlayerPlay& pp, int pos, const TNeckPose& pose)
{
    static const int endColor[3] = {235, 235, 235};
    const long long visible = pp.state.visibleTime;
    for (const TPathMark& mark : pathMarks) {
        for (int end = 0; end < 2; end++) {
            long long ahead = (long long)(end ? mark.activation.end : mark.activation.start) - pos;
            if (ahead < -visible / 6 || ahead >= visible)
                continue;
            float z = -NECK_LENGTH * static_cast<float>(ahead) / static_cast<float>(visible);
            int alpha = z < -4.0f ? static_cast<int>((z + 6.0f) * 127) : 255;
            float grow = 1.0f - 0.27f * std::min(z, 0.0f);
            neckFrame(pose, 0.0f, -0.007f, z, 0.0f, 90.0f, 0.0f);
            drawQuad(1.0f, 0.035f * grow * grow, end ? endColor : starColor, alpha);
        }
    }
}

// Star power on: the neck glows in the star colour, brightest along its edges.
static void drawStarGlow(const TPlayerPlay& pp, const TNeckPose& pose)
{
    const TPlayerState& pl = pp.state;
    if (!pl.starActive)
        return;
    neckFrame(pose, 0.0f, -0.006f, -3.0f, 0.0f, 90.0f, 0.0f);
    drawQuad(1.0f, 3.0f, starColor, 70);
    for (float edge : {-0.97f, 0.97f}) {
        neckFrame(pose, edge, -0.004f, -2.5f, 0.0f, 90.0f, 0.0f);
        drawQuadFade(0.035f, 3.5f, starColor, 255, 60);
    }
}

static void drawFretMarkers(const TPlayerPlay& pp, int frets, const TNeckPose& pose)
{
    for (int k = 0; k < 5; k++) {
        neckFrame(pose, lanePosition(k, pp.setup.leftyFlip), -0.005f, 0.0f, 0.0f, 90.0f, 0.0f);
        if (frets & (1 << k))
            drawEffect(7, 0.2f, keyColor[k], 255);
        else
            drawEffect(6, 0.2f, keyColor[k], 172);
    }
}

// A held tail bent by the whammy bar: short pieces along the tail, each pushed sideways on a
// wave that runs along it, as far as TAIL_BEND times the bar's travel (0..1).
const float TAIL_BEND = 0.12f;
const float TAIL_PIECE = 0.06f;  // half length of one piece

// One stretch of a tail from its centre tz along the neck: the core, and for the note being
// held two glowing strips along its sides, wider the further the whammy bar is down.
static void drawTailPiece(float x, float tz, float halfLength, float w, bool held,
                          int const* color, int alpha, const TNeckPose& pose)
{
    neckFrame(pose, x, 0.0f, tz, 0.0f, 90.0f, 0.0f);
    drawQuad(0.03f, halfLength, color, alpha);
    if (!held)
        return;
    float glow = 0.03f * w + 0.03f;
    neckFrame(pose, x + 0.06f + 0.03f * w, 0.0f, tz, 90.0f, 90.0f, 0.0f);
    drawQuadFade(halfLength, glow, color, 0, alpha);
    neckFrame(pose, x - 0.06f - 0.03f * w, 0.0f, tz, 90.0f, 90.0f, 0.0f);
    drawQuadFade(halfLength, glow, color, alpha, 0);
}

// The sustain tail of one lane of a note, cut at the far end of the neck; the note being held
// glows, and the whammy bar bends it.
static void drawTail(const TPlayerPlay& pp, int i, int lane, float x, int pos, int const* color,
                     int alpha, const TNeckPose& pose)
{
    const TNote& note = *pp.notes[i];
    long long ahead = static_cast<long long>(note.time) - pos;
    long long visible = pp.state.visibleTime;
    long long length = lane >= 0 && note.endsApart ? note.laneLength[lane] : note.length;
    if (ahead + length > visible)
        length = visible - ahead;
    long long half = length / 2;
    float tz = -NECK_LENGTH * static_cast<float>(ahead + half) / static_cast<float>(visible);
    float halfLength = NECK_LENGTH * static_cast<float>(half) / static_cast<float>(visible);
    bool held = pp.state.heldNote == i || (lane >= 0 && pp.state.laneHeld[lane] == i);
    float w = held ? pp.state.whammy : 0.0f;
    if (w <= 0.0f) {
        drawTailPiece(x, tz, halfLength, w, held, color, alpha, pose);
        return;
    }
    float wave = static_cast<float>(frameTime() % 1000) * 0.00628f;  // one cycle a second
    float from = tz - halfLength, to = tz + halfLength;
    for (float at = from; at < to; at += 2 * TAIL_PIECE) {
        float piece = std::min(TAIL_PIECE, (to - at) / 2);
        float centre = at + piece;
        float shift = TAIL_BEND * w * sinf(centre * 2.5f + wave);
        drawTailPiece(x + shift, centre, piece, w, true, color, alpha, pose);
    }
}

// The head of one lane of a note: the dark base, then the gem, or the ring of a hammer-on. A
// tap is the ring with a white core, so it reads apart from a hammer-on's dark hollow.
// slot is the gem's colour slot: the lane's, or the star slot for a note of a phrase.
void drawHead(const TNote& note, int lane, int slot, float x, float z, int const* color,
              int alpha, const TNeckPose& pose, const TNoteModels& models)
{
    T3DModel* base = models.base ? models.base : defaultNoteBgModel;
    T3DModel* gem = note.fretOnly() ? models.pull : models.note;
    if (!gem)
        gem = note.fretOnly() ? defaultNotePullModel : defaultNoteModel;
    neckFrame(pose, x, 0.01f, z, 0.0f, 0.0f, 0.0f);
    // Models carry their own vertex colours; a texture left bound by the quads before would
    // multiply them by whatever texel sits at its corner (transparent in an atlas).
    GL->glDisable(GL_TEXTURE_2D);
    if (base)
        base->Draw(lane, noColor, noteModelType, alpha);
    if (gem)
        gem->Draw(slot, color, noteModelType, alpha);
    if (note.type == NOTE_TAP) {
        static const int white[3] = {255, 255, 255};
        // Above the ring's top, turned 45 degrees: a white diamond filling its hollow.
        neckFrame(pose, x, 0.085f, z, 45.0f, 90.0f, 0.0f);
        drawQuad(0.07f, 0.07f, white, alpha);
    }
}

// An open note: a bar across all five lanes in its own colour on a dark border. An open
// hammer-on has a dark slot along its middle, as a hammer-on's ring is hollow; an open tap a
// white one, as a tap has a white core.
static void drawOpenHead(const TNote& note, float z, int const* color, int alpha,
                         const TNeckPose& pose)
{
    // As long along the neck as a gem, so it reads as a note and not as a line.
    neckFrame(pose, 0.0f, 0.02f, z, 0.0f, 90.0f, 0.0f);
    drawQuad(0.93f, 0.1f, noColor, alpha);
    neckFrame(pose, 0.0f, 0.03f, z, 0.0f, 90.0f, 0.0f);
    drawQuad(0.88f, 0.075f, color, alpha);
    if (note.fretOnly()) {
        static const int white[3] = {255, 255, 255};
        neckFrame(pose, 0.0f, 0.04f, z, 0.0f, 90.0f, 0.0f);
        drawQuad(0.78f, 0.025f, note.type == NOTE_TAP ? white : noColor, alpha);
    }
}

static void drawNotes(const TPlayerPlay& pp, int pos, const TNeckPose& pose,
                      const TNoteModels& models)
{
    const TPlayerState& pl = pp.state;
    const long long visible = pl.visibleTime;
    int phrase = -1;
    for (int i = pl.firstNote; i < (int)pp.notes.size(); i++) {
        const TNote* note = pp.notes[i];
        long long ahead = static_cast<long long>(note->time) - pos;
        if (ahead >= visible)
            break;
        float z = -NECK_LENGTH * static_cast<float>(ahead) / static_cast<float>(visible);
        int alpha = z < -4.0f ? static_cast<int>((z + 6.0f) * 127) : 255;
        // Notes of a failed player and notes left behind unplayed turn grey.
        bool passed = ahead < -0.05 * visible && i != pl.heldNote;
        bool gray = pl.quality < 1 || passed;
        bool star = starNote(pp, note->time, &phrase);
        bool hit = pp.progress[i] != 0;
        if (note->frets == 0) {
            int const* color = gray ? grayColor : star ? starColor : openColor;
            // An open sustain trails down the middle of the neck.
            if (note->length > 150)
                drawTail(pp, i, -1, 0.0f, pos, color, alpha, pose);
            if (!hit)
                drawOpenHead(*note, z, color, alpha, pose);
            continue;
        }
        for (int k = 0; k < 5; k++) {
            if (!(note->frets & (1 << k)))
                continue;
            bool laneHeld = pl.laneHeld[k] == i;
            int const* color = gray && !laneHeld ? grayColor : star ? starColor : keyColor[k];
            float x = lanePosition(k, pp.setup.leftyFlip);
            int length = note->endsApart ? note->laneLength[k] : note->length;
            if (length > 150)
                drawTail(pp, i, k, x, pos, color, alpha, pose);
            if (!hit)
                drawHead(*note, k, star ? MODEL_SLOT_STAR : k, x, z, color, alpha, pose, models);
        }
    }
}

void drawNeck(const TPlay& play, const TPlayerPlay& pp, int pos, const TNeckPose& pose,
              const TNoteModels& models)
{
    const TPlayerState& pl = pp.state;
    // A record that was never set up for a song has no visibility yet; one millisecond keeps
    // the divisions below finite.
    float visible = static_cast<float>(pl.visibleTime > 0 ? pl.visibleTime : 1);
    float phase = static_cast<float>(pos + 10000LL) / visible * 3.0f;
    float s = static_cast<float>(fmod(phase, 1.0));
    // The 10000 keeps the phase positive in any ordinary lead-in; a song moved far earlier by
    // its delay still gets a phase in 0..1 rather than pieces of negative length.
    if (s < 0.0f)
        s += 1.0f;

    setPlayerFrustum(displayLoc.viewLeft, displayLoc.viewRight, displayLoc.viewBottom,
                     displayLoc.viewTop);
    drawDangerPulse(pp, pose);
    drawNeckStrip(s, pose);
    if (pl.visibleTime > 0)
        drawBeatLines(pp, pos, pose);
    if (pl.visibleTime > 0 && !pathMarks.empty())
        drawBestPathLines(pp, pos, pose);
    drawStarGlow(pp, pose);
    if (playsDrums(pp)) {
        drawDrumMarkers(pp, pose);
        if (pl.visibleTime > 0)
            drawDrumNotes(play, pp, pos, pose, models);
        return;
    }
    drawFretMarkers(pp, pl.frets, pose);
    if (pl.visibleTime > 0)
        drawNotes(pp, pos, pose, models);
}
