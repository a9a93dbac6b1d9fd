// The stage menu through the scripted device: backing out, choosing, "Random Stage", hidden
// entries, the name order, the rows with and without icons, and the missing ./stage folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "device/input_wiz.h"
#include "render/video.h"
#include "stage/stage.h"
#include "stage/stage_select.h"
#include "support/headless_display.h"
#include "support/menu_harness.h"
#include "support/stage_folder.h"
#include "device/random_wiz.h"

namespace {

class StageSelect : public ::testing::Test {
protected:
    void SetUp() override
    {
        device = startMenuTest();
        resetSounds();
    }

    // Marks the currently loaded stage so a test can see whether the menu loaded another.
    void loadMarker()
    {
        folder.writeStage("marker", "function draw() end\n");
        loadStage("marker");
    }

    TScriptedBackend* device = nullptr;
    TStageFolder folder;
};

TEST_F(StageSelect, BackingOutReturnsZeroAndLoadsNothing)
{
    folder.writeStage("alpha", "function draw() end\n");
    loadMarker();
    tap(device, {KEY_DOWN, KEY_BACK});
    EXPECT_EQ(selectStage(), 0);
    EXPECT_STREQ(getStagePath(), "marker");
    EXPECT_EQ(selectedStage, nullptr);
}

// Folders are listed in byte order whatever order they were made in; the first row is
// "Random Stage", then one row per entry not starting with '.', files included.
TEST_F(StageSelect, RowsFollowTheNameOrderWithoutHiddenEntries)
{
    for (const char* name : {"zeta", "Beta", "alpha", ".hidden", "_under"})
        folder.writeStage(name, "function draw() end\n");
    folder.writeFile("stage/file", "a file, not a folder");
    struct Case {
        int downs;
        const char* loaded;
    } cases[] = {{1, "Beta"}, {2, "_under"}, {3, "alpha"}, {4, "file"}, {5, "zeta"}};
    for (const Case& c : cases) {
        for (int i = 0; i < c.downs; i++)
            tap(device, {KEY_DOWN});
        tap(device, {KEY_CONFIRM});
        EXPECT_EQ(selectStage(), 1);
        EXPECT_STREQ(getStagePath(), c.loaded);
        EXPECT_EQ(selectedStage, nullptr) << "never left pointing at a deleted item";
    }
    // Up from the first row wraps round to the last one.
    tap(device, {KEY_UP, KEY_CONFIRM});
    EXPECT_EQ(selectStage(), 1);
    EXPECT_STREQ(getStagePath(), "zeta");
    // A file is listed like a stage; choosing it loads no script and shows nothing.
    tap(device, {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_CONFIRM});
    EXPECT_EQ(selectStage(), 1);
    EXPECT_STREQ(getStagePath(), "file");
    EXPECT_EQ(luaState, nullptr);
    EXPECT_STREQ(luaErrorBuffer, "");
}

TEST_F(StageSelect, RandomStagePicksEveryStageAndOnlyStages)
{
    struct Case {
        std::vector<const char*> stages;
    } cases[] = {{{"only"}}, {{"one", "two", "three"}}};
    for (const Case& c : cases) {
        TStageFolder own;
        for (const char* name : c.stages)
            own.writeStage(name, "function draw() end\n");
        own.writeStage(".hidden", "function draw() end\n");
        std::map<std::string, int> picks;
        for (unsigned seed = 1; seed <= 30; seed++) {
            setRandomSeeds(TRandomSeeds{seed, seed});
            tap(device, {KEY_CONFIRM});  // "Random Stage" is the first row
            ASSERT_EQ(selectStage(), 1);
            picks[getStagePath()]++;
        }
        EXPECT_EQ(picks.size(), c.stages.size());
        for (const char* name : c.stages)
            EXPECT_GT(picks[name], 0) << name;
    }
}

TEST_F(StageSelect, ChoosingPlaysTheEnterSoundAndLoadsTheStage)
{
    folder.writeStage("glow", "ready = true\nfunction draw() end\n");
    tap(device, {KEY_DOWN, KEY_CONFIRM});
    EXPECT_EQ(selectStage(), 1);
    EXPECT_EQ(playedSounds(), "crunch in");
    ASSERT_NE(luaState, nullptr);
    EXPECT_STREQ(getStagePath(), "glow");
}

TEST_F(StageSelect, WithoutStagesThereIsNoMenu)
{
    loadMarker();
    int framesBefore = device->framesRead;
    // An empty ./stage: nothing to choose, play goes on with the stage loaded before.
    TTempDir emptyGame;
    TChdir inEmptyGame(emptyGame.path());
    emptyGame.mkdir("stage");
    EXPECT_EQ(selectStage(), 1);
    EXPECT_STREQ(getStagePath(), "marker");
    // No ./stage at all: back to the song list.
    TTempDir bareGame;
    TChdir inBareGame(bareGame.path());
    EXPECT_EQ(selectStage(), 0);
    EXPECT_STREQ(getStagePath(), "marker");
    EXPECT_EQ(device->framesRead, framesBefore) << "no menu frame was run";
}

// A row with an icon shows the 2:1 icon at the left and the name right of it; a row without
// one (no icon.png, or one that is not a PNG) shows the name further left.
TEST_F(StageSelect, RowsWithoutIconShowTheNameFurtherLeft)
{
    folder.writePng("stage/pictured/icon.png", 64, 32, 0xD02020);
    folder.writeStage("plain", nullptr);
    folder.writeFile("stage/fake/icon.png", "GIF89a not a png");
    TMenu menu;
    menu.visibleRows = 8;
    menu.addCustomItem(new TStageRandomItem());
    for (const char* name : {"pictured", "plain", "fake"}) {
        std::string icon = std::string("./stage/") + name + "/icon.png";
        menu.addCustomItem(new TStageItem(name, loadTexture(icon.c_str(), TEXTURE_STAGE)));
    }
    EXPECT_GE(static_cast<TStageItem*>(menu.items[1])->icon, 0);
    EXPECT_EQ(static_cast<TStageItem*>(menu.items[3])->icon, -1);
    startHeadlessFrame();
    updateInputs(1);
    menu.runNoLoop();
    TFrame frame = readHeadlessFrame();
    // Row r's text spans y 0.5 - 0.2 r up to 0.15 above; the icon is centred at x -0.45.
    auto rowTop = [](int row) { return 0.64f - 0.2f * row; };
    auto rowBottom = [](int row) { return 0.51f - 0.2f * row; };
    EXPECT_EQ(countWhitePixels(-0.62f, rowBottom(1), -0.28f, rowTop(1)), 0) << "icon, not text";
    EXPECT_GT(countWhitePixels(-0.24f, rowBottom(1), 0.4f, rowTop(1)), 0) << "name beside the icon";
    int iconX = int((1.0f - 0.45f) * 0.5f * frame.width), iconY = int((1.0f - 0.39f) * 0.5f * frame.height);
    EXPECT_GT(frame.at(iconX, iconY, 0), 180);
    EXPECT_LT(frame.at(iconX, iconY, 1), 60);
    for (int row : {2, 3})
        EXPECT_GT(countWhitePixels(-0.64f, rowBottom(row), -0.3f, rowTop(row)), 0) << "row " << row;
    // "Random Stage" starts as far left as an icon-less name.
    EXPECT_GT(countWhitePixels(-0.64f, rowBottom(0), -0.3f, rowTop(0)), 0);
    std::string shots = std::string(CHORDVOLT_BINARY_DIR) + "/screenshots";
    std::error_code ignored;
    std::filesystem::create_directories(shots, ignored);
    writeFramePng(frame, (shots + "/stage_menu_320x240.png").c_str());
}

// A stage shows under its own title: the first line of its `name` file, else the folder name
// made readable. The menu draws that title, and the stage is still loaded by its folder.
TEST_F(StageSelect, StagesShowTitlesNotFolderNames)
{
    struct Case {
        const char* folder;
        const char* nameFile;  // contents of the stage's name file; null for none
        const char* title;
    } cases[] = {
        {"concert_hall", nullptr, "Concert Hall"},
        {"deep-space", nullptr, "Deep Space"},
        {"neonGrid", nullptr, "NeonGrid"},
        {"__x__y", nullptr, "  X  Y"},
        {"club", "The Basement Club\nsecond line ignored\n", "The Basement Club"},
        {"crlf", "  Rooftop \r\n", "Rooftop"},
        {"blank", "\n", "Blank"},  // an empty name file leaves the folder's name
        {"long_one", "A title far too long to fit the sixty-four bytes of a menu row's text", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        folder.writeStage(c.folder, "function draw() end\n");
        if (c.nameFile)
            folder.writeFile(std::string("stage/") + c.folder + "/name", c.nameFile);
        char title[64];
        stageTitle("./stage", c.folder, title, sizeof title);
        if (c.title)
            EXPECT_STREQ(title, c.title);
        else
            EXPECT_EQ(std::string(title), std::string(c.nameFile).substr(0, 63));
        TStageItem item(c.folder, -1);
        EXPECT_STREQ(item.title, title);
        EXPECT_STREQ(item.name, c.folder);
    }

    // The menu shows the title; choosing the row loads the folder.
    std::vector<std::string> shown;
    static std::vector<std::string>* texts = nullptr;
    texts = &shown;
    drawTextObserver = [](const char* text, float, float, float) { texts->push_back(text); };
    // "Random Stage", then in byte order: __x__y, blank, club, concert_hall, ...
    tap(device, {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_CONFIRM});
    EXPECT_EQ(selectStage(), 1);
    drawTextObserver = nullptr;
    EXPECT_STREQ(getStagePath(), "concert_hall");
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Concert Hall"), shown.end());
    EXPECT_NE(std::find(shown.begin(), shown.end(), "The Basement Club"), shown.end());
    EXPECT_EQ(std::find(shown.begin(), shown.end(), "concert_hall"), shown.end());
}

}  // namespace
