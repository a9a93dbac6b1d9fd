// The internet switch of the settings menu.
#pragma once

// 0 switches the online features off (the key is kept). Anything else switches them on: without
// a network it says so; the first time it asks for consent, registers a key with the score
// server (a message with the code when that fails) and asks player 1 for a name other than the
// default. The switch stays off when any of that is refused or fails.
void netSetFeaturesEnabled(int on);

// The question asked before the internet features are switched on for the first time, with
// the confirm and back buttons' marks before "Accept" and "Cancel".
void buildConsentText(char* text, int size);
