/*
 * Runs a small HTTP peer on a worker thread, and sets up a made-up song as the one just played.
 * The worker takes one connection at a time: it reads the request, records it, then sends the next
 * queued reply. The test's thread queues replies and reads the log, so the queue, log, connection
 * count and stop flag share one mutex. Socket work is done outside the lock, so the test's calls
 * do not wait for it.
 */
#include "support/scripted_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "chart/chart.h"
#include "library/readdir.h"

static int listenLoopback(int* port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in addr;
    memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname() then reads back into addr.
    addr.sin_port = 0;
    socklen_t size = sizeof addr;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 16) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size) != 0) {
        close(fd);
        return -1;
    }
    *port = ntohs(addr.sin_port);
    return fd;
}

int closedLoopbackPort()
{
    int port = 0;
    // The port was free a moment ago and its listener is closed again, so connecting is refused
    // unless another process takes it. The result is 0 if no listener could be opened.
    int fd = listenLoopback(&port);
    if (fd >= 0)
        close(fd);
    return port;
}

std::string httpReply(const std::string& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

TScriptedHttpServer::TScriptedHttpServer()
{
    listener = listenLoopback(&port);
    // Started last, because serve() reads the listener at once. If listening failed, the listener
    // is -1 and the worker returns at its first check.
    worker = std::thread([this] { serve(); });
}

TScriptedHttpServer::~TScriptedHttpServer()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        stopping = true;
    }
    // Joined before the listener is closed, as the worker may still be polling it. An idle worker
    // sees the flag within about 20 ms; a connection in progress is finished first, which can take
    // seconds with keepOpen.
    worker.join();
    if (listener >= 0)
        close(listener);
}

void TScriptedHttpServer::reply(const std::string& bytes, bool byteByByte, bool keepOpen)
{
    std::lock_guard<std::mutex> guard(lock);
    TScriptedReply r;
    r.bytes = bytes;
    r.byteByByte = byteByByte;
    r.keepOpen = keepOpen;
    queue.push_back(r);
}

std::string TScriptedHttpServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

std::vector<std::string> TScriptedHttpServer::requests()
{
    std::lock_guard<std::mutex> guard(lock);
    // Returns a copy, so the caller can walk it while the worker goes on appending.
    return received;
}

int TScriptedHttpServer::connections()
{
    std::lock_guard<std::mutex> guard(lock);
    return accepted;
}

void TScriptedHttpServer::serve()
{
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(lock);
            if (stopping || listener < 0)
                return;
        }
        // The timeout brings the loop back to the stop flag when nobody connects; a blocking
        // accept() would leave the destructor waiting in join().
        pollfd p = {listener, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0)
            continue;
        int fd = accept(listener, nullptr, nullptr);
        if (fd < 0)
            continue;
        handle(fd);
        close(fd);
    }
}

// Waits up to ms for data; returns the bytes read (0 when closed or timed out).
static int receiveSome(int fd, char* buffer, int size, int ms)
{
    pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0)
        return 0;
    ssize_t got = recv(fd, buffer, size, 0);
    return got > 0 ? (int)got : 0;
}

void TScriptedHttpServer::handle(int fd)
{
    // The request: headers up to the empty line, then Content-Length bytes of body.
    std::string request;
    char buffer[4096];
    size_t headerEnd = std::string::npos;
    size_t wanted = 0;
    // Reads until the headers are complete, then until the whole length is in. If the client
    // closes or is silent for 5 s the loop ends, and what has come so far is recorded as the
    // request.
    while (headerEnd == std::string::npos || request.size() < wanted) {
        int got = receiveSome(fd, buffer, sizeof buffer, 5000);
        if (got <= 0)
            break;
        request.append(buffer, got);
        if (headerEnd == std::string::npos) {
            headerEnd = request.find("\r\n\r\n");
            if (headerEnd != std::string::npos) {
                // wanted counts from the start of the request: an empty line found at 96 gives
                // 100, and a Content-Length of 20 makes it 120.
                wanted = headerEnd + 4;
                size_t at = request.find("Content-Length: ");
                // The name is matched exactly, case included, and 16 is its length with the colon
                // and space. A match beyond headerEnd belongs to the body and does not count.
                if (at != std::string::npos && at < headerEnd)
                    wanted += strtoul(request.c_str() + at + 16, nullptr, 10);
            }
        }
    }

    TScriptedReply r;
    bool haveReply = false;
    {
        // Recorded before anything is sent, so a client that has its reply will find its request
        // in requests().
        std::lock_guard<std::mutex> guard(lock);
        accepted++;
        received.push_back(request);
        if (!queue.empty()) {
            r = queue.front();
            queue.pop_front();
            haveReply = true;
        }
    }
    if (!haveReply)
        return;

    if (r.byteByByte) {
        for (char c : r.bytes) {
            // MSG_NOSIGNAL makes a send to a client that has gone return an error instead of
            // raising SIGPIPE, which by default ends the process.
            if (send(fd, &c, 1, MSG_NOSIGNAL) != 1)
                return;
            usleep(100);
        }
    } else {
        size_t sent = 0;
        while (sent < r.bytes.size()) {
            // send() may take fewer bytes than offered, so the next round goes on from what was
            // sent.
            ssize_t n = send(fd, r.bytes.data() + sent, r.bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += (size_t)n;
        }
    }
    if (r.keepOpen) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            pollfd p = {fd, POLLIN, 0};
            // Further bytes from the client are read and dropped; a result of 0 or less means it
            // has closed or failed.
            if (poll(&p, 1, 50) > 0 && recv(fd, buffer, sizeof buffer, 0) <= 0)
                break;
        }
    }
}

TPlayedSong::TPlayedSong(const char* title, const char* artist, int signature)
{
    entry = new TDirEntry(nullptr, nullptr, "played");
    entry->songInfo = new TSongInfo("/nonexistent/played");
    free(entry->songInfo->name);
    entry->songInfo->name = strdup(title);
    entry->songInfo->artist = artist ? strdup(artist) : nullptr;
    currentSongEntry = entry;
    // The signature sums time + frets + length over the chart's notes.
    track.reset();
    TNote* note = new TNote();
    note->frets = 1;
    // With frets 1 and length 0 the sum comes out as the signature: 500 gives time 499, and 499 +
    // 1 + 0 = 500.
    note->time = signature - 1;
    note->length = 0;
    note->type = NOTE_SINGLE;
    note->next = nullptr;
    track.difficulty[3].notes[0] = note;
}

TPlayedSong::~TPlayedSong()
{
    // Cleared only while it is still this entry, so a song set in the meantime stays, and no
    // pointer to the deleted entry is left.
    if (currentSongEntry == entry)
        currentSongEntry = nullptr;
    track.reset();
    delete entry;
}
