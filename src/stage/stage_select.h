// The stage menu shown after a song is chosen: every folder under ./stage plus "Random Stage".
#pragma once
#include "menu/menu.h"

// One stage folder of the menu, with its icon when the folder has one.
class TStageItem : public TMenuItemBase {
public:
    // Takes a copy of the folder name; icon is an index in TEXTURE_STAGE or -1.
    TStageItem(const char* name, int icon);
    ~TStageItem() override;
    TStageItem(const TStageItem&) = delete;
    TStageItem& operator=(const TStageItem&) = delete;
    void draw(TMenu* menu, int row) override;
    void drawSelected(TMenu* menu, int row) override;
    int select(TMenu* menu) override;

    char* name;  // the folder name below ./stage, owned by the item
    char title[64];  // what the menu shows: the stage's own name or the folder's made readable
    int icon;    // the folder's icon.png in TEXTURE_STAGE, -1 when it has none
};

// The first row: picks one of the stage items at random.
class TStageRandomItem : public TMenuItemBase {
public:
    void draw(TMenu* menu, int row) override;
    void drawSelected(TMenu* menu, int row) override;
    int select(TMenu* menu) override;
};

// The title of the stage in folder `folder` of stageRoot: the first line of its `name` file
// when that holds anything, else the folder name made readable ("concert_hall" and
// "concert-hall" become "Concert Hall"). Always terminated, cut to size.
void stageTitle(const char* stageRoot, const char* folder, char* title, int size);

// The item chosen in the open stage menu, or null; null again once the menu is gone, so it never
// points at a deleted item.
extern TStageItem* selectedStage;

// 1: a stage was chosen and loaded, or there is none to choose; 0: the player backed out or
// ./stage cannot be opened.
int selectStage();
