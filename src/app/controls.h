// The Controls screen of the settings menu: the keyboard's two key sets, one action at a time.
#pragma once

#include "menu/menu.h"

// The settings menu's "Controls": a menu of the key sets, each opening its list of actions.
int controlsMenu(TMenu* parent, TDefaultMenuItem* item);

// The actions a key set maps, in the order of the keyboard map's entries.
const int KEY_ACTIONS = 13;
extern const char* const keyActionName[KEY_ACTIONS];

// Why a key cannot take an action of a key set (0..1): the line saying which action of which
// set already has it, into line; "" when it can (it is no key of play, or is already this one's).
void keyConflict(int set, int action, int key, char* line, int size);
// Gives the action of the set the key, unless keyConflict refuses it; true when it was given.
bool mapKey(int set, int action, int key, char* line, int size);
