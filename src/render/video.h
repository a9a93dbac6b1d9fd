// Display set-up, the projection and placement of drawn objects, textures, the quad primitives
// and the bitmap-font text. Everything draws around the current drawing position in a
// perspective view where the plane z = -1 spans -1..1 on both axes of the 320 x 240 screen.
#pragma once

// ---- Display -------------------------------------------------------------------------------

// SDL (audio only), the GL binding and context, the fixed GL state and the projection. Ends the
// process with status 255 when any of it fails.
void initVideoSys();
// initVideoSys, then the font, the loading screen in both buffers, the menu icons and the
// default note models.
void initVideo();

void setDefaultFrustum();
void setFrustum(float left, float right, float bottom, float top);
// Modelview := identity, translated by (x, y, z).
void setDrawPos(float x, float y, float z);
// Modelview := identity; translate (x, y, z); rotate rotX about X; translate (tx, ty, tz);
// rotate rotY about Y, rotX2 about X, rotZ about Z.
void setDrawPos(float x, float y, float z, float rotX, float tx, float ty, float tz, float rotY,
                float rotX2, float rotZ);
// Non-zero: depth test and depth writes on; zero: both off.
void setZBuffer(int on);
// The state last set with setZBuffer.
int zBufferState();
// Presents the frame and clears colour and depth for the next one. For about a second after
// the volume buttons were used, the new volume is drawn over the frame first.
void flipBuffers();
// Draws the volume display over the frame while it is due (flipBuffers calls it).
void drawVolumeDisplay();

// ---- Textures --------------------------------------------------------------------------------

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

// ---- Text and menu icons -----------------------------------------------------------------------

extern int fontTexture;     // ./gfx/font.png in TEXTURE_MENU, -1 when missing
extern int objectsTexture;  // ./gfx/menu_objects.png in TEXTURE_MENU, -1 when missing

// Text at z = -1; (x, y) is the lower left of the first line's writing area. A glyph of size s
// is 0.05 s wide and 0.1 s high, the pen advances 0.04 s, a line break moves down 0.05 s.
void drawText(const char* text, float x, float y, float size);
void drawTextCenter(const char* text, float x, float y, float size);  // longest line centred
void drawTextRight(const char* text, float x, float y, float size);   // longest line ends at x
// Size chosen so the longest line spans 1.6 * widthFactor, at most maxSize; centred on x.
void drawTextCenterWidth(const char* text, float x, float y, float widthFactor, float maxSize);
// The text along the direction of the angle through (x, y), each glyph turned by the angle.
void drawTextRotated(const char* text, float x, float y, float size, float angleDegrees);
// Bytes in the longest line.
int multistrlen(const char* text);
// When set, called with every text drawText draws, with its position and size (and so every centred, right-aligned and
// width-fitted text): lets tests read what a screen showed without decoding pixels.
extern void (*drawTextObserver)(const char* text, float x, float y, float size);

// Icon index (0..7) of the menu icon atlas as a square at the current drawing position.
void drawMenuObject(int index, float halfSize, int alpha);
void drawMenuObject(int index, float halfSize, int const* color, int alpha);

// Codes of the font's own symbols used in texts.
const char FONT_STAR = '\x80';
const char FONT_BUTTON = '\x81';
// Hints name the button to press by its own colour: confirm is the green fret, back the red.
const char FONT_BUTTON_CONFIRM = '\x88';
const char FONT_BUTTON_BACK = '\x89';
const char FONT_FOLDER = '\x90';
const char FONT_FOLDER_UP = '\x91';
const char FONT_BOX_TICKED = '\x9E';
const char FONT_BOX_EMPTY = '\x9F';
