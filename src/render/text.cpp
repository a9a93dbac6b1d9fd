/*
 * Draws strings as textured quads from a font atlas, and icons from a second one. The aligned and
 * fitted variants measure the longest line, work out a position or size and end in drawText, which
 * reports to the observer; rotated text places its glyphs itself and reports nothing. A texture
 * index of -1 makes the quad call draw nothing.
 */
#include "render/text.h"

#include <cmath>
#include <cstring>

#include "render/gl_api.h"
#include "render/texture.h"
#include "render/view.h"

int fontTexture = -1;
int objectsTexture = -1;

// The font is a 16 x 8 grid of cells; code ch sits in cell ch - 32.
static const float cellW = 0.0625f;
static const float cellH = 0.125f;

// Codes with a cell: 32..159. Other bytes (control codes, bytes of UTF-8 sequences) have no
// glyph and leave an empty advance instead of sampling outside the grid.
static void drawGlyph(unsigned char ch, float k)
{
    if (ch < 32 || ch > 159)
        return;
    // 'A' is 65, so cell 33: column 1, row 2, giving u = 0.0625 and v = 0.25.
    float u = ((ch - 32) % 16) * cellW;
    float v = ((ch - 32) / 16) * cellH;
    drawTexturedQuad(TEXTURE_MENU, fontTexture, u, v, cellW, cellH, 0.5f * k, k, 255);
}

static float glyphUnit(float size)
{
    return static_cast<float>(0.05 * size);
}

int multistrlen(const char* text)
{
    int longest = 0, line = 0;
    for (const char* p = text; p && *p; p++) {
        if (*p == '\n') {
            line = 0;
            continue;
        }
        if (++line > longest)
            longest = line;
    }
    return longest;
}

void (*drawTextObserver)(const char* text, float x, float y, float size) = nullptr;

void drawText(const char* text, float x, float y, float size)
{
    if (!text || !*text)
        return;
    if (drawTextObserver)
        drawTextObserver(text, x, y, size);
    float k = glyphUnit(size);
    float lineX = x + 0.3f * k;
    float penX = lineX;
    float penY = y + 0.5f * k;
    // Read as unsigned: where char is signed, symbol codes from 128 up would turn negative and be
    // skipped.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) {
        if (*p == '\n') {
            penY -= k;
            penX = lineX;
            continue;
        }
        setDrawPos(penX, penY, -1.0f);
        drawGlyph(*p, k);
        // Less than the quad's width k, so neighbouring quads overlap by 0.2 k.
        penX += 0.8f * k;
    }
}

void drawTextCenter(const char* text, float x, float y, float size)
{
    if (!text)
        return;
    int longest = multistrlen(text);
    // Half the advance of 0.04 * size per byte: 10 bytes at size 3 shift left by 0.6. Shorter
    // lines start at the same left edge.
    drawText(text, static_cast<float>(x - 0.02 * longest * size), y, size);
}

void drawTextRight(const char* text, float x, float y, float size)
{
    if (!text)
        return;
    int longest = multistrlen(text);
    drawText(text, static_cast<float>(x - 0.04 * longest * size), y, size);
}

void drawTextCenterWidth(const char* text, float x, float y, float widthFactor, float maxSize)
{
    if (!text)
        return;
    int longest = multistrlen(text);
    if (longest == 0)
        return;
    // 20 bytes with factor 1 give size 2, and 20 * 0.04 * 2 = 1.6. Text of line breaks alone has
    // returned above, before it could divide by zero.
    float size = (40.0f / longest) * widthFactor;
    if (size > maxSize)
        size = maxSize;
    drawTextCenter(text, x, y, size);
}

void drawTextRotated(const char* text, float x, float y, float size, float angleDegrees)
{
    if (!text || !*text)
        return;
    float r = (angleDegrees / 180.0f) * 3.14f;
    float cr = cosf(r), sr = sinf(r);
    int n = static_cast<int>(strlen(text));
    float k = glyphUnit(size);
    float stepX = 0.8f * k * cr, stepY = 0.8f * k * sr;
    float offsetX = -0.4f * n * stepX, offsetY = -0.4f * n * stepY;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) {
        // The offset is applied before the glyph's own turn, so it must already run along the
        // angle. A line break only leaves an empty step here.
        setDrawPos(x, y, -1.0f, 0, offsetX, offsetY, 0, 0, 0, angleDegrees);
        drawGlyph(*p, k);
        offsetX += stepX;
        offsetY += stepY;
    }
}

void drawMenuObject(int index, float halfSize, int alpha)
{
    // Four columns and two rows: icon 6 is column 2, row 1, so u = 0.5 and v = 0.5.
    drawTexturedQuad(TEXTURE_MENU, objectsTexture, (index % 4) * 0.25f, (index / 4) * 0.5f, 0.25f,
                     0.5f, halfSize, halfSize, alpha);
}

void drawMenuObject(int index, float halfSize, int const* color, int alpha)
{
    drawTexturedQuad(TEXTURE_MENU, objectsTexture, (index % 4) * 0.25f, (index / 4) * 0.5f, 0.25f,
                     0.5f, halfSize, halfSize, color, alpha);
}
