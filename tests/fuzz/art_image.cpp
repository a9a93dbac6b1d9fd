// Fuzz target for the album art reader: any bytes as an art file, PNG or JPEG by their first
// bytes, decoded and scaled into the square. Nothing but the result code may come out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "render/art_image.h"
#include "input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = fuzzInputFile(data, size);
    static TArtImage* image = new TArtImage();
    int result = loadArtImage(path.c_str(), *image);
    if (result < ART_OK || result > ART_DAMAGED)
        __builtin_trap();
    return 0;
}
