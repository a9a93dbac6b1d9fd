// The bitmap-font text and the menu icons.
#pragma once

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
// The other three frets, also in their colours.
const char FONT_BUTTON_YELLOW = '\x8A';
const char FONT_BUTTON_BLUE = '\x8B';
const char FONT_BUTTON_ORANGE = '\x8C';
const char FONT_FOLDER = '\x90';
const char FONT_FOLDER_UP = '\x91';
const char FONT_BOX_TICKED = '\x9E';
const char FONT_BOX_EMPTY = '\x9F';
