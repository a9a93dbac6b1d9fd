// A finished play's score keeping: the hits of each player, the high-score table update and the
// score server, and the marks of new high scores for the result screen.
#include "app/scores.h"

#include "chart/chart.h"
#include "device/strfunc.h"
#include "game/game.h"
#include "game/stars.h"
#include "library/readdir.h"
#include "menu/dialogs.h"
#include "menu/menu.h"
#include "online/net.h"
#include "player/player.h"

// Which players' scores recordResults put into the table, for the result screen.
static int newHighscore[MAX_PLAYERS];

void forgetNewHighscores()
{
    for (int& mark : newHighscore)
        mark = 0;
}

void playerHits(int p, int* hits, int* notes)
{
    *hits = *notes = 0;
    const TPlayerPlay& pp = playedBy(p);
    for (size_t n = 0; n < pp.notes.size(); n++) {
        (*notes)++;
        if (pp.progress[n])
            (*hits)++;
    }
}

int hitRate(int hits, int notes)
{
    return notes > 0 ? (int)((long long)hits * 10000 / notes) : 0;
}

int isNewHighscore(int p)
{
    return p >= 0 && p < MAX_PLAYERS ? newHighscore[p] : 0;
}

// Puts one finished player's result into the table; true when a cell changed.
static bool recordPlayer(TSongInfo* info, int p, int rate)
{
    const TPlayerState& pl = playedBy(p).state;
    const char* name = player[p].name;
    int d = pl.playDifficulty, i = pl.playInstrument;
    if (!info || playedBy(p).notes.empty() || d < 0 || d >= DIFFICULTY_COUNT || i < 0 || i >= INSTRUMENT_COUNT)
        return false;
    bool plus = i == INSTRUMENT_DRUM && d == DIFFICULTY_COUNT - 1 && playedBy(p).setup.doubleKick;
    THighscore& cell = plus ? info->expertPlus : info->highscore[i][d];
    bool changed = false;
    if (pl.score > cell.score) {
        cell.score = pl.score;
        cell.stars = starsFor(pl.score, baseScore(track.difficulty[d].notes[i]));
        nprintf(cell.scoreName, sizeof cell.scoreName, "%s", name);
        newHighscore[p] = 1;
        changed = true;
    }
    if (rate > cell.percentage) {
        cell.percentage = rate;
        nprintf(cell.percentageName, sizeof cell.percentageName, "%s", name);
        changed = true;
    }
    return changed;
}

int recordResults()
{
    TSongInfo* info = currentSongEntry ? currentSongEntry->songInfo : nullptr;
    bool changed = false;
    for (int& mark : newHighscore)
        mark = 0;
    const TPlay& play = currentPlay();
    for (int n = 0; n < play.playerCount; n++) {
        int p = play.players[n].number;
        const TPlayerState& pl = play.players[n].state;
        if (pl.quality <= 0)
            continue;  // a failed player keeps the table as it was and reports nothing
        int hits, notes;
        playerHits(p, &hits, &notes);
        int rate = hitRate(hits, notes);
        if (recordPlayer(info, p, rate))
            changed = true;
        int error = netSubmitScore(player[p].name, pl.playDifficulty, pl.playInstrument, pl.score, rate);
        if (error) {
            char text[128];
            nprintf(text, sizeof text, "Failed to submit score: %i", error);
            showMessage(text);
        }
    }
    // A table that cannot be written stays in memory with the new values until the game ends.
    if (changed && info)
        info->saveHighscores();
    return changed ? 1 : 0;
}
