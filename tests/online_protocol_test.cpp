// Registration and score submission against a scripted score server: every result code of key
// generation, the exact submission request, and the switch that keeps the game quiet.
#include <gtest/gtest.h>

#include <string>

#include "device/net_wiz.h"
#include "device/strfunc.h"
#include "app/net_consent.h"
#include "online/net.h"
#include "online/replay_upload.h"
#include "settings/settings.h"
#include "support/menu_harness.h"
#include "support/scripted_http_server.h"

namespace {

class OnlineProtocol : public ::testing::Test {
protected:
    TScriptedHttpServer server;
    TScriptedBackend* device = nullptr;

    void SetUp() override
    {
        device = startMenuTest();  // key generation shows a status line
        device->timeMs = 10000;  // the network counts as up three seconds after start-up
        netStartTime = 0;
        nprintf(scoreServerBase, sizeof scoreServerBase, "%s", server.url("").c_str());
        setNetKey("");
        netEnabled = 0;
    }
    void TearDown() override
    {
        setNetKey("");
        netEnabled = 0;
    }

    // Registers with a fresh key so that submission has something to send with.
    void registerKey(const char* key)
    {
        setNetKey(key);
        netEnabled = 1;
    }

    // The request line of the n-th request the server saw.
    std::string requestLine(size_t n)
    {
        std::vector<std::string> all = server.requests();
        if (n >= all.size())
            return "";
        return all[n].substr(0, all[n].find("\r\n"));
    }
};

struct TKeyCase {
    const char* what;
    std::string first;   // body of the new-key reply, or "" for no reply at all
    std::string second;  // body of the confirm reply, or "" for no reply at all
    int code;
};

TEST_F(OnlineProtocol, GenerateKeyReportsEachFailureAndKeepsNoKey)
{
    const std::string key24 = "AbCdEfGhIjKlMnOpQrStUvWx";
    const TKeyCase cases[] = {
        {"no reply to the first request", "", "", 1},
        {"first reply without 0x01", "1", "", 1},
        {"first status not 1", "0\x01" + key24, "", 2},
        {"first status 11", "11\x01" + key24, "", 2},
        {"key of 32 characters", "1\x01" + std::string(32, 'k'), "", 3},
        {"key with a line break", "1\x01" "abc\r\nX-Injected: 1", "", 3},
        {"key with a space", "1\x01" "ab cd", "", 3},
        {"key with a zero byte", std::string("1\x01" "ab\0cd", 7), "", 3},
        {"key with a byte above 126", "1\x01" "ab\x7f", "", 3},
        {"empty key", "1\x01", "", 3},
        {"no reply to the confirmation", "1\x01" + key24, "", 4},
        {"confirmation without 0x01", "1\x01" + key24, "1OK", 5},
        {"confirmation status not 1", "1\x01" + key24, "0\x01OK", 6},
        {"OK followed by a line break", "1\x01" + key24, "1\x01OK\n", 7},
        {"ok in small letters", "1\x01" + key24, "1\x01ok", 7},
    };
    for (const TKeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        TScriptedHttpServer local;
        nprintf(scoreServerBase, sizeof scoreServerBase, "%s", local.url("").c_str());
        // A missing reply is a connection the server closes without answering.
        if (!c.first.empty())
            local.reply(httpReply(c.first), false);
        if (!c.second.empty())
            local.reply(httpReply(c.second), false);
        EXPECT_EQ(c.code, generateKey());
        EXPECT_STREQ("", getNetKey());
        int expectedRequests = c.code >= 4 ? 2 : 1;
        EXPECT_EQ(expectedRequests, (int)local.requests().size());
    }
}

TEST_F(OnlineProtocol, GenerateKeyStoresTheConfirmedKey)
{
    const std::string key31 = "Key-1.2_abcdefghijklmnopqrstuvw";
    ASSERT_EQ(31u, key31.size());
    server.reply(httpReply("1\x01" + key31));
    server.reply(httpReply("1\x01OK"));
    EXPECT_EQ(0, generateKey());
    EXPECT_EQ(key31, getNetKey());
    EXPECT_EQ("GET /chordvolt/wii.php HTTP/1.1", requestLine(0));
    EXPECT_EQ("GET /chordvolt/wii.php?REGKEY=" + key31 + " HTTP/1.1", requestLine(1));
    // Generating a key does not switch anything on by itself.
    EXPECT_EQ(0, netFeaturesEnabled());

    // Printable characters outside the plain set are url-encoded on their way into the URL.
    server.reply(httpReply("1\x01" "a~b%c&d"));
    server.reply(httpReply("1\x01OK"));
    EXPECT_EQ(0, generateKey());
    EXPECT_STREQ("a~b%c&d", getNetKey());
    EXPECT_EQ("GET /chordvolt/wii.php?REGKEY=a%7Eb%25c%26d HTTP/1.1", requestLine(3));
}

TEST_F(OnlineProtocol, FailedRegistrationKeepsTheOldKey)
{
    registerKey("OldKey");
    server.reply(httpReply("1\x01NewKey"));
    server.reply(httpReply("1\x01NO"));
    EXPECT_EQ(7, generateKey());
    EXPECT_STREQ("OldKey", getNetKey());
}

TEST_F(OnlineProtocol, SubmitsTheScoreExactly)
{
    registerKey("Key_1.x");
    server.reply(httpReply("1\x01"));
    {
        TPlayedSong song("My Song", nullptr, -42);
        EXPECT_EQ(0, netSubmitScore("Ace Player", 3, 1, 12345, 9876));
    }
    ASSERT_EQ(1u, server.requests().size());
    const std::string request = server.requests()[0];
    EXPECT_EQ("POST /chordvolt/wii.php?KEY=Key_1.x&DIFF=3&INSTR=1&SIGN=-42&SCORE=12345&HIT=9876 HTTP/1.1",
              requestLine(0));
    // A song without an artist sends ARTIST empty.
    const std::string body = "NAME=Ace+Player&ARTIST=&TITLE=My+Song";
    EXPECT_EQ(body, request.substr(request.size() - body.size()));
    EXPECT_NE(std::string::npos, request.find("\r\nContent-Length: 37\r\n"));

    TPlayedSong song("T\xC3\xADtulo", "Band & Co", 7);
    server.reply(httpReply("1\x01"));
    EXPECT_EQ(0, netSubmitScore("P", 0, 2, 0, 0));
    const std::string second = server.requests()[1];
    EXPECT_NE(std::string::npos, second.find("?KEY=Key_1.x&DIFF=0&INSTR=2&SIGN=7&SCORE=0&HIT=0 "));
    EXPECT_EQ("NAME=P&ARTIST=Band+%26+Co&TITLE=T%C3%ADtulo",
              second.substr(second.find("\r\n\r\n") + 4));
}

TEST_F(OnlineProtocol, SubmissionResultCodes)
{
    registerKey("k");
    const struct {
        const char* what;
        std::string body;
        int code;
    } cases[] = {
        {"accepted", "1\x01", 0},
        {"refused", "0\x01unknown key", 1000},
        {"something after the mark", "1\x01OK", 1000},
        {"no mark", "1", 1000},
        {"empty", "", 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.reply(httpReply(c.body));
        EXPECT_EQ(c.code, netSubmitScore("P", 1, 0, 10, 20));
    }
    // The request's own failure code comes back as it is.
    server.reply("HTTP/1.1 200 OK\r\n\r\n");
    EXPECT_EQ(11, netSubmitScore("P", 1, 0, 10, 20));
    nprintf(scoreServerBase, sizeof scoreServerBase, "http://127.0.0.1:%i", closedLoopbackPort());
    EXPECT_EQ(103, netSubmitScore("P", 1, 0, 10, 20));
}

// A replay goes to replay.php with the key, as the file's bytes; the reply's reason comes back.
TEST_F(OnlineProtocol, ReplayUploadResultCodes)
{
    const std::vector<uint8_t> journal = {'C', 'V', 'R', 'J', 3, 0, 1, 2};
    const struct {
        const char* what;
        std::string body;
        int code;
        const char* text;
    } cases[] = {
        {"verified", "1\x01VERIFIED 3550", 0, "VERIFIED 3550"},
        {"refused", "0\x01unknown chart", REPLAY_REFUSED, "unknown chart"},
        {"refused without a reason", "0\x01", REPLAY_BAD_REPLY, "1000"},
        {"accepted without a score", "1\x01", REPLAY_BAD_REPLY, "1000"},
        {"no mark", "VERIFIED 1", REPLAY_BAD_REPLY, "1000"},
        {"a zero byte in the reason", std::string("0\x01" "a\0b", 5), REPLAY_BAD_REPLY, "1000"},
    };
    std::string url = server.url("/chordvolt/replay.php?KEY=k");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.reply(httpReply(c.body));
        char text[64];
        EXPECT_EQ(c.code, netSubmitReplay(url.c_str(), journal, text, sizeof text));
        EXPECT_STREQ(c.text, text);
    }
    std::string request = server.requests()[0];
    EXPECT_EQ(0u, request.find("POST /chordvolt/replay.php?KEY=k HTTP/1.1\r\n"));
    EXPECT_EQ(std::string(journal.begin(), journal.end()), request.substr(request.size() - 8));
    char text[64];
    nprintf(scoreServerBase, sizeof scoreServerBase, "http://127.0.0.1:%i", closedLoopbackPort());
    std::string closed = std::string(scoreServerBase) + "/chordvolt/replay.php?KEY=k";
    EXPECT_EQ(103, netSubmitReplay(closed.c_str(), journal, text, sizeof text));
    EXPECT_STREQ("103", text);
}

TEST_F(OnlineProtocol, NothingIsSentWhileSwitchedOffWithoutKeyOrNetwork)
{
    // Off, with a key.
    setNetKey("k");
    netEnabled = 0;
    EXPECT_EQ(0, netSubmitScore("P", 1, 0, 10, 20));
    // On, without a key.
    setNetKey("");
    netEnabled = 1;
    EXPECT_EQ(0, netSubmitScore("P", 1, 0, 10, 20));
    // On with a key, but the network is not up yet.
    setNetKey("k");
    device->timeMs = 2999;
    EXPECT_EQ(0, netSubmitScore("P", 1, 0, 10, 20));
    EXPECT_EQ(0, server.connections());
    // No song loaded at all: still a well-formed request.
    device->timeMs = 3000;
    server.reply(httpReply("1\x01"));
    EXPECT_EQ(0, netSubmitScore("P", 1, 0, 10, 20));
    const std::string request = server.requests().at(0);
    EXPECT_NE(std::string::npos, request.find("&SIGN=0&"));
    EXPECT_EQ("NAME=P&ARTIST=&TITLE=", request.substr(request.find("\r\n\r\n") + 4));
}

TEST_F(OnlineProtocol, SwitchingOffAndOnWithAKeyAsksNothing)
{
    registerKey("k");
    int framesBefore = device->framesRead;
    netSetFeaturesEnabled(0);
    EXPECT_EQ(0, netFeaturesEnabled());
    EXPECT_STREQ("k", getNetKey());
    netSetFeaturesEnabled(1);
    EXPECT_EQ(1, netFeaturesEnabled());
    netSetFeaturesEnabled(5);
    EXPECT_EQ(1, netFeaturesEnabled());
    EXPECT_EQ(0, server.connections());
    EXPECT_EQ(framesBefore, device->framesRead);  // no dialog ran
}

TEST_F(OnlineProtocol, KeyIsCutTo31Characters)
{
    setNetKey(std::string(40, 'x').c_str());
    EXPECT_EQ(std::string(31, 'x'), getNetKey());
    setNetKey(nullptr);
    EXPECT_STREQ("", getNetKey());
}

}  // namespace
