/*
 * Puts short texts and an on-screen keyboard over the fire background. showStatus draws its two
 * frames and returns, while showMessage and enterText hand runScreen a lambda that runs per frame
 * and ends the screen with SCREEN_LEAVE. The keyboard's frame first moves the cursor through
 * listMoveHighlight, then edits the caller's buffer, then draws the text, so a typed letter shows
 * in the same frame. textLines serves both typing and drawing, which keeps the letter shown and
 * the letter typed the same.
 */
#include "menu/dialogs.h"

#include <cstring>

#include "audio/audio.h"
#include "device/frame_sample.h"
#include "device/input_wiz.h"
#include "device/strfunc.h"
#include "device/system_wiz.h"
#include "player/player.h"
#include "menu/list.h"
#include "menu/menu.h"
#include "render/screen_loop.h"
#include "render/video.h"
#include "render/screen_name.h"

void showStatus(const char* text)
{
    if (!text)
        text = "";
    updateInputs(0);
    // Drawn into both buffers so the status stays up while the caller works without drawing.
    for (int i = 0; i < 2; i++) {
        drawFire();
        drawTextCenterWidth(text, 0.0f, 0.0f, 1.0f, 2.5f);
        drawGameTitle();
        flipBuffers();
    }
}

// Whether a dialog's text names its own buttons (the consent question's "Accept" and "Cancel").
static bool namesItsButtons(const char* text)
{
    // Looks for the button marks, not for words: a text that merely says "Cancel" still gets the
    // hint line.
    return strchr(text, FONT_BUTTON) || strchr(text, FONT_BUTTON_CONFIRM) || strchr(text, FONT_BUTTON_BACK);
}

void messageHint(const char* text, char* hint, int size)
{
    if (text && namesItsButtons(text))
        hint[0] = 0;
    else
        nprintf(hint, (unsigned)size, "%c OK", FONT_BUTTON_CONFIRM);
}

int showMessage(const char* text)
{
    TScreenName screen("Message");
    if (!text)
        text = "";
    // A message without buttons of its own says how it is dismissed, under the text.
    char hint[16];
    messageHint(text, hint, sizeof hint);
    // Captured by reference, because the lambda's own return value only tells runScreen whether to
    // stay.
    int answer = 0;
    runScreen(1, [&] {
        drawFire();
        uint32_t press = getInputPress(-1);
        if (press & (INPUT_MENU_CONFIRM | INPUT_MENU_BACK)) {
            answer = (press & INPUT_MENU_CONFIRM) ? 0 : 1;
            return SCREEN_LEAVE;
        }
        drawTextCenterWidth(text, 0.0f, 0.0f, 1.0f, 2.5f);
        drawTextCenter(hint, 0.0f, -0.7f, 1.5f);
        drawGameTitle();
        return SCREEN_STAY;
    });
    return answer;
}

// Row i and row i + 7 stand side by side on the screen. Every row needs five characters, since the
// fret number indexes it directly: in "Z_ .," yellow types the space.
const char* const textLines[KEYBOARD_ROWS] = {
    "ABCDE", "FGHIJ", "KLMNO", "PQRST", "UVWXY", "Z_ .,", "12345",
    "abcde", "fghij", "klmno", "pqrst", "uvwxy", "z?!+-", "67890",
};

static const int keyboardDone = KEYBOARD_ROWS;  // the cursor position of "Done <-"
static const int keyboardPositions = KEYBOARD_ROWS + 1;
static const uint32_t fretBits[5] = {
    INPUT_FRET_GREEN, INPUT_FRET_RED, INPUT_FRET_YELLOW, INPUT_FRET_BLUE, INPUT_FRET_ORANGE,
};

// Appends one character unless the buffer is full; a full buffer drops it.
static void appendChar(char* buffer, int size, char c)
{
    size_t length = strlen(buffer);
    // Keeps one byte for the terminator: with size 16 the last append happens at length 14 and
    // leaves 15 characters.
    if ((int)length + 1 < size) {
        buffer[length] = c;
        buffer[length + 1] = 0;
    }
}

// Five coloured squares behind the row's letters, one per fret.
static void drawRowHighlight(int row)
{
    static const float leftX[5] = {-1.52f, -1.22f, -0.92f, -0.62f, -0.32f};
    static const float rightX[5] = {0.27f, 0.57f, 0.87f, 1.17f, 1.47f};
    const float* xs = row < 7 ? leftX : rightX;
    // Row 9 is the right column's third line: 9 % 7 = 2 gives y = 0.2. The steps here, 0.35 down
    // and 0.3 across, are twice those of the letters in drawKeyboard, so the two layouts must
    // change together.
    float y = (float)(0.9 - 0.35 * (row % 7));
    for (int i = 0; i < 5; i++) {
        setDrawPos(xs[i], y, -2.0f);
        drawQuad(0.15f, 0.15f, keyColor[i], 255);
    }
}

static void drawDoneHighlight()
{
    setDrawPos(0.57f, -1.6f, -2.0f);
    drawQuad(0.5f, 0.15f, keyColor[0], 255);
    setDrawPos(1.37f, -1.6f, -2.0f);
    drawQuad(0.3f, 0.15f, keyColor[1], 255);
}

static void drawKeyboard()
{
    static const float leftX[5] = {-0.8f, -0.65f, -0.5f, -0.35f, -0.2f};
    static const float rightX[5] = {0.1f, 0.25f, 0.4f, 0.55f, 0.7f};
    char glyph[2] = {0, 0};
    for (int i = 0; i < 7; i++) {
        float y = (float)(0.4 - 0.175 * i);
        for (int c = 0; c < 5; c++) {
            glyph[0] = textLines[i][c];
            drawText(glyph, leftX[c], y, 2.5f);
            glyph[0] = textLines[i + 7][c];
            drawText(glyph, rightX[c], y, 2.5f);
        }
    }
    drawText("Done <-", 0.1f, -0.85f, 2.5f);
}

int enterText(char* buffer, int size, const char* prompt, int player)
{
    TScreenName screen("Text entry");
    if (!buffer || size < 1)
        return 1;  // nothing can be typed into no room
    // The search stops at size bytes, so a missing terminator can't lead it past the buffer's end.
    if (!memchr(buffer, 0, size))
        buffer[size - 1] = 0;  // an unterminated buffer is cut to fit
    if (!prompt)
        prompt = "";

    int cursor = 0;
    runScreen(1, [&] {
        drawFire();
        uint32_t press = getInputPress(player);
        // Moving comes before typing, so a fret pressed in the same frame types from the new row.
        // Up from row 0 wraps to 14, "Done <-".
        cursor = listMoveHighlight(cursor, keyboardPositions, press);

        if (cursor < keyboardDone) {
            // Frets pressed in one frame each type their letter, in order from green to orange.
            for (int f = 0; f < 5; f++)
                if (press & fretBits[f]) {
                    playIn();
                    appendChar(buffer, size, textLines[cursor][f]);
                }
            drawRowHighlight(cursor);
        } else {
            // Green finishes even when red comes in the same frame.
            if (press & INPUT_FRET_GREEN) {
                playIn();
                return SCREEN_LEAVE;
            }
            if (press & INPUT_FRET_RED) {
                playOut();
                size_t length = strlen(buffer);
                // An empty text stays empty; length - 1 would wrap around, as size_t is unsigned.
                if (length > 0)
                    buffer[length - 1] = 0;
            }
            drawDoneHighlight();
        }

        drawTextCenterWidth(prompt, 0.0f, 0.85f, 1.0f, 2.0f);
        char line[128];
        // Blinks the trailing underscore: shown for remainders 0 to 349, hidden for 350 to 699.
        if (frameTime() % 700 <= 349)
            nprintf(line, sizeof line, ":%s_", buffer);
        else
            nprintf(line, sizeof line, ":%s", buffer);
        drawText(line, -0.6f, 0.6f, 3.0f);
        drawKeyboard();
        return SCREEN_STAY;
    });
    return 1;
}
