// A small blocking HTTP/1.1 client: one GET, form POST or file POST per object, the whole reply
// body kept in memory. The score-server protocol is its only user, so replies are a few bytes; anything that
// looks like more than a few MiB is refused.
#pragma once
#include <cstddef>

// Result codes of HTTPDownload::run().
enum {
    HTTP_OK = 0,
    HTTP_NO_URL = 1,          // no valid URL (not http://, or an earlier run() failed)
    HTTP_SEND_FAILED = 2,     // the request could not be sent (or would not fit its buffer)
    HTTP_NO_STATUS = 3,       // no status line
    HTTP_BAD_STATUS = 4,      // the status line has no space
    HTTP_NO_HEADER = 5,       // reading the first header line failed
    HTTP_HEADER_FAILED = 6,   // reading a later header line failed
    HTTP_NO_CHUNK_SIZE = 7,   // reading a chunk-size line failed
    HTTP_SHORT_CHUNK = 8,     // a chunk ended before its announced size
    HTTP_NO_CHUNK_END = 9,    // reading the line after a chunk's data failed
    HTTP_SHORT_BODY = 10,     // the connection ended before Content-Length bytes arrived
    HTTP_NO_BODY_END = 11,    // neither chunked, nor Content-Length, nor "Connection: Close"
    HTTP_BAD_LENGTH = 12,     // a negative or unreadable length, or a body over HTTP_BODY_LIMIT
    HTTP_NO_MEMORY = 13,      // an allocation failed
    HTTP_CONNECT_FAILED = 100 // + 1 no socket, + 2 host not found, + 3 connection failed
};

const int HTTP_REQUEST_SIZE = 4096;     // request line, headers and form body together
const int HTTP_STREAM_BUFFER = 4096;    // bytes received and not yet consumed
const int HTTP_FIELD_GROWTH = 1024;     // bytes each form field may add to the body
const int HTTP_BODY_LIMIT = 4 << 20;    // largest reply body accepted
const int HTTP_UPLOAD_LIMIT = 1 << 20;  // largest file a POST sends

// Every allocation of the client goes through this (realloc by default), so tests can make it
// fail and check that running out of memory is a clean failure.
extern void* (*httpRealloc)(void* block, size_t size);

// Url-encodes text into dst (at most dstSize - 1 bytes, always terminated): letters, digits,
// '_', '-' and '.' stay, a space becomes '+', every other byte becomes %XX. A character whose
// encoding does not fit is dropped and the next ones are still tried. Returns the length written.
int urlEncode(char* dst, int dstSize, const char* text);

// The buffered reader of one connection.
class SocketStream {
public:
    int socket;    // connected socket, or the negative error of netConnect
    char* buffer;  // HTTP_STREAM_BUFFER bytes, or null when it could not be allocated
    int fill;      // bytes in buffer

    SocketStream(const char* host, int port);
    explicit SocketStream(int connectedSocket);  // takes over a socket that is already open
    ~SocketStream();
    SocketStream(const SocketStream&) = delete;
    SocketStream& operator=(const SocketStream&) = delete;

    // Reads up to the next CR LF (removed), cut to max - 1 bytes and terminated. Returns 0, or
    // -1 when the connection ends first or a full buffer holds no CR LF.
    int readLine(char* line, int max);
    // Copies count bytes; returns how many arrived (fewer only when the connection ended).
    int readData(char* dst, int count);
};

// One request and its reply.
class HTTPDownload {
public:
    int valid;       // 1 after a URL was parsed; 0 for a bad URL and after a failed run()
    char* host;      // host name without port
    char* path;      // path and query, starting with "/"
    int port;        // 80 unless the URL names one
    char* postData;  // url-encoded form body; null for a GET
    int dataSize;    // body bytes received
    char* data;      // the body plus a terminating zero byte, or null

    HTTPDownload(const char* url, const char* referer);
    ~HTTPDownload();
    HTTPDownload(const HTTPDownload&) = delete;
    HTTPDownload& operator=(const HTTPDownload&) = delete;

    // Appends one url-encoded field name=value; the first call makes the request a POST.
    void setPostData(const char* name, const char* value);
    // Makes the request a POST of these bytes as application/octet-stream (a copy is kept), in
    // place of any form; sent after the headers, so not bound by HTTP_REQUEST_SIZE. 0, or
    // HTTP_BAD_LENGTH for more than HTTP_UPLOAD_LIMIT bytes (the request is then not sent).
    int setFileData(const void* bytes, int size);
    // Connects, sends, reads the whole reply and disconnects. 0 or one of the HTTP_* codes.
    int run();
    // The body after a successful run(), zero-terminated; an empty text otherwise.
    char* getData();
    // Reads the status line, the headers and the body from stream into data and dataSize.
    // Returns 0 or one of the HTTP_* codes; on failure the partial body stays for the caller.
    int readReply(SocketStream& stream);

private:
    int postCapacity = 0;
    bool outOfMemory = false;
    char* fileData = nullptr;  // the file a POST sends, or null
    int fileSize = 0;
    bool fileTooLong = false;
    int buildRequest(char* request);
    int readChunked(SocketStream& stream);
    int readLength(SocketStream& stream, long length);
    int readUntilClose(SocketStream& stream);
    bool growData(long size);
};
