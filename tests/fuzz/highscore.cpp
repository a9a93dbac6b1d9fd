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
#include "song_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string folder = songFolder("name=Fuzz\nartist=Test\n");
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
