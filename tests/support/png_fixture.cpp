/*
 * Writes a PNG through libpng in the order the library needs: header, optional palette and
 * transparency, info, rows, end. libpng reports an error by jumping back to the setjmp, which
 * turns it into a false return.
 */
#include "support/png_fixture.h"

#include <cstdio>

bool writePng(const std::string& path, int width, int height, int colorType, int bitDepth,
              const std::vector<uint8_t>& data, const std::vector<png_color>& palette,
              const std::vector<uint8_t>& trns)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, bitDepth, colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!trns.empty())
        png_set_tRNS(png, info, trns.data(), static_cast<int>(trns.size()), nullptr);
    png_write_info(png, info);
    // The row size comes from the data, so height must not be zero and data must hold whole rows:
    // 24 bytes at height 2 give rows of 12, the second starting at byte 12.
    size_t rowBytes = data.size() / height;
    for (int y = 0; y < height; y++)
        png_write_row(png, const_cast<uint8_t*>(&data[y * rowBytes]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    fclose(file);
    return true;
}
