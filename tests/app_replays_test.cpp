// The replays/ folder: each kept play gets the next number, and the keep rule holds on to the
// last REPLAYS_KEPT_RECENT plays and the best run of each song, instrument and difficulty.
#include <gtest/gtest.h>

#include <dirent.h>

#include <set>
#include <string>
#include <vector>

#include "app/replays.h"
#include "device/journal.h"
#include "support/temp_dir.h"

namespace {

std::vector<uint8_t> journalOf(const char* song, int instrument, int difficulty)
{
    TJournalHeader h;
    h.kind = JOURNAL_QUICK_PLAY;
    h.song = song;
    h.players[0].instrument = instrument;
    h.players[0].difficulty = difficulty;
    TJournalWriter writer(h);
    TFrameSample s;
    s.time = 16;
    writer.add(s);
    return writer.finish();
}

std::set<std::string> filesIn(const std::string& dir)
{
    std::set<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (!d)
        return names;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.')
            names.insert(e->d_name);
    closedir(d);
    return names;
}

TEST(AppReplays, KeepsTheLastPlaysAndTheBestOfEachChart)
{
    TTempDir tmp;
    TChdir into(tmp.path());
    // Play 1: the best of song A (Guitar Expert); then 24 weaker plays of song B; play 26 a
    // better one of B on Bass.
    ASSERT_EQ(keepQuickPlayReplay(journalOf("A", 0, 3), 9000), 0);
    for (int k = 0; k < 24; k++)
        ASSERT_EQ(keepQuickPlayReplay(journalOf("Group/B", 0, 3), 100 + (k == 2 ? 5000 : k)), 0);
    ASSERT_EQ(keepQuickPlayReplay(journalOf("Group/B", 1, 3), 50), 0);
    // A file that is not a kept replay is left alone.
    FILE* other = fopen("replays/notes.txt", "w");
    ASSERT_NE(other, nullptr);
    fclose(other);
    ASSERT_EQ(keepQuickPlayReplay(journalOf("Group/B", 0, 3), 1), 0);

    std::set<std::string> files = filesIn("replays");
    EXPECT_EQ(files.size(), 20u + 2u + 1u);  // the last 20, two best runs, the other file
    EXPECT_TRUE(files.count("play-00000001-9000.cvr"));  // best of A
    EXPECT_TRUE(files.count("play-00000004-5100.cvr"));  // best of B Guitar
    EXPECT_TRUE(files.count("play-00000027-1.cvr"));      // the newest
    EXPECT_TRUE(files.count("play-00000008-106.cvr"));    // the 20th newest
    EXPECT_FALSE(files.count("play-00000007-105.cvr"));   // older and not a best run
    EXPECT_TRUE(files.count("notes.txt"));

    std::vector<std::string> bass = replaysOf("Group/B", 1, 3);
    ASSERT_EQ(bass.size(), 1u);
    EXPECT_EQ(bass[0], "replays/play-00000026-50.cvr");
    EXPECT_EQ(replaysOf("A", 0, 3).size(), 1u);
    EXPECT_TRUE(replaysOf("C", 0, 3).empty());
}

}  // namespace
