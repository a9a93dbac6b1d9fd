// Registration with the score server and score submission.
#pragma once

int netFeaturesEnabled();
const char* getNetKey();  // never null
void setNetKey(const char* key);
void netSetFeaturesEnabled(int on);
int generateKey();
int netSubmitScore(const char* playerName, int difficulty, int instrument, int score, int hitRate);

// "http://" + host and optionally ":port" of the score server; every request goes to
// "/chordvolt/wii.php" below it. Set at build time (CHORDVOLT_SCORE_SERVER); tests point it at
// their own server.
extern char scoreServerBase[256];

// The song a score belongs to: its title and artist (null or empty when it has none) and the
// signature of its chart. Score submission asks for it through netCurrentSong, which the game
// points at the song last loaded; while it is null the title and artist go out empty and the
// signature as 0.
struct TNetSong {
    const char* title;
    const char* artist;
    int signature;
};
extern TNetSong (*netCurrentSong)();
