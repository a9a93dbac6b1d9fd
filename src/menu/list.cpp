/*
 * Shared arithmetic and drawing for scrolling lists: the caller keeps the selected and first
 * visible rows, passes them in and stores what comes back.
 */
#include "menu/list.h"

#include "audio/audio.h"
#include "device/input_wiz.h"
#include "player/player.h"
#include "render/video.h"

int listMoveHighlight(int selected, int count, uint32_t press)
{
    // An empty list keeps its selection, and the remainders below never divide by zero.
    if (count <= 0)
        return selected;
    if (press & INPUT_MENU_UP) {
        // Adding count first keeps the remainder from going negative: with 5 rows, up from 0 gives
        // 4.
        selected = (count + selected - 1) % count;
        playCrunch();
    }
    if (press & INPUT_MENU_DOWN) {
        selected = (selected + 1) % count;
        playCrunch();
    }
    return selected;
}

int listFirstVisible(int firstVisible, int selected, int rows)
{
    if (rows < 1)
        rows = 1;
    if (selected < firstVisible)
        firstVisible = selected;
    // Scrolls just far enough: with 5 rows from 0, selecting 7 gives 3, showing 3 to 7.
    if (firstVisible + rows <= selected)
        firstVisible = selected - rows + 1;
    return firstVisible < 0 ? 0 : firstVisible;
}

void drawListMore(int firstVisible, int rows, int count, bool foot)
{
    if (firstVisible > 0)
        drawText("More...", -0.85f, 0.7f, 1.0f);
    if (foot && firstVisible + rows < count)
        drawText("More...", -0.85f, -0.95f, 1.0f);
}

// The marker's line at depth -2 is half the bar's height at depth -4: both sit on the same
// ray from the eye.
void drawHighlightBar(float barY, float halfHeight, float markerX, float markerSize,
                      float halfWidth, float barX)
{
    setDrawPos(barX, barY, -4.0f);
    drawQuad(halfWidth, halfHeight, keyColor[0], 255);
    // A size of zero or less draws the bar alone.
    if (markerSize <= 0)
        return;
    setDrawPos(markerX, barY / 2, -2.0f);
    drawMenuObject(1, markerSize, 255);
}
