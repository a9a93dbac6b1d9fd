// The HTTP client against scripted loopback servers: URL parsing, the exact request bytes, the
// three ways a body ends, every failure code and the limits that keep a hostile reply harmless.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "online/http.h"
#include "support/scripted_http_server.h"

namespace {

const char* const HEADERS_AFTER_HOST =
    "User-Agent: Mozilla/5.0 (X11; U; Linux i686; en-US; rv:1.9.0.8) Gecko/2009032711 "
    "Ubuntu/8.10 (intrepid) Firefox/3.0.8\r\n"
    "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"
    "Accept-Language: en-us,en;q=0.5\r\n"
    "Accept-Charset: ISO-8859-1,utf-8;q=0.7,*;q=0.7\r\n"
    "Keep-Alive: 300\r\n"
    "Connection: keep-alive\r\n";

struct TUrlCase {
    const char* url;
    int valid;
    const char* host;
    int port;
    const char* path;
};

TEST(HttpClient, ParsesUrls)
{
    const TUrlCase cases[] = {
        {"http://scores.example.org:8080/dir/wii.php?KEY=a&DIFF=2", 1, "scores.example.org", 8080,
         "/dir/wii.php?KEY=a&DIFF=2"},
        {"http://scores.example.org", 1, "scores.example.org", 80, "/"},
        {"HTTP://Scores.Example.org/x", 1, "Scores.Example.org", 80, "/x"},
        {"hTtP://h:1/", 1, "h", 1, "/"},
        {"https://scores.example.org/", 0, nullptr, 80, nullptr},
        {"ftp://scores.example.org/", 0, nullptr, 80, nullptr},
        {"http:/", 0, nullptr, 80, nullptr},
        {"http://h:99999/", 0, nullptr, 80, nullptr},  // no such port: refused, not wrapped
        {"http://h:80x/", 0, nullptr, 80, nullptr},
    };
    for (const TUrlCase& c : cases) {
        SCOPED_TRACE(c.url);
        HTTPDownload d(c.url, nullptr);
        EXPECT_EQ(c.valid, d.valid);
        if (c.valid) {
            EXPECT_STREQ(c.host, d.host);
            EXPECT_EQ(c.port, d.port);
            EXPECT_STREQ(c.path, d.path);
        } else {
            EXPECT_EQ(HTTP_NO_URL, d.run());
        }
    }
    HTTPDownload none(nullptr, nullptr);
    EXPECT_EQ(HTTP_NO_URL, none.run());
}

TEST(HttpClient, SendsExactGetRequest)
{
    TScriptedHttpServer server;
    server.reply(httpReply("fine"));
    HTTPDownload d(server.url("/chordvolt/wii.php?REGKEY=abc&X=1").c_str(), nullptr);
    ASSERT_EQ(HTTP_OK, d.run());
    EXPECT_STREQ("fine", d.getData());
    ASSERT_EQ(1u, server.requests().size());
    EXPECT_EQ(std::string("GET /chordvolt/wii.php?REGKEY=abc&X=1 HTTP/1.1\r\n"
                          "Host: 127.0.0.1\r\n") +
                  HEADERS_AFTER_HOST + "\r\n",
              server.requests()[0]);

    // Without a path the request asks for "/".
    server.reply(httpReply(""));
    HTTPDownload root(server.url("").c_str(), nullptr);
    ASSERT_EQ(HTTP_OK, root.run());
    EXPECT_EQ(0u, server.requests()[1].find("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
}

TEST(HttpClient, SendsExactFormPost)
{
    TScriptedHttpServer server;
    server.reply(httpReply("1\x01"));
    HTTPDownload d(server.url("/p").c_str(), nullptr);
    d.setPostData("NAME", "D\xC3\xA9 Jo");
    d.setPostData("TITLE", "Song_1.0-mix");
    const std::string body = "NAME=D%C3%A9+Jo&TITLE=Song_1.0-mix";
    EXPECT_EQ(body, d.postData);
    ASSERT_EQ(HTTP_OK, d.run());
    ASSERT_EQ(1u, server.requests().size());
    EXPECT_EQ(std::string("POST /p HTTP/1.1\r\nHost: 127.0.0.1\r\n") + HEADERS_AFTER_HOST +
                  "Content-Length: 34\r\n"
                  "Content-Type: application/x-www-form-urlencoded\r\n\r\n" + body,
              server.requests()[0]);
    EXPECT_EQ(34u, body.size());
}

// A file goes after the headers as it is, every byte (zeros included), and may be far larger
// than the request buffer; one over the upload limit is not sent at all.
TEST(HttpClient, SendsAFileAsItIs)
{
    TScriptedHttpServer server;
    server.reply(httpReply("1\x01"), false);
    std::string file;
    for (int k = 0; k < 200000; k++)
        file += (char)(k * 7 % 256);
    HTTPDownload d(server.url("/up?KEY=k").c_str(), nullptr);
    ASSERT_EQ(0, d.setFileData(file.data(), (int)file.size()));
    file[0] = 'x';  // the request keeps its own copy
    ASSERT_EQ(HTTP_OK, d.run());
    ASSERT_EQ(1u, server.requests().size());
    file[0] = 0;
    EXPECT_EQ(std::string("POST /up?KEY=k HTTP/1.1\r\nHost: 127.0.0.1\r\n") + HEADERS_AFTER_HOST +
                  "Content-Length: 200000\r\nContent-Type: application/octet-stream\r\n\r\n" +
                  file,
              server.requests()[0]);

    HTTPDownload tooBig(server.url("/up").c_str(), nullptr);
    EXPECT_EQ(HTTP_BAD_LENGTH, tooBig.setFileData(file.data(), HTTP_UPLOAD_LIMIT + 1));
    EXPECT_EQ(HTTP_BAD_LENGTH, tooBig.run());
    EXPECT_EQ(1, server.connections());
}

TEST(HttpClient, UrlEncodesEveryByte)
{
    char out[64];
    EXPECT_EQ(24, urlEncode(out, sizeof out, "a Z_-.~\n\xff&=+"));
    EXPECT_STREQ("a+Z_-.%7E%0A%FF%26%3D%2B", out);
    // A cut never leaves half an escape; the characters after it may still fit.
    EXPECT_EQ(4, urlEncode(out, 5, "ab&cd"));
    EXPECT_STREQ("abcd", out);
}

TEST(HttpClient, FormFieldsKeepTo1024BytesEach)
{
    HTTPDownload d("http://h/", nullptr);
    // A huge name leaves room for '=' and one byte of the value.
    d.setPostData(std::string(1100, 'n').c_str(), "xyz");
    EXPECT_EQ(std::string(1021, 'n') + "=x", d.postData);

    // A value of two-byte characters fills up; what no longer fits is dropped, but a later
    // one-byte character still gets in.
    std::string accents;
    for (int i = 0; i < 400; i++)
        accents += "\xC3\xA9";
    HTTPDownload e("http://h/", nullptr);
    e.setPostData("N", (accents + "z").c_str());
    std::string expected = "N=";
    for (int i = 0; i < 170; i++)
        expected += "%C3%A9";
    expected += "z";
    EXPECT_EQ(expected, e.postData);
    EXPECT_EQ(1023u, strlen(e.postData));

    // Later fields bring their own 1024 bytes, '&' included.
    e.setPostData("M", std::string(2000, 'v').c_str());
    EXPECT_EQ(1023u + 1023u, strlen(e.postData));
    EXPECT_EQ(expected + "&M=" + std::string(1020, 'v'), e.postData);
}

struct TReplyCase {
    const char* what;
    std::string reply;
    int code;
    std::string body;
    bool keepOpen;
};

TEST(HttpClient, ReadsBodiesAndReportsEachFailure)
{
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    const std::string chunked = ok + "Transfer-Encoding: chunked\r\n\r\n";
    const TReplyCase cases[] = {
        {"chunks of 5, 3 and 0", chunked + "5\r\nhello\r\n3\r\nabc\r\n0\r\n\r\n", 0, "helloabc", true},
        {"chunk extension, header case", ok + "transfer-encoding:  CHUNKED \r\n\r\n"
             "A;ext=1\r\n0123456789\r\n0\r\nTrailer: x\r\n\r\n", 0, "0123456789", true},
        {"Content-Length 0", ok + "Content-Length: 0\r\n\r\n", 0, "", true},
        {"Content-Length, client does not wait for close", ok + "Content-Length: 5\r\n\r\nhello",
         0, "hello", true},
        {"Connection: Close", ok + "Connection: close\r\n\r\nuntil the end", 0, "until the end", false},
        {"header without colon", ok + "Broken header line\r\nContent-Length: 2\r\n\r\nok", 0, "ok", true},
        {"error status still delivers its body", "HTTP/1.1 400 Bad Request\r\nContent-Length: 3\r\n\r\n0\x01x",
         0, std::string("0\x01x"), true},
        {"zero byte inside body", ok + "Content-Length: 3\r\n\r\n" + std::string("a\0b", 3), 0,
         std::string("a\0b", 3), true},
        {"nothing at all", "", 3, "", false},
        {"bare line feeds do not end lines", "HTTP/1.1 200 OK\nContent-Length: 2\n\nok", 3, "", false},
        {"status line without space", "HTTP/1.1-200-OK\r\nContent-Length: 0\r\n\r\n", 4, "", true},
        {"closed after status line", ok, 5, "", false},
        {"closed inside headers", ok + "Server: x\r\n", 6, "", false},
        {"closed before chunk size", chunked, 7, "", false},
        {"chunk cut short", chunked + "5\r\nhel", 8, "", false},
        {"no line after chunk data", chunked + "5\r\nhello", 9, "", false},
        {"last chunk without its line", chunked + "0\r\n", 9, "", false},
        {"body shorter than Content-Length", ok + "Content-Length: 10\r\n\r\nabcd", 10, "", false},
        {"headers only, then close", ok + "Server: x\r\n\r\n", 11, "", false},
        {"negative Content-Length", ok + "Content-Length: -5\r\n\r\nabc", 12, "", true},
        {"absurd Content-Length", ok + "Content-Length: 99999999999999999999\r\n\r\nabc", 12, "", true},
        {"Content-Length over the limit", ok + "Content-Length: 4194305\r\n\r\nabc", 12, "", true},
        {"Content-Length not a number", ok + "Content-Length: 12abc\r\n\r\nabc", 12, "", true},
        {"negative chunk", chunked + "-5\r\nhello\r\n0\r\n\r\n", 12, "", true},
        {"absurd chunk", chunked + "FFFFFFFFFFFFFFFFFFFF\r\nhello\r\n0\r\n\r\n", 12, "", true},
        {"Content-Length INT32_MAX", ok + "Content-Length: 2147483647\r\n\r\nabc", 12, "", true},
        {"Content-Length INT32_MIN", ok + "Content-Length: -2147483648\r\n\r\nabc", 12, "", true},
        {"Content-Length INT64_MAX", ok + "Content-Length: 9223372036854775807\r\n\r\nabc", 12, "", true},
        {"Content-Length past INT64", ok + "Content-Length: 9223372036854775808\r\n\r\nabc", 12, "", true},
        {"Content-Length INT64_MIN", ok + "Content-Length: -9223372036854775808\r\n\r\nabc", 12, "", true},
        {"chunk of UINT64_MAX", chunked + "ffffffffffffffff\r\nhello\r\n0\r\n\r\n", 12, "", true},
    };
    for (const TReplyCase& c : cases) {
        SCOPED_TRACE(c.what);
        TScriptedHttpServer server;
        server.reply(c.reply, true, c.keepOpen);
        HTTPDownload d(server.url("/").c_str(), nullptr);
        EXPECT_EQ(c.code, d.run());
        if (c.code == 0) {
            EXPECT_EQ((int)c.body.size(), d.dataSize);
            ASSERT_NE(nullptr, d.data);
            EXPECT_EQ(c.body, std::string(d.data, d.dataSize));
            EXPECT_EQ(0, d.data[d.dataSize]);
        } else {
            // A failed transfer keeps nothing and refuses to run again.
            EXPECT_EQ(nullptr, d.data);
            EXPECT_EQ(0, d.dataSize);
            EXPECT_STREQ("", d.getData());
            EXPECT_EQ(0, d.valid);
            EXPECT_EQ(HTTP_NO_URL, d.run());
        }
    }
}

TEST(HttpClient, BigBodiesUpToTheLimit)
{
    std::string big(10000, 'x');
    for (size_t i = 0; i < big.size(); i++)
        big[i] = (char)('a' + i % 26);
    {
        // Ends with the connection: grows by 4096 bytes at a time across several reads.
        TScriptedHttpServer server;
        server.reply("HTTP/1.1 200 OK\r\nConnection: Close\r\n\r\n" + big, false);
        HTTPDownload d(server.url("/").c_str(), nullptr);
        ASSERT_EQ(HTTP_OK, d.run());
        EXPECT_EQ(big, std::string(d.data, d.dataSize));
    }
    {
        // Two chunks that together pass the limit: refused before the second is read.
        std::string chunk(3 << 20, 'c');
        TScriptedHttpServer server;
        server.reply("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n300000\r\n" + chunk +
                         "\r\n300000\r\n" + chunk + "\r\n0\r\n\r\n",
                     false);
        HTTPDownload d(server.url("/").c_str(), nullptr);
        EXPECT_EQ(HTTP_BAD_LENGTH, d.run());
        EXPECT_EQ(nullptr, d.data);
    }
    {
        // A body that never ends is cut off at the limit.
        TScriptedHttpServer server;
        server.reply("HTTP/1.1 200 OK\r\nConnection: Close\r\n\r\n" + std::string(5 << 20, 'z'), false);
        HTTPDownload d(server.url("/").c_str(), nullptr);
        EXPECT_EQ(HTTP_BAD_LENGTH, d.run());
    }
    {
        // A line longer than the read buffer.
        TScriptedHttpServer server;
        server.reply("HTTP/1.1 200 " + std::string(5000, 'O') + "\r\nContent-Length: 0\r\n\r\n", false);
        HTTPDownload d(server.url("/").c_str(), nullptr);
        EXPECT_EQ(HTTP_NO_STATUS, d.run());
    }
}

TEST(HttpClient, ConnectFailuresGive100PlusError)
{
    HTTPDownload refused(("http://127.0.0.1:" + std::to_string(closedLoopbackPort()) + "/").c_str(),
                         nullptr);
    EXPECT_EQ(103, refused.run());
    HTTPDownload unknown("http://no-such-host.invalid/", nullptr);
    EXPECT_EQ(102, unknown.run());
    EXPECT_EQ(0, unknown.valid);
}

TEST(HttpClient, RequestOver4096BytesIsNotSent)
{
    TScriptedHttpServer server;
    HTTPDownload longPath(server.url("/" + std::string(4000, 'p')).c_str(), nullptr);
    EXPECT_EQ(HTTP_SEND_FAILED, longPath.run());

    HTTPDownload bigForm(server.url("/").c_str(), nullptr);
    for (int i = 0; i < 4; i++)
        bigForm.setPostData("F", std::string(1000, 'v').c_str());
    EXPECT_EQ(HTTP_SEND_FAILED, bigForm.run());
    EXPECT_EQ(0, server.connections());

    // Just under the limit still goes out whole.
    server.reply(httpReply("ok"));
    HTTPDownload fits(server.url("/").c_str(), nullptr);
    fits.setPostData("F", std::string(1000, 'v').c_str());
    fits.setPostData("G", std::string(1000, 'w').c_str());
    fits.setPostData("H", std::string(1000, 'x').c_str());
    ASSERT_EQ(HTTP_OK, fits.run());
    ASSERT_EQ(1u, server.requests().size());
    EXPECT_EQ(std::string(fits.postData), server.requests()[0].substr(server.requests()[0].size() - 3008));
}

// Fails every allocation after the first `allowed` ones.
int allocationsLeft = 0;
void* failingRealloc(void* block, size_t size)
{
    if (allocationsLeft-- <= 0)
        return nullptr;
    return realloc(block, size);
}

TEST(HttpClient, RunningOutOfMemoryFailsCleanly)
{
    TScriptedHttpServer server;
    const std::string reply = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n3\r\nabc\r\n0\r\n\r\n";
    // Allocation n fails for n = 0, 1, 2, ...: host and path, a form field, the request, the
    // read buffer, each step of body growth. Every run ends in a failure code or in success once
    // enough allocations are allowed; none writes anywhere it should not (checked under ASan).
    bool succeeded = false;
    for (int allowed = 0; allowed < 20 && !succeeded; allowed++) {
        SCOPED_TRACE(allowed);
        server.reply(reply, false);
        allocationsLeft = allowed;
        httpRealloc = failingRealloc;
        int code;
        std::string body;
        {
            HTTPDownload d(server.url("/").c_str(), nullptr);
            d.setPostData("A", "b");
            code = d.run();
            if (code == 0)
                body.assign(d.data, d.dataSize);
        }
        httpRealloc = realloc;
        if (code == 0) {
            EXPECT_EQ("helloabc", body);
            succeeded = true;
        } else {
            EXPECT_EQ(HTTP_NO_MEMORY, code);
        }
    }
    EXPECT_TRUE(succeeded);
}

TEST(HttpClient, SilentServerTimesOut)
{
    // The server promises ten bytes, sends four and then goes quiet without closing: the socket
    // time-out ends the wait.
    TScriptedHttpServer server;
    server.reply("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabcd", false, true);
    HTTPDownload d(server.url("/").c_str(), nullptr);
    EXPECT_EQ(HTTP_SHORT_BODY, d.run());
}

}  // namespace
