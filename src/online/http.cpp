/*
 * Turns a URL and optional form fields or file bytes into one request, sends it over a fresh
 * connection and gathers the reply body in memory. Setters only store data and remember failures;
 * run() reports those first, then builds the request, opens a SocketStream and hands it to
 * readReply(), which picks one of three body readers from the headers. The stream keeps bytes
 * received beyond what was asked for, so line reads and data reads can alternate on one
 * connection. A failed run() drops the body and clears valid, so a retry needs a new object.
 */
#include "online/http.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "device/net_wiz.h"
#include "device/strfunc.h"

// Blocks obtained here are released with plain free(), so a replacement must return null or memory
// that free() accepts.
void* (*httpRealloc)(void* block, size_t size) = realloc;

// The text need not be terminated at length, which lets the constructor cut the host out of the
// middle of a URL. The caller frees the copy; null means the allocation failed.
static char* copyText(const char* text, size_t length)
{
    char* copy = static_cast<char*>(httpRealloc(nullptr, length + 1));
    if (copy) {
        memcpy(copy, text, length);
        copy[length] = 0;
    }
    return copy;
}

// ---------------------------------------------------------------------------------------------
// Url-encoding of form fields and query values.

static bool keepsItself(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}

// Encodes text at dst + *length, never letting the text reach beyond limit bytes (terminator
// excluded). Characters whose encoding does not fit are dropped.
static void encodeInto(char* dst, int* length, int limit, const char* text)
{
    static const char hex[] = "0123456789ABCDEF";
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); p && *p; p++) {
        // The full cost is worked out before anything is written, so a %XX is never cut in half.
        // With limit 4, "a b&c" becomes "a+bc": the '&' needs three bytes when only one is left,
        // while the 'c' after it still fits.
        int need = keepsItself(*p) || *p == ' ' ? 1 : 3;
        if (*length + need > limit)
            continue;
        if (*p == ' ') {
            dst[(*length)++] = '+';
        } else if (need == 1) {
            dst[(*length)++] = (char)*p;
        } else {
            dst[(*length)++] = '%';
            // The byte is read as unsigned, so values from 128 up give an index of 8 to 15 here
            // instead of a negative one.
            dst[(*length)++] = hex[*p >> 4];
            dst[(*length)++] = hex[*p & 15];
        }
    }
    dst[*length] = 0;
}

int urlEncode(char* dst, int dstSize, const char* text)
{
    if (!dst || dstSize < 1)
        return 0;
    int length = 0;
    // One byte is held back for the terminator that encodeInto() writes after the text. A null
    // text gives an empty string and length 0.
    encodeInto(dst, &length, dstSize - 1, text);
    return length;
}

// ---------------------------------------------------------------------------------------------
// SocketStream

SocketStream::SocketStream(const char* host, int port) : socket(-1), buffer(nullptr), fill(0)
{
    socket = netConnect(host, port);
    // After a failed connect the buffer stays null and socket keeps the negative error, which
    // run() turns into its result code.
    if (socket >= 0)
        buffer = static_cast<char*>(httpRealloc(nullptr, HTTP_STREAM_BUFFER));
}

SocketStream::SocketStream(int connectedSocket) : socket(connectedSocket), buffer(nullptr), fill(0)
{
    if (socket >= 0)
        buffer = static_cast<char*>(httpRealloc(nullptr, HTTP_STREAM_BUFFER));
}

// Closes the socket even when it was handed in already open, so the code that passed it must not
// close it again.
SocketStream::~SocketStream()
{
    if (socket >= 0)
        netClose(socket);
    free(buffer);
}

int SocketStream::readLine(char* line, int max)
{
    if (!buffer || socket < 0)
        return -1;
    for (;;) {
        // The whole buffer is searched again after each receive, so a CR LF split between two
        // receives is still found.
        char* end = memstr(buffer, fill, "\r\n");
        if (end) {
            int length = (int)(end - buffer);
            // A null line skips the text but still consumes it. A line that is too long for the
            // caller is cut, and its tail is dropped rather than returned by the next call.
            if (line && max > 0) {
                int kept = length < max - 1 ? length : max - 1;
                memcpy(line, buffer, kept);
                line[kept] = 0;
            }
            // The two extra bytes are the CR LF. With "ab\r\ncd" buffered, fill goes from 6 to 2
            // and "cd" moves to the front for the next read.
            fill -= length + 2;
            memmove(buffer, end + 2, fill);
            return 0;
        }
        if (fill >= HTTP_STREAM_BUFFER)
            return -1;  // a line longer than the whole buffer
        int got = netRecv(socket, buffer + fill, HTTP_STREAM_BUFFER - fill);
        if (got <= 0)
            return -1;
        fill += got;
    }
}

int SocketStream::readData(char* dst, int count)
{
    if (!buffer || socket < 0 || count <= 0)
        return 0;
    // Bytes left over from an earlier read come first, since they precede whatever the socket
    // delivers next.
    int copied = fill < count ? fill : count;
    memcpy(dst, buffer, copied);
    fill -= copied;
    memmove(buffer, buffer + copied, fill);
    while (copied < count) {
        // Receiving at the start of the buffer overwrites nothing: the loop is entered only when
        // the buffered bytes were too few and have all been taken, and it goes round again only
        // when the last receive was used up whole.
        int got = netRecv(socket, buffer, HTTP_STREAM_BUFFER);
        if (got <= 0)
            break;
        int used = got < count - copied ? got : count - copied;
        memcpy(dst + copied, buffer, used);
        copied += used;
        // Bytes past count stay for the next call. If 6 bytes are still wanted and 20 arrive, 14
        // remain buffered.
        fill = got - used;
        memmove(buffer, buffer + used, fill);
    }
    return copied;
}

// ---------------------------------------------------------------------------------------------
// HTTPDownload

HTTPDownload::HTTPDownload(const char* url, const char*)
    : valid(0), host(nullptr), path(nullptr), port(80), postData(nullptr), dataSize(0), data(nullptr)
{
    // Each early return leaves valid at 0 and the unset pointers null, which the destructor's
    // free() calls accept. The scheme matches in either case.
    if (!url || strncasecmp(url, "http://", 7) != 0)
        return;
    const char* rest = url + 7;
    const char* slash = strchr(rest, '/');
    size_t hostLength = slash ? (size_t)(slash - rest) : strlen(rest);
    const char* colon = static_cast<const char*>(memchr(rest, ':', hostLength));
    if (colon) {
        // Only plain decimal ports that exist; anything else would connect somewhere unintended.
        long number = 0;
        const char* digit = colon + 1;
        // Stopping once number passes 65535 keeps a long run of digits from overflowing it; the
        // check below then refuses the URL.
        for (; digit < rest + hostLength && *digit >= '0' && *digit <= '9' && number <= 65535; digit++)
            number = number * 10 + (*digit - '0');
        if (digit != rest + hostLength || digit == colon + 1 || number > 65535)
            return;
        port = (int)number;
        hostLength = (size_t)(colon - rest);
    }
    host = copyText(rest, hostLength);
    path = slash ? copyText(slash, strlen(slash)) : copyText("/", 1);
    if (!host || !path) {
        // Remembered so that run() reports HTTP_NO_MEMORY and not HTTP_NO_URL. If just one copy
        // succeeded, the destructor frees it.
        outOfMemory = true;
        return;
    }
    valid = 1;
}

HTTPDownload::~HTTPDownload()
{
    free(host);
    free(path);
    free(postData);
    free(fileData);
    free(data);
}

int HTTPDownload::setFileData(const void* bytes, int size)
{
    // The previous file goes first, so a refused call leaves no file behind. The refusal itself is
    // remembered, and run() fails with it unless a later call brings an accepted size.
    free(fileData);
    fileData = nullptr;
    fileSize = 0;
    if (size < 0 || size > HTTP_UPLOAD_LIMIT) {
        fileTooLong = true;
        return HTTP_BAD_LENGTH;
    }
    fileTooLong = false;
    // An empty file still gets one byte, because a non-null fileData is what makes the request a
    // POST; realloc may return null for size 0.
    fileData = static_cast<char*>(httpRealloc(nullptr, size > 0 ? (size_t)size : 1));
    if (!fileData) {
        outOfMemory = true;
        return HTTP_NO_MEMORY;
    }
    if (size > 0)
        memcpy(fileData, bytes, (size_t)size);
    fileSize = size;
    return 0;
}

void HTTPDownload::setPostData(const char* name, const char* value)
{
    // Each field brings its own 1024 bytes: the '&', the encoded name and value, '=' and the
    // terminating zero all fit in them.
    char* grown = static_cast<char*>(httpRealloc(postData, postCapacity + HTTP_FIELD_GROWTH));
    // A failed realloc leaves the old form intact, but the flag makes run() refuse it, so a form
    // lacking a field is not sent.
    if (!grown) {
        outOfMemory = true;
        return;
    }
    // postData still holds the old pointer here, which tells a first field from a later one. A new
    // block must be terminated before strlen() reads it below.
    if (!postData)
        grown[0] = 0;
    postData = grown;
    postCapacity += HTTP_FIELD_GROWTH;

    int length = (int)strlen(postData);
    int fieldStart = length;
    if (length > 0)
        postData[length++] = '&';
    // The name may fill the field up to 1021 bytes, leaving room for '=', one value byte and the
    // terminator; the value takes what is left.
    encodeInto(postData, &length, fieldStart + HTTP_FIELD_GROWTH - 3, name);
    postData[length++] = '=';
    encodeInto(postData, &length, fieldStart + HTTP_FIELD_GROWTH - 1, value);
}

char* HTTPDownload::getData()
{
    static char empty[1];
    // The shared byte is cleared on each call because the caller gets a writable pointer to it.
    empty[0] = 0;
    return data ? data : empty;
}

// Assembles the request in a buffer of HTTP_REQUEST_SIZE bytes; returns its length, or -1 when
// it would not fit.
int HTTPDownload::buildRequest(char* request)
{
    int length = snprintf(request, HTTP_REQUEST_SIZE,
        "%s %s HTTP/1.1\r\n"
        "Host: %s\r\n"
        "User-Agent: Mozilla/5.0 (X11; U; Linux i686; en-US; rv:1.9.0.8) Gecko/2009032711 "
        "Ubuntu/8.10 (intrepid) Firefox/3.0.8\r\n"
        "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"
        "Accept-Language: en-us,en;q=0.5\r\n"
        "Accept-Charset: ISO-8859-1,utf-8;q=0.7,*;q=0.7\r\n"
        "Keep-Alive: 300\r\n"
        "Connection: keep-alive\r\n",
        postData || fileData ? "POST" : "GET", path, host);
    // snprintf returns the length it wanted to write, so a value equal to the buffer size already
    // means the text was cut.
    if (length < 0 || length >= HTTP_REQUEST_SIZE)
        return -1;
    // A file takes precedence: form fields set on the same object are then left out of the
    // request.
    int bodyLength = postData && !fileData ? (int)strlen(postData) : 0;
    int added;
    if (fileData) {
        // The file follows the headers in a send of its own.
        added = snprintf(request + length, HTTP_REQUEST_SIZE - length,
            "Content-Length: %i\r\nContent-Type: application/octet-stream\r\n\r\n", fileSize);
    } else if (postData) {
        added = snprintf(request + length, HTTP_REQUEST_SIZE - length,
            "Content-Length: %i\r\nContent-Type: application/x-www-form-urlencoded\r\n\r\n",
            bodyLength);
    } else {
        added = snprintf(request + length, HTTP_REQUEST_SIZE - length, "\r\n");
    }
    if (added < 0 || added >= HTTP_REQUEST_SIZE - length)
        return -1;
    length += added;
    if (bodyLength > HTTP_REQUEST_SIZE - length)
        return -1;
    if (bodyLength > 0)
        memcpy(request + length, postData, bodyLength);
    // The form is copied without a terminator, since the request is sent by length; it may fill
    // the buffer to the last byte.
    return length + bodyLength;
}

int HTTPDownload::run()
{
    // Failures remembered by the constructor and the setters come before the valid check, so their
    // own codes are returned instead of HTTP_NO_URL.
    if (outOfMemory) {
        valid = 0;
        return HTTP_NO_MEMORY;
    }
    if (fileTooLong) {
        valid = 0;
        return HTTP_BAD_LENGTH;
    }
    if (!valid)
        return HTTP_NO_URL;
    free(data);
    data = nullptr;
    dataSize = 0;

    int result = HTTP_OK;
    char* request = static_cast<char*>(httpRealloc(nullptr, HTTP_REQUEST_SIZE));
    int requestLength = request ? buildRequest(request) : -1;
    if (!request) {
        result = HTTP_NO_MEMORY;
    } else if (requestLength < 0) {
        result = HTTP_SEND_FAILED;  // nothing is sent rather than a cut request
    } else {
        SocketStream stream(host, port);
        // The socket holds a negative error, so subtracting it adds to the base: -2 gives 102.
        if (stream.socket < 0)
            result = HTTP_CONNECT_FAILED - stream.socket;
        else if (!stream.buffer)
            result = HTTP_NO_MEMORY;
        else if (netSendAll(stream.socket, request, requestLength) != 0 ||
                 (fileData && fileSize > 0 && netSendAll(stream.socket, fileData, fileSize) != 0))
            result = HTTP_SEND_FAILED;
        else
            result = readReply(stream);
    }  // the stream closes the connection here
    free(request);

    if (result != HTTP_OK) {
        free(data);
        data = nullptr;
        dataSize = 0;
        valid = 0;
    }
    return result;
}

// Grows the body to hold size bytes plus a terminator.
bool HTTPDownload::growData(long size)
{
    // If this fails, data still points at the old block with the bytes read so far, and its owner
    // frees it later.
    char* grown = static_cast<char*>(httpRealloc(data, (size_t)size + 1));
    if (!grown)
        return false;
    data = grown;
    return true;
}

// Reads a length the way a server writes it. Returns -1 for a negative length or one that would
// take the body past the limit; text after the digits is ignored, no digits read as 0.
static long readSize(const char* text, int base)
{
    const char* p = text;
    if (*p == '+')
        p++;
    else if (*p == '-')
        return -1;
    long size = 0;
    for (;; p++) {
        int digit;
        if (*p >= '0' && *p <= '9')
            digit = *p - '0';
        else if (base == 16 && *p >= 'a' && *p <= 'f')
            digit = *p - 'a' + 10;
        else if (base == 16 && *p >= 'A' && *p <= 'F')
            digit = *p - 'A' + 10;
        else
            break;
        // The limit is tested after every digit, so size stays small enough that the next
        // multiplication cannot overflow. In base 16, "1a;x" gives 1 * 16 + 10 = 26 and stops at
        // the ';'.
        size = size * base + digit;
        if (size > HTTP_BODY_LIMIT)
            return -1;
    }
    return size;
}

int HTTPDownload::readReply(SocketStream& stream)
{
    // As large as the stream's own buffer, so readLine() never has to cut a line here.
    char line[HTTP_STREAM_BUFFER];
    if (stream.readLine(line, sizeof line) != 0)
        return HTTP_NO_STATUS;
    // The status code itself is not looked at: the caller judges the body.
    if (!strchr(line, ' '))
        return HTTP_BAD_STATUS;

    bool chunked = false, untilClose = false, hasLength = false, badLength = false;
    long length = 0;
    for (int index = 0;; index++) {
        if (stream.readLine(line, sizeof line) != 0)
            return index == 0 ? HTTP_NO_HEADER : HTTP_HEADER_FAILED;
        // The empty line that ends the headers; the body starts with the next byte of the stream.
        if (!line[0])
            break;
        char* colon = strchr(line, ':');
        if (!colon)
            continue;  // not a header; keep reading
        *colon = 0;
        char* name = trim(line);
        char* value = trim(colon + 1);
        if (!strcasecmp(name, "Transfer-Encoding") && !strcasecmp(value, "Chunked")) {
            chunked = true;
        } else if (!strcasecmp(name, "Connection") && !strcasecmp(value, "Close")) {
            untilClose = true;
        } else if (!strcasecmp(name, "Content-Length")) {
            // readSize() tolerates a sign and trailing text, so the digits are checked separately:
            // "+5", "12abc" and an empty value are all refused.
            const char* digit = value;
            while (*digit >= '0' && *digit <= '9')
                digit++;
            length = readSize(value, 10);
            hasLength = true;
            badLength = length < 0 || digit == value || *digit != 0;
        }
    }

    // The order matters: a chunked body has its sizes inside the data, so Content-Length is
    // ignored beside it, even an unreadable one. Reading until the connection closes is the last
    // resort.
    if (chunked)
        return readChunked(stream);
    if (hasLength)
        return badLength ? HTTP_BAD_LENGTH : readLength(stream, length);
    if (untilClose)
        return readUntilClose(stream);
    return HTTP_NO_BODY_END;
}

int HTTPDownload::readChunked(SocketStream& stream)
{
    char line[HTTP_STREAM_BUFFER];
    if (!growData(0))
        return HTTP_NO_MEMORY;
    for (;;) {
        if (stream.readLine(line, sizeof line) != 0)
            return HTTP_NO_CHUNK_SIZE;
        long size = readSize(trim(line), 16);
        // The limit covers all chunks together: with 3 MiB already received, a 2 MiB chunk is
        // refused before any memory is requested for it.
        if (size < 0 || size > HTTP_BODY_LIMIT - dataSize)
            return HTTP_BAD_LENGTH;
        if (!growData(dataSize + size))
            return HTTP_NO_MEMORY;
        if (stream.readData(data + dataSize, (int)size) < size)
            return HTTP_SHORT_CHUNK;
        dataSize += (int)size;
        data[dataSize] = 0;
        // Takes the CR LF that follows the chunk's data, and after the zero-size chunk the closing
        // empty line, which is why size is tested only afterwards. "5\r\nhello\r\n0\r\n\r\n" ends
        // with dataSize 5.
        if (stream.readLine(line, sizeof line) != 0)
            return HTTP_NO_CHUNK_END;
        if (size == 0)
            return HTTP_OK;
    }
}

int HTTPDownload::readLength(SocketStream& stream, long length)
{
    if (!growData(length))
        return HTTP_NO_MEMORY;
    // readReply() has already held length to HTTP_BODY_LIMIT, so the cast loses nothing. A length
    // of 0 reads nothing and gives an empty, terminated body.
    dataSize = stream.readData(data, (int)length);
    data[dataSize] = 0;
    return dataSize < length ? HTTP_SHORT_BODY : HTTP_OK;
}

int HTTPDownload::readUntilClose(SocketStream& stream)
{
    // Read 4096 bytes at a time until a read comes up short (the server closed). The buffer
    // doubles as it fills so that a large reply is not copied over and over.
    long capacity = HTTP_STREAM_BUFFER;
    if (!growData(capacity))
        return HTTP_NO_MEMORY;
    for (;;) {
        int got = stream.readData(data + dataSize, HTTP_STREAM_BUFFER);
        dataSize += got;
        data[dataSize] = 0;
        // A body that is an exact multiple of 4096 bytes takes one more round, which reads 0 bytes
        // and ends here.
        if (got < HTTP_STREAM_BUFFER)
            return HTTP_OK;
        if (dataSize + HTTP_STREAM_BUFFER > HTTP_BODY_LIMIT)
            return HTTP_BAD_LENGTH;
        // Keeps room for a full read before each pass: after 4096 bytes the capacity goes to 8192,
        // after 8192 to 16384. Capping it at the limit is enough, since the check above has
        // already refused a read that could pass it.
        if (dataSize + HTTP_STREAM_BUFFER > capacity) {
            capacity = capacity * 2 < HTTP_BODY_LIMIT ? capacity * 2 : HTTP_BODY_LIMIT;
            if (!growData(capacity))
                return HTTP_NO_MEMORY;
        }
    }
}
