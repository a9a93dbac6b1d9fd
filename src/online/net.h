// Registration with the score server and score submission.
#pragma once

int netFeaturesEnabled();
const char* getNetKey();  // never null
void setNetKey(const char* key);
void netSetFeaturesEnabled(int on);
int generateKey();
int netSubmitScore(const char* playerName, int difficulty, int instrument, int score, int hitRate);
