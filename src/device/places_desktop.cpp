/*
 * Fixed answers for a desktop build, except the song path, which is built from HOME on each call.
 */
#include <cstdlib>

#include "device/places.h"
#include "device/strfunc.h"

void secondSongFolder(char* path, unsigned size)
{
    if (!path || size == 0)
        return;
    path[0] = 0;
    const char* home = getenv("HOME");
    if (home && home[0])
        nprintf(path, size, "%s/Music/Chordvolt", home);
}

bool gameFolderIsSearched()
{
    return true;
}

int localPlayersMax()
{
    return 4;
}
