// Replacing a file all or nothing: the one way the game writes the files it keeps (settings,
// options, high scores, the library cache).
#pragma once

#include <sys/types.h>

#include <cstddef>

// Replaces path by the size bytes at data. The bytes go to a new temporary file beside it
// (path + ".XXXXXX", made with mkstemp so no other file is ever overwritten), which is flushed
// to the disk and then renamed over path: a crash, a full disk or a write error leaves the old
// file exactly as it was and removes the temporary one. The new file gets mode, less the
// process's umask (0600 keeps a private file private). Returns 0, or the errno value of the
// step that failed (never 0; EIO when the system gave none).
int saveFileSafely(const char* path, const void* data, size_t size, mode_t mode);
