/*
 * Constant answers for the handheld; a null or zero-size path buffer is left untouched.
 */
#include "device/places.h"
#include "device/strfunc.h"

void secondSongFolder(char* path, unsigned size)
{
    if (path && size > 0)
        nprintf(path, size, "/mnt/sd/songs");
}

bool gameFolderIsSearched()
{
    return false;
}

int localPlayersMax()
{
    return 1;
}
