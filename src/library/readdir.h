// The song library as a tree: folders holding a song.ini are songs, other folders are groups.
// Folders are read lazily, the first time they are opened, sorted, and kept for the whole run.
#pragma once

#include "library/songinfo.h"

// A root of the library.
struct TDirBase {
    const char* path;  // without a trailing slash
    int kind;          // 0 = always read; 1 = read only while useUSBdrive is set
};

// Null-terminated list of the roots: "./songs", then the second song folder (see
// secondSongFolder). Tools may point it at roots of their own before the first listing.
extern TDirBase** dirBaseList;

// The second song folder, read while useUSBdrive is set: on the handheld the "songs" folder at
// the top of the SD card (/mnt/sd/songs), on a desktop the folder Music/Chordvolt in the user's
// home. Empty when there is no home folder.
const char* secondSongFolder();

// Whether root dirBaseList[index] is listed with the current useUSBdrive value: it has a path,
// the setting asks for it, and it does not overlap a root listed before it.
bool baseListed(int index);

enum { DIRENTRY_GROUP = 0, DIRENTRY_SONG = 1, DIRENTRY_UNUSABLE = 2 };

class TDirList;

// One folder of the library.
class TDirEntry {
public:
    char* name;            // the folder's own name
    int kind;              // DIRENTRY_*
    TDirBase* base;        // set for entries directly under a root
    TDirEntry* parent;     // the group holding this entry; null directly under a root
    TDirList* children;    // a group's sorted contents, read on first use
    TSongInfo* songInfo;   // a song's metadata; null for groups

    // Classifies the folder name under base (or under parent when base is null).
    TDirEntry(TDirBase* base, TDirEntry* parent, const char* name);
    ~TDirEntry();
    TDirEntry(const TDirEntry&) = delete;
    TDirEntry& operator=(const TDirEntry&) = delete;

    // Writes the full path ("./songs/Rock/Some Song") into buf and returns its length.
    int getFullPath(char* buf, int size);
    // The sorted contents of a group folder, read on the first call. Never null; a song folder
    // is never opened and gives an empty list.
    TDirList* getDirList();
};

// An ordered list of entries, owned by the list.
class TDirList {
public:
    TDirEntry** entries = nullptr;
    int count = 0;

    TDirList() = default;
    ~TDirList();
    TDirList(const TDirList&) = delete;
    TDirList& operator=(const TDirList&) = delete;

    void addEntry(TDirEntry* entry);
    // Songs with an unlock_id first (by unlock_id, then folder name), then everything else by
    // folder name; entries that compare equal keep the order in which they were read.
    void sort();
    // Songs in this list and, recursively, in its groups.
    int songCount();
    // The n-th song (from 0) in depth-first order, or null when n is not below songCount().
    TDirEntry* songNum(int n);

private:
    int capacity = 0;
};

// Appends the usable entries of the folder at path to list, unsorted. Hidden names (starting
// with ".") and a folder named "tutorial" are left out; a folder that cannot be read adds nothing.
void readAddDir(TDirBase* base, TDirEntry* parent, const char* path, TDirList* list);

// Whether the folder at path is a song folder: it holds song.ini, notes.chart or notes.mid.
bool holdsSong(const char* path);

// Positive when a must come after b.
int direntry_cmp(TDirEntry* a, TDirEntry* b);

// The top level of the library for the current useUSBdrive value, read and sorted on first use.
TDirList* getBaseDirList();

// Cached top-level lists for useUSBdrive zero and non-zero; null until first needed.
extern TDirList* baseDirList;
extern TDirList* baseDirListUSB;

// The song last loaded; song loading sets it and the chart reader takes the delay from it.
extern TDirEntry* currentSongEntry;

// Frees both cached top-level lists (and forgets currentSongEntry, which points into them) so
// the next getBaseDirList reads the disk again. The game never does this; tests and tools do.
void resetBaseDirLists();
