// The .raw note-model reader and the cached, lit drawing of models.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "render/models.h"
#include "render/video.h"
#include "support/headless_display.h"
#include "support/temp_dir.h"

namespace {

// Fixture models go to a folder of this process's own (see temp_dir.h).
std::string writeRaw(const char* name, const std::string& text)
{
    static TTempDir dir;
    std::string path = dir.file(name);
    FILE* f = fopen(path.c_str(), "w");
    fputs(text.c_str(), f);
    fclose(f);
    return path;
}

// A square of half size 1.25 in the file (1.0 once scaled) facing the viewer, as one quad line.
const char* squareQuad = "-1.25 -1.25 0  1.25 -1.25 0  1.25 1.25 0  -1.25 1.25 0\n";

const int green[3] = {0, 255, 0};
const int red[3] = {255, 0, 0};
const float flatLight[4] = {0, 0, 0, 1};

}  // namespace

TEST(RenderModelFile, LinesBecomeTrianglesScaledByFourFifths)
{
    T3DModel quad(writeRaw("quad.raw", "1 2 3 4 5 6 7 8 9 10 11 12\n").c_str());
    ASSERT_EQ(quad.triangleCount, 2);
    const float expected[18] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3, 7, 8, 9, 10, 11, 12};
    for (int i = 0; i < 18; i++)
        EXPECT_FLOAT_EQ(quad.vertices[i], expected[i] * 0.8f) << i;
    for (int j = 0; j < 6; j++)
        EXPECT_EQ(quad.indices[j], j);
    for (unsigned char* cache : quad.colorCache)
        EXPECT_EQ(cache, nullptr);

    struct {
        const char* name;
        const char* text;
        int triangles;
    } cases[] = {
        {"nine numbers", "1 2 3 4 5 6 7 8 9\n", 1},
        {"ten numbers", "1 2 3 4 5 6 7 8 9 10\n", 1},
        {"eleven numbers", "1 2 3 4 5 6 7 8 9 10 11\n", 1},
        {"eight numbers", "1 2 3 4 5 6 7 8\n", 0},
        {"comment and blank lines", "# a note\n\n   \n1 2 3 4 5 6 7 8 9\n", 1},
        {"text stops the numbers", "1 2 3 x 4 5 6 7 8 9\n", 0},
        {"numbers after text", "v 1 2 3 4 5 6 7 8 9\n", 0},
        {"exponents and signs", "-1e0 +2 .5 4 5 6 7 8 9e-1\n", 1},
        {"no final line end", "1 2 3 4 5 6 7 8 9", 1},
        {"empty file", "", 0},
        {"binary junk", "\x01\xff\xfe PNG\x89\n\x00", 0},
    };
    for (auto& c : cases) {
        T3DModel model(writeRaw("case.raw", c.text).c_str());
        EXPECT_EQ(model.triangleCount, c.triangles) << c.name;
        EXPECT_EQ(model.valid(), c.triangles > 0) << c.name;
        EXPECT_EQ(model.vertices != nullptr, c.triangles > 0) << c.name;
    }
    T3DModel order(writeRaw("order.raw", "1 1 1 1 1 1 1 1 1\n2 2 2 2 2 2 2 2 2 2 2 2\n").c_str());
    ASSERT_EQ(order.triangleCount, 3);
    EXPECT_FLOAT_EQ(order.vertices[0], 0.8f);
    EXPECT_FLOAT_EQ(order.vertices[9], 1.6f);
}

TEST(RenderModelFile, LongLinesAreReadInPiecesOf1023)
{
    // 1023 blanks make the first piece; the numbers after them are a line of their own.
    std::string text(1023, ' ');
    text += "1 2 3 4 5 6 7 8 9\n";
    EXPECT_EQ(T3DModel(writeRaw("long.raw", text).c_str()).triangleCount, 1);
    // A number cut at the piece boundary: the first piece holds 9 numbers, the rest "5 6 7".
    std::string split(1006, ' ');
    split += "1 2 3 4 5 6 7 8 9";  // ends exactly at byte 1023
    split += " 5 6 7\n";
    EXPECT_EQ(T3DModel(writeRaw("split.raw", split).c_str()).triangleCount, 1);
}

// Integers at the ends of the 32- and 64-bit ranges read as the nearest float; numbers beyond
// float's range become infinities, still one triangle per line and never undefined.
TEST(RenderModelFile, ExtremeNumbersStayFloats)
{
    const char* numbers[] = {"-2147483648", "2147483647", "-9223372036854775808",
                             "9223372036854775807", "9223372036854775808", "1e39"};
    for (const char* n : numbers) {
        SCOPED_TRACE(n);
        std::string line;
        for (int i = 0; i < 9; i++)
            line += std::string(n) + " ";
        T3DModel model(writeRaw("extreme.raw", line + "\n").c_str());
        ASSERT_EQ(model.triangleCount, 1);
        EXPECT_EQ(model.vertices[0], strtof(n, nullptr) * 0.8f);
    }
}

TEST(RenderModelFile, MissingFileGivesAnEmptyModelAndTheSizeIsCapped)
{
    T3DModel missing(CHORDVOLT_BINARY_DIR "/tests/render_fixtures/no-such-model.raw");
    EXPECT_FALSE(missing.valid());
    EXPECT_EQ(missing.triangleCount, 0);
    EXPECT_EQ(missing.vertices, nullptr);
    EXPECT_EQ(missing.indices, nullptr);
    T3DModel none(nullptr);
    EXPECT_FALSE(none.valid());

    // More triangles than 16-bit indices can reach: the model keeps the first 21845.
    std::string many;
    for (int i = 0; i < MODEL_MAX_TRIANGLES / 2 + 5; i++)
        many += "0 0 0 1 0 0 1 1 0 0 1 0\n";
    T3DModel big(writeRaw("big.raw", many).c_str());
    EXPECT_EQ(big.triangleCount, MODEL_MAX_TRIANGLES);
    EXPECT_EQ(big.indices[3 * MODEL_MAX_TRIANGLES - 1], 3 * MODEL_MAX_TRIANGLES - 1);
}

TEST(RenderModelDraw, ShadeFollowsTheLightAndIsLimitedToOne)
{
    bringUpHeadlessDisplay();
    // One triangle with corners at x = 0.5, y = 0.5, z = 0.5 (file numbers / 0.8).
    T3DModel model(writeRaw("light.raw", "0.625 0 0  0 0.625 0  0 0 0.625\n").c_str());
    ASSERT_TRUE(model.valid());
    struct {
        float light[4];
        int expected[3];  // red of the three corners for colour (200, 100, 50)
    } cases[] = {
        {{0, 0, 0, 1}, {200, 200, 200}},
        {{0, 0, 0, 2}, {200, 200, 200}},
        {{0, 0, 0, -1}, {0, 0, 0}},
        {{1, 0, 0, 0}, {100, 0, 0}},
        {{0, 1, 0, 0.25f}, {50, 150, 50}},
        {{0, 0, 1, 0.75f}, {150, 150, 50}},  // z counts against the light
    };
    const int color[3] = {200, 100, 50};
    for (int c = 0; c < 5 && c < int(sizeof(cases) / sizeof(cases[0])); c++) {
        setDrawPos(0, 0, -3);
        model.Draw(c, color, cases[c].light, 255);
        ASSERT_NE(model.colorCache[c], nullptr);
        for (int v = 0; v < 3; v++) {
            EXPECT_EQ(model.colorCache[c][4 * v], cases[c].expected[v]) << c << " " << v;
            EXPECT_EQ(model.colorCache[c][4 * v + 3], 255);
        }
        // Green and blue follow with the same shade.
        EXPECT_EQ(model.colorCache[c][1], cases[c].expected[0] / 2);
    }
    // The sixth case in a fresh model's slot 0.
    T3DModel again(writeRaw("light.raw", "0.625 0 0  0 0.625 0  0 0 0.625\n").c_str());
    again.Draw(0, color, cases[5].light, 255);
    for (int v = 0; v < 3; v++)
        EXPECT_EQ(again.colorCache[0][4 * v], cases[5].expected[v]) << v;
}

TEST(RenderModelDraw, SlotKeepsItsFirstColourAndFollowsTheAlpha)
{
    bringUpHeadlessDisplay();
    T3DModel model(writeRaw("square.raw", squareQuad).c_str());
    ASSERT_EQ(model.triangleCount, 2);

    // Nothing at alpha 0, and no cache is built.
    setDrawPos(0, 0, -2);
    model.Draw(2, green, flatLight, 0);
    EXPECT_EQ(model.colorCache[2], nullptr);
    EXPECT_EQ(readHeadlessFrame().litPixels(0, 0, 320, 240, 0), 0);

    model.Draw(2, green, flatLight, 255);
    TFrame frame = readHeadlessFrame();
    EXPECT_EQ(frame.rgb(160, 120), 0x00FF00u);
    EXPECT_EQ(frame.litPixels(0, 0, 320, 240), 160 * 120);

    // Red later on the same slot still draws green; half alpha blends over the clear black.
    startHeadlessFrame();
    setDrawPos(0, 0, -2);
    model.Draw(2, red, flatLight, 128);
    frame = readHeadlessFrame();
    EXPECT_EQ(frame.at(160, 120, 0), 0);
    EXPECT_NEAR(frame.at(160, 120, 1), 128, 2);
    EXPECT_EQ(model.colorCache[2][3], 128);

    // Another slot builds its own colours.
    startHeadlessFrame();
    setDrawPos(0, 0, -2);
    model.Draw(3, red, flatLight, 255);
    EXPECT_EQ(readHeadlessFrame().rgb(160, 120), 0xFF0000u);

    // Slots outside the colour slots (the lanes and the star slot) draw nothing.
    startHeadlessFrame();
    setDrawPos(0, 0, -2);
    model.Draw(MODEL_COLOR_SLOTS, red, flatLight, 255);
    model.Draw(-1, red, flatLight, 255);
    EXPECT_EQ(readHeadlessFrame().litPixels(0, 0, 320, 240, 0), 0);
}

TEST(RenderModelDraw, OpaqueDrawLeavesBlendingOnForLaterDrawing)
{
    bringUpHeadlessDisplay();
    T3DModel model(writeRaw("square.raw", squareQuad).c_str());
    setDrawPos(0, 0, -2);
    model.Draw(0, green, flatLight, 255);
    // A half-transparent white quad in front must blend with the green below.
    const int white[3] = {255, 255, 255};
    setDrawPos(0, 0, -1.5f);
    drawQuad(0.5f, 0.5f, white, 128);
    TFrame frame = readHeadlessFrame();
    EXPECT_NEAR(frame.at(160, 120, 0), 128, 2);
    EXPECT_EQ(frame.at(160, 120, 1), 255);
}

TEST(RenderModelDraw, ShippedModelsFitTheirLanes)
{
    bringUpHeadlessDisplay();
    for (T3DModel* model : {defaultNoteModel, defaultNotePullModel, defaultNoteBgModel}) {
        ASSERT_NE(model, nullptr);
        ASSERT_TRUE(model->valid());
        // Lanes are 0.4 apart on the neck: a note stays within its lane and is thin.
        for (int i = 0; i < 3 * model->triangleCount; i++) {
            EXPECT_LE(fabsf(model->vertices[3 * i]), 0.2f);
            EXPECT_LE(fabsf(model->vertices[3 * i + 1]), 0.1f);
            EXPECT_LE(fabsf(model->vertices[3 * i + 2]), 0.2f);
        }
    }
    EXPECT_NE(defaultNoteModel->triangleCount, defaultNotePullModel->triangleCount);
}
