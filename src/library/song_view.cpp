#include "library/song_view.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "library/readdir.h"
#include "library/songinfo.h"
#include "settings/settings.h"
#include "device/random_wiz.h"

const char* const songSortName[SORT_COUNT] = {"Folder", "Title", "Artist", "Album",
                                              "Genre",  "Year",  "Charter", "Length"};

namespace {

// Base letters of U+00C0..U+017F. '#' marks the letters written with two ('æ', 'þ', 'ß', 'ĳ',
// 'œ'), '*' the two signs of the block that are no letters ('×', '÷'), kept as they are.
const char latinFold[] =
    "aaaaaa#ceeeeiiii"  // U+00C0
    "dnooooo*ouuuuy##"  // U+00D0
    "aaaaaa#ceeeeiiii"  // U+00E0
    "dnooooo*ouuuuy#y"  // U+00F0
    "aaaaaaccccccccdd"  // U+0100
    "ddeeeeeeeeeegggg"  // U+0110
    "gggghhhhiiiiiiii"  // U+0120
    "ii##jjkkklllllll"  // U+0130
    "lllnnnnnnnnnoooo"  // U+0140
    "oo##rrrrrrssssss"  // U+0150
    "ssttttttuuuuuuuu"  // U+0160
    "uuuuwwyyyzzzzzzs"; // U+0170

const char* twoLetterFold(unsigned code)
{
    switch (code) {
    case 0xC6: case 0xE6: return "ae";
    case 0xDE: case 0xFE: return "th";
    case 0xDF: return "ss";
    case 0x132: case 0x133: return "ij";
    case 0x152: case 0x153: return "oe";
    default: return nullptr;
    }
}

// Reads one UTF-8 sequence at p: its code point and length, or length 0 when it is not valid
// (a stray continuation byte, a cut sequence, an overlong form).
int decodeUtf8(const unsigned char* p, unsigned* code)
{
    unsigned c = p[0];
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0)
        return 0;
    unsigned value = len == 1 ? c : c & (0x7F >> len);
    for (int k = 1; k < len; k++) {
        if ((p[k] & 0xC0) != 0x80)  // also stops at the terminating zero
            return 0;
        value = (value << 6) | (p[k] & 0x3F);
    }
    static const unsigned least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < least[len])
        return 0;
    *code = value;
    return len;
}

void appendUtf8(std::string& out, unsigned code)
{
    if (code < 0x80) {
        out += (char)code;
    } else if (code < 0x800) {
        out += (char)(0xC0 | (code >> 6));
        out += (char)(0x80 | (code & 0x3F));
    } else {
        out += (char)(0xE0 | (code >> 12));
        out += (char)(0x80 | ((code >> 6) & 0x3F));
        out += (char)(0x80 | (code & 0x3F));
    }
}

void appendFolded(std::string& out, const char* text)
{
    if (text)
        foldText(text, out);
}

// The year as a number for sorting: the first run of digits (", 2005" is 2005); -1 without.
int yearNumber(const char* text)
{
    if (!text)
        return -1;
    const char* p = text;
    while (*p && (*p < '0' || *p > '9'))
        p++;
    if (!*p)
        return -1;
    long value = strtol(p, nullptr, 10);
    return value > 999999 ? 999999 : (int)value;
}

// The sort key of one song for an order: present values before missing ones ('0' / '1'), the
// value, then title and artist so equal values list in a stable, readable order.
void sortKey(const TSongInfo& info, int order, std::string& key)
{
    key.clear();
    const char* text = nullptr;
    int number = -1;
    bool numeric = false;
    switch (order) {
    case SORT_ARTIST: text = info.artist; break;
    case SORT_ALBUM: text = info.album; break;
    case SORT_GENRE: text = info.genre; break;
    case SORT_CHARTER: text = info.charter; break;
    case SORT_YEAR: numeric = true; number = yearNumber(info.year); break;
    case SORT_LENGTH: numeric = true; number = info.lengthMs(); break;
    default: break;
    }
    if (numeric) {
        char digits[16];
        snprintf(digits, sizeof digits, "%010d", number < 0 ? 0 : number);
        key += number < 0 ? '1' : '0';
        key += digits;
    } else if (order != SORT_TITLE) {
        key += text && *text ? '0' : '1';
        appendFolded(key, text);
    }
    key += '\x01';
    appendFolded(key, info.name);
    key += '\x01';
    appendFolded(key, info.artist);
}

// The songs under list in depth-first order (the order songNum counts them in), in one walk.
void collectSongs(TDirList* list, std::vector<TDirEntry*>& songs, bool readOnly)
{
    for (int k = 0; k < list->count; k++) {
        TDirEntry* entry = list->entries[k];
        if (entry->kind == DIRENTRY_SONG && entry->songInfo)
            songs.push_back(entry);
        else if (entry->kind == DIRENTRY_GROUP && (!readOnly || entry->children))
            collectSongs(entry->getDirList(), songs, readOnly);
    }
}

}  // namespace

void foldText(const char* text, std::string& out)
{
    const unsigned char* p = (const unsigned char*)text;
    while (*p) {
        unsigned code = 0;
        int len = decodeUtf8(p, &code);
        if (len == 0) {
            out += (char)*p++;  // not UTF-8: kept, byte by byte
            continue;
        }
        p += len;
        if (code >= 'A' && code <= 'Z') {
            out += (char)(code + 32);
        } else if (code >= 0xC0 && code <= 0x17F) {
            char base = latinFold[code - 0xC0];
            if (base == '#')
                out += twoLetterFold(code);
            else if (base == '*')
                appendUtf8(out, code);
            else
                out += base;
        } else if (code >= 0x391 && code <= 0x3A9 && code != 0x3A2) {
            appendUtf8(out, code + 0x20);  // Greek capitals
        } else if (code >= 0x410 && code <= 0x42F) {
            appendUtf8(out, code + 0x20);  // Cyrillic capitals А..Я
        } else if (code >= 0x400 && code <= 0x40F) {
            appendUtf8(out, code + 0x50);  // Cyrillic capitals Ѐ..Џ
        } else if (code < 0x10000) {
            appendUtf8(out, code);
        } else {
            out.append((const char*)p - len, len);
        }
    }
}

bool songHasPart(const TSongInfo& info, int instrument, int difficulty)
{
    for (int d = 0; d < DIFFICULTY_COUNT; d++)
        for (int i = 0; i < INSTRUMENT_COUNT; i++)
            if ((difficulty < 0 || d == difficulty) && (instrument < 0 || i == instrument) &&
                info.noteCounts[d][i] > 0)
                return true;
    return false;
}

void TSongView::build(TDirList* top, int order, const TSongFilter& filter, bool readOnly)
{
    items.clear();
    std::vector<TDirEntry*> songs;
    collectSongs(top, songs, readOnly);
    items.reserve(songs.size());
    for (size_t k = 0; k < songs.size(); k++) {
        TDirEntry* entry = songs[k];
        TItem item{entry, (int)k, std::string()};
        const TSongInfo& info = *entry->songInfo;
        appendFolded(item.search, info.name);
        item.search += '\n';
        appendFolded(item.search, info.artist);
        item.search += '\n';
        appendFolded(item.search, info.album);
        item.search.shrink_to_fit();
        items.push_back(std::move(item));
    }
    current = filter;
    sortBy(order);
}

void TSongView::sortBy(int order)
{
    sortOrder = order >= 0 && order < SORT_COUNT ? order : SORT_FOLDER;
    if (sortOrder == SORT_FOLDER) {
        std::sort(items.begin(), items.end(),
                  [](const TItem& a, const TItem& b) { return a.folderOrder < b.folderOrder; });
    } else {
        // Keys are made once per song, then the songs are ordered through an index.
        std::vector<std::string> keys(items.size());
        for (size_t k = 0; k < items.size(); k++)
            sortKey(*items[k].entry->songInfo, sortOrder, keys[k]);
        std::vector<int> index(items.size());
        for (size_t k = 0; k < index.size(); k++)
            index[k] = (int)k;
        std::stable_sort(index.begin(), index.end(),
                         [&](int a, int b) { return keys[a] < keys[b]; });
        std::vector<TItem> sorted;
        sorted.reserve(items.size());
        for (int k : index)
            sorted.push_back(std::move(items[k]));
        items.swap(sorted);
    }
    setFilter(current);
}

void TSongView::setFilter(const TSongFilter& filter)
{
    current = filter;
    foldedSearch.clear();
    foldText(filter.search.c_str(), foldedSearch);
    visible.clear();
    for (const TItem& item : items) {
        if (!foldedSearch.empty() && item.search.find(foldedSearch) == std::string::npos)
            continue;
        if ((filter.instrument >= 0 || filter.difficulty >= 0) &&
            !songHasPart(*item.entry->songInfo, filter.instrument, filter.difficulty))
            continue;
        visible.push_back(item.entry);
    }
}

size_t TSongView::memoryBytes() const
{
    size_t bytes = items.capacity() * sizeof(TItem) + visible.capacity() * sizeof(TDirEntry*);
    for (const TItem& item : items)
        if (item.search.capacity() > 15)  // short texts live inside the string itself
            bytes += item.search.capacity() + 1;
    return bytes;
}

TDirEntry* randomAmong(const std::vector<TDirEntry*>& songs)
{
    if (songs.empty())
        return nullptr;
    return songs[(size_t)randomBelow(RANDOM_FLOW, (int)songs.size())];
}
static_assert(SORT_COUNT - 1 == SONG_SORT_MAX, "the settings file clamps the sort order to the orders there are");
