// Stand-in until the play loop is built: every song counts as finished at once.
#include "game/game.h"

int playGame()
{
    return 2;
}
