// Album art for the song list: a PNG or JPEG file (told apart by its first bytes, not its
// name) decoded and scaled down into a small square RGBA image, the picture centred and its
// shape kept, the border left transparent. The square has a power-of-two side so GL ES 1.x
// takes it as a texture as it is. Safe to call from a worker thread: no GL, no globals.
#pragma once

// Side of the scaled square in pixels.
const int ART_SIDE = 128;
// Larger images are refused before any pixel is decoded: a PNG is decoded whole before it is
// scaled, and a 4096-pixel square already takes 64 MB on the way.
const int ART_MAX_SIDE = 4096;

enum {
    ART_OK = 0,
    ART_NO_FILE = 1,    // cannot be opened
    ART_NOT_IMAGE = 2,  // neither PNG nor JPEG
    ART_TOO_BIG = 3,    // a side over ART_MAX_SIDE (or zero)
    ART_DAMAGED = 4,    // a PNG or JPEG whose data is broken or cut short
};

// The scaled picture: ART_SIDE * ART_SIDE * 4 bytes, top row first.
struct TArtImage {
    unsigned char pixels[ART_SIDE * ART_SIDE * 4];
};

// Decodes the image at path into out. ART_OK, or one of the codes above (out then undefined).
int loadArtImage(const char* path, TArtImage& out);

// Scales a width x height RGBA picture into out's square by averaging the source pixels each
// target pixel covers (or repeating the nearest one when the picture is smaller than the square).
void scaleArtImage(const unsigned char* rgba, int width, int height, TArtImage& out);
