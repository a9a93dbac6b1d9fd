// Registration with the score server and score submission.
#pragma once

int netFeaturesEnabled();
const char* getNetKey();  // never null
void setNetKey(const char* key);
void netSetFeaturesEnabled(int on);
// The question asked before the internet features are switched on for the first time, with
// the confirm and back buttons' marks before "Accept" and "Cancel".
void buildConsentText(char* text, int size);
int generateKey();
int netSubmitScore(const char* playerName, int difficulty, int instrument, int score, int hitRate);

// "http://" + host and optionally ":port" of the score server; every request goes to
// "/chordvolt/wii.php" below it. Set at build time (CHORDVOLT_SCORE_SERVER); tests point it at
// their own server.
extern char scoreServerBase[256];
