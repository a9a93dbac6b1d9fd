// PNG files for tests, written with libpng from packed pixel rows.
#pragma once
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

// Writes a PNG of any colour type from packed rows (bytes per pixel follow the type); a palette
// and its transparency are written when given. False when the file cannot be written.
bool writePng(const std::string& path, int width, int height, int colorType, int bitDepth,
              const std::vector<uint8_t>& data, const std::vector<png_color>& palette = {},
              const std::vector<uint8_t>& trns = {});
