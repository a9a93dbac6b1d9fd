// Registration with the score server and score submission.
#pragma once

#include "settings/settings.h"  // netFeaturesEnabled, getNetKey, setNetKey: kept with the settings

// Asks the score server for a key and confirms it; the key is kept only when the server
// confirmed it. 0, or the code of the step that failed (1 to 7).
int generateKey();
int netSubmitScore(const char* playerName, int difficulty, int instrument, int score, int hitRate);

// "http://" + host and optionally ":port" of the score server; every request goes to
// "/chordvolt/wii.php" below it. Set at build time (CHORDVOLT_SCORE_SERVER); tests point it at
// their own server.
extern char scoreServerBase[256];
