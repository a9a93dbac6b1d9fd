/*
 * Wraps the system's socket calls in plain return codes. netConnect resolves a host and returns a
 * descriptor, which the send and receive functions take and netClose gives back. The time-outs it
 * sets stay on that socket for later transfers. Separately, initNetwork stores the start time that
 * netStatus measures from.
 */
#include "device/net_wiz.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "device/system_wiz.h"

int netStartTime = 0;

static void setTimeouts(int fd)
{
    timeval tv;
    tv.tv_sec = NET_TIMEOUT_SECONDS;
    tv.tv_usec = 0;
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

int netConnect(const char* host, int port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    addrinfo hints;
    memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (!host || getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) {
        close(fd);
        return -2;
    }
    sockaddr_in addr;
    memcpy(&addr, found->ai_addr, sizeof addr);
    freeaddrinfo(found);
    // The lookup was given no service, so the port is filled in here, in network byte order.
    addr.sin_port = htons((uint16_t)port);
    // The time-outs also bound the connect itself on Linux.
    setTimeouts(fd);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -3;
    }
    return fd;
}

int netSend(int socket, const void* data, int length)
{
    if (length <= 0)
        return -1;
    // With MSG_NOSIGNAL a closed connection gives an error return instead of a SIGPIPE, which by
    // default ends the process.
    ssize_t sent = send(socket, data, (size_t)length, MSG_NOSIGNAL);
    return sent > 0 ? 0 : -1;
}

int netSendAll(int socket, const void* data, int length)
{
    const char* p = static_cast<const char*>(data);
    if (length <= 0)
        return -1;
    while (length > 0) {
        ssize_t sent = send(socket, p, (size_t)length, MSG_NOSIGNAL);
        // A signal only interrupted the wait, so the same bytes are sent again; a time-out sets
        // another errno and returns -1.
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return -1;
        p += sent;
        length -= (int)sent;
    }
    return 0;
}

int netRecv(int socket, void* buffer, int length)
{
    if (length <= 0)
        return -1;
    ssize_t got = recv(socket, buffer, (size_t)length, 0);
    return got > 0 ? (int)got : -1;
}

void netClose(int socket)
{
    if (socket >= 0)
        close(socket);
}

void initNetwork()
{
    netStartTime = getTime();
}

int netStatus()
{
    // A difference of 2999 still gives 0, 3000 gives 1.
    return getTime() - netStartTime > 2999 ? 1 : 0;
}
