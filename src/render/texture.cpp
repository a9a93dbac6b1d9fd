/*
 * Uploads PNG files and raw RGBA pictures as GL textures and draws plain or textured quads.
 * loadTexture appends to a slot's array and returns the index that the textured quad functions
 * later pass to bindTexture, which rejects indices outside the slot. The album art lives apart
 * from the slots in a single texture name that is reused for each new picture. Texturing is
 * switched on or off by every quad function itself, so they can be mixed in any order. The quad
 * functions use GL without checking it, so the binding must exist before the first draw.
 */
#include "render/texture.h"

#include <cstdlib>
#include <cstring>

#include "render/gl_api.h"
#include "render/leak_check.h"
#include "render/png_image.h"

#ifndef GL_GENERATE_MIPMAP
// Defined only when the GL headers lack it; loadTexture needs it to request mipmaps.
#define GL_GENERATE_MIPMAP 0x8191
#endif

// Static storage starts zeroed: null ids and count 0, which lets the first realloc act as malloc.
TTextureSet textureSet[TEXTURE_SLOT_COUNT];

static bool validSlot(ETextureType slot)
{
    return slot >= 0 && slot < TEXTURE_SLOT_COUNT;
}

// Decodes the PNG into a new w * h * 4 buffer (the caller frees it), or null.
static unsigned char* decodePng(const char* path, int* width, int* height)
{
    TPngImage* image = pngOpen(path);
    if (!image)
        return nullptr;
    unsigned char* pixels = nullptr;
    if (pngGetSize(image, width, height) == 0) {
        // pngGetSize has limited both sides to 8192, so this is at most 268,435,456 bytes.
        pixels = static_cast<unsigned char*>(malloc(static_cast<size_t>(*width) * *height * 4));
        // A damaged image is refused whole rather than shown half decoded.
        if (pixels && pngDecodeRGBA8(image, pixels) != 0) {
            free(pixels);
            pixels = nullptr;
        }
    }
    pngClose(image);
    return pixels;
}

int loadTexture(const char* pngPath, ETextureType slot)
{
    if (!GL || !validSlot(slot) || !pngPath)
        return -1;
    int width = 0, height = 0;
    unsigned char* pixels = decodePng(pngPath, &width, &height);
    if (!pixels)
        return -1;

    TTextureSet& set = textureSet[slot];
    // Kept in a separate pointer: when realloc fails the old array is still valid, and the slot
    // stays unchanged.
    unsigned int* ids =
        static_cast<unsigned int*>(realloc(set.ids, sizeof(unsigned int) * (set.count + 1)));
    if (!ids) {
        free(pixels);
        return -1;
    }
    set.ids = ids;
    set.count++;
    GL->glGenTextures(1, &set.ids[set.count - 1]);
    GL->glBindTexture(GL_TEXTURE_2D, set.ids[set.count - 1]);
    GL->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    GL->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    GL->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Scaled-down drawing (small text on the handheld's screen) reads the generated mipmaps;
    // sampling only the full-size image would drop strokes and shimmer.
    GL->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    // Must be set before the upload, because specifying level 0 is what generates the smaller
    // levels. Without them the mipmap filter above would leave the texture incomplete.
    GL->glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
    {
        // The block ends the life of this object right after the upload call.
        TDriverAllocations driver;
        GL->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    }
    // The texel is multiplied by the current colour, which is how the quad functions tint and
    // fade.
    GL->glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    free(pixels);
    return set.count - 1;
}

void freeTextures(ETextureType slot)
{
    if (!validSlot(slot))
        return;
    TTextureSet& set = textureSet[slot];
    // An empty slot returns before GL is touched; a count above 0 means loadTexture found GL set.
    if (set.count <= 0)
        return;
    for (int i = 0; i < set.count; i++)
        GL->glDeleteTextures(1, &set.ids[i]);
    // Indices handed out earlier are now invalid. They draw nothing until the slot is filled
    // again, and then name whatever was loaded at that position.
    free(set.ids);
    set.ids = nullptr;
    set.count = 0;
}

static inline unsigned char byteOf(int value)
{
    // Keeps the low 8 bits and does not clamp: 256 becomes 0 and -1 becomes 255, so callers must
    // keep values within 0..255.
    return static_cast<unsigned char>(value & 0xFF);
}

void drawQuad(float halfW, float halfH, int const* color, int alpha)
{
    // Texturing may still be on from an earlier quad, whose texture would then be applied to this
    // one.
    GL->glDisable(GL_TEXTURE_2D);
    GL->glColor4ub(byteOf(color[0]), byteOf(color[1]), byteOf(color[2]), byteOf(alpha));
    GL->DrawQuad_Vx(halfW, halfH);
}

void drawQuadFade(float halfW, float halfH, int const* color, int alphaTop, int alphaBottom)
{
    GL->glDisable(GL_TEXTURE_2D);
    // Corners run bottom left, bottom right, top right, top left; the colours below must follow
    // the same order for the fade to run vertically.
    float vertices[12] = {
        -halfW, -halfH, 0, halfW, -halfH, 0, halfW, halfH, 0, -halfW, halfH, 0,
    };
    unsigned char r = byteOf(color[0]), g = byteOf(color[1]), b = byteOf(color[2]);
    unsigned char bottom = byteOf(alphaBottom), top = byteOf(alphaTop);
    unsigned char colors[16] = {r, g, b, bottom, r, g, b, bottom, r, g, b, top, r, g, b, top};
    GL->DrawQuad_VxTxCr(vertices, nullptr, colors);
}

// Enables texturing and binds texture tex of the slot; false when there is no such texture.
static bool bindTexture(ETextureType slot, int tex)
{
    GL->glEnable(GL_TEXTURE_2D);
    // Also catches the -1 of a failed loadTexture, so callers can pass a stored index without
    // testing it.
    if (!validSlot(slot) || tex < 0 || tex >= textureSet[slot].count)
        return false;
    GL->glBindTexture(GL_TEXTURE_2D, textureSet[slot].ids[tex]);
    return true;
}

void drawTexturedQuad(ETextureType slot, int tex, float u, float v, float du, float dv,
                      float halfW, float halfH, int alpha)
{
    if (!bindTexture(slot, tex))
        return;
    // White leaves the texture's own colours unchanged under GL_MODULATE; only alpha has an
    // effect.
    GL->glColor4ub(255, 255, 255, byteOf(alpha));
    GL->DrawQuad_VxTx(u, v, du, dv, halfW, halfH);
}

void drawTexturedQuad(ETextureType slot, int tex, float u, float v, float du, float dv,
                      float halfW, float halfH, int const* color, int alpha)
{
    if (!bindTexture(slot, tex))
        return;
    GL->glColor4ub(byteOf(color[0]), byteOf(color[1]), byteOf(color[2]), byteOf(alpha));
    GL->DrawQuad_VxTx(u, v, du, dv, halfW, halfH);
}

// The album art's GL texture name; 0 when there is none.
static unsigned int artTextureId = 0;

void setArtTexture(const unsigned char* rgba, int side)
{
    if (!GL)
        return;
    if (!rgba || side <= 0) {
        if (artTextureId)
            GL->glDeleteTextures(1, &artTextureId);
        // 0 marks the art as absent for hasArtTexture and drawArtTexture, and makes the next
        // picture generate a new name.
        artTextureId = 0;
        return;
    }
    // A later picture reuses the name; glTexImage2D replaces the old contents, so the side may
    // differ.
    if (!artTextureId)
        GL->glGenTextures(1, &artTextureId);
    GL->glBindTexture(GL_TEXTURE_2D, artTextureId);
    GL->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    GL->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    GL->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // No mipmaps are requested for the art, so the filter must be one that reads level 0 alone.
    GL->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    {
        TDriverAllocations driver;
        GL->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    }
    GL->glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

bool hasArtTexture()
{
    return artTextureId != 0;
}

void drawArtTexture(float halfW, float halfH, int alpha)
{
    if (!GL || !artTextureId)
        return;
    GL->glEnable(GL_TEXTURE_2D);
    GL->glBindTexture(GL_TEXTURE_2D, artTextureId);
    GL->glColor4ub(255, 255, 255, byteOf(alpha));
    GL->DrawQuad_VxTx(0.0f, 0.0f, 1.0f, 1.0f, halfW, halfH);
}

void drawTexturedQuadFade(ETextureType slot, int tex, float u, float v, float du, float dv,
                          float halfW, float halfH, int alphaTop, int alphaBottom)
{
    if (!bindTexture(slot, tex))
        return;
    // Corners in the order DrawQuad_VxTx uses: top left, top right, bottom right, bottom left.
    float vertices[12] = {
        -halfW, halfH, 0, halfW, halfH, 0, halfW, -halfH, 0, -halfW, -halfH, 0,
    };
    // v grows downwards, so the top corners take v and the bottom ones v + dv.
    float texCoords[8] = {u, v, u + du, v, u + du, v + dv, u, v + dv};
    unsigned char top = byteOf(alphaTop), bottom = byteOf(alphaBottom);
    unsigned char colors[16] = {
        255, 255, 255, top, 255, 255, 255, top, 255, 255, 255, bottom, 255, 255, 255, bottom,
    };
    GL->DrawQuad_VxTxCr(vertices, texCoords, colors);
}
