#include "library/readdir.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "device/places.h"
#include "device/strfunc.h"
#include "library/files.h"
#include "library/library_cache.h"
#include "settings/settings.h"

TDirList* baseDirList = nullptr;
TDirList* baseDirListUSB = nullptr;
TDirEntry* currentSongEntry = nullptr;

namespace {

// The folder that holds the second song library. On a desktop "./songs" is the game folder's
// own library, so the second one lives with the user's music; on the handheld it is the SD
// card's top-level "songs" folder.
const char* findSecondSongFolder()
{
    static char path[1024];
    secondSongFolder(path, sizeof path);
    return path;
}

TDirBase mainBase = {"./songs", 0};
TDirBase driveBase = {findSecondSongFolder(), 1};
TDirBase* defaultBases[] = {&mainBase, &driveBase, nullptr};

// snprintf-based join that reports a path too long for the buffer instead of cutting it: a cut
// path would name some other folder.
bool joinPath(char* buf, int size, const char* dir, const char* name)
{
    int n = snprintf(buf, (size_t)size, "%s/%s", dir, name);
    return n >= 0 && n < size;
}

const char* sortKey(const TDirEntry* entry)
{
    return entry->songInfo ? entry->songInfo->unlock_id : nullptr;
}

// True when the two folders are the same or one lies inside the other, so reading both would
// list the same songs twice.
bool foldersOverlap(const char* a, const char* b)
{
    char realA[PATH_MAX], realB[PATH_MAX];
    if (!realpath(a, realA) || !realpath(b, realB))
        return false;
    size_t na = strlen(realA), nb = strlen(realB);
    const char* shorter = na <= nb ? realA : realB;
    const char* longer = na <= nb ? realB : realA;
    size_t n = std::min(na, nb);
    if (strncmp(shorter, longer, n) != 0)
        return false;
    return longer[n] == 0 || longer[n] == '/' || (n == 1 && shorter[0] == '/');
}

// True when `real` is the folder `other` or holds it.
bool holdsFolder(const char* real, const char* other)
{
    char realOther[PATH_MAX];
    if (!realpath(other, realOther))
        return false;
    size_t n = strlen(real);
    if (strncmp(real, realOther, n) != 0)
        return false;
    return realOther[n] == 0 || realOther[n] == '/' || (n == 1 && real[0] == '/');
}

// A linked folder that leads back to a folder above it (or above the library's root) would list
// the same songs again at every level until the path grows too long. Such a link is not
// followed. Only links are checked: a plain sub-folder can never hold its own parents.
bool linksUpward(TDirBase* base, TDirEntry* parent, const char* path)
{
    struct stat info;
    if (lstat(path, &info) != 0 || !S_ISLNK(info.st_mode))
        return false;
    char real[PATH_MAX], above[1024];
    if (!realpath(path, real))
        return true;
    for (TDirEntry* entry = parent; entry; entry = entry->parent) {
        entry->getFullPath(above, sizeof above);
        if (holdsFolder(real, above))
            return true;
        if (!entry->parent)
            base = entry->base;
    }
    return base && holdsFolder(real, base->path);
}


bool baseWanted(int index)
{
    TDirBase* base = dirBaseList[index];
    if (!base->path || !base->path[0])
        return false;
    if (base->kind == 1 && !useUSBdrive)
        return false;
    for (int k = 0; k < index; k++)
        if (baseWanted(k) && foldersOverlap(dirBaseList[k]->path, base->path))
            return false;
    return true;
}

}  // namespace

// A song folder holds song.ini, notes.chart or notes.mid (the chart names in any case: charts
// made on other systems spell them freely; song.ini as the song record reads it).
bool holdsSong(const char* path)
{
    TSongFolder folder;
    return readSongFolder(path, folder) && folder.holdsSong;
}

TDirBase** dirBaseList = defaultBases;

bool baseListed(int index)
{
    return baseWanted(index);
}

const char* secondSongFolder()
{
    return driveBase.path;
}

TDirEntry::TDirEntry(TDirBase* base, TDirEntry* parent, const char* name)
    : name(strdup(name)), kind(DIRENTRY_UNUSABLE), base(base), parent(parent), children(nullptr),
      songInfo(nullptr)
{
    if (!this->name || strcmp(name, "tutorial") == 0)
        return;
    char dir[1024], path[1024];
    if (base)
        nprintf(dir, sizeof dir, "%s", base->path);
    else if (parent)
        parent->getFullPath(dir, sizeof dir);
    else
        dir[0] = 0;
    struct stat folder;
    if (!joinPath(path, sizeof path, dir, name) || stat(path, &folder) != 0 ||
        !S_ISDIR(folder.st_mode))
        return;
    if (libraryCache && (songInfo = libraryCache->find(path, folder))) {
        kind = DIRENTRY_SONG;
        return;
    }
    // One reading of the folder's listing says whether it is a song, whether it has song.ini
    // and which chart it plays: a first scan of a large library is mostly these system calls.
    TSongFolder files;
    if (readSongFolder(path, files) && files.holdsSong) {
        kind = DIRENTRY_SONG;
        songInfo = new TSongInfo(path, files);
        if (songInfo->name) {
            songInfo->scanChart(path, files.chart);
            if (libraryCache)
                libraryCache->store(path, folder, *songInfo);
            return;
        }
        // Only a folder named like a chart: no song after all.
        delete songInfo;
        songInfo = nullptr;
        kind = DIRENTRY_UNUSABLE;
    }
    if (!linksUpward(base, parent, path))
        kind = DIRENTRY_GROUP;
}

TDirEntry::~TDirEntry()
{
    free(name);
    delete songInfo;
    delete children;
}

int TDirEntry::getFullPath(char* buf, int size)
{
    if (!buf || size <= 0)
        return 0;
    char dir[1024];
    if (base)
        nprintf(dir, sizeof dir, "%s", base->path);
    else if (parent)
        parent->getFullPath(dir, sizeof dir);
    else {
        nprintf(buf, (unsigned)size, "%s", name);
        return (int)strlen(buf);
    }
    nprintf(buf, (unsigned)size, "%s/%s", dir, name);
    return (int)strlen(buf);
}

TDirList* TDirEntry::getDirList()
{
    if (!children) {
        children = new TDirList();
        if (kind == DIRENTRY_GROUP) {
            char path[1024];
            getFullPath(path, sizeof path);
            readAddDir(nullptr, this, path, children);
            children->sort();
        }
    }
    return children;
}

TDirList::~TDirList()
{
    for (int i = 0; i < count; i++)
        delete entries[i];
    free(entries);
}

void TDirList::addEntry(TDirEntry* entry)
{
    if (count == capacity) {
        int grown = capacity ? capacity * 2 : 16;
        TDirEntry** bigger = (TDirEntry**)realloc(entries, sizeof(TDirEntry*) * (size_t)grown);
        if (!bigger) {
            delete entry;
            return;
        }
        entries = bigger;
        capacity = grown;
    }
    entries[count++] = entry;
}

int direntry_cmp(TDirEntry* a, TDirEntry* b)
{
    const char* keyA = sortKey(a);
    const char* keyB = sortKey(b);
    if (keyA && !keyB)
        return 0;
    if (!keyA && keyB)
        return 1;
    if (keyA && keyB) {
        int byKey = strcmp(keyA, keyB);
        if (byKey != 0)
            return byKey;
    }
    return strcmp(a->name, b->name);
}

// direntry_cmp is a consistent ordering (keyed entries before all others, then by key and name,
// or by name), so a stable merge sort gives exactly the order of the adjacent-exchange sort
// (swap neighbours while the left one must come after the right one) without its quadratic
// cost on large folders.
void TDirList::sort()
{
    std::stable_sort(entries, entries + count,
                     [](TDirEntry* x, TDirEntry* y) { return direntry_cmp(y, x) > 0; });
}

int TDirList::songCount()
{
    int n = 0;
    for (int i = 0; i < count; i++) {
        if (entries[i]->kind == DIRENTRY_SONG)
            n++;
        else
            n += entries[i]->getDirList()->songCount();
    }
    return n;
}

TDirEntry* TDirList::songNum(int n)
{
    if (n < 0)
        return nullptr;
    for (int i = 0; i < count; i++) {
        TDirEntry* entry = entries[i];
        if (entry->kind == DIRENTRY_SONG) {
            if (n == 0)
                return entry;
            n--;
        } else {
            TDirList* inside = entry->getDirList();
            if (TDirEntry* found = inside->songNum(n))
                return found;
            n -= inside->songCount();
        }
    }
    return nullptr;
}

void readAddDir(TDirBase* base, TDirEntry* parent, const char* path, TDirList* list)
{
    DIR* dir = opendir(path);
    if (!dir)
        return;
    while (struct dirent* item = readdir(dir)) {
        if (item->d_name[0] == '.')
            continue;
        TDirEntry* entry = new TDirEntry(base, parent, item->d_name);
        if (entry->kind == DIRENTRY_UNUSABLE)
            delete entry;
        else
            list->addEntry(entry);
    }
    closedir(dir);
}

TDirList* getBaseDirList()
{
    TDirList*& cached = useUSBdrive ? baseDirListUSB : baseDirList;
    if (cached)
        return cached;
    TDirList* list = new TDirList();
    for (int k = 0; dirBaseList[k]; k++)
        if (baseWanted(k))
            readAddDir(dirBaseList[k], nullptr, dirBaseList[k]->path, list);
    list->sort();
    cached = list;
    return list;
}

void resetBaseDirLists()
{
    delete baseDirList;
    delete baseDirListUSB;
    baseDirList = nullptr;
    baseDirListUSB = nullptr;
    currentSongEntry = nullptr;
}
