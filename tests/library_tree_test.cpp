// The song tree: classification, lazy reading, order, counting and the two roots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "library/readdir.h"
#include "settings/settings.h"
#include "support/midi_writer.h"

namespace {

// Each test gets an empty folder as working directory with "./songs" in it, and fresh caches.
class SongTree : public ::testing::Test {
protected:
    // Declared before into, whose initializer calls tmp.path(). Members are destroyed in reverse
    // order, so into goes before the folder object it was built from.
    TTempDir tmp;
    TChdir into{tmp.path()};
    // Taken when the fixture is constructed, before a test body can point dirBaseList at its own
    // local array.
    TDirBase** savedBases = dirBaseList;
    int savedUSB = useUSBdrive;

    void SetUp() override
    {
        resetBaseDirLists();
        useUSBdrive = 0;
        tmp.mkdir("songs");
    }
    void TearDown() override
    {
        // Entries can hold pointers to TDirBase locals of the test body, which no longer exist
        // here, so the cached lists are dropped before the next test can reach them.
        resetBaseDirLists();
        dirBaseList = savedBases;
        useUSBdrive = savedUSB;
    }
    void addSong(const std::string& relative, const std::string& ini = "")
    {
        writeSong(tmp.path() + "/" + relative, ini);
    }
};

// Keeps list order, so comparing with a literal checks the sorting as well as the membership.
std::vector<std::string> names(TDirList* list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list->count; i++)
        out.push_back(list->entries[i]->name);
    return out;
}

using TNames = std::vector<std::string>;

TEST_F(SongTree, ClassifiesFolders)
{
    // The exclusion is case-sensitive: "tutorial" is dropped while "Tutorial" stays in the
    // expected list.
    addSong("songs/tutorial");
    addSong("songs/Tutorial");
    addSong("songs/Song");
    addSong("songs/Song/extra");  // a folder inside a song is never listed
    tmp.mkdir("songs/Empty");
    tmp.mkdir("songs/.hidden");
    addSong("songs/.hiddenSong");
    writeFile(tmp.path() + "/songs/readme.txt", std::string("not a folder"));
    addSong("songs/Group/tutorial");       // excluded at every level
    addSong("songs/Group/Inner");

    TDirList* top = getBaseDirList();
    EXPECT_EQ(names(top), (TNames{"Empty", "Group", "Song", "Tutorial"}));
    TDirEntry* empty = top->entries[0];
    TDirEntry* group = top->entries[1];
    TDirEntry* songEntry = top->entries[2];
    EXPECT_EQ(empty->kind, DIRENTRY_GROUP);
    EXPECT_EQ(empty->songInfo, nullptr);
    EXPECT_EQ(empty->children, nullptr);  // read only when opened
    EXPECT_EQ(empty->getDirList()->count, 0);
    EXPECT_EQ(songEntry->kind, DIRENTRY_SONG);
    ASSERT_NE(songEntry->songInfo, nullptr);
    EXPECT_STREQ(songEntry->songInfo->name, "Song");
    EXPECT_EQ(songEntry->getDirList()->count, 0);
    EXPECT_EQ(songEntry->base, dirBaseList[0]);
    EXPECT_EQ(songEntry->parent, nullptr);

    TDirList* inside = group->getDirList();
    EXPECT_EQ(group->getDirList(), inside);  // read once
    ASSERT_EQ(names(inside), (TNames{"Inner"}));
    TDirEntry* inner = inside->entries[0];
    EXPECT_EQ(inner->parent, group);
    // Only a top-level entry carries a base; a nested one has a parent instead, and its full path
    // still begins with the root's "./songs".
    EXPECT_EQ(inner->base, nullptr);
    char path[1024];
    EXPECT_EQ(inner->getFullPath(path, sizeof path), (int)strlen("./songs/Group/Inner"));
    EXPECT_STREQ(path, "./songs/Group/Inner");
    // Ten bytes hold nine characters and the terminator, so the 19-character path is cut after
    // "./songs/G".
    char small[10];
    inner->getFullPath(small, sizeof small);
    EXPECT_STREQ(small, "./songs/G");
}

TEST_F(SongTree, SortOrder)
{
    addSong("songs/b");
    addSong("songs/A");
    addSong("songs/a");
    tmp.mkdir("songs/B group");
    addSong("songs/two", "unlock_id=2");
    addSong("songs/ten", "unlock_id=10");
    addSong("songs/z same", "unlock_id=5");
    addSong("songs/y same", "unlock_id=5");
    // Entries with an unlock_id come first, compared as text, so "10" precedes "2" and "2"
    // precedes "5"; equal ids fall back to the name. The rest mix songs and groups by byte value,
    // capitals before small letters.
    EXPECT_EQ(names(getBaseDirList()),
              (TNames{"ten", "two", "y same", "z same", "A", "B group", "a", "b"}));
}

// The adjacent-exchange rule: swap neighbours while the left one must come after the right one,
// stepping back after each swap. The list's sort must give the same order.
void adjacentExchangeSort(std::vector<TDirEntry*>& v)
{
    size_t i = 0;
    // Written as i + 1 < size because size() - 1 would wrap around for an empty vector.
    while (i + 1 < v.size()) {
        // Equal neighbours are not swapped, so ties keep their insertion order.
        if (direntry_cmp(v[i], v[i + 1]) > 0) {
            std::swap(v[i], v[i + 1]);
            // The entry just moved left may also belong before its new left neighbour. With 1 3 2,
            // swapping at index 1 gives 1 2 3, and index 0 is then compared again.
            if (i > 0)
                i--;
        } else {
            i++;
        }
    }
}

TEST_F(SongTree, SortMatchesAdjacentExchange)
{
    // Declared outside the loop so that it outlives the entries that point to it.
    TDirBase nowhere = {"./songs", 0};
    // A fixed seed gives the same sequence on each run, so a failing round can be repeated.
    std::mt19937 random(11);
    const char* keys[] = {nullptr, nullptr, "1", "10", "2", "a", "B"};
    // "a" appears twice and up to 30 entries share these few names and keys, so ties are frequent.
    const char* folderNames[] = {"a", "A", "b", "B", "a", "10", "_"};
    for (int round = 0; round < 50; round++) {
        TDirList list;
        std::vector<TDirEntry*> reference;
        int n = 1 + (int)(random() % 30);
        for (int k = 0; k < n; k++) {
            TDirEntry* e = new TDirEntry(&nowhere, nullptr, folderNames[random() % 7]);
            const char* key = keys[random() % 7];
            // Without a key, about half the entries get a record with no unlock_id and the others
            // no record at all, so the comparison meets both forms.
            if (key || random() % 2) {
                e->songInfo = new TSongInfo("/nonexistent");
                e->songInfo->unlock_id = key ? strdup(key) : nullptr;
            }
            list.addEntry(e);
            reference.push_back(e);
        }
        list.sort();
        adjacentExchangeSort(reference);
        // Compares pointers, not names, so two equal entries in swapped order would fail too.
        ASSERT_EQ(std::vector<TDirEntry*>(list.entries, list.entries + list.count), reference)
            << "round " << round;
    }
}

TEST_F(SongTree, CountsAndPicksSongsDepthFirst)
{
    // The leading digits fix the order; the group's two songs must be numbered between "1 S1" and
    // "3 S4".
    addSong("songs/1 S1");
    addSong("songs/2 G/S2");
    addSong("songs/2 G/S3");
    tmp.mkdir("songs/2 G/empty group");
    addSong("songs/3 S4");
    tmp.mkdir("songs/4 only groups/deeper");
    TDirList* top = getBaseDirList();
    EXPECT_EQ(top->songCount(), 4);
    const char* expected[] = {"1 S1", "S2", "S3", "3 S4"};
    for (int n = 0; n < 4; n++) {
        ASSERT_NE(top->songNum(n), nullptr) << n;
        EXPECT_STREQ(top->songNum(n)->name, expected[n]);
    }
    EXPECT_EQ(top->songNum(4), nullptr);
    EXPECT_EQ(top->songNum(-1), nullptr);
    EXPECT_EQ(top->entries[3]->getDirList()->songCount(), 0);
}

TEST_F(SongTree, MissingRootGivesAnEmptyList)
{
    // rmdir removes only empty folders, which holds here because nothing was added after SetUp.
    rmdir((tmp.path() + "/songs").c_str());
    TDirList* top = getBaseDirList();
    EXPECT_EQ(top->count, 0);
    EXPECT_EQ(top->songCount(), 0);
    EXPECT_EQ(top->songNum(0), nullptr);
}

TEST_F(SongTree, SecondRootIsReadOnlyWithTheSetting)
{
    addSong("songs/Main");
    addSong("drive/Extra");
    // A named string, because second.path points into its buffer for the rest of the test.
    std::string drive = tmp.path() + "/drive";
    TDirBase first = {"./songs", 0};
    TDirBase second = {drive.c_str(), 1};
    TDirBase* bases[] = {&first, &second, nullptr};
    dirBaseList = bases;

    TDirList* plain = getBaseDirList();
    EXPECT_EQ(names(plain), (TNames{"Main"}));
    EXPECT_EQ(getBaseDirList(), plain);  // cached
    useUSBdrive = 1;
    TDirList* both = getBaseDirList();
    EXPECT_NE(both, plain);
    EXPECT_EQ(names(both), (TNames{"Extra", "Main"}));
    EXPECT_EQ(both->entries[0]->base, &second);
    char path[1024];
    both->entries[0]->getFullPath(path, sizeof path);
    EXPECT_EQ(std::string(path), drive + "/Extra");
    useUSBdrive = 0;
    // Each setting has its own cached list: switching back returns the first pointer, not a new
    // reading.
    EXPECT_EQ(getBaseDirList(), plain);
}

// A second root that is the first one under another name, or holds it, or lies inside it,
// would list every song twice with two copies of its high-score table: it is not read.
TEST_F(SongTree, SecondRootNeverRepeatsTheFirst)
{
    addSong("songs/Main");
    addSong("songs/sub/Inner");
    std::string sameFolder = tmp.path() + "/songs/";
    std::string sub = tmp.path() + "/songs/sub";
    // In turn: the same folder as an absolute path with a trailing slash, its parent, a folder
    // inside it, and a relative spelling through "..". Comparing the path texts alone would match
    // none of them with "./songs".
    for (const std::string& path : {sameFolder, tmp.path(), sub, std::string("songs/../songs")}) {
        SCOPED_TRACE(path);
        resetBaseDirLists();
        TDirBase first = {"./songs", 0};
        TDirBase second = {path.c_str(), 1};
        TDirBase* bases[] = {&first, &second, nullptr};
        dirBaseList = bases;
        useUSBdrive = 1;
        EXPECT_EQ(names(getBaseDirList()), (TNames{"Main", "sub"}));
        // Dropped while first and second still exist, since they go out of scope with this
        // iteration.
        resetBaseDirLists();
    }
}

TEST_F(SongTree, DefaultRoots)
{
    // Reads the saved pointer, which is the program's own root list; a null entry ends it.
    ASSERT_NE(savedBases[0], nullptr);
    EXPECT_STREQ(savedBases[0]->path, "./songs");
    EXPECT_EQ(savedBases[0]->kind, 0);
    ASSERT_NE(savedBases[1], nullptr);
    EXPECT_EQ(savedBases[1]->kind, 1);
    EXPECT_EQ(savedBases[1]->path, secondSongFolder());
    EXPECT_STRNE(savedBases[1]->path, "./songs");
    EXPECT_EQ(savedBases[2], nullptr);
}

TEST_F(SongTree, PathsTooLongForTheBufferAreLeftOut)
{
    std::string deep = "songs";
    // Each step adds 51 characters to the initial 5, so the loop stops after 22 levels at 1127,
    // with each single folder name only 50 long.
    while (deep.size() < 1100)
        deep += "/" + std::string(50, 'd');
    tmp.mkdir(deep);
    writeSong(tmp.path() + "/" + deep, "");
    TDirList* top = getBaseDirList();
    EXPECT_EQ(top->songCount(), 0);  // walks down until the path no longer fits, no further
}

}  // namespace
