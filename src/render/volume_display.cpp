// The volume display: for about a second after the volume buttons were used, a small panel at
// the top of the screen shows the new master volume over whatever screen is up (menus, the play
// screen, loading), so the player sees what the buttons did.
#include "render/volume_display.h"

#include "device/frame_sample.h"
#include "device/input_wiz.h"
#include "device/system_wiz.h"
#include "device/strfunc.h"
#include "render/gl_api.h"
#include "render/text.h"
#include "render/texture.h"
#include "render/view.h"

namespace {

const int shownMs = 900;   // fully visible
const int fadeMs = 300;    // then fading out
const int segments = 10;   // one per volume step of the buttons

const int panelColor[3] = {10, 10, 20};
const int frameColor[3] = {150, 150, 170};
const int litColor[3] = {60, 220, 90};
const int unlitColor[3] = {60, 60, 70};

// Alpha 0..255 of the display at elapsed milliseconds after the last change.
int displayAlpha(int elapsed)
{
    if (elapsed < 0 || elapsed >= shownMs + fadeMs)
        return 0;
    if (elapsed < shownMs)
        return 255;
    return 255 * (shownMs + fadeMs - elapsed) / fadeMs;
}

// The panel covers the menus' title, which would otherwise stick out at its sides.
void drawPanel(int volume, int alpha)
{
    const float y = 0.8f;
    // A near-opaque panel with a thin light frame, so it reads clearly over a busy screen.
    setDrawPos(0.0f, y, -1.0f);
    drawQuad(0.635f, 0.165f, frameColor, alpha * 220 / 255);
    drawQuad(0.62f, 0.15f, panelColor, alpha * 240 / 255);

    char text[32];
    nprintf(text, sizeof text, "Volume %i%%", volume);
    drawTextCenter(text, 0.0f, y + 0.02f, 2.0f);

    // The level as a row of segments, lit up to the volume.
    const float width = 0.088f, step = 0.1f;
    float x = -step * (segments - 1) / 2.0f;
    for (int i = 0; i < segments; i++, x += step) {
        bool lit = volume >= (i + 1) * 100 / segments;
        setDrawPos(x, y - 0.07f, -1.0f);
        drawQuad(width / 2, 0.03f, lit ? litColor : unlitColor, alpha);
    }
}

}  // namespace

void drawVolumeDisplay()
{
    int changedAt;
    if (!GL || !volumeKeysUsed(&changedAt))
        return;
    int alpha = displayAlpha(frameTime() - changedAt);
    if (alpha <= 0)
        return;

    // Whatever the screen set up (the play screen's own projection, the depth test), the panel
    // is drawn flat on top in the menus' projection; the screen's state is put back afterwards.
    int depth = zBufferState();
    setZBuffer(0);
    GL->glMatrixMode(GL_PROJECTION);
    GL->glPushMatrix();
    setDefaultFrustum();
    drawPanel(GetVolume(), alpha);
    GL->glMatrixMode(GL_PROJECTION);
    GL->glPopMatrix();
    GL->glMatrixMode(GL_MODELVIEW);
    setZBuffer(depth);
}
