// A loopback HTTP peer for the online tests. Each accepted connection has its request read in
// full (headers and Content-Length body) and recorded, then gets the next queued reply, sent byte
// by byte or in one piece, after which the server closes or waits for the client to close.
#pragma once
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <deque>

struct TScriptedReply {
    std::string bytes;      // what the server sends, exactly
    bool byteByByte = true; // one send per byte, with a short pause, so every split is tried
    bool keepOpen = false;  // after sending, wait until the client closes (or 10 s)
};

class TScriptedHttpServer {
public:
    TScriptedHttpServer();  // listens on 127.0.0.1 at a free port
    ~TScriptedHttpServer();

    int port = 0;

    // Queues the reply for the next connection; connections beyond the queue are closed at once.
    void reply(const std::string& bytes, bool byteByByte = true, bool keepOpen = false);
    // "http://127.0.0.1:<port>" followed by path.
    std::string url(const std::string& path) const;
    // Requests received so far, each as the exact bytes.
    std::vector<std::string> requests();
    int connections();

private:
    int listener = -1;
    bool stopping = false;
    std::mutex lock;
    std::deque<TScriptedReply> queue;
    std::vector<std::string> received;
    int accepted = 0;
    std::thread worker;

    void serve();
    void handle(int fd);
};

// A loopback port where nothing listens (connecting is refused).
int closedLoopbackPort();

// A complete reply with the given body and a Content-Length.
std::string httpReply(const std::string& body);

class TDirEntry;

// Makes a song the "song just played" for score submission: currentSongEntry gets a song of
// that title and artist (null = none), and the chart one note whose signature is `signature`.
// Both are put back (no song, empty chart) when it goes.
class TPlayedSong {
public:
    TPlayedSong(const char* title, const char* artist, int signature);
    ~TPlayedSong();
    TPlayedSong(const TPlayedSong&) = delete;
    TPlayedSong& operator=(const TPlayedSong&) = delete;

private:
    TDirEntry* entry;
};
