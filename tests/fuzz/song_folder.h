// Shared by the song fuzz targets: one temporary folder holding a song folder "Song", removed at
// exit. libFuzzer reads its corpus by paths relative to the directory it was started in, so the
// working directory moves into the folder only while one input runs (TInWorkFolder).
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

static std::string workFolder;

static void removeWorkFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(workFolder, ignored);
}

class TInWorkFolder {
public:
    TInWorkFolder() : previous(open(".", O_RDONLY | O_DIRECTORY))
    {
        if (previous < 0 || chdir(workFolder.c_str()) != 0)
            abort();
    }
    ~TInWorkFolder()
    {
        if (fchdir(previous) != 0)
            abort();
        close(previous);
    }

private:
    int previous;
};

// The song folder, made on first use; iniText, when given, becomes its song.ini.
static std::string songFolder(const char* iniText = nullptr)
{
    static std::string folder;
    if (folder.empty()) {
        char work[] = "/tmp/chordvolt-fuzz-XXXXXX";
        if (!mkdtemp(work))
            abort();
        workFolder = work;
        atexit(removeWorkFolder);
        folder = std::string(work) + "/Song";
        mkdir(folder.c_str(), 0755);
        if (iniText) {
            FILE* ini = fopen((folder + "/song.ini").c_str(), "w");
            if (!ini)
                abort();
            fputs(iniText, ini);
            fclose(ini);
        }
    }
    return folder;
}
