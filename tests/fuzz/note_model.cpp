// Fuzz target for the .raw note-model reader: any bytes as a model file. Every triangle read
// must be complete and indexed in order.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "render/models.h"
#include "input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = fuzzInputFile(data, size);

    T3DModel model(path.c_str());
    if (model.triangleCount < 0 || model.triangleCount > MODEL_MAX_TRIANGLES)
        __builtin_trap();
    if (model.valid() != (model.vertices != nullptr) || model.valid() != (model.indices != nullptr))
        __builtin_trap();
    // Every coordinate was written (the sanitizers see a read beyond the array).
    volatile float sink = 0;
    for (int i = 0; i < 9 * model.triangleCount; i++)
        sink = sink + model.vertices[i];
    for (int j = 0; j < 3 * model.triangleCount; j++)
        if (model.indices[j] != j)
            __builtin_trap();
    return 0;
}
