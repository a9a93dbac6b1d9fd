#include "menu/menu.h"

#include <cstdlib>
#include <cstring>

#include "audio/audio.h"
#include "device/frame_sample.h"
#include "device/input_wiz.h"
#include "device/net_wiz.h"
#include "device/random_wiz.h"
#include "device/strfunc.h"
#include "device/system_wiz.h"
#include "menu/list.h"
#include "player/player.h"
#include "render/screen_loop.h"
#include "render/video.h"

TFireParticle fireParticle[FIRE_PARTICLES];

TDefaultMenuItem::TDefaultMenuItem(const char* label, TMenuCallback cb) : callback(cb)
{
    text[0] = 0;
    changeText(label);
}

void TDefaultMenuItem::changeText(const char* label)
{
    nprintf(text, sizeof text, "%s", label ? label : "");
}

void TDefaultMenuItem::draw(TMenu*, int row)
{
    drawText(text, -0.48f, (float)(0.4 - 0.2 * row), 2.0f);
}

// The highlight bar behind the row, the selection marker at its left.
void TDefaultMenuItem::drawSelected(TMenu*, int row)
{
    double d = 0.4 - 0.2 * row + 0.04;
    drawHighlightBar((float)(4 * d), 0.2f, -1.2f, 0.4f);
}

int TDefaultMenuItem::select(TMenu* menu)
{
    if (!callback) {
        playOut();
        return 1;
    }
    playIn();
    if (callback(menu, this) == -1) {
        playOut();
        return 1;
    }
    return 0;
}

TMenu::TMenu()
    : itemCount(0), items(nullptr), selected(0), firstVisible(0), player(-1), showNetStatus(1),
      visibleRows(32)
{
}

TMenu::~TMenu()
{
    for (int i = 0; i < itemCount; i++)
        delete items[i];
    free(items);
}

// The array grows by one slot per item: menus are built once and hold a handful of rows.
bool TMenu::append(TMenuItemBase* item)
{
    if (!item)
        return false;  // every row must be drawable and selectable
    TMenuItemBase** grown =
        static_cast<TMenuItemBase**>(realloc(items, sizeof(TMenuItemBase*) * (itemCount + 1)));
    if (!grown) {
        delete item;  // the menu owns what it was given, even when it cannot keep it
        return false;
    }
    items = grown;
    items[itemCount++] = item;
    return true;
}

TDefaultMenuItem* TMenu::addItem(const char* text, TMenuCallback callback)
{
    return addItem(new TDefaultMenuItem(text, callback));
}

TDefaultMenuItem* TMenu::addItem(TDefaultMenuItem* item)
{
    return append(item) ? item : nullptr;
}

void TMenu::addCustomItem(TMenuItemBase* item)
{
    append(item);
}

void TMenu::copySettings(TMenu* from)
{
    player = from->player;
    showNetStatus = from->showNetStatus;
    visibleRows = from->visibleRows;
}

// Keeps the highlighted row on screen: the window follows the selection by the smallest step.
// An owner or a callback may have set the highlight from outside: it is kept inside the list.
void TMenu::scrollToSelection()
{
    if (selected < 0 || selected >= itemCount)
        selected = 0;
    firstVisible = listFirstVisible(firstVisible, selected, visibleRows);
}

int netIndicatorAlpha(int ready, int timeMs)
{
    if (ready)
        return 255;
    int a = (timeMs / 2) % 512;
    return a <= 255 ? a : 511 - a;
}

void TMenu::drawNetIndicator()
{
    setDrawPos(1.6f, -1.6f, -2.0f);
    drawMenuObject(3, 0.15f, netIndicatorAlpha(netStatus(), frameTime()));
}

int TMenu::runNoLoop()
{
    if (itemCount <= 0 || !items)
        return -1;
    if (selected < 0 || selected >= itemCount)
        selected = 0;  // set from outside: never index past the list

    uint32_t press = getInputPress(player);
    selected = listMoveHighlight(selected, itemCount, press);

    int result = 0;
    if ((press & INPUT_MENU_CONFIRM) && items[selected]->select(this) == 1)
        result = 1;
    // Backing out wins over a selection in the same frame; the item's select has still run.
    if (press & INPUT_MENU_BACK) {
        playOut();
        result = 2;
    }

    scrollToSelection();
    items[selected]->drawSelected(this, selected - firstVisible);
    if (showNetStatus)
        drawNetIndicator();

    drawListMore(firstVisible, visibleRows, itemCount);
    for (int r = 0; r < visibleRows && firstVisible + r < itemCount; r++)
        items[firstVisible + r]->draw(this, r);
    return result;
}

void drawGameTitle()
{
    drawTextCenter("Chordvolt", 0.0f, 0.8f, 3.0f);
}

int TMenu::run()
{
    if (itemCount <= 0)
        return -1;
    int r = 0;
    runScreen(1, [&] {
        drawFire();
        r = runNoLoop();
        drawGameTitle();
        if (notice)
            drawTextCenter(notice, 0.0f, -0.85f, 1.0f);
        if (eachFrame)
            eachFrame();
        return r == 0 ? SCREEN_STAY : SCREEN_LAST_FRAME;
    });
    return r == 1 ? selected : -1;
}

// Colour of a particle by its remaining life: white-yellow while young, then orange, then red.
static void fireColor(float life, int color[3])
{
    color[0] = 255;
    if (life > 0.7) {
        color[1] = 255;
        color[2] = (int)((life - 0.7) * 255 * 3);
    } else if (life > 0.4) {
        color[1] = (int)((life - 0.4) * 255 * 3);
        color[2] = 0;
    } else {
        color[1] = 0;
        color[2] = 0;
    }
}

static void rebirth(TFireParticle& p)
{
    // The draws come in this order so a seeded generator gives the same fire every run.
    p.x = (float)((randomBelow(RANDOM_COSMETIC, 200) - 100) * 0.1);
    p.y = -11.0f;
    p.vx = (float)((randomBelow(RANDOM_COSMETIC, 200) - 100) * 0.001);
    p.vy = (float)((randomBelow(RANDOM_COSMETIC, 200) - 100) * 0.001);
    p.fade = (float)((randomBelow(RANDOM_COSMETIC, 50) + 75) * 0.0001);
    p.life = (float)((randomBelow(RANDOM_COSMETIC, 50) + 50) * 0.01);
    p.size = (float)((randomBelow(RANDOM_COSMETIC, 75) + 50) * 0.01);
}

void drawFire()
{
    setZBuffer(0);
    for (TFireParticle& p : fireParticle) {
        if (p.life <= 0)
            rebirth(p);
        setDrawPos(p.x, p.y, -10.0f);
        int color[3];
        fireColor(p.life, color);
        drawMenuObject(4, p.size, color, (int)(p.life * 255));
        p.x += p.vx;
        p.y += p.vy;
        p.life -= p.fade;
    }
    setZBuffer(1);
}
