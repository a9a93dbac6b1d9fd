/*
 * Writes a temporary file and renames it over the target; each step runs only while code is 0, so
 * the first failure is what the caller gets.
 */
#include "device/safe_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

// The reason of the call that just failed, never 0.
static int failureCode()
{
    return errno ? errno : EIO;
}

static int writeAll(int fd, const unsigned char* data, size_t size)
{
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that takes nothing counts as an error, or the loop could spin forever.
        if (n <= 0)
            return n < 0 ? failureCode() : EIO;
        data += n;
        size -= (size_t)n;
    }
    return 0;
}

static mode_t currentUmask()
{
    // umask can only be read by setting it; the game's threads never create files meanwhile.
    mode_t mask = umask(022);
    umask(mask);
    return mask;
}

int saveFileSafely(const char* path, const void* data, size_t size, mode_t mode)
{
    if (!path || !*path || (!data && size > 0))
        return EINVAL;
    std::string temp = std::string(path) + ".XXXXXX";
    errno = 0;
    int fd = mkstemp(&temp[0]);
    if (fd < 0)
        return failureCode();
    int code = 0;
    // fchmod ignores the umask, so it is applied here: 0666 with umask 022 gives 0644.
    if (fchmod(fd, mode & ~currentUmask()) != 0)
        code = failureCode();
    if (code == 0)
        code = writeAll(fd, static_cast<const unsigned char*>(data), size);
    // Flushed before the rename, so the new name never points at unwritten data after a crash.
    if (code == 0 && fsync(fd) != 0)
        code = failureCode();
    if (close(fd) != 0 && code == 0)
        code = failureCode();
    if (code == 0 && rename(temp.c_str(), path) != 0)
        code = failureCode();
    if (code != 0)
        unlink(temp.c_str());
    return code;
}
