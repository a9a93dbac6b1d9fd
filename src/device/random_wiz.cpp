#include "device/random_wiz.h"

#include "device/system_wiz.h"

namespace {

TRandomSeeds seeds;
uint64_t state[2] = {1, 2};
uint64_t calls = 0;  // newRandomSeeds calls, so two in the same millisecond still differ

// splitmix64: small, fast, and every seed (also 0) gives a good sequence.
uint64_t next(uint64_t& s)
{
    uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace

int randomBelow(TRandomStream stream, int n)
{
    if (n <= 0)
        return 0;
    uint64_t& s = state[stream == RANDOM_FLOW ? 0 : 1];
    return (int)(next(s) % (uint64_t)n);
}

void setRandomSeeds(const TRandomSeeds& newSeeds)
{
    seeds = newSeeds;
    state[0] = newSeeds.flow;
    state[1] = newSeeds.cosmetic;
}

TRandomSeeds randomSeeds()
{
    return seeds;
}

TRandomSeeds newRandomSeeds()
{
    uint64_t mix = ((uint64_t)(uint32_t)getTime() << 20) ^ ++calls;
    TRandomSeeds fresh;
    fresh.flow = next(mix);
    fresh.cosmetic = next(mix);
    setRandomSeeds(fresh);
    return fresh;
}
