// Fuzz target for the high-score file: any bytes as a song's high-score file. Whatever was read
// must survive a save and a reload unchanged. Runs in a temporary folder, which is the working
// directory while an input runs.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "library/songinfo.h"

static std::string workFolder;

static void removeWorkFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(workFolder, ignored);
}

// libFuzzer reads its corpus by paths relative to the directory it was started in, so the
// working directory changes only while one input runs.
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

static std::string songFolder()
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
        FILE* ini = fopen((folder + "/song.ini").c_str(), "w");
        if (!ini)
            abort();
        fputs("name=Fuzz\nartist=Test\n", ini);
        fclose(ini);
    }
    return folder;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string folder = songFolder();
    TInWorkFolder inWork;
    FILE* file = fopen("highscore_Test_Fuzz.dat", "wb");
    if (!file)
        abort();
    fwrite(data, 1, size, file);
    fclose(file);

    TSongInfo info(folder.c_str());
    for (auto& row : info.highscore)
        for (THighscore& cell : row)
            if (strlen(cell.scoreName) > 15 || strlen(cell.percentageName) > 15)
                __builtin_trap();
    if (info.saveHighscores() != 0)
        abort();
    TSongInfo again(folder.c_str());
    if (memcmp(info.highscore, again.highscore, sizeof info.highscore) != 0) {
        // Names may differ only after their terminating zero.
        for (int i = 0; i < 3; i++)
            for (int d = 0; d < 4; d++) {
                const THighscore& a = info.highscore[i][d];
                const THighscore& b = again.highscore[i][d];
                if (a.score != b.score || a.percentage != b.percentage ||
                    strcmp(a.scoreName, b.scoreName) != 0 ||
                    strcmp(a.percentageName, b.percentageName) != 0)
                    __builtin_trap();
            }
    }
    return 0;
}
