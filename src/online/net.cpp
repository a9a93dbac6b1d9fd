#include "online/net.h"

#include <cstdio>
#include <cstring>

#include "chart/chart.h"
#include "device/net_wiz.h"
#include "device/strfunc.h"
#include "library/readdir.h"
#include "online/http.h"
#include "render/video.h"
#include "settings/settings.h"

#ifndef CHORDVOLT_SCORE_SERVER
#define CHORDVOLT_SCORE_SERVER "http://127.0.0.1:8642"
#endif

char scoreServerBase[256] = CHORDVOLT_SCORE_SERVER;

// The server's replies are a status text, the byte 0x01 and a payload. Splits the body at the
// first 0x01; false when there is none. Lengths count bytes, so a zero byte is never mistaken
// for the end of the payload.
struct TReply {
    const char* status;
    int statusLength;
    const char* payload;
    int payloadLength;
};

static bool splitReply(HTTPDownload& request, TReply* reply)
{
    const char* body = request.getData();
    const char* mark = static_cast<const char*>(memchr(body, 1, request.dataSize));
    if (!mark)
        return false;
    reply->status = body;
    reply->statusLength = (int)(mark - body);
    reply->payload = mark + 1;
    reply->payloadLength = request.dataSize - reply->statusLength - 1;
    return true;
}

static bool sameText(const char* bytes, int length, const char* text)
{
    return length == (int)strlen(text) && memcmp(bytes, text, length) == 0;
}

// A key goes into URLs and the settings file, so only printable ASCII without spaces is taken;
// anything else (a line break would inject headers) is refused like an over-long key.
static bool usableKey(const char* key, int length)
{
    if (length < 1 || length > 31)
        return false;
    for (int i = 0; i < length; i++) {
        unsigned char c = (unsigned char)key[i];
        if (c <= 32 || c > 126)
            return false;
    }
    return true;
}

// Formats the server's URL with the (url-encoded) query; false when it would be cut.
static bool serverUrl(char* url, int size, const char* query)
{
    // A base written with a trailing '/' still gives a single one before the path.
    int baseLength = (int)strlen(scoreServerBase);
    while (baseLength > 0 && scoreServerBase[baseLength - 1] == '/')
        baseLength--;
    int length = snprintf(url, size, "%.*s/chordvolt/wii.php%s", baseLength, scoreServerBase, query);
    return length >= 0 && length < size;
}

int generateKey()
{
    char url[256];
    char key[32];

    if (!serverUrl(url, sizeof url, ""))
        return 1;
    HTTPDownload newKey(url, nullptr);
    TReply reply;
    if (newKey.run() != 0 || !splitReply(newKey, &reply))
        return 1;
    if (!sameText(reply.status, reply.statusLength, "1"))
        return 2;
    if (!usableKey(reply.payload, reply.payloadLength))
        return 3;
    memcpy(key, reply.payload, reply.payloadLength);
    key[reply.payloadLength] = 0;

    char encoded[32 * 3];
    char query[128];
    urlEncode(encoded, sizeof encoded, key);
    nprintf(query, sizeof query, "?REGKEY=%s", encoded);
    if (!serverUrl(url, sizeof url, query))
        return 4;
    HTTPDownload confirm(url, nullptr);
    if (confirm.run() != 0)
        return 4;
    if (!splitReply(confirm, &reply))
        return 5;
    if (!sameText(reply.status, reply.statusLength, "1"))
        return 6;
    if (!sameText(reply.payload, reply.payloadLength, "OK"))
        return 7;

    // Only a key the server confirmed is kept.
    setNetKey(key);
    return 0;
}

int netSubmitScore(const char* playerName, int difficulty, int instrument, int score, int hitRate)
{
    if (netStatus() != 1 || !getNetKey()[0] || !netFeaturesEnabled())
        return 0;

    // The song just played: its title and artist (empty when it has none) and its chart.
    const TSongInfo* song = currentSongEntry ? currentSongEntry->songInfo : nullptr;
    const char* title = song && song->name ? song->name : "";
    const char* artist = song && song->artist ? song->artist : "";
    int signature = track.calcSignature();

    char encoded[32 * 3];
    char query[256];
    char url[1024];
    urlEncode(encoded, sizeof encoded, getNetKey());
    nprintf(query, sizeof query, "?KEY=%s&DIFF=%i&INSTR=%i&SIGN=%i&SCORE=%i&HIT=%i", encoded,
            difficulty, instrument, signature, score, hitRate);
    if (!serverUrl(url, sizeof url, query))
        return HTTP_NO_URL;

    HTTPDownload request(url, nullptr);
    request.setPostData("NAME", playerName ? playerName : "");
    request.setPostData("ARTIST", artist);
    request.setPostData("TITLE", title);
    int result = request.run();
    if (result != 0)
        return result;
    TReply reply;
    if (!splitReply(request, &reply) || !sameText(reply.status, reply.statusLength, "1") ||
        reply.payloadLength != 0)
        return 1000;
    return 0;
}
