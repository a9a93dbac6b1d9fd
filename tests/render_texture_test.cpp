// PNG decoding, the texture slots and the quad primitives, checked on the drawn pixels.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "render/gl_api.h"
#include "render/png_image.h"
#include "render/video.h"
#include "support/png_fixture.h"
#include "support/headless_display.h"
#include "support/temp_dir.h"

namespace {

// Fixture images go to a folder of this process's own (see temp_dir.h).
std::string fixtureDir()
{
    // Created on the first call and kept until the process ends, so tests share one folder and a
    // file written under a name already used replaces the older one.
    static TTempDir dir;
    return dir.path();
}

// A w x h RGBA image of one colour.
std::vector<uint8_t> solid(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    // Pixels are appended one by one, four bytes each, so a 4 x 4 image gives 64 bytes; the result
    // is ready for writePng as RGBA with 8 bits per channel.
    std::vector<uint8_t> data;
    for (int i = 0; i < w * h; i++)
        data.insert(data.end(), {r, g, b, a});
    return data;
}

// A file that cannot be opened gives an empty vector, the same result as a file of length zero, so
// a caller that slices the bytes has to know the file exists.
std::vector<uint8_t> readFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (FILE* f = fopen(path.c_str(), "rb")) {
        int c;
        while ((c = fgetc(f)) != EOF)
            bytes.push_back(static_cast<uint8_t>(c));
        fclose(f);
    }
    return bytes;
}

// A file that cannot be opened for writing is skipped silently. An empty vector still leaves a
// file of length zero behind, which is how empty.png is made.
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return;
    // The data pointer of an empty vector may be null, so it is not handed to fwrite.
    if (!bytes.empty())
        fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

const int white[3] = {255, 255, 255};
const int green[3] = {0, 255, 0};

}  // namespace

// One row of the decoder table: how the 2 x 1 image is stored and what it must decode to. Rows
// without a palette or transparency leave those vectors empty.
struct TPngCase {
    const char* name;
    int colorType;
    int bitDepth;
    std::vector<uint8_t> data;  // one row of two pixels
    std::vector<png_color> palette;
    // Alpha values for the first palette entries. Entries past the end of this list are opaque: in
    // the palette case {0} makes colour 0 invisible while colour 1 keeps alpha 255.
    std::vector<uint8_t> trns;
    std::vector<uint8_t> expected;  // two RGBA pixels
};

TEST(RenderPng, EveryColourTypeDecodesToRgba8)
{
    // The 16-bit samples are stored high byte first, so the bytes 1, 2 are 258 of 65535 and come
    // out as 1, and 128, 0 comes out as 128. In the 2-bit case 0x30 is 00 11 00 00 in binary: the
    // first pixel is 0, the second is 3, the largest value, which must be stretched to 255.
    const TPngCase cases[] = {
        {"rgba", PNG_COLOR_TYPE_RGB_ALPHA, 8, {10, 20, 30, 40, 50, 60, 70, 80}, {}, {},
         {10, 20, 30, 40, 50, 60, 70, 80}},
        {"rgb gets alpha 255", PNG_COLOR_TYPE_RGB, 8, {10, 20, 30, 40, 50, 60}, {}, {},
         {10, 20, 30, 255, 40, 50, 60, 255}},
        {"gray", PNG_COLOR_TYPE_GRAY, 8, {0, 200}, {}, {}, {0, 0, 0, 255, 200, 200, 200, 255}},
        {"gray alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, {100, 7, 200, 9}, {}, {},
         {100, 100, 100, 7, 200, 200, 200, 9}},
        {"16-bit rgb", PNG_COLOR_TYPE_RGB, 16, {1, 2, 3, 4, 5, 6, 255, 255, 0, 0, 128, 0}, {}, {},
         {1, 3, 5, 255, 255, 0, 128, 255}},
        {"palette with transparency", PNG_COLOR_TYPE_PALETTE, 8, {0, 1},
         {{255, 0, 0}, {0, 0, 255}}, {0}, {255, 0, 0, 0, 0, 0, 255, 255}},
        {"2-bit gray", PNG_COLOR_TYPE_GRAY, 2, {0x30}, {}, {}, {0, 0, 0, 255, 255, 255, 255, 255}},
    };
    std::string dir = fixtureDir();
    for (const TPngCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir + "/decode.png";
        ASSERT_TRUE(writePng(path, 2, 1, c.colorType, c.bitDepth, c.data, c.palette, c.trns));
        TPngImage* image = pngOpen(path.c_str());
        ASSERT_NE(image, nullptr);
        int w = 0, h = 0;
        ASSERT_EQ(pngGetSize(image, &w, &h), 0);
        EXPECT_EQ(w, 2);
        EXPECT_EQ(h, 1);
        // No expected pixel contains 0xEE, so a byte the decoder fails to write shows up in the
        // comparison.
        std::vector<uint8_t> rgba(8, 0xEE);
        ASSERT_EQ(pngDecodeRGBA8(image, rgba.data()), 0);
        EXPECT_EQ(rgba, c.expected);
        pngClose(image);
    }
}

TEST(RenderPng, DamagedFilesAreRefusedWithoutCrashing)
{
    std::string dir = fixtureDir();
    std::string good = dir + "/good.png";
    ASSERT_TRUE(writePng(good, 64, 64, PNG_COLOR_TYPE_RGB_ALPHA, 8, solid(64, 64, 1, 2, 3, 4)));
    std::vector<uint8_t> bytes = readFile(good);
    // The copies below take the first 8 bytes and overwrite bytes 16 to 19, so the file must be
    // long enough for both.
    ASSERT_GT(bytes.size(), 60u);

    // Missing file, not a PNG at all, only the signature, a truncated image, a declared size
    // far beyond any texture.
    EXPECT_EQ(pngOpen((dir + "/absent.png").c_str()), nullptr);
    std::vector<uint8_t> text = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'};
    std::vector<uint8_t> signature(bytes.begin(), bytes.begin() + 8);
    // Enough of the front is kept for the size to be read, so here the failure has to come from
    // pngDecodeRGBA8.
    std::vector<uint8_t> truncated(bytes.begin(), bytes.begin() + bytes.size() / 2);
    std::vector<uint8_t> huge = bytes;
    // The width is a big-endian 32-bit number at offset 16, after the 8-byte signature and the
    // 4-byte length and 4-byte type of the header chunk.
    huge[16] = 0x00; huge[17] = 0x10; huge[18] = 0x00; huge[19] = 0x00;  // width 1048576

    struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool sizeReadable;
    } cases[] = {{"text", text, false}, {"signature only", signature, false},
                 {"truncated", truncated, true}, {"huge", huge, false}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir + "/damaged.png";
        writeFile(path, c.bytes);
        TPngImage* image = pngOpen(path.c_str());
        // Only the absent file gives a null image. A file that exists opens whatever it contains,
        // and the damage is reported by the calls that follow.
        ASSERT_NE(image, nullptr);
        int w = 0, h = 0;
        int sized = pngGetSize(image, &w, &h);
        EXPECT_EQ(sized == 0, c.sizeReadable);
        if (sized == 0) {
            // Widening w first makes the whole product size_t, so it is not computed in int.
            std::vector<uint8_t> rgba(size_t(w) * h * 4);
            EXPECT_EQ(pngDecodeRGBA8(image, rgba.data()), -1);
        }
        // The image is closed after a refused size or a failed decode as well, since it was opened
        // successfully.
        pngClose(image);
    }
}

TEST(RenderTexture, SlotIndicesCountUpAndRestartAfterRelease)
{
    bringUpHeadlessDisplay();
    std::string path = fixtureDir() + "/plain.png";
    ASSERT_TRUE(writePng(path, 4, 4, PNG_COLOR_TYPE_RGB_ALPHA, 8, solid(4, 4, 9, 9, 9, 255)));
    // Other tests in the same process use this slot too; releasing it first makes the indices
    // start from 0 whatever ran before.
    freeTextures(TEXTURE_GAME);
    EXPECT_EQ(loadTexture(path.c_str(), TEXTURE_GAME), 0);
    EXPECT_EQ(loadTexture(path.c_str(), TEXTURE_GAME), 1);
    // The same path loaded again takes a new index each time; textures are not shared by file
    // name.
    EXPECT_EQ(loadTexture(path.c_str(), TEXTURE_GAME), 2);
    EXPECT_EQ(textureSet[TEXTURE_GAME].count, 3);
    freeTextures(TEXTURE_GAME);
    EXPECT_EQ(textureSet[TEXTURE_GAME].count, 0);
    EXPECT_EQ(textureSet[TEXTURE_GAME].ids, nullptr);
    freeTextures(TEXTURE_GAME);  // an empty slot is left alone
    EXPECT_EQ(loadTexture(path.c_str(), TEXTURE_GAME), 0);
    freeTextures(TEXTURE_GAME);
}

TEST(RenderTexture, MissingOrCorruptPngIsMinusOneAndLeavesTheSlotAlone)
{
    bringUpHeadlessDisplay();
    std::string dir = fixtureDir();
    std::string good = dir + "/slot.png";
    ASSERT_TRUE(writePng(good, 32, 32, PNG_COLOR_TYPE_RGB, 8, std::vector<uint8_t>(32 * 32 * 3, 7)));
    std::vector<uint8_t> bytes = readFile(good);
    // The closing chunk of a PNG is 12 bytes long, so dropping 30 also removes 18 bytes of what
    // stands before it, while the header at the front stays whole.
    writeFile(dir + "/corrupt.png", std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() - 30));
    writeFile(dir + "/empty.png", {});

    freeTextures(TEXTURE_STAGE);
    EXPECT_EQ(loadTexture((dir + "/nothing-here.png").c_str(), TEXTURE_STAGE), -1);
    EXPECT_EQ(loadTexture((dir + "/corrupt.png").c_str(), TEXTURE_STAGE), -1);
    EXPECT_EQ(loadTexture((dir + "/empty.png").c_str(), TEXTURE_STAGE), -1);
    // On Linux a folder can be opened for reading and fails only at the first read, so this
    // differs from the missing file.
    EXPECT_EQ(loadTexture(dir.c_str(), TEXTURE_STAGE), -1);  // a folder
    EXPECT_EQ(textureSet[TEXTURE_STAGE].count, 0);
    // The four failures used up no index, so the first good image still gets 0.
    EXPECT_EQ(loadTexture(good.c_str(), TEXTURE_STAGE), 0);
    freeTextures(TEXTURE_STAGE);
}

TEST(RenderTexture, TexturedQuadShowsTheChosenCellUpright)
{
    bringUpHeadlessDisplay();
    // A 4 x 2 grid of 16 x 16 cells, all grey except cell (column 1, row 1): red in its top
    // half with a yellow strip on the left, blue in its bottom half.
    const int w = 64, h = 32;
    std::vector<uint8_t> data = solid(w, h, 90, 90, 90, 255);
    for (int y = 16; y < 32; y++)
        for (int x = 16; x < 32; x++) {
            uint8_t* p = &data[(y * w + x) * 4];
            bool top = y < 24;
            p[0] = top ? 255 : 0;
            // The strip covers 4 of the cell's 16 columns, which is the left quarter of the quad:
            // 80 of the 320 screen pixels.
            p[1] = top && x < 20 ? 255 : 0;
            p[2] = top ? 0 : 255;
        }
    std::string path = fixtureDir() + "/cells.png";
    ASSERT_TRUE(writePng(path, w, h, PNG_COLOR_TYPE_RGB_ALPHA, 8, data));
    freeTextures(TEXTURE_GAME);
    int tex = loadTexture(path.c_str(), TEXTURE_GAME);
    ASSERT_EQ(tex, 0);

    setDrawPos(0, 0, -1);
    // The cell starts at 16/64 = 0.25 across and 16/32 = 0.5 down and has the same two fractions
    // as its size. With half sizes of 1 at depth 1 the quad fills the 320 x 240 frame, so the
    // samples below can lie near the borders.
    drawTexturedQuad(TEXTURE_GAME, tex, 0.25f, 0.5f, 0.25f, 0.5f, 1, 1, 255);
    TFrame frame = readHeadlessFrame();
    EXPECT_EQ(frame.rgb(160, 30), 0xFF0000u);   // top half red
    EXPECT_EQ(frame.rgb(160, 210), 0x0000FFu);  // bottom half blue
    EXPECT_EQ(frame.rgb(10, 30), 0xFFFF00u);    // the strip is on the left
    EXPECT_EQ(frame.rgb(280, 30), 0xFF0000u);
    // No grey from the neighbouring cells anywhere but the blended edge rows and columns.
    int grey = 0;
    // The grey 90 is 0x5A, so this counts pixels that show a neighbouring cell unmixed; an edge
    // pixel blended with red or blue has another value.
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++)
            grey += frame.rgb(x, y) == 0x5A5A5Au;
    EXPECT_EQ(grey, 0);
    freeTextures(TEXTURE_GAME);
}

TEST(RenderTexture, RgbImageDrawsOpaqueAndTheCallAlphaScalesIt)
{
    bringUpHeadlessDisplay();
    std::string path = fixtureDir() + "/rgb.png";
    std::vector<uint8_t> rgb;
    for (int i = 0; i < 16 * 16; i++)
        rgb.insert(rgb.end(), {200, 100, 0});
    ASSERT_TRUE(writePng(path, 16, 16, PNG_COLOR_TYPE_RGB, 8, rgb));
    freeTextures(TEXTURE_GAME);
    int tex = loadTexture(path.c_str(), TEXTURE_GAME);
    ASSERT_EQ(tex, 0);

    setDrawPos(0, 0, -2);
    // Twice the size at twice the distance covers the same screen area as the textured quad. Any
    // missing opacity in the image would let this green through.
    drawQuad(2, 2, green, 255);  // a green backdrop behind it
    setDrawPos(0, 0, -1);
    drawTexturedQuad(TEXTURE_GAME, tex, 0, 0, 1, 1, 1, 1, 255);
    EXPECT_EQ(readHeadlessFrame().rgb(160, 120), 0xC86400u);

    // A new frame is needed, or the opaque quad drawn before would lie under the half-transparent
    // one.
    startHeadlessFrame();
    setDrawPos(0, 0, -2);
    drawQuad(2, 2, green, 255);
    setDrawPos(0, 0, -1);
    drawTexturedQuad(TEXTURE_GAME, tex, 0, 0, 1, 1, 1, 1, 128);
    TFrame frame = readHeadlessFrame();
    // The backdrop has no red, so only the image's share remains: 200 * 128 / 255 is about 100.
    EXPECT_NEAR(frame.at(160, 120, 0), 100, 3);
    EXPECT_NEAR(frame.at(160, 120, 1), 177, 3);  // 100 * 0.5 + 255 * 0.5
    freeTextures(TEXTURE_GAME);
}

TEST(RenderTexture, TintedQuadMultipliesTheTexture)
{
    bringUpHeadlessDisplay();
    std::string path = fixtureDir() + "/white.png";
    ASSERT_TRUE(writePng(path, 8, 8, PNG_COLOR_TYPE_RGB_ALPHA, 8, solid(8, 8, 255, 255, 255, 255)));
    freeTextures(TEXTURE_GAME);
    int tex = loadTexture(path.c_str(), TEXTURE_GAME);
    const int tint[3] = {255, 128, 0};
    setDrawPos(0, 0, -1);
    drawTexturedQuad(TEXTURE_GAME, tex, 0, 0, 1, 1, 1, 1, tint, 255);
    TFrame frame = readHeadlessFrame();
    EXPECT_EQ(frame.at(160, 120, 0), 255);
    // White texels pass the tint through unchanged, so the pixel equals the tint: 255 * 128 / 255
    // = 128.
    EXPECT_NEAR(frame.at(160, 120, 1), 128, 1);
    EXPECT_EQ(frame.at(160, 120, 2), 0);
    freeTextures(TEXTURE_GAME);
}

TEST(RenderTexture, FadesGoFromOpaqueAtTheTopToInvisibleAtTheBottom)
{
    bringUpHeadlessDisplay();
    setDrawPos(0, 0, -1);
    // White over the black frame makes the brightness equal to the alpha. Row 60 is a quarter of
    // the way down, hence 255 * 0.75 = 191; rows 0 and 239 have their centres half a pixel inside
    // the edges, so they only come close to 255 and 0.
    drawQuadFade(1, 1, white, 255, 0);
    TFrame frame = readHeadlessFrame();
    EXPECT_GE(frame.at(160, 0, 0), 253);
    EXPECT_LE(frame.at(160, 239, 0), 2);
    EXPECT_NEAR(frame.at(160, 120, 0), 128, 3);
    EXPECT_NEAR(frame.at(160, 60, 0), 191, 3);

    std::string path = fixtureDir() + "/fade.png";
    ASSERT_TRUE(writePng(path, 8, 8, PNG_COLOR_TYPE_RGB_ALPHA, 8, solid(8, 8, 255, 255, 255, 255)));
    freeTextures(TEXTURE_GAME);
    int tex = loadTexture(path.c_str(), TEXTURE_GAME);
    startHeadlessFrame();
    setDrawPos(0, 0, -1);
    // The first of the two alphas belongs to the top edge, so 0, 255 leaves the top dark and the
    // bottom bright.
    drawTexturedQuadFade(TEXTURE_GAME, tex, 0, 0, 1, 1, 1, 1, 0, 255);  // the other way round
    frame = readHeadlessFrame();
    EXPECT_LE(frame.at(160, 0, 0), 2);
    EXPECT_GE(frame.at(160, 239, 0), 253);
    EXPECT_NEAR(frame.at(160, 120, 0), 128, 3);
    freeTextures(TEXTURE_GAME);
}

TEST(RenderTexture, MissingTextureDrawsNothing)
{
    bringUpHeadlessDisplay();
    freeTextures(TEXTURE_GAME);
    setDrawPos(0, 0, -1);
    // This is the index loadTexture returns on failure, so drawing with the result of a failed
    // load must do nothing.
    drawTexturedQuad(TEXTURE_GAME, -1, 0, 0, 1, 1, 1, 1, 255);
    drawTexturedQuad(TEXTURE_GAME, 0, 0, 0, 1, 1, 1, 1, 255);  // released slot
    // An index far past the loaded textures, through the overload that takes a tint.
    drawTexturedQuad(TEXTURE_MENU, 1000, 0, 0, 1, 1, 1, 1, green, 255);
    drawTexturedQuadFade(TEXTURE_GAME, 3, 0, 0, 1, 1, 1, 1, 255, 255);
    EXPECT_EQ(readHeadlessFrame().litPixels(0, 0, 320, 240, 0), 0);
}
