/*
 * Posts a journal to the score server on a worker thread and turns the answer into a code and a
 * text. start() copies the inputs into members and launches run(), which leaves its result in code
 * and reply. collect() joins the worker before reading them, so they need no lock.
 */
#include "online/replay_upload.h"

#include <cstring>

#include "device/net_wiz.h"
#include "device/strfunc.h"
#include "online/http.h"
#include "online/net.h"
#include "settings/settings.h"

int netSubmitReplay(const char* url, const std::vector<uint8_t>& journal, char* text, int size)
{
    HTTPDownload request(url, nullptr);
    int result = request.setFileData(journal.data(), (int)journal.size());
    if (result == 0)
        result = request.run();
    if (result != 0) {
        nprintf(text, (unsigned)size, "%i", result);
        return result;
    }
    // "1" 0x01 "VERIFIED <score>", or "0" 0x01 and the reason.
    const char* body = request.getData();
    const char* mark = static_cast<const char*>(memchr(body, 1, (size_t)request.dataSize));
    // With a one-byte status the payload starts at index 2 and holds dataSize - 2 bytes; a zero
    // byte there would cut the text short, so it makes the reply bad.
    if (mark && mark - body == 1 && (body[0] == '1' || body[0] == '0') &&
        !memchr(mark + 1, 0, (size_t)(request.dataSize - 2))) {
        nprintf(text, (unsigned)size, "%s", mark + 1);
        if (body[0] == '1' && strncmp(mark + 1, "VERIFIED ", 9) == 0)
            return 0;
        // A refusal without a reason falls through, and the text becomes "1000".
        if (body[0] == '0' && mark[1])
            return REPLAY_REFUSED;
    }
    nprintf(text, (unsigned)size, "%i", REPLAY_BAD_REPLY);
    return REPLAY_BAD_REPLY;
}

TReplayUpload::~TReplayUpload()
{
    if (worker.joinable())
        worker.join();
}

bool TReplayUpload::start(const std::vector<uint8_t>& journal)
{
    char ignored[128];
    // Assigning to a std::thread that is still joinable would terminate the program, so the
    // previous worker is joined first.
    collect(ignored, sizeof ignored);
    if (netStatus() != 1 || !getNetKey()[0] || !netFeaturesEnabled() || !sendReplays ||
        journal.empty())
        return false;
    // Everything the thread needs is copied now: it reads no global of the game.
    char encoded[32 * 3];
    urlEncode(encoded, sizeof encoded, getNetKey());
    url = std::string(scoreServerBase) + "/chordvolt/replay.php?KEY=" + encoded;
    bytes = journal;
    started = true;
    worker = std::thread(&TReplayUpload::run, this);
    return true;
}

void TReplayUpload::run()
{
    code = netSubmitReplay(url.c_str(), bytes, reply, sizeof reply);
}

int TReplayUpload::collect(char* text, int size)
{
    if (worker.joinable())
        worker.join();
    if (!started) {
        if (size > 0)
            text[0] = 0;
        return 0;
    }
    started = false;
    nprintf(text, (unsigned)size, "%s", reply);
    bytes.clear();
    return code;
}
