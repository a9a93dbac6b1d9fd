// Finding the game folder when the game is started from somewhere else.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/game_folder.h"
#include "support/midi_writer.h"
#include "support/temp_dir.h"

namespace {

std::string currentFolder()
{
    char buffer[1024];
    return getcwd(buffer, sizeof buffer) ? buffer : "";
}

TEST(GameFolder, ChoosesTheFolderThatHoldsTheArt)
{
    TTempDir tmp;
    std::string withArt = tmp.mkdir("with"), other = tmp.mkdir("other"), bare = tmp.mkdir("bare");
    tmp.mkdir("with/gfx");
    tmp.mkdir("other/gfx");
    writeFile(tmp.path() + "/bare/gfx", std::string("a file, not a folder"));
    struct Case {
        const char* current;
        const char* program;
        const char* chosen;
    } cases[] = {
        {withArt.c_str(), other.c_str(), withArt.c_str()},  // the current folder comes first
        {bare.c_str(), other.c_str(), other.c_str()},
        {bare.c_str(), bare.c_str(), nullptr},
        {bare.c_str(), nullptr, nullptr},
        {withArt.c_str(), nullptr, withArt.c_str()},
    };
    for (const Case& c : cases) {
        const char* chosen = chooseGameFolder(c.current, c.program);
        EXPECT_STREQ(chosen, c.chosen) << c.current << " / " << (c.program ? c.program : "-");
    }
}

TEST(GameFolder, StartedElsewhereMovesToTheProgramsFolder)
{
    TTempDir tmp;
    std::string game = tmp.mkdir("game");
    tmp.mkdir("game/gfx");
    std::string elsewhere = tmp.mkdir("elsewhere");
    TChdir inside(elsewhere);
    EXPECT_EQ(enterGameFolder((game + "/chordvolt").c_str()), 0);
    EXPECT_EQ(currentFolder(), game);

    // Already in a game folder: it stays there.
    tmp.mkdir("elsewhere/gfx");
    ASSERT_EQ(chdir(elsewhere.c_str()), 0);
    EXPECT_EQ(enterGameFolder((game + "/chordvolt").c_str()), 0);
    EXPECT_EQ(currentFolder(), elsewhere);
}

// The real program started from a folder without the art, and lying in one without it: it
// says where it looked and ends with 255 instead of showing an empty window.
TEST(GameFolder, ProgramWithoutArtAnywhereSaysWhereItLookedAndExits255)
{
    TTempDir tmp;
    std::string programDir = tmp.mkdir("program"), startDir = tmp.mkdir("start");
    std::string program = programDir + "/chordvolt";
    std::string copy = "cp '" CHORDVOLT_GAME_PROGRAM "' '" + program + "'";
    ASSERT_EQ(system(copy.c_str()), 0);
    std::string errFile = tmp.path() + "/stderr.txt";
    std::string command = "cd '" + startDir + "' && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy '" +
                          program + "' 2>'" + errFile + "'";
    int status = system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 255);
    std::string err;
    if (FILE* file = fopen(errFile.c_str(), "r")) {
        char buffer[512];
        size_t n = fread(buffer, 1, sizeof buffer, file);
        err.assign(buffer, n);
        fclose(file);
    }
    EXPECT_EQ(err, "Chordvolt: no game data (a gfx folder) in " + startDir + " or in " + programDir +
                       "\n");
}

}  // namespace
