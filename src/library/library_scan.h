// The first listing of the library in small steps, so the main menu stays usable while it runs:
// first the song folders are counted (one folder read per step), then the tree is read one
// group folder per step, every song through the library cache, which is saved at the end. And
// the whole listing at once, through the cache, for the song list and the tools.
#pragma once

#include <sys/types.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "library/library_cache.h"

class TDirEntry;

class TLibraryScan {
public:
    // Loads the cache file; the cache serves every folder the tree reads while the scan lives.
    explicit TLibraryScan(const char* cacheFile);
    ~TLibraryScan();
    TLibraryScan(const TLibraryScan&) = delete;
    TLibraryScan& operator=(const TLibraryScan&) = delete;

    // One piece of work. False once the whole library is read and the cache saved (and on
    // every later call).
    bool step();
    // Steps until the end (the song list needs the whole library at once).
    void finish();

    bool counting() const { return phase == PHASE_COUNT; }
    bool done() const { return phase == PHASE_DONE; }
    int songsRead() const { return read; }
    // Song folders found so far while counting; all of them after.
    int songsTotal() const { return total; }

private:
    enum { PHASE_COUNT, PHASE_READ, PHASE_DONE };
    void countStep();
    void readStep();

    TLibraryCache cache;
    TLibraryCache* savedCache;
    int phase = PHASE_COUNT;
    int read = 0, total = 0;
    bool baseRead = false;
    std::vector<std::string> toCount;            // folders still to look into
    std::set<std::pair<dev_t, ino_t>> counted;   // folders looked into (links may loop)
    std::vector<TDirEntry*> toRead;              // groups whose folder is not read yet
};

// The scan the main menu runs, or null; the song list finishes it before it lists the library.
extern TLibraryScan* runningLibraryScan;

// Steps the scan may take per frame of the main menu.
const int LIBRARY_SCAN_STEPS_PER_FRAME = 4;

// "Scanning songs: 12,345 / 50,000" (thousands separated by commas).
void formatScanProgress(char* out, int size, int done, int total);

// Lists the whole library (both roots as the settings ask) through cache, loaded beforehand,
// and saves it afterwards. Returns the number of songs. The game does this with its own file
// the first time it needs the song list; the inspector with the file it is given.
int scanLibraryWithCache(TLibraryCache& cache);

// The game's listing: the first call for each useUSBdrive value lists the library through
// LIBRARY_CACHE_FILE; later calls only count. Returns the number of songs.
int scanGameLibrary();
