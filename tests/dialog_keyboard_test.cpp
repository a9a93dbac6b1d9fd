// The status line, the message box and the on-screen keyboard, driven frame by frame.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "menu/menu.h"
#include "menu/dialogs.h"
#include "support/menu_harness.h"

namespace {

class Dialog : public ::testing::Test {
protected:
    void SetUp() override { device = startMenuTest(); }
    TScriptedBackend* device = nullptr;

    // The keys that leave the keyboard from row 0: up to "Done <-", then green.
    void finishFromRowZero() { tap(device, {KEY_UP, KEY_GREEN}); }
};

TEST_F(Dialog, StatusDrawsAndReturnsAtOnce)
{
    int before = device->framesRead;
    showStatus("Reading songs...");
    showStatus("");
    showStatus(nullptr);
    EXPECT_EQ(device->framesRead, before + 3);  // one input update each, no waiting
}

TEST_F(Dialog, MessageWaitsForConfirmOrBack)
{
    struct Case {
        std::vector<uint32_t> script;
        int result;
        int frames;
    } cases[] = {
        {{0, 0, 0, KEY_CONFIRM}, 0, 4},
        {{0, KEY_BACK}, 1, 2},
        {{KEY_CONFIRM | KEY_BACK}, 0, 1},  // confirm wins in the same frame
        {{KEY_DOWN, KEY_UP, KEY_YELLOW, KEY_GREEN}, 0, 4},  // other keys do nothing; green confirms
        {{KEY_RED}, 1, 1},
    };
    for (const Case& c : cases) {
        device = startMenuTest();
        device->press(c.script);
        int before = device->framesRead;
        EXPECT_EQ(showMessage("Quit?\n\x81 Yes"), c.result);
        EXPECT_EQ(device->framesRead - before, c.frames);
    }
}

TEST_F(Dialog, KeyboardCursorWrapsBetweenFirstRowAndDone)
{
    char text[16] = "";
    // Up from row 0 lands on Done, where green finishes at once.
    tap(device, {KEY_UP, KEY_GREEN});
    EXPECT_EQ(enterText(text, sizeof text, "Name", -1), 1);
    EXPECT_STREQ(text, "");

    // Down from Done wraps to row 0, where green types its first character.
    device = startMenuTest();
    tap(device, {KEY_UP, KEY_DOWN, KEY_GREEN});
    finishFromRowZero();
    EXPECT_EQ(enterText(text, sizeof text, "Name", -1), 1);
    EXPECT_STREQ(text, "A");
}

TEST_F(Dialog, FretsTypeTheCharactersOfTheRow)
{
    struct Case {
        int row;
        uint32_t frets;
        const char* typed;
    } cases[] = {
        {0, KEY_GREEN, "A"},
        {0, KEY_GREEN | KEY_BLUE, "AD"},  // in fret order within one frame
        {5, KEY_RED, "_"},
        {5, KEY_YELLOW, " "},
        {5, KEY_BLUE | KEY_ORANGE, ".,"},
        {6, KEY_GREEN | KEY_RED | KEY_YELLOW | KEY_BLUE | KEY_ORANGE, "12345"},
        {7, KEY_ORANGE, "e"},  // the first row of the right column
        {12, KEY_RED | KEY_YELLOW, "?!"},
        {13, KEY_ORANGE, "0"},
    };
    for (const Case& c : cases) {
        device = startMenuTest();
        char text[32] = "";
        std::vector<uint32_t> keys(c.row, KEY_DOWN);
        keys.push_back(c.frets);
        tap(device, keys);
        // Back up to row 0 the short way, then leave through Done.
        std::vector<uint32_t> back(c.row, KEY_UP);
        tap(device, back);
        finishFromRowZero();
        EXPECT_EQ(enterText(text, sizeof text, "Type", 0), 1);
        EXPECT_STREQ(text, c.typed) << "row " << c.row;
    }
}

TEST_F(Dialog, KeyboardNeverWritesPastTheBuffer)
{
    char text[8] = "abc";
    tap(device, {KEY_GREEN});  // full: "abc" + terminator in 4 bytes
    finishFromRowZero();
    EXPECT_EQ(enterText(text, 4, "Key", -1), 1);
    EXPECT_STREQ(text, "abc");
    EXPECT_EQ(text[4], 0);

    // Typing keeps going up to size - 1 characters and drops the rest.
    device = startMenuTest();
    char small[5] = "";
    tap(device, {KEY_GREEN, KEY_RED, KEY_YELLOW, KEY_BLUE, KEY_ORANGE, KEY_GREEN});
    finishFromRowZero();
    EXPECT_EQ(enterText(small, sizeof small, "Key", -1), 1);
    EXPECT_STREQ(small, "ABCD");
}

TEST_F(Dialog, DoneRowDeletesAndFinishes)
{
    char text[16] = "Anna";
    // On Done: red deletes one character per press, then green finishes.
    tap(device, {KEY_UP, KEY_RED, KEY_RED, KEY_GREEN});
    EXPECT_EQ(enterText(text, sizeof text, "Name", -1), 1);
    EXPECT_STREQ(text, "An");

    // Red on an empty text changes nothing.
    device = startMenuTest();
    char empty[4] = "";
    tap(device, {KEY_UP, KEY_RED, KEY_GREEN});
    EXPECT_EQ(enterText(empty, sizeof empty, "Name", -1), 1);
    EXPECT_STREQ(empty, "");

    // Green wins over red in the same frame: nothing is deleted.
    device = startMenuTest();
    char kept[16] = "Bo";
    tap(device, {KEY_UP, KEY_GREEN | KEY_RED});
    EXPECT_EQ(enterText(kept, sizeof kept, "Name", -1), 1);
    EXPECT_STREQ(kept, "Bo");
}

TEST_F(Dialog, KeyboardCopesWithBadBuffers)
{
    // No room at all: nothing to edit, no frames run.
    char none[1] = {'x'};
    int before = device->framesRead;
    EXPECT_EQ(enterText(none, 0, "Name", -1), 1);
    EXPECT_EQ(enterText(nullptr, 16, "Name", -1), 1);
    EXPECT_EQ(device->framesRead, before);
    EXPECT_EQ(none[0], 'x');

    // An unterminated buffer is cut to fit; a null prompt shows nothing.
    char raw[4] = {'w', 'x', 'y', 'z'};
    tap(device, {KEY_UP, KEY_RED, KEY_GREEN});
    EXPECT_EQ(enterText(raw, sizeof raw, nullptr, -1), 1);
    EXPECT_STREQ(raw, "wx");

    // A text longer than the on-screen line still edits whole.
    device = startMenuTest();
    char longText[300];
    memset(longText, 'k', 298);
    longText[298] = 0;
    tap(device, {KEY_GREEN});
    finishFromRowZero();
    EXPECT_EQ(enterText(longText, sizeof longText, "Name", -1), 1);
    EXPECT_EQ(strlen(longText), 299u);
    EXPECT_EQ(longText[298], 'A');
}

}  // namespace
