// The committed replays of the demo songs (tests/replays, written by tools/record_replays.sh):
// each must replay through the game's play loop to the results it was recorded with. A change
// that breaks one changed how a recorded play is judged or scored.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_dir.h"

namespace {

const char* const RECORD_AGAIN =
    "If the rules were changed on purpose, record the replays anew: build, run "
    "tools/record_replays.sh and commit tests/replays.";

std::string runInspect(const std::string& args, int* status)
{
    std::string command = "'" CHORDVOLT_BINARY_DIR "/tools/chordvolt-inspect' " + args +
                          " 2>&1";
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        *status = -1;
        return out;
    }
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    int raw = pclose(pipe);
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

TEST(ReplayRegression, DemoSongReplaysGiveTheirRecordedResults)
{
    const std::string dir = CHORDVOLT_SOURCE_DIR "/tests/replays";
    std::ifstream results(dir + "/results.txt");
    ASSERT_TRUE(results) << "no " << dir << "/results.txt. " << RECORD_AGAIN;
    std::string line;
    int perfect = 0, failed = 0;
    while (std::getline(results, line)) {
        size_t space = line.find(' ');
        ASSERT_NE(space, std::string::npos) << line;
        std::string file = line.substr(0, space), expected = line.substr(space + 1) + "\n";
        SCOPED_TRACE(file);
        int status;
        std::string out = runInspect("replay '" + dir + "/" + file + "' --game '" +
                                         CHORDVOLT_SOURCE_DIR "/data'",
                                     &status);
        EXPECT_EQ(status, 0) << out << RECORD_AGAIN;
        EXPECT_EQ(out, expected) << RECORD_AGAIN;
        if (file.find("-perfect") != std::string::npos) {
            perfect++;
            EXPECT_NE(out.find("\"percentage\": 10000"), std::string::npos);
        } else {
            failed++;
        }
    }
    EXPECT_GE(perfect, 4);
    EXPECT_EQ(failed, perfect);
}

}  // namespace
