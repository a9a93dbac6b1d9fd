// Album art: decoding PNG and JPEG files made here (whole, broken, cut short, too large) into
// the small square, which file of a song folder is the art, and the loader thread.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include <jpeglib.h>  // after <cstdio>: it uses FILE and size_t

#include "library/album_art.h"
#include "render/art_image.h"
#include "support/png_fixture.h"
#include "support/temp_dir.h"

namespace {

// An RGB picture of one colour.
std::vector<uint8_t> solidRgb(int w, int h, uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(w) * h * 3);
    for (int k = 0; k < w * h; k++) {
        out.push_back(r);
        out.push_back(g);
        out.push_back(b);
    }
    return out;
}

// components 3 (colour) or 1 (grey); pixels packed accordingly.
bool writeJpeg(const std::string& path, int width, int height, int components,
               const std::vector<uint8_t>& pixels, bool progressive = false)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    info.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(&pixels[static_cast<size_t>(info.next_scanline) * width * components]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    fclose(file);
    return true;
}

std::string readAll(const std::string& path)
{
    std::string data;
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
        return data;
    char buf[4096];
    size_t got;
    while ((got = fread(buf, 1, sizeof buf, file)) > 0)
        data.append(buf, got);
    fclose(file);
    return data;
}

void writeAll(const std::string& path, const std::string& data)
{
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_TRUE(file);
    fwrite(data.data(), 1, data.size(), file);
    fclose(file);
}

const uint8_t* pixelAt(const TArtImage& image, int x, int y)
{
    return image.pixels + (static_cast<size_t>(y) * ART_SIDE + x) * 4;
}

// Whole files of each kind decode to their colour, placed with their shape kept (a wide
// picture leaves transparent bands above and below, a tall one at the sides); broken, cut
// short, too large and foreign files give no art and no crash.
TEST(LibraryAlbumArt, DecodesMadeImagesAndRefusesBadOnes)
{
    TTempDir dir;
    ASSERT_TRUE(writePng(dir.file("wide.png"), 64, 32, PNG_COLOR_TYPE_RGB, 8,
                         solidRgb(64, 32, 200, 40, 10)));
    ASSERT_TRUE(writePng(dir.file("tiny.png"), 2, 2, PNG_COLOR_TYPE_RGB, 8,
                         solidRgb(2, 2, 10, 220, 30)));
    ASSERT_TRUE(writeJpeg(dir.file("tall.jpg"), 300, 600, 3, solidRgb(300, 600, 20, 60, 220)));
    ASSERT_TRUE(writeJpeg(dir.file("big.jpg"), 2000, 2000, 3, solidRgb(2000, 2000, 240, 240, 0)));
    ASSERT_TRUE(writeJpeg(dir.file("prog.jpg"), 200, 200, 3, solidRgb(200, 200, 0, 200, 200), true));
    ASSERT_TRUE(writeJpeg(dir.file("grey.jpg"), 64, 64, 1, std::vector<uint8_t>(64 * 64, 128)));
    // Too large: a side over ART_MAX_SIDE (both within libpng's own bound and beyond it).
    ASSERT_TRUE(writePng(dir.file("huge.png"), 5000, 1, PNG_COLOR_TYPE_RGB, 8,
                         solidRgb(5000, 1, 1, 2, 3)));
    ASSERT_TRUE(writePng(dir.file("vast.png"), 9000, 1, PNG_COLOR_TYPE_RGB, 8,
                         solidRgb(9000, 1, 1, 2, 3)));
    ASSERT_TRUE(writeJpeg(dir.file("huge.jpg"), 5000, 8, 3, solidRgb(5000, 8, 1, 2, 3)));
    // Cut short and damaged copies of good files.
    std::string png = readAll(dir.file("wide.png")), jpg = readAll(dir.file("tall.jpg"));
    writeAll(dir.file("cut.png"), png.substr(0, png.size() / 2));
    writeAll(dir.file("cut.jpg"), jpg.substr(0, jpg.size() / 2));
    writeAll(dir.file("header.jpg"), jpg.substr(0, 200));
    std::string scrambled = jpg;
    for (size_t k = scrambled.size() / 3; k < scrambled.size() - 2; k += 7)
        scrambled[k] = (char)0xFF;
    writeAll(dir.file("scrambled.jpg"), scrambled);
    std::string badCrc = png;
    badCrc[30] ^= 0x55;  // IHDR's checksum no longer matches
    writeAll(dir.file("badcrc.png"), badCrc);
    writeAll(dir.file("text.jpg"), "not a picture at all\n");
    writeAll(dir.file("empty.png"), "");
    writeAll(dir.file("magic.jpg"), "\xFF\xD8\xFF");

    const struct {
        const char* name;
        int result;
        uint8_t r, g, b;   // colour at the centre when decoded
        int blankX, blankY;  // a pixel outside the picture (-1 = none)
    } cases[] = {
        {"wide.png", ART_OK, 200, 40, 10, 64, 10},
        {"tiny.png", ART_OK, 10, 220, 30, -1, -1},
        {"tall.jpg", ART_OK, 20, 60, 220, 10, 64},
        {"big.jpg", ART_OK, 240, 240, 0, -1, -1},
        {"prog.jpg", ART_OK, 0, 200, 200, -1, -1},
        {"grey.jpg", ART_OK, 128, 128, 128, -1, -1},
        {"huge.png", ART_TOO_BIG, 0, 0, 0, -1, -1},
        {"vast.png", ART_DAMAGED, 0, 0, 0, -1, -1},
        {"huge.jpg", ART_TOO_BIG, 0, 0, 0, -1, -1},
        {"cut.png", ART_DAMAGED, 0, 0, 0, -1, -1},
        {"cut.jpg", ART_DAMAGED, 0, 0, 0, -1, -1},
        {"header.jpg", ART_DAMAGED, 0, 0, 0, -1, -1},
        {"scrambled.jpg", ART_DAMAGED, 0, 0, 0, -1, -1},
        {"badcrc.png", ART_DAMAGED, 0, 0, 0, -1, -1},
        {"text.jpg", ART_NOT_IMAGE, 0, 0, 0, -1, -1},
        {"empty.png", ART_NOT_IMAGE, 0, 0, 0, -1, -1},
        {"magic.jpg", ART_DAMAGED, 0, 0, 0, -1, -1},
        {"missing.png", ART_NO_FILE, 0, 0, 0, -1, -1},
    };
    TArtImage* image = new TArtImage();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int result = loadArtImage(dir.file(c.name).c_str(), *image);
        ASSERT_EQ(result, c.result);
        if (result != ART_OK)
            continue;
        const uint8_t* centre = pixelAt(*image, ART_SIDE / 2, ART_SIDE / 2);
        EXPECT_NEAR(centre[0], c.r, 3);
        EXPECT_NEAR(centre[1], c.g, 3);
        EXPECT_NEAR(centre[2], c.b, 3);
        EXPECT_EQ(centre[3], 255);
        if (c.blankX >= 0) {
            EXPECT_EQ(pixelAt(*image, c.blankX, c.blankY)[3], 0);
        }
    }
    EXPECT_EQ(loadArtImage(nullptr, *image), ART_NO_FILE);
    delete image;
}

// Scaling averages what each target pixel covers: a picture of fine black and white stripes
// becomes even grey, and halves of two colours stay apart.
TEST(LibraryAlbumArt, ScalingAveragesAndKeepsHalvesApart)
{
    const int w = 512, h = 256;
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            uint8_t v = (x % 2) ? 255 : 0;
            p[0] = x < w / 2 ? v : 0;
            p[1] = x < w / 2 ? v : 0;
            p[2] = x < w / 2 ? v : 255;
            p[3] = 255;
        }
    TArtImage* image = new TArtImage();
    scaleArtImage(rgba.data(), w, h, *image);
    const uint8_t* left = pixelAt(*image, 20, ART_SIDE / 2);
    const uint8_t* right = pixelAt(*image, ART_SIDE - 20, ART_SIDE / 2);
    EXPECT_NEAR(left[0], 128, 1);
    EXPECT_NEAR(left[2], 128, 1);
    EXPECT_EQ(right[0], 0);
    EXPECT_EQ(right[2], 255);
    EXPECT_EQ(pixelAt(*image, 20, 10)[3], 0);  // above a picture twice as wide as high
    delete image;
}

TEST(LibraryAlbumArt, CoverNamesStayInsideTheSongFolder)
{
    const struct {
        const char* name;
        bool allowed;
    } cases[] = {
        {"album.png", true},
        {"art/front.jpg", true},
        {"..cover.png", true},
        {"cover..png", true},
        {".hidden.png", true},
        {nullptr, false},
        {"", false},
        {"/etc/passwd", false},
        {"\\\\server\\art.png", false},
        {"C:\\art.png", false},
        {"c:art.png", false},
        {"..", false},
        {"../album.png", false},
        {"art/../../album.png", false},
        {"art\\..\\..\\album.png", false},
        {"art/..", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        EXPECT_EQ(artNameAllowed(c.name), c.allowed);
    }
}

// Which file is a folder's art: the cover song.ini names when allowed and present, else the
// usual names in any case, PNG before JPEG.
TEST(LibraryAlbumArt, FindsTheArtFileOfASongFolder)
{
    TTempDir dir;
    std::string outside = dir.mkdir("outside");
    writeAll(outside + "/album.png", "x");
    std::string absolute = outside + "/album.png";
    const struct {
        const char* folder;
        std::vector<const char*> files;
        const char* cover;
        const char* expected;  // null = no art
    } cases[] = {
        {"plain", {"album.png", "album.jpg"}, nullptr, "album.png"},
        {"jpeg", {"album.jpeg", "Album.JPG"}, nullptr, "Album.JPG"},
        {"upper", {"ALBUM.PNG"}, nullptr, "ALBUM.PNG"},
        {"cover", {"front.jpg", "album.png"}, "front.jpg", "front.jpg"},
        {"deep", {"art/front.png"}, "art/front.png", "art/front.png"},
        {"missing cover", {"album.jpg"}, "front.jpg", "album.jpg"},
        {"escape", {"album.jpeg"}, "../outside/album.png", "album.jpeg"},
        {"absolute", {}, absolute.c_str(), nullptr},
        {"none", {"notes.chart", "song.ogg"}, nullptr, nullptr},
        {"folder named art", {"album.png/inside"}, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        std::string song = dir.mkdir(c.folder);
        for (const char* f : c.files) {
            std::string name = f;
            size_t slash = name.rfind('/');
            if (slash != std::string::npos)
                dir.mkdir(std::string(c.folder) + "/" + name.substr(0, slash));
            writeAll(song + "/" + name, "x");
        }
        char path[1024];
        int result = findAlbumArt(song.c_str(), c.cover, path, sizeof path);
        if (!c.expected) {
            EXPECT_EQ(result, -1);
            EXPECT_STREQ(path, "");
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(std::string(path), song + "/" + c.expected);
        }
    }
}

// The loader thread: art of the song wanted arrives once, a song without art gives none, and
// asking for nothing clears the state. waitDone blocks on the result, not on a clock.
TEST(LibraryAlbumArt, LoaderDeliversTheWantedSongsArtOnce)
{
    TTempDir dir;
    std::string withArt = dir.mkdir("with"), without = dir.mkdir("without");
    ASSERT_TRUE(writeJpeg(withArt + "/album.jpg", 40, 40, 3, solidRgb(40, 40, 250, 0, 0)));
    TArtLoader loader;
    TArtImage* image = new TArtImage();
    EXPECT_EQ(loader.state(), ART_STATE_NONE);
    loader.want(withArt.c_str(), nullptr);
    EXPECT_EQ(loader.waitDone(), ART_STATE_READY);
    EXPECT_TRUE(loader.takeImage(*image));
    EXPECT_GT(pixelAt(*image, ART_SIDE / 2, ART_SIDE / 2)[0], 240);
    EXPECT_FALSE(loader.takeImage(*image));
    loader.want(withArt.c_str(), nullptr);  // the same song again: nothing new to upload
    EXPECT_EQ(loader.state(), ART_STATE_READY);
    EXPECT_FALSE(loader.takeImage(*image));
    loader.want(without.c_str(), nullptr);
    EXPECT_EQ(loader.waitDone(), ART_STATE_NONE);
    EXPECT_FALSE(loader.takeImage(*image));
    // Many quick wishes: only the last one counts.
    for (int k = 0; k < 20; k++)
        loader.want((k % 2 ? withArt : without).c_str(), nullptr);
    loader.want(withArt.c_str(), "missing.png");
    EXPECT_EQ(loader.waitDone(), ART_STATE_READY);
    loader.want("", nullptr);
    EXPECT_EQ(loader.state(), ART_STATE_NONE);
    EXPECT_FALSE(loader.takeImage(*image));
    delete image;
}

}  // namespace
