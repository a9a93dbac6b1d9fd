// Start-up failures of the GL binding. Each case runs in a fresh child process (the binding
// happens once per process), in a folder that holds the library variant under test.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "render/gl_api.h"
#include "render/models.h"
#include "render/video.h"
#include "support/scripted_device.h"

namespace {

std::string emptyFolder(const char* name)
{
    std::string dir = std::string(CHORDVOLT_BINARY_DIR "/tests/") + name;
    mkdir(dir.c_str(), 0755);
    std::string lib = dir + "/libopengles_lite.so";
    unlink(lib.c_str());
    return dir;
}

// Brings the display up from folder dir the way the game does.
void startDisplayIn(const std::string& dir)
{
    installScriptedDevice();
    if (chdir(dir.c_str()) != 0)
        _exit(3);
    initVideoSys();
    _exit(0);  // not reached when the binding fails
}

class RenderGlapiDeathTest : public testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

}  // namespace

TEST_F(RenderGlapiDeathTest, LibraryWithoutAnEntryPointNamesItAndExits255)
{
    EXPECT_EXIT(startDisplayIn(CHORDVOLT_BINARY_DIR "/tests/gl_stub_missing"),
                testing::ExitedWithCode(255), "^Function glTexEnvi not found\\.$");
}

TEST_F(RenderGlapiDeathTest, LibraryWithoutADisplayExits255)
{
    EXPECT_EXIT(startDisplayIn(CHORDVOLT_BINARY_DIR "/tests/gl_stub_nodisplay"),
                testing::ExitedWithCode(255), "^eglGetDisplay returned NO_DISPLAY\\.\n$");
}

TEST_F(RenderGlapiDeathTest, NoGlLibraryAnywherePrintsTheLoaderErrorAndExits255)
{
    std::string dir = emptyFolder("gl_none");
    EXPECT_EXIT(
        {
            S_SystemEGLName = "libchordvolt-absent-egl.so.1";
            startDisplayIn(dir);
        },
        testing::ExitedWithCode(255),
        "^Failed to open libopengles_lite\\.so\\. Error: .*libchordvolt-absent-egl\\.so\\.1.*\\.\n$");
}

TEST_F(RenderGlapiDeathTest, BrokenVendorLibraryIsReportedNotReplaced)
{
    // A vendor library file that does not load is an error, even though the system's EGL
    // could stand in for a missing one.
    std::string dir = emptyFolder("gl_broken");
    FILE* f = fopen((dir + "/libopengles_lite.so").c_str(), "w");
    fputs("not a library", f);
    fclose(f);
    EXPECT_EXIT(startDisplayIn(dir), testing::ExitedWithCode(255),
                "^Failed to open libopengles_lite\\.so\\. Error: \\./libopengles_lite\\.so: .*\\.\n$");
}

TEST_F(RenderGlapiDeathTest, SystemLibrariesStandInWhenThereIsNoVendorLibrary)
{
    std::string dir = emptyFolder("gl_system");
    EXPECT_EXIT(startDisplayIn(dir), testing::ExitedWithCode(0), "");
}

namespace {

// Runs initVideo in dir and checks what it loaded; the exit code names the first failed check.
void startVideoIn(const std::string& dir, bool expectArt)
{
    installScriptedDevice();
    if (chdir(dir.c_str()) != 0)
        _exit(3);
    initVideo();
    if ((fontTexture >= 0) != expectArt || (objectsTexture >= 0) != expectArt)
        _exit(4);
    if (!defaultNoteModel || !defaultNotePullModel || !defaultNoteBgModel)
        _exit(5);
    if (defaultNoteModel->valid() != expectArt || defaultNoteBgModel->valid() != expectArt ||
        defaultNotePullModel->valid() != expectArt)
        _exit(6);
    // The display keeps working: a frame can be drawn and shown.
    drawTextCenter("Chordvolt", 0, 0.8f, 3.0f);
    flipBuffers();
    exit(0);
}

}  // namespace

TEST_F(RenderGlapiDeathTest, InitVideoLoadsTheArtBesideTheGame)
{
    std::string dir = emptyFolder("video_with_art");
    std::string gfx = dir + "/gfx";
    mkdir(gfx.c_str(), 0755);
    for (const char* name : {"font.png", "menu_objects.png", "note.raw", "note_pull.raw", "note_bg.raw"}) {
        std::string from = std::string(CHORDVOLT_SOURCE_DIR "/data/gfx/") + name;
        std::string command = "cp '" + from + "' '" + gfx + "/'";
        ASSERT_EQ(system(command.c_str()), 0);
    }
    EXPECT_EXIT(startVideoIn(dir, true), testing::ExitedWithCode(0), "");
}

TEST_F(RenderGlapiDeathTest, InitVideoRunsWithoutAnyArt)
{
    std::string dir = emptyFolder("video_without_art");
    EXPECT_EXIT(startVideoIn(dir, false), testing::ExitedWithCode(0), "");
}
