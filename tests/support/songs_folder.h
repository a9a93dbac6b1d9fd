// An empty game folder as the working directory, with "./songs" in it as the library's one root.
// The library's roots, their listings and the second-folder setting are put back afterwards.
#pragma once
#include "library/readdir.h"
#include "support/temp_dir.h"

class TSongsFolder {
public:
    TSongsFolder();
    ~TSongsFolder();
    TSongsFolder(const TSongsFolder&) = delete;
    TSongsFolder& operator=(const TSongsFolder&) = delete;

    TTempDir tmp;
    TDirBase base = {"./songs", 0};  // the root; a test may list it with others of its own

private:
    TChdir into{tmp.path()};
    TDirBase** savedBases;
    int savedUSB;
    TDirBase* bases[2] = {&base, nullptr};
};
