// Textures by lifetime slot, the album-art texture and the quad primitives that draw them.
#pragma once

// Texture slots by lifetime; a texture is named by its slot and its index in the slot.
enum ETextureType {
    TEXTURE_MENU = 0,   // font and menu icons, never released
    TEXTURE_STAGE = 1,  // stage previews and a stage's own textures
    TEXTURE_GAME = 2,   // the play screen's textures
};
const int TEXTURE_SLOT_COUNT = 3;

struct TTextureSet {
    unsigned int* ids;  // GL texture names in load order
    int count;
};
extern TTextureSet textureSet[TEXTURE_SLOT_COUNT];

// Loads a PNG as a new texture of the slot: its index, or -1 (slot unchanged).
int loadTexture(const char* pngPath, ETextureType slot);
// Deletes every texture of the slot; indices restart at 0.
void freeTextures(ETextureType slot);

// ---- Album art: one texture of its own, refilled by the song list -----------------------------

// Replaces the art texture by a side x side RGBA picture (side a power of two), or drops it when
// rgba is null. The song list owns it: it drops it when it closes.
void setArtTexture(const unsigned char* rgba, int side);
bool hasArtTexture();
// Draws the art texture whole on a quad centred on the drawing position; nothing when none.
void drawArtTexture(float halfW, float halfH, int alpha);

// ---- Quad primitives: centred on the drawing position, in its z = 0 plane ----------------------
// A colour is three ints R, G, B (0..255); alpha 0..255. (u, v) is the top-left corner of the
// texture area, du its width, dv its height, v growing downwards like the image rows. An index
// outside the slot draws nothing.

void drawQuad(float halfW, float halfH, int const* color, int alpha);
void drawQuadFade(float halfW, float halfH, int const* color, int alphaTop, int alphaBottom);
void drawTexturedQuad(ETextureType slot, int tex, float u, float v, float du, float dv,
                      float halfW, float halfH, int alpha);
void drawTexturedQuad(ETextureType slot, int tex, float u, float v, float du, float dv,
                      float halfW, float halfH, int const* color, int alpha);
void drawTexturedQuadFade(ETextureType slot, int tex, float u, float v, float du, float dv,
                          float halfW, float halfH, int alphaTop, int alphaBottom);
