// Shared by fuzz targets whose reader takes a file name: each input is written to one temporary
// file (removed at exit) and its path handed to the reader.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

static std::string fuzzInputFile(const uint8_t* data, size_t size)
{
    static std::string path;
    if (path.empty()) {
        char name[] = "/tmp/chordvolt-fuzz-input-XXXXXX";
        int fd = mkstemp(name);
        if (fd < 0)
            abort();
        close(fd);
        path = name;
        atexit([] { unlink(path.c_str()); });
    }
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        abort();
    if (size > 0)
        fwrite(data, 1, size, file);
    fclose(file);
    return path;
}
