// The play modes and the settings screen, reached from the main menu. Each returns 0 so the
// player lands back on the main menu.
#pragma once

class TMenu;
class TDefaultMenuItem;

int quickPlay(TMenu* menu, TDefaultMenuItem* item);
int practicePlay(TMenu* menu, TDefaultMenuItem* item);
int settingsMenu(TMenu* menu, TDefaultMenuItem* item);
