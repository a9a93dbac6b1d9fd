// Fuzz target for song.ini: any bytes as a song's song.ini, read the way the song tree reads it.
// Runs in a temporary folder that is also the working directory (high-score files live there).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "library/songinfo.h"

static std::string songFolder()
{
    static std::string folder;
    if (folder.empty()) {
        char work[] = "/tmp/chordvolt-fuzz-XXXXXX";
        if (!mkdtemp(work) || chdir(work) != 0)
            abort();
        folder = std::string(work) + "/Song";
        mkdir(folder.c_str(), 0755);
    }
    return folder;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string folder = songFolder();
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
