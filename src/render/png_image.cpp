/*
 * Decodes a PNG through libpng in stages that share one TPngImage. The size query reads the
 * signature and header once and remembers that it did; decoding runs the same query first, so it
 * works with or without an earlier call. libpng errors arrive as long jumps, which the size and
 * decode functions turn into -1. The handle owns the file and the libpng structures, so it must be
 * closed after a failure too.
 */
#include "render/png_image.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

struct TPngImage {
    FILE* file;
    png_structp png;
    png_infop info;
    bool headerRead;
    // One pointer per image row into the caller's buffer; the table is owned here, the pixels are
    // not.
    png_bytep* rows;
};

// libpng reports errors by long-jumping back to the caller's setjmp; its warnings about
// harmless oddities (unknown chunks, sRGB profiles) are not worth printing.
static void pngWarning(png_structp, png_const_charp) {}

TPngImage* pngOpen(const char* path)
{
    FILE* file = fopen(path, "rb");
    if (!file)
        return nullptr;
    TPngImage* image = new TPngImage();
    image->file = file;
    image->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, pngWarning);
    image->info = image->png ? png_create_info_struct(image->png) : nullptr;
    image->headerRead = false;
    image->rows = nullptr;
    // Covers both failed creations, since info stays null without png; pngClose copes with the
    // half-built image.
    if (!image->info) {
        pngClose(image);
        return nullptr;
    }
    return image;
}

int pngGetSize(TPngImage* image, int* width, int* height)
{
    if (!image)
        return -1;
    if (!image->headerRead) {
        unsigned char signature[8];
        if (fread(signature, 1, 8, image->file) != 8 || png_sig_cmp(signature, 0, 8) != 0)
            return -1;
        if (setjmp(png_jmpbuf(image->png)))
            return -1;
        png_init_io(image->png, image->file);
        // The signature check has already consumed 8 bytes, so libpng must not expect them again.
        png_set_sig_bytes(image->png, 8);
        // Set before png_read_info, so an oversized header already fails there.
        png_set_user_limits(image->png, PNG_MAX_SIDE, PNG_MAX_SIDE);
        png_read_info(image->png, image->info);
        image->headerRead = true;
    }
    *width = static_cast<int>(png_get_image_width(image->png, image->info));
    *height = static_cast<int>(png_get_image_height(image->png, image->info));
    if (*width <= 0 || *height <= 0 || *width > PNG_MAX_SIDE || *height > PNG_MAX_SIDE)
        return -1;
    return 0;
}

int pngDecodeRGBA8(TPngImage* image, unsigned char* buffer)
{
    int width, height;
    if (pngGetSize(image, &width, &height) != 0)
        return -1;
    png_structp png = image->png;
    png_infop info = image->info;
    // The jump target set in pngGetSize ended with that call; a long jump needs a frame that is
    // still running.
    if (setjmp(png_jmpbuf(png)))
        return -1;
    // Every colour type becomes 8-bit RGBA.
    int colorType = png_get_color_type(png, info);
    if (png_get_bit_depth(png, info) == 16)
        png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if (png_get_bit_depth(png, info) < 8)
        png_set_expand(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    else if (!(colorType & PNG_COLOR_MASK_ALPHA))
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // Applies the conversions requested above to info, so the row size checked next is that of the
    // output: 400 bytes for a width of 100. A longer row would overrun the buffer.
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4)
        return -1;
    // The row table belongs to the image, so a long jump out of png_read_image cannot leak it.
    delete[] image->rows;
    image->rows = new png_bytep[height];
    for (int y = 0; y < height; y++)
        image->rows[y] = buffer + static_cast<size_t>(y) * width * 4;
    if (setjmp(png_jmpbuf(png)))
        return -1;
    png_read_image(png, image->rows);
    return 0;
}

void pngClose(TPngImage* image)
{
    if (!image)
        return;
    if (image->png)
        png_destroy_read_struct(&image->png, image->info ? &image->info : nullptr, nullptr);
    if (image->file)
        fclose(image->file);
    delete[] image->rows;
    delete image;
}
