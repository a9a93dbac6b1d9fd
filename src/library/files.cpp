/*
 * Both checks ask stat, so links are followed to their target.
 */
#include "library/files.h"

#include <sys/stat.h>

bool isDirectory(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool fileExists(const char* path)
{
    struct stat info;
    // Folders count too; a dangling link does not.
    return stat(path, &info) == 0;
}
