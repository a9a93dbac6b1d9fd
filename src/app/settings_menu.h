// The settings menus: volumes, the online features.
#pragma once

class TMenu;
class TDefaultMenuItem;

// The main menu's "Settings": the settings menu until the player backs out.
int settingsMenu(TMenu* menu, TDefaultMenuItem* item);

int volumeSettingsMenu(TMenu* menu, TDefaultMenuItem* item);
int changeWizVolume(TMenu* menu, TDefaultMenuItem* item);
int changeEffectVolume(TMenu* menu, TDefaultMenuItem* item);
int changeGuitarVolume(TMenu* menu, TDefaultMenuItem* item);
int changeBassVolume(TMenu* menu, TDefaultMenuItem* item);
int changeDrumVolume(TMenu* menu, TDefaultMenuItem* item);
int changeRhythmVolume(TMenu* menu, TDefaultMenuItem* item);
int changeNetFeatures(TMenu* menu, TDefaultMenuItem* item);

// The settings menu's rows, built in one place so an entry is easy to add.
void buildSettingsMenu(TMenu* menu);
