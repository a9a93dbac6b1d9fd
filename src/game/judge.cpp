// Stand-in until note judging is built.
#include "game/game.h"

void judgePlayer(int) {}
void hitNote(TNote*, int) {}
void misNote(int) {}
