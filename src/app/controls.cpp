// The Controls screen: the menu of the key sets, the list of a set's actions with their keys,
// and the prompt that takes the next key pressed for one of them. Keys are checked against
// every action of both sets, so no key ever does two things; the settings menu saves the map
// when it closes.
#include "app/controls.h"

#include "device/input_wiz.h"
#include "device/strfunc.h"
#include "render/screen_loop.h"
#include "render/screen_name.h"
#include "render/video.h"

const char* const keyActionName[KEY_ACTIONS] = {
    "Green fret", "Red fret", "Yellow fret", "Blue fret", "Orange fret", "Strum up",
    "Strum down", "Confirm", "Back", "Pause", "Volume up", "Volume down", "Star power",
};

static const char* const setName[KEYMAP_SETS] = {"Keyboard keys 1", "Keyboard keys 2"};

void keyConflict(int set, int action, int key, char* line, int size)
{
    line[0] = 0;
    if (key == 0)
        return;
    for (int s = 0; s < KEYMAP_SETS; s++)
        for (int a = 0; a < KEY_ACTIONS; a++) {
            if ((s == set && a == action) || getKeyboardKey(s * KEYMAP_SIZE + a) != key)
                continue;
            char name[32];
            keyboardKeyName(key, name, sizeof name);
            if (s == set)
                nprintf(line, size, "%s is already %s", name, keyActionName[a]);
            else
                nprintf(line, size, "%s is already %s of %s", name, keyActionName[a],
                        setName[s]);
            return;
        }
}

bool mapKey(int set, int action, int key, char* line, int size)
{
    keyConflict(set, action, key, line, size);
    if (line[0])
        return false;
    setKeyboardKey(set * KEYMAP_SIZE + action, key);
    return true;
}

namespace {

int editedSet = 0;

// "Green fret  F1", or "none" for a key not mapped.
void rowText(int action, char* text, int size)
{
    char name[32];
    int key = getKeyboardKey(editedSet * KEYMAP_SIZE + action);
    keyboardKeyName(key, name, sizeof name);
    nprintf(text, size, "%s: %s", keyActionName[action], key && name[0] ? name : "none");
}

int actionOf(TMenu* menu)
{
    return menu->selected;
}

// Waits for the next key and gives it to the chosen action; a key another action has is
// refused with a line that says which, and the prompt waits on.
int askForKey(TMenu* menu, TDefaultMenuItem* item)
{
    int action = actionOf(menu);
    char refused[96] = "";
    bool done = false;
    TScreenName screen("Controls: press a key");
    runScreen(1, [&] {
        drawFire();
        drawGameTitle();
        char prompt[64];
        nprintf(prompt, sizeof prompt, "Press the key for %s", keyActionName[action]);
        drawTextCenterWidth(setName[editedSet], 0.0f, 0.45f, 1.0f, 2.0f);
        drawTextCenterWidth(prompt, 0.0f, 0.2f, 1.1f, 2.4f);
        drawTextCenterWidth(refused, 0.0f, -0.1f, 1.1f, 1.6f);
        int key = keyDownThisFrame();
        if (key != 0 && mapKey(editedSet, action, key, refused, sizeof refused))
            done = true;
        return done ? SCREEN_LAST_FRAME : SCREEN_STAY;
    });
    char text[32];
    rowText(action, text, sizeof text);
    item->changeText(text);
    return 0;
}

int editKeySet(TMenu* parent, TDefaultMenuItem* item)
{
    editedSet = parent->selected < KEYMAP_SETS ? parent->selected : 0;
    (void)item;
    TScreenName screen(setName[editedSet]);
    TMenu menu;
    menu.copySettings(parent);
    menu.visibleRows = 6;  // the list scrolls above the line at the foot
    menu.notice = "Choose an action, then press its key";
    for (int a = 0; a < KEY_ACTIONS; a++) {
        char text[32];
        rowText(a, text, sizeof text);
        menu.addItem(text, askForKey);
    }
    menu.addItem("Back", nullptr);
    menu.run();
    return 0;
}

}  // namespace

int controlsMenu(TMenu* parent, TDefaultMenuItem*)
{
    TScreenName screen("Controls");
    TMenu menu;
    if (parent)
        menu.copySettings(parent);
    for (const char* name : setName)
        menu.addItem(name, editKeySet);
    menu.addItem("Back", nullptr);
    menu.run();
    return 0;
}
