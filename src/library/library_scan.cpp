#include "library/library_scan.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "device/strfunc.h"
#include "library/readdir.h"
#include "settings/settings.h"

TLibraryScan* runningLibraryScan = nullptr;

// Songs under roots that are not listed now (the other song folder) stay in the cache for their
// next start; then the cache is written.
static void saveListedRoots(TLibraryCache& cache)
{
    std::vector<std::string> listed;
    for (int k = 0; dirBaseList[k]; k++)
        if (baseListed(k))
            listed.push_back(dirBaseList[k]->path);
    cache.keepOutside(listed);
    cache.save();
}

TLibraryScan::TLibraryScan(const char* cacheFile) : cache(cacheFile), savedCache(libraryCache)
{
    cache.load();
    libraryCache = &cache;
    for (int k = 0; dirBaseList[k]; k++)
        if (baseListed(k))
            toCount.push_back(dirBaseList[k]->path);
}

TLibraryScan::~TLibraryScan()
{
    libraryCache = savedCache;
}

bool TLibraryScan::step()
{
    if (phase == PHASE_COUNT)
        countStep();
    else if (phase == PHASE_READ)
        readStep();
    return phase != PHASE_DONE;
}

void TLibraryScan::finish()
{
    while (step()) {
    }
}

// Reads one folder: its song folders are counted, its other folders wait their turn. Names
// the tree leaves out (hidden ones, "tutorial") are left out here too.
void TLibraryScan::countStep()
{
    if (toCount.empty()) {
        phase = PHASE_READ;
        return;
    }
    std::string path = toCount.back();
    toCount.pop_back();
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !counted.insert({info.st_dev, info.st_ino}).second)
        return;
    DIR* dir = opendir(path.c_str());
    if (!dir)
        return;
    std::vector<std::string> inside;
    while (struct dirent* item = readdir(dir)) {
        if (item->d_name[0] == '.' || strcmp(item->d_name, "tutorial") == 0)
            continue;
        std::string child = path + "/" + item->d_name;
        struct stat childInfo;
        if (stat(child.c_str(), &childInfo) != 0 || !S_ISDIR(childInfo.st_mode))
            continue;
        if (holdsSong(child.c_str()))
            total++;
        else
            inside.push_back(child);
    }
    closedir(dir);
    // Depth first in the order read; the order only changes how the count grows.
    toCount.insert(toCount.end(), inside.rbegin(), inside.rend());
}

// Reads the top level first, then one group folder per step; each song read counts.
void TLibraryScan::readStep()
{
    TDirList* list = nullptr;
    if (!baseRead) {
        baseRead = true;
        list = getBaseDirList();
    } else if (!toRead.empty()) {
        TDirEntry* group = toRead.back();
        toRead.pop_back();
        list = group->getDirList();
    }
    if (!list) {
        saveListedRoots(cache);
        total = read;
        phase = PHASE_DONE;
        return;
    }
    for (int k = list->count - 1; k >= 0; k--) {
        TDirEntry* entry = list->entries[k];
        if (entry->kind == DIRENTRY_SONG)
            read++;
        else if (entry->kind == DIRENTRY_GROUP)
            toRead.push_back(entry);
    }
    // A folder that turned out not to be a song leaves the count short; never show more read
    // than there are.
    if (read > total)
        total = read;
}

// Groups of three digits from the right, joined by commas.
static void withCommas(char* out, int size, int value)
{
    char digits[16];
    nprintf(digits, sizeof digits, "%d", value < 0 ? 0 : value);
    int length = (int)strlen(digits);
    char grouped[24];
    int n = 0;
    for (int k = 0; k < length; k++) {
        if (k > 0 && (length - k) % 3 == 0)
            grouped[n++] = ',';
        grouped[n++] = digits[k];
    }
    grouped[n] = 0;
    nprintf(out, size, "%s", grouped);
}

void formatScanProgress(char* out, int size, int done, int total)
{
    char doneText[24], totalText[24];
    withCommas(doneText, sizeof doneText, done);
    withCommas(totalText, sizeof totalText, total);
    nprintf(out, size, "Scanning songs: %s / %s", doneText, totalText);
}

int scanLibraryWithCache(TLibraryCache& cache)
{
    TLibraryCache* saved = libraryCache;
    libraryCache = &cache;
    int songs = getBaseDirList()->songCount();
    libraryCache = saved;
    saveListedRoots(cache);
    return songs;
}

int scanGameLibrary()
{
    // The main menu's scan, not finished yet, reads the rest now.
    if (runningLibraryScan)
        runningLibraryScan->finish();
    if (useUSBdrive ? baseDirListUSB : baseDirList)
        return getBaseDirList()->songCount();
    TLibraryCache cache(LIBRARY_CACHE_FILE);
    cache.load();
    return scanLibraryWithCache(cache);
}
