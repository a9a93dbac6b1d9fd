#include "render/art_image.h"

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// jpeglib.h uses size_t and FILE without including their headers.
#include <jpeglib.h>

#include "render/png_image.h"

namespace {

// The sizes of a picture placed in the square with its shape kept.
void fitInSquare(int width, int height, int* fitW, int* fitH)
{
    if (width >= height) {
        *fitW = ART_SIDE;
        *fitH = static_cast<int>((static_cast<long long>(height) * ART_SIDE + width / 2) / width);
    } else {
        *fitH = ART_SIDE;
        *fitW = static_cast<int>((static_cast<long long>(width) * ART_SIDE + height / 2) / height);
    }
    if (*fitW < 1)
        *fitW = 1;
    if (*fitH < 1)
        *fitH = 1;
}

// The source span [first, last) that target pixel t of count covers along a side of size; at
// least one pixel, so a picture smaller than the square repeats its pixels.
void spanOf(int t, int count, int size, int* first, int* last)
{
    *first = static_cast<int>(static_cast<long long>(t) * size / count);
    *last = static_cast<int>(static_cast<long long>(t + 1) * size / count);
    if (*last <= *first)
        *last = *first + 1;
    if (*last > size)
        *last = size;
    if (*first >= *last)
        *first = *last - 1;
}

int loadPngArt(const char* path, TArtImage& out)
{
    TPngImage* image = pngOpen(path);
    if (!image)
        return ART_NO_FILE;
    int width = 0, height = 0;
    if (pngGetSize(image, &width, &height) != 0) {
        pngClose(image);
        // A readable header with an out-of-range size is too big; anything else is broken.
        return width > ART_MAX_SIDE || height > ART_MAX_SIDE ? ART_TOO_BIG : ART_DAMAGED;
    }
    if (width > ART_MAX_SIDE || height > ART_MAX_SIDE) {
        pngClose(image);
        return ART_TOO_BIG;
    }
    unsigned char* pixels = static_cast<unsigned char*>(malloc(static_cast<size_t>(width) * height * 4));
    int result = ART_DAMAGED;
    if (pixels && pngDecodeRGBA8(image, pixels) == 0) {
        scaleArtImage(pixels, width, height, out);
        result = ART_OK;
    }
    free(pixels);
    pngClose(image);
    return result;
}

// libjpeg reports errors by calling error_exit, which must not return: it jumps back into
// loadJpegArt. Warnings (data cut short, a damaged segment) count as damage too, so a half
// grey picture is never shown.
struct TJpegErrors {
    jpeg_error_mgr pub;
    jmp_buf jump;
    int warnings;
};

void jpegErrorExit(j_common_ptr info)
{
    longjmp(reinterpret_cast<TJpegErrors*>(info->err)->jump, 1);
}

void jpegMessage(j_common_ptr info, int level)
{
    if (level < 0)
        reinterpret_cast<TJpegErrors*>(info->err)->warnings++;
}

// The largest of libjpeg's cheap reductions (1/2, 1/4, 1/8) that still leaves the picture at
// least as large as the square, so a big photo costs little memory and time.
int jpegReduction(int width, int height)
{
    int larger = width > height ? width : height;
    int denom = 1;
    while (denom < 8 && larger / (denom * 2) >= ART_SIDE)
        denom *= 2;
    return denom;
}

// Decodes file into out; the file stays open for the caller. Locals that live across setjmp
// are volatile or set before it, and nothing here has a destructor.
int decodeJpeg(FILE* file, TArtImage& out)
{
    jpeg_decompress_struct info;
    TJpegErrors errors;
    info.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = jpegErrorExit;
    errors.pub.emit_message = jpegMessage;
    errors.warnings = 0;
    unsigned char* volatile pixels = nullptr;
    volatile int result = ART_DAMAGED;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        free(pixels);
        return result;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    if (info.image_width == 0 || info.image_height == 0 || info.image_width > ART_MAX_SIDE ||
        info.image_height > ART_MAX_SIDE) {
        jpeg_destroy_decompress(&info);
        return ART_TOO_BIG;
    }
    // Colour and grey pictures only; the print-shop CMYK kinds are not album art.
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
        jpeg_destroy_decompress(&info);
        return ART_NOT_IMAGE;
    }
    info.out_color_space = JCS_EXT_RGBA;
    info.scale_num = 1;
    info.scale_denom = jpegReduction(info.image_width, info.image_height);
    jpeg_start_decompress(&info);
    int width = static_cast<int>(info.output_width), height = static_cast<int>(info.output_height);
    pixels = static_cast<unsigned char*>(malloc(static_cast<size_t>(width) * height * 4));
    if (!pixels || info.output_components != 4) {
        jpeg_destroy_decompress(&info);
        free(pixels);
        return ART_DAMAGED;
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels + static_cast<size_t>(info.output_scanline) * width * 4;
        if (jpeg_read_scanlines(&info, &row, 1) != 1)
            break;
    }
    bool complete = info.output_scanline == info.output_height;
    if (complete)
        jpeg_finish_decompress(&info);
    if (complete && errors.warnings == 0) {
        scaleArtImage(pixels, width, height, out);
        result = ART_OK;
    }
    jpeg_destroy_decompress(&info);
    free(pixels);
    return result;
}

}  // namespace

void scaleArtImage(const unsigned char* rgba, int width, int height, TArtImage& out)
{
    memset(out.pixels, 0, sizeof out.pixels);
    int fitW, fitH;
    fitInSquare(width, height, &fitW, &fitH);
    int left = (ART_SIDE - fitW) / 2, top = (ART_SIDE - fitH) / 2;
    for (int y = 0; y < fitH; y++) {
        int y0, y1;
        spanOf(y, fitH, height, &y0, &y1);
        for (int x = 0; x < fitW; x++) {
            int x0, x1;
            spanOf(x, fitW, width, &x0, &x1);
            unsigned long sum[4] = {0, 0, 0, 0};
            for (int sy = y0; sy < y1; sy++) {
                const unsigned char* p = rgba + (static_cast<size_t>(sy) * width + x0) * 4;
                for (int sx = x0; sx < x1; sx++, p += 4)
                    for (int c = 0; c < 4; c++)
                        sum[c] += p[c];
            }
            unsigned long count = static_cast<unsigned long>(y1 - y0) * (x1 - x0);
            unsigned char* q = out.pixels + (static_cast<size_t>(top + y) * ART_SIDE + left + x) * 4;
            for (int c = 0; c < 4; c++)
                q[c] = static_cast<unsigned char>((sum[c] + count / 2) / count);
        }
    }
}

int loadArtImage(const char* path, TArtImage& out)
{
    FILE* file = path ? fopen(path, "rb") : nullptr;
    if (!file)
        return ART_NO_FILE;
    unsigned char head[8] = {};
    size_t got = fread(head, 1, sizeof head, file);
    static const unsigned char pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (got == sizeof head && memcmp(head, pngSignature, 8) == 0) {
        fclose(file);
        return loadPngArt(path, out);
    }
    if (got < 3 || head[0] != 0xFF || head[1] != 0xD8 || head[2] != 0xFF) {
        fclose(file);
        return ART_NOT_IMAGE;
    }
    rewind(file);
    int result = decodeJpeg(file, out);
    fclose(file);
    return result;
}
