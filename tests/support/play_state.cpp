/*
 * Looks up a player's record in the staged current play by its number, and can start a play that a
 * single record has joined.
 */
#include "support/play_state.h"

#include "player/player.h"

TPlayerPlay& playerPlay(int p)
{
    static TPlayerPlay scratch;
    TPlay& play = stagedCurrentPlay();
    for (int n = 0; n < play.playerCount; n++)
        if (play.players[n].number == p)
            return play.players[n];
    // Reset on every miss, so values a test wrote to the scratch player earlier do not show up in
    // the next lookup.
    scratch = TPlayerPlay();
    return scratch;
}

TPlayerState& playState(int p)
{
    return playerPlay(p).state;
}

TPlayerPlay& stagePlay(int p, int instrument, int difficulty)
{
    for (TPlayer& record : player)
        record.playing = 0;
    player[p].playing = 1;
    player[p].instrument = instrument;
    player[p].difficulty = difficulty;
    startCurrentPlay();
    return playerPlay(p);
}
