// chordvolt-inspect, run as a program on song folders the tests write.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "support/midi_writer.h"

namespace {

struct TRun {
    int status;
    std::string out, err;
};

// Runs the inspector in the folder cwd (high-score files are looked up there).
TRun inspect(const std::string& cwd, const std::string& args)
{
    std::string errFile = cwd + "/stderr.txt";
    std::string command = "cd '" + cwd + "' && '" CHORDVOLT_BINARY_DIR "/tools/chordvolt-inspect' " +
                          args + " 2>'" + errFile + "'";
    TRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return {-1, "", "popen failed"};
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.out.append(buffer, n);
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream err(errFile);
    std::stringstream text;
    text << err.rdbuf();
    run.err = text.str();
    remove(errFile.c_str());
    return run;
}

// Ten notes, one tick per millisecond: lanes 0 and 1 alternating 100 ms apart (hammer-ons after
// the first), and a chord at 2000 ms.
TBytes tenNoteChart()
{
    std::vector<TMidiTrackWriter> t(2);
    t[0].tempo(0, 480000);
    for (int k = 0; k < 9; k++)
        t[1].note(100 * (uint32_t)k, 50, 96 + k % 2);
    t[1].note(2000, 30, 96).note(2000, 40, 98);
    return midiFile(1, 480, t);
}

TEST(InspectTool, ChartPrintsEveryListWithTheDelay)
{
    TTempDir tmp;
    writeSong(tmp.path() + "/Song", "name=S\ndelay=-100\n", tenNoteChart());
    TRun run = inspect(tmp.path(), "chart Song/");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out,
              "{\"signature\": 5098, \"lists\": [\n"
              "  {\"difficulty\": 3, \"instrument\": 0, \"notes\": [[-100, 1, 50, 0], [0, 2, 50, 2], "
              "[100, 1, 50, 2], [200, 2, 50, 2], [300, 1, 50, 2], [400, 2, 50, 2], [500, 1, 50, 2], "
              "[600, 2, 50, 2], [700, 1, 50, 2], [1900, 5, 30, 1]]}\n"
              "]}\n");

    // Without song.ini there is no delay; a file that is no MIDI file gives no lists.
    writeSong(tmp.path() + "/Bare", "", tenNoteChart());
    remove((tmp.path() + "/Bare/song.ini").c_str());
    run = inspect(tmp.path(), "chart " + tmp.path() + "/Bare");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("\"notes\": [[0, 1, 50, 0]"), std::string::npos) << run.out;
    writeFile(tmp.path() + "/Bare/notes.mid", std::string("text"));
    run = inspect(tmp.path(), "chart Bare");
    EXPECT_EQ(run.out, "{\"signature\": 0, \"lists\": []}\n");
}

TEST(InspectTool, SongPrintsMetadataAndHighscores)
{
    TTempDir tmp;
    writeSong(tmp.path() + "/songs/Foo", "artist=A \"B\"\ndelay=12\n");
    TBytes scores = {2, 0, 0, 0};
    scores.resize(484, 0);
    size_t drumHard = 4 + 40 * (4 * 2 + 2);
    scores[drumHard] = 5;
    scores[drumHard + 4] = 'Z';
    writeFile(tmp.path() + "/highscore_A__B__Foo.dat", scores);

    TRun run = inspect(tmp.path(), "song songs/Foo");
    EXPECT_EQ(run.status, 0);
    const char* parts[] = {
        "\"name\": \"Foo\", \"artist\": \"A \\\"B\\\"\", \"unlock_id\": null, \"delay\": 12",
        "\"highscoreFile\": \"./highscore_A__B__Foo.dat\", \"difficultyDone\": 2",
        "{\"score\": 5, \"scoreName\": \"Z\", \"percentage\": 0, \"percentageName\": \"\"}, {\"score\": 0,",
    };
    for (const char* part : parts)
        EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;
}

TEST(InspectTool, LibraryPrintsTheSortedTree)
{
    TTempDir tmp;
    writeSong(tmp.path() + "/lib/b", "");
    writeSong(tmp.path() + "/lib/G/inner", "name=In\nunlock_id=1");
    writeSong(tmp.path() + "/lib/key", "unlock_id=9");
    tmp.mkdir("lib/tutorial");
    TRun run = inspect(tmp.path(), "library lib");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              "{\"entries\": [\n"
              "  {\"name\": \"key\", \"kind\": 1, \"title\": \"key\", \"artist\": null, \"unlock_id\": \"9\"},\n"
              "  {\"name\": \"G\", \"kind\": 0, \"children\": [\n"
              "      {\"name\": \"inner\", \"kind\": 1, \"title\": \"In\", \"artist\": null, \"unlock_id\": \"1\"}\n"
              "    ]},\n"
              "  {\"name\": \"b\", \"kind\": 1, \"title\": \"b\", \"artist\": null, \"unlock_id\": null}\n"
              "],\n"
              " \"songCount\": 3}\n");
}

TEST(InspectTool, MissingFoldersAndFilesFail)
{
    TTempDir tmp;
    tmp.mkdir("Empty");
    const char* cases[] = {"chart nowhere", "chart Empty", "song Empty", "song nowhere",
                           "library nowhere", "unknown Empty", "chart"};
    for (const char* args : cases) {
        SCOPED_TRACE(args);
        TRun run = inspect(tmp.path(), args);
        EXPECT_NE(run.status, 0);
        EXPECT_EQ(run.out, "");
        ASSERT_FALSE(run.err.empty());
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1);  // one line
    }
}

}  // namespace
