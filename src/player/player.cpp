#include "player/player.h"

TPlayer player[MAX_PLAYERS];
int perPlayerQuality = 0;
int playerInMenu[MAX_PLAYERS];


const int keyColor[5][3] = {
    {25, 255, 25}, {255, 25, 25}, {255, 255, 25}, {64, 64, 255}, {255, 140, 25},
};
const int darkKeyColor[5][3] = {
    {12, 128, 12}, {128, 12, 12}, {128, 128, 12}, {32, 32, 128}, {128, 70, 12},
};
const int grayColor[3] = {127, 127, 127};
const int noColor[3] = {0, 0, 0};
const int openColor[3] = {190, 70, 255};
const int starColor[3] = {120, 230, 255};
int ownInstrument(const TPlayer& p)
{
    return p.partHeld ? p.ownInstrument : p.instrument;
}

int ownDifficulty(const TPlayer& p)
{
    return p.partHeld ? p.ownDifficulty : p.difficulty;
}

void holdOwnPart(TPlayer& p, int instrument, int difficulty)
{
    int own = ownInstrument(p), ownLevel = ownDifficulty(p);
    p.instrument = instrument;
    p.difficulty = difficulty;
    p.ownInstrument = own;
    p.ownDifficulty = ownLevel;
    // Own 2/3 played as 2/1 gives 1; a later call with 2/3 gives 0.
    p.partHeld = instrument != own || difficulty != ownLevel;
}

void putBackOwnPart(TPlayer& p)
{
    // With nothing held, the own fields may be zero or out of date.
    if (!p.partHeld)
        return;
    p.instrument = p.ownInstrument;
    p.difficulty = p.ownDifficulty;
    p.partHeld = 0;
}
