/*
 * Turns a record number into an index of the current play, gets that player's command from state
 * kept between frames, and packs it into a device button word.
 */
#include "game/autoplay.h"

#include "game/game.h"
#include "game/play_input.h"
#include "play/play.h"
#include "play/play_autoplayer.h"

static TAutoPlayer autoPlayer[MAX_PLAYERS];

void resetAutoPlayer()
{
    for (TAutoPlayer& state : autoPlayer)
        state = TAutoPlayer();
}

TPlayCommand autoPlayerCommand(const TPlay& play, int index, int pos)
{
    TPlayCommand command;
    command.player = index;
    // Checked against the array size, not the play's player count; outside it the command keeps
    // its defaults apart from the player.
    if (index < 0 || index >= MAX_PLAYERS)
        return command;
    return autoPlayerCommand(autoPlayer[index], play, index, pos);
}

bool autoPlayerStarPower(const TPlay& play, int index)
{
    if (index < 0 || index >= play.playerCount)
        return false;
    TAutoPlayer& state = autoPlayer[index];
    // While star power stays ready this alternates true, false, true, so a second call in one
    // frame would already release the button.
    state.starPressed = starPowerReady(play, index) && !state.starPressed;
    return state.starPressed;
}

// The device words are for the player of the current play with that record number.
static int indexOfNumber(int p)
{
    const TPlay& play = currentPlay();
    for (int n = 0; n < play.playerCount; n++)
        if (play.players[n].number == p)
            return n;
    return -1;
}

uint32_t autoPlayerButtons(int p, int pos)
{
    int index = indexOfNumber(p);
    if (index < 0)
        return 0;
    return commandButtons(autoPlayerCommand(currentPlay(), index, pos));
}

uint32_t autoPlayerStarPower(int p)
{
    int index = indexOfNumber(p);
    TPlayCommand command;
    // No other field is set, so the word can be ORed with the one from autoPlayerButtons.
    command.starPower = index >= 0 && autoPlayerStarPower(currentPlay(), index);
    return commandButtons(command);
}
