// The game's own client against the real score server: registration, confirmation and a score
// submission end up as a row in the server's database and a line on its leaderboard.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "device/net_wiz.h"
#include "device/strfunc.h"
#include "online/http.h"
#include "online/net.h"
#include "settings/settings.h"
#include "support/menu_harness.h"
#include "support/scripted_http_server.h"

#ifndef CHORDVOLT_PYTHON3
#define CHORDVOLT_PYTHON3 "python3"
#endif

namespace {

// The score server as a child process on a free loopback port with a database in a temp dir.
class TScoreServerProcess {
public:
    pid_t pid = -1;
    int port = 0;
    std::string dir, db;

    bool start()
    {
        char pattern[] = "/tmp/chordvolt-scores-XXXXXX";
        if (!mkdtemp(pattern))
            return false;
        dir = pattern;
        db = dir + "/scores.sqlite3";
        std::string script = std::string(CHORDVOLT_SOURCE_DIR) + "/server/score_server.py";
        int out[2];
        if (pipe(out) != 0)
            return false;
        pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlive a test that crashed
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            execlp(CHORDVOLT_PYTHON3, CHORDVOLT_PYTHON3, "-B", script.c_str(), "--host", "127.0.0.1", "--port", "0",
                   "--db", db.c_str(), "--quiet", (char*)nullptr);
            _exit(127);
        }
        close(out[1]);
        if (pid < 0) {
            close(out[0]);
            return false;
        }
        // The first line names the address: "... on http://127.0.0.1:<port>/chordvolt/".
        FILE* banner = fdopen(out[0], "r");
        char line[256] = "";
        bool gotLine = banner && fgets(line, sizeof line, banner);
        if (banner)
            fclose(banner);
        const char* at = gotLine ? strstr(line, "127.0.0.1:") : nullptr;
        port = at ? atoi(at + 10) : 0;
        return port > 0;
    }

    ~TScoreServerProcess()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (!dir.empty())
            system(("rm -rf '" + dir + "'").c_str());
    }

    // The rows of the scores table, one line each, fields separated by '|'.
    std::string rows()
    {
        std::string command = std::string(CHORDVOLT_PYTHON3) + " -B -c \"import sqlite3,sys; db=sqlite3.connect(sys.argv[1]);"
                              "[print('|'.join(map(str,r))) for r in db.execute("
                              "'SELECT key,name,artist,title,signature,instrument,difficulty,score,hit"
                              " FROM scores ORDER BY id')]\" '" + db + "'";
        std::string result;
        FILE* p = popen(command.c_str(), "r");
        if (!p)
            return result;
        char buffer[512];
        while (fgets(buffer, sizeof buffer, p))
            result += buffer;
        pclose(p);
        return result;
    }
};

TEST(OnlineEndToEnd, RegisterSubmitAndSeeTheScore)
{
    if (system(CHORDVOLT_PYTHON3 " -c 'import sqlite3' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 with sqlite3 is needed for the score server";
    TScoreServerProcess server;
    ASSERT_TRUE(server.start());

    TScriptedBackend* device = startMenuTest();
    device->timeMs = 10000;
    netStartTime = 0;
    nprintf(scoreServerBase, sizeof scoreServerBase, "http://127.0.0.1:%i", server.port);
    setNetKey("");
    netEnabled = 0;
    TPlayedSong song("Night <Drive>", "The Testers", -1234567);

    // Registration: a key of 24 letters and digits, kept once confirmed.
    ASSERT_EQ(0, generateKey());
    const std::string key = getNetKey();
    EXPECT_EQ(24u, key.size());
    EXPECT_EQ(std::string::npos, key.find_first_not_of(
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"));

    // Off: nothing reaches the server. On: the score is stored.
    EXPECT_EQ(0, netSubmitScore("Ace & Co", 3, 1, 4321, 8765));
    EXPECT_EQ("", server.rows());
    netEnabled = 1;
    EXPECT_EQ(0, netSubmitScore("Ace & Co", 3, 1, 4321, 8765));
    EXPECT_EQ(key + "|Ace & Co|The Testers|Night <Drive>|-1234567|1|3|4321|8765\n", server.rows());

    // A made-up key is turned away.
    setNetKey("NotAKeyTheServerIssued");
    EXPECT_EQ(1000, netSubmitScore("Mallory", 3, 1, 999999, 10000));
    const std::string rows = server.rows();
    EXPECT_EQ(1, std::count(rows.begin(), rows.end(), '\n'));

    // The leaderboard shows the score, its texts escaped.
    char url[128];
    nprintf(url, sizeof url, "http://127.0.0.1:%i/chordvolt/", server.port);
    HTTPDownload page(url, nullptr);
    ASSERT_EQ(0, page.run());
    const std::string html = page.getData();
    EXPECT_NE(std::string::npos, html.find("Night &lt;Drive&gt;"));
    EXPECT_NE(std::string::npos, html.find("The Testers"));
    EXPECT_NE(std::string::npos, html.find("Ace &amp; Co"));
    EXPECT_NE(std::string::npos, html.find("Bass, Expert"));
    EXPECT_NE(std::string::npos, html.find("4321"));
    EXPECT_NE(std::string::npos, html.find("87.65 %"));
    EXPECT_EQ(std::string::npos, html.find("Mallory"));

    setNetKey("");
    netEnabled = 0;
}

}  // namespace
