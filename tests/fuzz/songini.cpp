// Fuzz target for song.ini: any bytes as a song's song.ini, read the way the song tree reads it.
// Runs in a temporary folder, which is the working directory while an input runs (high-score
// files are looked up there).
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "library/songinfo.h"
#include "song_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string folder = songFolder();
    TInWorkFolder inWork;
    FILE* ini = fopen((folder + "/song.ini").c_str(), "wb");
    if (!ini)
        abort();
    fwrite(data, 1, size, ini);
    fclose(ini);

    TSongInfo info(folder.c_str());
    if (!info.name)
        __builtin_trap();
    char file[1024];
    info.highscoreFilename(file, sizeof file);
    if (file[0] != '.' || file[1] != '/')
        __builtin_trap();
    for (const char* p = file + 2; *p; p++)
        if (*p == '/')
            __builtin_trap();  // the high-score file always lies in the working directory
    info.difficultyDone();
    return 0;
}
