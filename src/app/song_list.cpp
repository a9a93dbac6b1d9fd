// The song list: walks the song tree one folder at a time, eight rows at once, and returns the
// song the player confirms (or a random one on the pause key).
#include <cstdlib>

#include "app/flow.h"
#include "audio/audio.h"
#include "device/input_wiz.h"
#include "player/player.h"
#include "library/library_cache.h"
#include "library/readdir.h"
#include "render/video.h"
#include "device/strfunc.h"
#include "render/screen_name.h"

namespace {

// The list a folder's entries live in: its parent's contents, or the top level.
TDirList* listHolding(TDirEntry* entry)
{
    return entry->parent ? entry->parent->getDirList() : getBaseDirList();
}

int indexIn(TDirList* list, TDirEntry* entry)
{
    for (int i = 0; i < list->count; i++)
        if (list->entries[i] == entry)
            return i;
    return 0;
}

// The root a folder lies under decides its symbol: the main song folder or the second one.
int baseKindOf(TDirEntry* entry)
{
    while (entry->parent)
        entry = entry->parent;
    return entry->base ? entry->base->kind : 0;
}

// The medal of the highest difficulty played: a small icon per difficulty, two back to back for
// Expert.
void drawMedal(int difficulty, int row)
{
    static const int medalObject[4] = {5, 0, 1, 1};
    if (difficulty < 0 || difficulty > 3)
        return;
    float y = 0.88125f - 0.3f * row;
    setDrawPos(-1.4f, y, -1.5f);
    drawMenuObject(medalObject[difficulty], 0.13f, 255);
    if (difficulty == 3) {
        setDrawPos(-1.4f, y, -1.5f, 0.0f, 0.0f, 0.0f, 0.0f, 180.0f, 0.0f, 0.0f);
        drawMenuObject(1, 0.13f, 255);
    }
}

void drawRow(TDirEntry* entry, int row)
{
    float y = 0.6f - 0.2f * row;
    if (entry->kind == DIRENTRY_SONG && entry->songInfo) {
        TSongInfo* info = entry->songInfo;
        drawMedal(info->difficultyDone(), row);
        drawText(info->name, -0.65f, y, 1.5f);
        if (info->artist)
            drawText(info->artist, -0.55f, y - 0.09f, 1.5f);
        if (info->unlock_id)
            drawTextRight(info->unlock_id, 1.0f, y - 0.09f, 1.5f);
        return;
    }
    drawText(entry->name, -0.65f, y, 1.5f);
    char symbol[2] = {(char)(FONT_FOLDER + baseKindOf(entry)), 0};
    drawText(symbol, -0.55f, y - 0.09f, 1.5f);
}

void drawSongList(TDirList* list, int selected, int firstVisible)
{
    int h = selected - firstVisible;
    setDrawPos(0.0f, 2.35f - 0.8f * h, -4.0f);
    drawQuad(4.0f, 0.4f, keyColor[0], 255);
    setDrawPos(-1.5f, 1.175f - 0.4f * h, -2.0f);
    drawMenuObject(1, 0.4f, 255);
    if (firstVisible > 0)
        drawText("More...", -0.85f, 0.7f, 1.0f);
    if (firstVisible + SONG_LIST_ROWS < list->count)
        drawText("More...", -0.85f, -0.95f, 1.0f);
    for (int r = 0; r < SONG_LIST_ROWS && firstVisible + r < list->count; r++)
        drawRow(list->entries[firstVisible + r], r);
}

TDirEntry* randomSong()
{
    scanGameLibrary();
    TDirList* top = getBaseDirList();
    int n = top->songCount();
    if (n == 0)
        return nullptr;
    return top->songNum(rand() % n);
}

}  // namespace

int songListFirstVisible(int firstVisible, int selected)
{
    if (firstVisible > selected)
        return selected;
    if (selected - firstVisible >= SONG_LIST_ROWS)
        return selected - (SONG_LIST_ROWS - 1);
    return firstVisible;
}

// "Songs" at the top of the library, "Songs: <folder>" inside a folder.
static void nameSongList(TScreenName& screen, TDirList* list)
{
    TDirEntry* folder = list->count > 0 ? list->entries[0]->parent : nullptr;
    char name[48];
    if (folder)
        nprintf(name, sizeof name, "Songs: %s", folder->name);
    else
        nprintf(name, sizeof name, "Songs");
    screen.rename(name);
}

TDirEntry* selectSong(TDirEntry* current)
{
    TScreenName screen("Songs");
    scanGameLibrary();
    TDirList* list = getBaseDirList();
    int selected = 0;
    if (current && current->parent) {
        list = current->parent->getDirList();
        selected = indexIn(list, current);
    } else if (current) {
        selected = indexIn(list, current);
    }
    if (list->count == 0) {
        showMessage("No songs found...");
        return nullptr;
    }
    int firstVisible = 0;
    for (;;) {
        drawFire();
        updateInputs(1);
        uint32_t press = getInputPress(-1);
        if (press & INPUT_MENU_UP) {
            selected = selected > 0 ? selected - 1 : list->count - 1;
            playCrunch();
        }
        if (press & INPUT_MENU_DOWN) {
            selected = selected < list->count - 1 ? selected + 1 : 0;
            playCrunch();
        }
        if (press & INPUT_PAUSE)
            return randomSong();
        firstVisible = songListFirstVisible(firstVisible, selected);
        if (press & INPUT_MENU_CONFIRM) {
            playIn();
            TDirEntry* entry = list->entries[selected];
            if (entry->kind == DIRENTRY_SONG)
                return entry;
            TDirList* inside = entry->getDirList();
            if (inside->count > 0) {
                list = inside;
                selected = 0;
                firstVisible = 0;
            }
        } else if (press & INPUT_MENU_BACK) {
            playOut();
            TDirEntry* folder = list->count > 0 ? list->entries[0]->parent : nullptr;
            if (!folder)
                return nullptr;
            list = listHolding(folder);
            selected = indexIn(list, folder);
        }
        // A list just entered or left gets its window before it is drawn.
        firstVisible = songListFirstVisible(firstVisible, selected);
        nameSongList(screen, list);
        drawSongList(list, selected, firstVisible);
        drawTextCenter("Chordvolt", 0.0f, 0.8f, 3.0f);
        flipBuffers();
    }
}
