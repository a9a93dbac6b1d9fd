// The library cache: what the scan learnt about every song folder (song.ini, which chart file,
// the notes of each list, the length), kept in one file in the game folder so later starts do
// not read every song again. A folder is taken from the cache while its modification time and
// those of its song.ini and chart file (with their sizes) are the ones recorded; anything else
// is scanned again. High scores are not cached: they change with play and are read as before.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "library/songinfo.h"

// Raised whenever the record layout or the chart reading behind the note counts changes, so a
// cache written by another version is refused and the library scanned again.
// The best possible scores follow the rules of play: a change of the rules raises it too.
enum { LIBRARY_CACHE_VERSION = 3 };

enum {
    LIBRARY_CACHE_OK = 0,
    LIBRARY_CACHE_MISSING = 1,        // no cache file yet: first start
    LIBRARY_CACHE_DAMAGED = 2,        // cut short, altered or not a cache at all
    LIBRARY_CACHE_OTHER_VERSION = 3,  // written by another version of the game
};

// The game's own cache file, beside settings.ini.
extern const char* const LIBRARY_CACHE_FILE;

class TLibraryCache {
public:
    explicit TLibraryCache(const char* fileName);
    TLibraryCache(const TLibraryCache&) = delete;
    TLibraryCache& operator=(const TLibraryCache&) = delete;

    // Reads the cache file. Anything but LIBRARY_CACHE_OK leaves the cache empty, so every
    // folder is scanned and the next save writes a fresh file.
    int load();
    // A new record for the song folder at path (whose stat is dir) when the cache holds one
    // that is still current, with the high scores read; null when the folder must be scanned.
    TSongInfo* find(const char* path, const struct stat& dir);
    // Records a freshly scanned song folder.
    void store(const char* path, const struct stat& dir, const TSongInfo& info);
    // Writes the records found or stored since load (folders no longer seen are dropped) when
    // anything changed: to a temporary file, then renamed over the old one. 0 on success or
    // when nothing changed; non-zero when nothing was saved (the old file then stays).
    int save();

    // Sets the best possible scores in the record of the song folder at path, keeping every
    // record for the next save. False when the cache has no readable record of it.
    bool setBestScores(const char* path,
                       const int32_t scores[DIFFICULTY_COUNT][INSTRUMENT_COUNT]);

    // Keeps the records of folders outside roots (a second song folder not listed this time)
    // although they were not seen; the others not seen are gone and dropped by save.
    void keepOutside(const std::vector<std::string>& roots);

    int loadResult = LIBRARY_CACHE_MISSING;
    int reused = 0;   // folders taken from the cache since load
    int scanned = 0;  // folders scanned and stored since load

private:
    struct TRecord {
        int64_t dirTime, iniTime, iniSize, chartTime, chartSize;
        std::string song;  // the TSongInfo fields, encoded
        bool seen;
    };
    std::string fileName;
    std::unordered_map<std::string, TRecord> records;
    bool changed = false;
};

// The cache the song tree reads through; null (the default) scans every folder each time.
extern TLibraryCache* libraryCache;
