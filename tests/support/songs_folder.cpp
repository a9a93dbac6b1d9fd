/*
 * Swaps the library's root list and second-folder setting for the object's lifetime, resetting the
 * listings before each swap.
 */
#include "support/songs_folder.h"

#include "settings/settings.h"

TSongsFolder::TSongsFolder() : savedBases(dirBaseList), savedUSB(useUSBdrive)
{
    resetBaseDirLists();
    dirBaseList = bases;
    useUSBdrive = 0;
    tmp.mkdir("songs");
}

TSongsFolder::~TSongsFolder()
{
    resetBaseDirLists();
    dirBaseList = savedBases;
    useUSBdrive = savedUSB;
}
