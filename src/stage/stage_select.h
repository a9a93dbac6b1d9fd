// The stage menu shown after a song is chosen: every folder under ./stage plus "Random Stage".
#pragma once

class TStageItem;
extern TStageItem* selectedStage;  // the item chosen in the menu, or null

// 1: a stage was chosen and loaded, or there is none to choose; 0: the player backed out or
// ./stage cannot be opened.
int selectStage();
