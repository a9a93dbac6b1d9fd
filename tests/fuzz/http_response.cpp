// Feeds arbitrary bytes to the HTTP client as a server's reply (status line, headers, chunked,
// sized or until-close bodies) over a local socket pair, and the same bytes as form fields.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "device/net_wiz.h"
#include "online/http.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    // Stay below what a socket buffer takes without a reader.
    if (size > 60000)
        return 0;
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0)
        return 0;
    size_t written = 0;
    while (written < size) {
        ssize_t n = write(ends[1], bytes + written, size - written);
        if (n <= 0)
            break;
        written += (size_t)n;
    }
    close(ends[1]);  // the reply ends with the connection

    HTTPDownload download("http://fuzz/", nullptr);
    {
        SocketStream stream(ends[0]);
        int result = download.readReply(stream);
        if (result == HTTP_OK && (!download.data || download.data[download.dataSize] != 0))
            __builtin_trap();
    }

    // The same bytes as a name and a value: the body never outgrows its 1024 bytes per field.
    std::string text(reinterpret_cast<const char*>(bytes), size);
    std::string half = text.substr(0, size / 2);
    HTTPDownload form("http://fuzz/", nullptr);
    form.setPostData(half.c_str(), text.c_str() + half.size());
    form.setPostData(text.c_str(), half.c_str());
    if (strlen(form.postData) >= 2048)
        __builtin_trap();
    return 0;
}
