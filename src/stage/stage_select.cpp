// The stage menu: "Random Stage" and one row per entry under ./stage in name order, each with
// its icon; the chosen stage is loaded before the menu goes away.
#include "stage/stage_select.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "device/random_wiz.h"
#include "device/strfunc.h"
#include "menu/list.h"
#include "player/player.h"
#include "render/video.h"
#include "stage/stage.h"
#include "render/screen_name.h"

TStageItem* selectedStage = nullptr;

TStageItem::TStageItem(const char* name, int icon) : name(strdup(name ? name : "")), icon(icon)
{
    stageTitle("./stage", this->name, title, sizeof title);
}

// Word breaks become spaces and every word starts with a capital; the rest stays as written.
static void readableFolderName(const char* folder, char* title, int size)
{
    nprintf(title, (unsigned)size, "%s", folder);
    bool wordStart = true;
    for (char* c = title; *c; c++) {
        if (*c == '_' || *c == '-') {
            *c = ' ';
            wordStart = true;
        } else if (*c == ' ') {
            wordStart = true;
        } else {
            if (wordStart && *c >= 'a' && *c <= 'z')
                *c = (char)(*c - 'a' + 'A');
            wordStart = false;
        }
    }
}

void stageTitle(const char* stageRoot, const char* folder, char* title, int size)
{
    if (size <= 0)
        return;
    title[0] = 0;
    char path[1024];
    nprintf(path, sizeof path, "%s/%s/name", stageRoot, folder);
    if (FILE* file = fopen(path, "r")) {
        char line[128];
        if (fgets(line, sizeof line, file)) {
            line[strcspn(line, "\r\n")] = 0;
            nprintf(title, (unsigned)size, "%s", trim(line));
        }
        fclose(file);
    }
    if (!title[0])
        readableFolderName(folder, title, size);
}

TStageItem::~TStageItem()
{
    free(name);
}

// Rows are 0.2 apart from y 0.5 down; the name sits right of a 2:1 icon, or further left
// where there is no icon.
void TStageItem::draw(TMenu*, int row)
{
    float y = 0.5f - 0.2f * row;
    if (icon < 0) {
        drawText(title, -0.65f, y, 1.5f);
        return;
    }
    setDrawPos(-1.35f, 1.7625f - 0.6f * row, -3.0f);
    setZBuffer(0);
    drawTexturedQuad(TEXTURE_STAGE, icon, 0, 0, 1, 1, 0.6f, 0.3f, 255);
    setZBuffer(1);
    drawText(title, -0.25f, y, 1.5f);
}

// The highlight of both item kinds: the bar covers the row's icon, the marker sits left of it.
static void drawStageHighlight(int row)
{
    drawHighlightBar(2.35f - 0.8f * row, 0.4f, -1.55f, 0.4f);
}

void TStageItem::drawSelected(TMenu*, int row)
{
    drawStageHighlight(row);
}

int TStageItem::select(TMenu*)
{
    playIn();
    selectedStage = this;
    return 1;
}

void TStageRandomItem::draw(TMenu*, int row)
{
    drawText("Random Stage", -0.65f, 0.5f - 0.2f * row, 1.5f);
}

void TStageRandomItem::drawSelected(TMenu*, int row)
{
    drawStageHighlight(row);
}

// Item 0 is this one; the stages are items 1 .. itemCount - 1, each equally likely.
int TStageRandomItem::select(TMenu* menu)
{
    playIn();
    selectedStage = nullptr;
    if (menu->itemCount > 1) {
        int r = randomBelow(RANDOM_FLOW, menu->itemCount - 1) + 1;
        selectedStage = dynamic_cast<TStageItem*>(menu->items[r]);
    }
    return 1;
}

// The entries of ./stage not starting with '.', files included, sorted byte by byte so the
// menu reads the same on every machine. False when the folder cannot be opened.
static bool listStageFolders(std::vector<std::string>* names)
{
    DIR* dir = opendir("./stage");
    if (!dir)
        return false;
    while (struct dirent* entry = readdir(dir)) {
        if (entry->d_name[0] != '.')
            names->push_back(entry->d_name);
    }
    closedir(dir);
    std::sort(names->begin(), names->end(),
              [](const std::string& a, const std::string& b) { return strcmp(a.c_str(), b.c_str()) < 0; });
    return true;
}

int selectStage()
{
    freeTextures(TEXTURE_STAGE);
    std::vector<std::string> names;
    if (!listStageFolders(&names))
        return 0;
    if (names.empty())
        return 1;  // nothing to choose: play goes on with the stage loaded before, if any

    TScreenName screen("Stages");
    TMenu menu;
    menu.addCustomItem(new TStageRandomItem());
    char iconPath[1024];
    for (const std::string& name : names) {
        nprintf(iconPath, sizeof iconPath, "./stage/%s/icon.png", name.c_str());
        menu.addCustomItem(new TStageItem(name.c_str(), loadTexture(iconPath, TEXTURE_STAGE)));
    }

    selectedStage = nullptr;
    menu.visibleRows = 8;
    int result = 0;
    if (menu.run() != -1 && selectedStage) {
        loadStage(selectedStage->name);
        result = 1;
    }
    selectedStage = nullptr;
    return result;
}
