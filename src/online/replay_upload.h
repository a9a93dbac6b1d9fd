// Sending a finished play's replay to the score server, which plays it back itself and keeps the
// run as verified. The request runs on a thread of its own, so no play waits for it.
#pragma once
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

// Results of a replay upload beside 0 (verified) and the HTTP_* codes of online/http.h.
const int REPLAY_BAD_REPLY = 1000;  // a reply the protocol does not know
const int REPLAY_REFUSED = 1001;    // the server refused it and said why

// Posts a replay file to url (the score server's replay request with the key). 0 when the
// server verified it, else REPLAY_* or an HTTP_* code; text gets "VERIFIED <score>", the
// server's reason, or the code. Blocks; TReplayUpload runs it on its own thread.
int netSubmitReplay(const char* url, const std::vector<uint8_t>& journal, char* text, int size);

// One upload at a time. The destructor waits for a running one.
class TReplayUpload {
public:
    TReplayUpload() = default;
    TReplayUpload(const TReplayUpload&) = delete;
    TReplayUpload& operator=(const TReplayUpload&) = delete;
    ~TReplayUpload();

    // Starts sending a copy of journal when the online features are on, a key is there, the
    // network is ready and replays are to be sent with scores; false when nothing is sent. An
    // upload still running from before is waited for (and its result dropped) first.
    bool start(const std::vector<uint8_t>& journal);
    // An upload was started and its result not yet collected.
    bool pending() const { return started; }
    // Waits for the pending upload, then gives its result (as netSubmitReplay) and forgets it;
    // 0 and an empty text when none is pending.
    int collect(char* text, int size);

private:
    void run();
    std::thread worker;
    std::string url;
    std::vector<uint8_t> bytes;
    bool started = false;
    int code = 0;
    char reply[128] = "";
};
