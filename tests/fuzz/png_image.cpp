// Fuzz target for the PNG reader: any bytes as a texture file, read the way loadTexture reads
// it (size first, then the whole image into a buffer of exactly width * height * 4 bytes).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "render/png_image.h"
#include "input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = fuzzInputFile(data, size);

    TPngImage* image = pngOpen(path.c_str());
    if (!image)
        abort();
    int width = 0, height = 0;
    if (pngGetSize(image, &width, &height) == 0) {
        if (width <= 0 || height <= 0 || width > PNG_MAX_SIDE || height > PNG_MAX_SIDE)
            __builtin_trap();
        // Large claimed sizes are real images to libpng; keep the fuzzer's memory bounded.
        if (static_cast<size_t>(width) * height <= (1u << 22)) {
            std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
            pngDecodeRGBA8(image, pixels.data());
        }
    }
    pngClose(image);
    return 0;
}
