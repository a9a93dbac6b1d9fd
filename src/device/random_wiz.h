// The game's random numbers, from two seeded generators instead of the C library's one shared
// rand(): the flow generator makes the choices that change what happens (the random song, the
// random stage), the cosmetic one those that only change what is seen or heard (particles,
// flames, which of a few sounds plays). Each play starts from new seeds that a recording keeps,
// so a replay makes the same choices again; cosmetic draws (which depend on how many frames were
// drawn) never shift the flow's sequence.
#pragma once
#include <cstdint>

enum TRandomStream { RANDOM_FLOW = 0, RANDOM_COSMETIC = 1 };

// A number 0..n-1 from the stream (0 when n <= 0).
int randomBelow(TRandomStream stream, int n);

struct TRandomSeeds {
    uint64_t flow = 1;
    uint64_t cosmetic = 2;
};
// Starts both generators from these seeds.
void setRandomSeeds(const TRandomSeeds& seeds);
// The seeds the generators were last started from.
TRandomSeeds randomSeeds();
// New seeds from the device clock and a counter (different on every call), in force at once.
TRandomSeeds newRandomSeeds();
