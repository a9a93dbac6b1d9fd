// The button marks of dialog hints drawn in their buttons' colours: confirm green, back red.
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

#include "app/net_consent.h"
#include "app/song_list.h"
#include "device/strfunc.h"
#include "menu/dialogs.h"
#include "menu/menu.h"
#include "online/net.h"
#include "render/video.h"
#include "support/headless_display.h"
#include "support/menu_harness.h"
#include "support/scripted_device.h"

namespace {

// Where the pixels of one strong colour lie in a frame: how many, and their mean column and row.
struct TBlob {
    int pixels = 0;
    double x = 0, y = 0;
};

TBlob findColour(const TFrame& f, bool (*match)(int r, int g, int b))
{
    TBlob blob;
    for (int y = 0; y < f.height; y++)
        for (int x = 0; x < f.width; x++)
            if (match(f.at(x, y, 0), f.at(x, y, 1), f.at(x, y, 2))) {
                blob.pixels++;
                blob.x += x;
                blob.y += y;
            }
    if (blob.pixels) {
        blob.x /= blob.pixels;
        blob.y /= blob.pixels;
    }
    return blob;
}

bool greenMark(int r, int g, int b) { return g > 150 && r < 120 && b < 120; }
bool redMark(int r, int g, int b) { return r > 170 && g < 90 && b < 90; }

bool yellowMark(int r, int g, int b) { return r > 170 && g > 170 && b < 90; }
bool blueMark(int r, int g, int b) { return b > 170 && r < 120 && g < 120; }
bool orangeMark(int r, int g, int b) { return r > 200 && g > 90 && g < 180 && b < 80; }

// The text alone on a cleared frame, laid out as a message box lays it out.
TFrame drawMessageText(const char* text)
{
    startHeadlessFrame();
    drawTextCenterWidth(text, 0.0f, 0.0f, 1.0f, 2.5f);
    return readHeadlessFrame();
}

TEST(DialogHints, ConsentMarksAcceptGreenAndCancelRed)
{
    startMenuTest();
    char text[256];
    buildConsentText(text, sizeof text);
    std::string s = text;
    EXPECT_NE(s.find("want to\nenable internet features?"), std::string::npos) << s;
    EXPECT_NE(s.find(std::string(1, FONT_BUTTON_CONFIRM) + " Accept"), std::string::npos);
    EXPECT_NE(s.find(std::string(1, FONT_BUTTON_BACK) + " Cancel"), std::string::npos);

    TFrame f = drawMessageText(text);
    TBlob green = findColour(f, greenMark), red = findColour(f, redMark);
    EXPECT_GT(green.pixels, 8);
    EXPECT_GT(red.pixels, 8);
    EXPECT_LT(green.x, red.x) << "green before Accept on the left, red before Cancel";
    EXPECT_NEAR(green.y, red.y, 3.0) << "both on the last line";
    EXPECT_GT(green.y, f.height / 2) << "the hint line is the last one";
}

// Each mark alone: confirm is green, back red, and neither shows the other's colour.
TEST(DialogHints, ButtonMarksTakeTheirButtonsColour)
{
    startMenuTest();
    struct TCase {
        char mark;
        bool green, red;
    } cases[] = {{FONT_BUTTON_CONFIRM, true, false}, {FONT_BUTTON_BACK, false, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(int((unsigned char)c.mark));
        char text[16];
        nprintf(text, sizeof text, "%c Back: stop", c.mark);
        TFrame f = drawMessageText(text);
        EXPECT_EQ(findColour(f, greenMark).pixels > 8, c.green);
        EXPECT_EQ(findColour(f, redMark).pixels > 8, c.red);
    }
}

// The consent question as the player sees it, over the fire, written for a look by eye; backing
// out answers it as "Cancel".
TEST(DialogHints, ConsentDialogBacksOutAsCancel)
{
    TScriptedBackend* device = startMenuTest();
    char text[256];
    buildConsentText(text, sizeof text);
    std::string dir = std::string(CHORDVOLT_BINARY_DIR) + "/screenshots";
    mkdir(dir.c_str(), 0755);
    std::string path = dir + "/consent_dialog.png";
    device->hold(0, 40);  // the fire rises meanwhile
    device->press({KEY_BACK});
    captureFlip(path.c_str(), 38);
    EXPECT_EQ(showMessage(text), 1);
    EXPECT_TRUE(capturedFlip());
}

// The song list's hints name sort, search and the instrument filter by the yellow, blue and
// orange frets' marks, in that order on one line.
TEST(DialogHints, SongListHintsMarkTheFretsInTheirColours)
{
    startMenuTest();
    char text[96];
    buildSongListHints(text, sizeof text);
    std::string s = text;
    EXPECT_NE(s.find(std::string(1, FONT_BUTTON_YELLOW) + " Sort"), std::string::npos) << s;
    EXPECT_NE(s.find(std::string(1, FONT_BUTTON_BLUE) + " Search"), std::string::npos) << s;
    EXPECT_NE(s.find(std::string(1, FONT_BUTTON_ORANGE) + " Instrument"), std::string::npos) << s;
    EXPECT_NE(s.find("Star: Difficulty"), std::string::npos) << s;
    EXPECT_NE(s.find("Pause: Random"), std::string::npos) << s;

    // Larger than on the song list so that the marks cover enough pixels of the small frame;
    // the end of the line runs off the right edge.
    startHeadlessFrame();
    drawText(text, -0.95f, 0.0f, 1.5f);
    TFrame f = readHeadlessFrame();
    TBlob yellow = findColour(f, yellowMark), blue = findColour(f, blueMark),
          orange = findColour(f, orangeMark);
    EXPECT_GT(yellow.pixels, 4);
    EXPECT_GT(blue.pixels, 4);
    EXPECT_GT(orange.pixels, 4);
    EXPECT_LT(yellow.x, blue.x);
    EXPECT_LT(blue.x, orange.x);
    EXPECT_NEAR(yellow.y, orange.y, 3.0);
}

// A message box without buttons of its own names the one that dismisses it; the consent
// question, which names Accept and Cancel, gets no second hint.
TEST(DialogHints, MessageBoxesSayHowToDismissThem)
{
    char hint[16];
    messageHint("No songs found...", hint, sizeof hint);
    EXPECT_EQ(std::string(hint), std::string(1, FONT_BUTTON_CONFIRM) + " OK");
    char consent[256];
    buildConsentText(consent, sizeof consent);
    messageHint(consent, hint, sizeof hint);
    EXPECT_STREQ(hint, "");
}

}  // namespace
