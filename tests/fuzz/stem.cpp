// Fuzz target for the stem decoders: any bytes as a stem file, opened the way song loading opens
// it (the codec chosen by the first bytes), preloaded, measured and played for a bounded time.
#include <cstddef>
#include <cstdint>
#include <string>

#include "audio/audio_provider.h"
#include "input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = fuzzInputFile(data, size);
    TStemProvider* stem = openStemFile(path.c_str());
    while (stem->preloadDone() < stem->preloadTotal())
        stem->doPreloadStep();
    if (stem->error() == nullptr && stem->sourceLength() < -1)
        __builtin_trap();
    static short block[2 * 1024];
    // Two hundred blocks (under five seconds of music) is enough to pass every header and reach
    // the decoders' and the resampler's steady state.
    for (int i = 0; i < 200; i++) {
        int got = stem->read(block, 1024);
        if (got < 0 || got > 1024)
            __builtin_trap();
        if (got == 0 && stem->reachedEnd())
            break;
    }
    stem->seek(-10);
    stem->read(block, 1024);
    stem->read(block, 1024);
    delete stem;
    return 0;
}
