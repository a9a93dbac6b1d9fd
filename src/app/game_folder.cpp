/*
 * Picks the directory that holds a gfx folder and makes it the working directory, trying the
 * current one before the program's own. runningProgramPath supplies the file path, enterGameFolder
 * cuts it down to its folder, and chooseGameFolder tests both on disk. The change affects the
 * whole process, so it must come before relative paths are opened.
 */
#include "app/game_folder.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "device/places.h"
#include "device/strfunc.h"
#include "library/files.h"

const char* chooseGameFolder(const char* current, const char* programDir)
{
    char gfx[1100];
    nprintf(gfx, sizeof gfx, "%s/gfx", current);
    if (isDirectory(gfx))
        return current;
    if (!programDir)
        return nullptr;
    nprintf(gfx, sizeof gfx, "%s/gfx", programDir);
    return isDirectory(gfx) ? programDir : nullptr;
}

int enterGameFolder(const char* programPath)
{
    if (!gameFolderIsSearched())
        return 0;
    char current[1024];
    if (!getcwd(current, sizeof current))
        nprintf(current, sizeof current, ".");
    char programDir[1024] = "";
    if (programPath) {
        nprintf(programDir, sizeof programDir, "%s", programPath);
        char* slash = strrchr(programDir, '/');
        // "/opt/game/run" becomes "/opt/game"; for "/run" the slash itself must stay, or the
        // folder would be empty.
        if (slash == programDir)
            slash[1] = 0;  // a program in the root folder
        else if (slash)
            *slash = 0;
        else
            nprintf(programDir, sizeof programDir, ".");
    }
    const char* folder = chooseGameFolder(current, programPath ? programDir : nullptr);
    if (!folder) {
        if (programPath)
            fprintf(stderr, "Chordvolt: no game data (a gfx folder) in %s or in %s\n", current,
                    programDir);
        else
            fprintf(stderr, "Chordvolt: no game data (a gfx folder) in %s\n", current);
        return -1;
    }
    // Comparing pointers is enough, because chooseGameFolder returns one of its own arguments.
    if (folder != current && chdir(folder) != 0) {
        fprintf(stderr, "Chordvolt: cannot change to the game folder %s\n", folder);
        return -1;
    }
    return 0;
}

const char* runningProgramPath()
{
    static char path[1024];
    // readlink adds no terminating zero, so one byte is kept back for it.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return nullptr;
    path[n] = 0;
    return path;
}
