// A small PNG reader on libpng: open an image, read its size, decode it to 8-bit RGBA rows
// (top row first, no gaps, alpha 255 where the image has none), release it.
#pragma once

struct TPngImage;

// Null when the file cannot be opened.
TPngImage* pngOpen(const char* path);
// 0 and the size, or -1 when the file is not a readable PNG or is larger than PNG_MAX_SIDE.
int pngGetSize(TPngImage* image, int* width, int* height);
// Decodes the whole image into buffer (width * height * 4 bytes): 0, or -1 on damaged data.
int pngDecodeRGBA8(TPngImage* image, unsigned char* buffer);
void pngClose(TPngImage* image);

// Larger images are refused: no GL ES 1.x texture is that big, and the pixel buffer's size
// must not overflow.
const int PNG_MAX_SIDE = 8192;
