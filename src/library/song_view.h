// The song list's flat view of the library: every song once, sorted by a field the player
// chooses, narrowed by a search text and by the instrument and difficulty the songs offer.
// Built once per listing and re-sorted or re-filtered in place, so a keystroke of the search
// costs one pass over precomputed keys and no allocation per song.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TDirEntry;
class TDirList;
class TSongInfo;

// Sort orders of the song list; SORT_FOLDER is the folder tree as it lies on disk.
enum ESongSort {
    SORT_FOLDER = 0,
    SORT_TITLE,
    SORT_ARTIST,
    SORT_ALBUM,
    SORT_GENRE,
    SORT_YEAR,
    SORT_CHARTER,
    SORT_LENGTH,
    SORT_COUNT
};

// Display names of the sort orders ("Folder", "Title", ...).
extern const char* const songSortName[SORT_COUNT];

// Folds UTF-8 text into a key that compares byte-wise as people expect names to sort: ASCII
// letters in lower case, Latin letters with accents as their base letter ("É" as "e", "ß" as
// "ss", "Æ" as "ae"; the Latin-1 and Latin Extended-A blocks), Greek and Cyrillic capitals as
// their small letters. Other characters (other scripts, punctuation, digits) stay as they are,
// so they keep their code-point order. Bytes that are not valid UTF-8 are kept one by one.
void foldText(const char* text, std::string& out);

// What the list shows: search text (matched, folded, inside the title, artist or album) and
// the instrument and difficulty a song must have notes for (-1 = any).
struct TSongFilter {
    std::string search;
    int instrument = -1;
    int difficulty = -1;

    bool active() const { return !search.empty() || instrument >= 0 || difficulty >= 0; }
};

// Whether info has notes for the filter's instrument and difficulty (either may be "any").
bool songHasPart(const TSongInfo& info, int instrument, int difficulty);

class TSongView {
public:
    // Every song under top, depth-first (the folder order), with its keys; then sorted by
    // order and filtered by filter. With readOnly, only the folders read so far are walked
    // (the library scan is still running) and no folder is read here.
    void build(TDirList* top, int order, const TSongFilter& filter, bool readOnly = false);
    // Sorts again (stable: songs with equal keys keep the folder order) and re-applies the
    // filter.
    void sortBy(int order);
    // Narrows or widens the shown songs.
    void setFilter(const TSongFilter& filter);

    int order() const { return sortOrder; }
    const TSongFilter& filter() const { return current; }
    // The songs that pass the filter, in the sort order.
    const std::vector<TDirEntry*>& shown() const { return visible; }
    int total() const { return (int)items.size(); }
    // Bytes held by the view (keys and lists), for the memory figure of the benchmark.
    size_t memoryBytes() const;

private:
    struct TItem {
        TDirEntry* entry;
        int folderOrder;
        std::string search;  // folded title, artist and album, separated by '\n'
    };
    std::vector<TItem> items;
    std::vector<TDirEntry*> visible;
    TSongFilter current;
    std::string foldedSearch;
    int sortOrder = SORT_FOLDER;
};

// A song picked by the flow generator (device/random_wiz.h) among songs, or null when there is none.
TDirEntry* randomAmong(const std::vector<TDirEntry*>& songs);
