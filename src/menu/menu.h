// The menu framework: vertical menus of items over the fire background, and the full-screen
// dialogs built on the same look (status line, message box, on-screen keyboard).
#pragma once

class TMenu;

// Any row of a menu. The menu owns its items and deletes them through this base.
class TMenuItemBase {
public:
    virtual ~TMenuItemBase() {}
    // Draws the item in screen row `row` (0 = the top visible row).
    virtual void draw(TMenu* menu, int row) = 0;
    // Draws the highlight behind the item in row `row`.
    virtual void drawSelected(TMenu* menu, int row) = 0;
    // The item was chosen: 1 closes the menu reporting this item, anything else stays.
    virtual int select(TMenu* menu) = 0;
};

class TDefaultMenuItem;
typedef int (*TMenuCallback)(TMenu* menu, TDefaultMenuItem* item);

// A text row that calls a function when chosen. A null callback makes a row that only leaves
// the menu; a callback returning -1 closes the menu, any other value keeps it open.
class TDefaultMenuItem : public TMenuItemBase {
public:
    TDefaultMenuItem(const char* text, TMenuCallback callback);
    void draw(TMenu* menu, int row) override;
    void drawSelected(TMenu* menu, int row) override;
    int select(TMenu* menu) override;
    // Copies at most 31 characters of text (null reads as empty).
    void changeText(const char* text);

    char text[32];
    TMenuCallback callback;
};

class TMenu {
public:
    TMenu();
    ~TMenu();
    TMenu(const TMenu&) = delete;
    TMenu& operator=(const TMenu&) = delete;

    // Appending hands the item to the menu, which deletes it with itself (at once, and null is
    // returned, in the unlikely case that there is no memory left to hold it).
    TDefaultMenuItem* addItem(const char* text, TMenuCallback callback);
    TDefaultMenuItem* addItem(TDefaultMenuItem* item);
    void addCustomItem(TMenuItemBase* item);
    // Takes over who drives the menu, the network indicator and the number of rows shown.
    void copySettings(TMenu* from);

    // One frame of input and drawing, without reading the device or presenting the frame
    // (the caller calls updateInputs before and flipBuffers after). Returns -1 for an empty
    // menu, 1 when the chosen item closed the menu, 2 when the player backed out, else 0.
    int runNoLoop();
    // Runs frames until the menu closes, the frame that closes it shown too: the index of the
    // chosen item, or -1 when the player backed out or the menu is empty.
    int run();

    int itemCount;
    TMenuItemBase** items;
    int selected;      // the highlighted item
    int firstVisible;  // the item shown in row 0
    int player;        // whose buttons drive the menu: 0..4, or -1 for any player
    int showNetStatus; // non-zero: draw the network indicator
    int visibleRows;   // rows shown at once
    const char* notice = nullptr;  // a line run() shows at the foot of the screen, or null
    // Called by run() every frame after the menu is drawn, or null: work that goes on while the
    // menu is in use (the main menu's library scan) and what it shows.
    void (*eachFrame)() = nullptr;

private:
    bool append(TMenuItemBase* item);
    void scrollToSelection();
    void drawNetIndicator();
};

// One particle of the fire background; dead once life drops to 0 or below.
struct TFireParticle {
    float x, y;    // position at depth -10
    float vx, vy;  // movement per frame
    float fade;    // life lost per frame
    float size;    // sprite half size
    float life;
};
const int FIRE_PARTICLES = 100;
extern TFireParticle fireParticle[FIRE_PARTICLES];

// Draws one frame of the fire background (every menu-style screen draws it first).
void drawFire();
// Draws the game's name at the top of a menu-style screen.
void drawGameTitle();

// Alpha of the network indicator at time `timeMs`: a 1024 ms triangle wave while the network is
// not ready yet, steady 255 once it is.
int netIndicatorAlpha(int ready, int timeMs);

