// The song list's flat view: folding names for sorting (case and Latin accents, a small fold
// table; other scripts by code point), the sort orders, search narrowing, the instrument and
// difficulty filters, the random pick among the shown songs, and a folder that becomes
// unreadable between two starts.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "library/library_cache.h"
#include "library/library_scan.h"
#include "library/readdir.h"
#include "library/song_view.h"
#include "support/flow_library.h"
#include "device/random_wiz.h"

namespace {

std::string folded(const char* text)
{
    std::string out;
    foldText(text, out);
    return out;
}

TEST(LibrarySongView, FoldsCaseAndLatinAccents)
{
    const struct {
        const char* text;
        const char* key;
    } cases[] = {
        {"ABBA", "abba"},
        {"Éric Señor", "eric senor"},
        {"ÅNGSTRÖM", "angstrom"},
        {"Straße", "strasse"},
        {"Œuvre Ærø", "oeuvre aero"},
        {"Łódź Žižek Ŧ", "lodz zizek t"},
        {"ПРИВЕТ Ёж", "привет ёж"},
        {"ΑΒΓ", "αβγ"},
        {"東京 ×÷", "東京 ×÷"},
        {"😀!", "😀!"},
        {"bad \xff\xc3 end", "bad \xff\xc3 end"},  // not UTF-8: kept byte by byte, no read past
        {"cut \xe6\x9d", "cut \xe6\x9d"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(folded(c.text), c.key) << c.text;
}

// A library of songs whose song.ini is given per folder; the view is built after the scan.
struct TViewLibrary {
    TFlowLibrary lib;
    void add(const std::string& folder, const std::string& ini) { lib.song(folder, ini); }
    TSongView view(int order, const TSongFilter& filter = TSongFilter())
    {
        scanGameLibrary();
        TSongView v;
        v.build(getBaseDirList(), order, filter);
        return v;
    }
};

std::vector<std::string> titles(const TSongView& view)
{
    std::vector<std::string> out;
    for (TDirEntry* e : view.shown())
        out.push_back(e->songInfo->name);
    return out;
}

TEST(LibrarySongView, TitlesInManyScriptsSortAsPeopleExpect)
{
    TViewLibrary t;
    const char* names[] = {"zebra", "Éclair", "apple", "Ångström", "Яблоко", "東京",
                           "Banana", "ωmega", "éclair", "APPLE pie", "ábc"};
    int n = 0;
    for (const char* name : names)
        t.add("F" + std::to_string(n++), std::string("name = ") + name);
    TSongView view = t.view(SORT_TITLE);
    // Accented and capital letters sort with their base letter; equal keys ("Éclair",
    // "éclair") keep the folder order; Greek, Cyrillic and CJK follow Latin by code point.
    EXPECT_EQ(titles(view), (std::vector<std::string>{"ábc", "Ångström", "apple", "APPLE pie",
                                                      "Banana", "Éclair", "éclair", "zebra",
                                                      "ωmega", "Яблоко", "東京"}));
}

TEST(LibrarySongView, EachSortOrderWithMissingValuesLast)
{
    TViewLibrary t;
    t.add("1", "name = One\nartist = Zed\nalbum = Beta\ngenre = Rock\nyear = , 2005\n"
               "charter = me\nsong_length = 300000");
    t.add("2", "name = Two\nartist = alpha\nalbum = alpha\nyear = 1999\nsong_length = 100000");
    t.add("3", "name = Three\ngenre = Jazz\ncharter = Ann\nyear = 2010");
    t.add("4", "name = Four\nartist = Álpha\nsong_length = 200000");
    const struct {
        int order;
        std::vector<std::string> expect;
    } cases[] = {
        {SORT_FOLDER, {"One", "Two", "Three", "Four"}},
        {SORT_TITLE, {"Four", "One", "Three", "Two"}},
        // Equal folded artists ("alpha", "Álpha") then go by title.
        {SORT_ARTIST, {"Four", "Two", "One", "Three"}},
        {SORT_ALBUM, {"Two", "One", "Four", "Three"}},
        {SORT_GENRE, {"Three", "One", "Four", "Two"}},
        {SORT_YEAR, {"Two", "One", "Three", "Four"}},
        {SORT_CHARTER, {"Three", "One", "Four", "Two"}},
        {SORT_LENGTH, {"Two", "Four", "One", "Three"}},
    };
    TSongView view = t.view(SORT_FOLDER);
    for (const auto& c : cases) {
        view.sortBy(c.order);
        EXPECT_EQ(titles(view), c.expect) << songSortName[c.order];
    }
}

TEST(LibrarySongView, SearchNarrowsAsThePlayerTypes)
{
    TViewLibrary t;
    t.add("a", "name = Café Song\nartist = Bea");
    t.add("b", "name = Beach\nartist = Someone");
    t.add("c", "name = Other\nalbum = Beatitude");
    t.add("d", "name = Unrelated\nartist = Nobody");
    t.add("G/e", "name = Deep BEAT");
    TSongView view = t.view(SORT_TITLE);
    const struct {
        const char* search;
        std::vector<std::string> expect;
    } steps[] = {
        {"", {"Beach", "Café Song", "Deep BEAT", "Other", "Unrelated"}},
        {"b", {"Beach", "Café Song", "Deep BEAT", "Other", "Unrelated"}},  // "Nobody" has a b
        {"be", {"Beach", "Café Song", "Deep BEAT", "Other"}},
        {"bea", {"Beach", "Café Song", "Deep BEAT", "Other"}},
        {"beac", {"Beach"}},
        {"beacx", {}},
        {"CAFE", {"Café Song"}},      // folded both ways
        {"café s", {"Café Song"}},
        {"song bea", {}},             // title and artist are not joined into one text
        {"", {"Beach", "Café Song", "Deep BEAT", "Other", "Unrelated"}},
    };
    for (const auto& s : steps) {
        TSongFilter f;
        f.search = s.search;
        view.setFilter(f);
        EXPECT_EQ(titles(view), s.expect) << s.search;
    }
}

TEST(LibrarySongView, InstrumentAndDifficultyFilters)
{
    TViewLibrary t;
    t.lib.song("GuitarExpert", "", chartOf({3 * 3 + 0}, 12));
    t.lib.song("BassEasy", "", chartOf({0 * 3 + 1}, 12));
    t.lib.song("AllHard", "", chartOf({2 * 3 + 0, 2 * 3 + 1, 2 * 3 + 2}, 12));
    t.lib.song("NoChart", "");
    TSongView view = t.view(SORT_FOLDER);
    ASSERT_EQ(view.total(), 4);
    const struct {
        int instrument, difficulty;
        std::set<std::string> expect;
    } cases[] = {
        {-1, -1, {"GuitarExpert", "BassEasy", "AllHard", "NoChart"}},
        {0, -1, {"GuitarExpert", "AllHard"}},
        {1, -1, {"BassEasy", "AllHard"}},
        {2, -1, {"AllHard"}},
        {-1, 3, {"GuitarExpert"}},
        {-1, 0, {"BassEasy"}},
        {1, 2, {"AllHard"}},
        {2, 3, {}},
    };
    for (const auto& c : cases) {
        TSongFilter f;
        f.instrument = c.instrument;
        f.difficulty = c.difficulty;
        view.setFilter(f);
        std::vector<std::string> got = titles(view);
        EXPECT_EQ(std::set<std::string>(got.begin(), got.end()), c.expect)
            << c.instrument << "/" << c.difficulty;
    }
}

TEST(LibrarySongView, RandomPicksOnlyAmongShownSongs)
{
    TViewLibrary t;
    for (int n = 0; n < 12; n++)
        t.add("S" + std::to_string(n), n % 3 == 0 ? "artist = Match" : "artist = Other");
    TSongView view = t.view(SORT_FOLDER);
    TSongFilter f;
    f.search = "match";
    view.setFilter(f);
    ASSERT_EQ(view.shown().size(), 4u);
    std::set<TDirEntry*> shown(view.shown().begin(), view.shown().end());
    std::map<TDirEntry*, int> picks;
    setRandomSeeds(TRandomSeeds{7, 7});
    for (int k = 0; k < 200; k++) {
        TDirEntry* song = randomAmong(view.shown());
        ASSERT_TRUE(shown.count(song));
        picks[song]++;
    }
    EXPECT_EQ(picks.size(), 4u);  // each shown song comes up in 200 seeded picks
    EXPECT_EQ(randomAmong(std::vector<TDirEntry*>()), nullptr);
}

TEST(LibrarySongView, FolderThatBecomesUnreadableIsLeftOut)
{
    TViewLibrary t;
    t.add("Keep", "name = Kept");
    t.add("Group/Inner", "name = Inner");
    EXPECT_EQ(t.view(SORT_TITLE).total(), 2);
    // Between two starts the group folder stops being readable; the root runs as the test
    // user, who may be allowed through a mode of 0, so the folder is swapped for a dangling
    // link instead.
    std::string group = t.lib.path("songs/Group");
    ASSERT_EQ(rename(group.c_str(), t.lib.path("gone").c_str()), 0);
    ASSERT_EQ(symlink("/nonexistent/folder", group.c_str()), 0);
    resetBaseDirLists();
    TSongView view = t.view(SORT_TITLE);
    EXPECT_EQ(titles(view), std::vector<std::string>{"Kept"});
    // A folder that cannot be opened is listed as nothing, not as an error.
    ASSERT_EQ(unlink(group.c_str()), 0);
    ASSERT_EQ(mkdir(group.c_str(), 0), 0);
    resetBaseDirLists();
    EXPECT_GE(t.view(SORT_TITLE).total(), 1);
}

}  // namespace
