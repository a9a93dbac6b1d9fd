// The chart model: names, reset, signature and note insertion.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <map>
#include <random>

#include "chart/midi.h"
#include "support/midi_writer.h"

namespace {

class ChartModel : public ::testing::Test {
protected:
    void SetUp() override { track.reset(); }
    void TearDown() override { track.reset(); }
};

TEST_F(ChartModel, NamesOfInstrumentsAndDifficulties)
{
    EXPECT_STREQ(instrumentName[0], "Guitar");
    EXPECT_STREQ(instrumentName[1], "Bass");
    EXPECT_STREQ(instrumentName[2], "Drum");
    EXPECT_STREQ(difficultyName[0], "Easy");
    EXPECT_STREQ(difficultyName[1], "Normal");
    EXPECT_STREQ(difficultyName[2], "Hard");
    EXPECT_STREQ(difficultyName[3], "Expert");
}

TEST_F(ChartModel, SignatureSumsTimeFretsAndLength)
{
    EXPECT_EQ(track.calcSignature(), 0);
    for (int k = 0; k < 10; k++)
        set_note(0, 60, 500 * k, 0);
    EXPECT_EQ(track.calcSignature(), 22510);

    // Every list counts, and the sum wraps around in 32 bits.
    set_note(2, 100, INT_MAX, 7);   // Expert Drum, lane 4
    set_note(1, 72, INT_MAX - 1, 1);  // Normal Bass, lane 0
    uint32_t want = 22510u + (uint32_t)INT_MAX + 16u + 7u + (uint32_t)(INT_MAX - 1) + 1u + 1u;
    EXPECT_EQ(track.calcSignature(), (int32_t)want);
}

TEST_F(ChartModel, ResetEmptiesEveryList)
{
    for (int key : {60, 73, 86, 99})
        for (int i = 0; i < 3; i++)
            set_note(i, key, 0, 10);
    for (int d = 0; d < 4; d++)
        for (int i = 0; i < 3; i++)
            ASSERT_NE(track.difficulty[d].notes[i], nullptr);
    track.difficulty[1].reset();
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(track.difficulty[1].notes[i], nullptr);
    EXPECT_NE(track.difficulty[0].notes[0], nullptr);
    track.reset();
    for (int d = 0; d < 4; d++)
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(track.difficulty[d].notes[i], nullptr);
    // Inserting after a reset starts a fresh list.
    set_note(0, 60, 5, 1);
    EXPECT_EQ(chartList(0, 0), (std::vector<TNoteRow>{{5, 1, 1, 0}}));
}

TEST_F(ChartModel, SetNoteIgnoresWhatTheTableDoesNotMap)
{
    for (int instrument : {-1, 3})
        set_note(instrument, 60, 0, 0);
    for (int key : {-60, 0, 48, 55, 59, 65, 71, 77, 101, 108, 254})
        set_note(0, key, 0, 0);
    for (int d = 0; d < 4; d++)
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(track.difficulty[d].notes[i], nullptr);
    set_note(1, 88, 0, 0);
    EXPECT_EQ(chartList(2, 1), (std::vector<TNoteRow>{{0, 16, 0, 0}}));
}

// Insertion in any order gives the list the plain rule gives: one note per start time, ordered
// by time, with the lanes of every note at that time and the length of the first one inserted.
// 20,000 notes in random order also show that insertion does not walk the list each time.
TEST_F(ChartModel, InsertionOrderMatchesThePlainRule)
{
    std::mt19937 random(4);
    struct TWant {
        int frets, length;
    };
    std::map<int, TWant> want;
    for (int k = 0; k < 20000; k++) {
        int start = (int)(random() % 30000) - 1000;
        int lane = (int)(random() % 5);
        int length = (int)(random() % 900);
        set_note(0, 96 + lane, start, length);
        auto found = want.find(start);
        if (found == want.end())
            want[start] = {1 << lane, length};
        else
            found->second.frets |= 1 << lane;
    }
    std::vector<TNoteRow> expected;
    for (const auto& w : want)
        expected.push_back({w.first, w.second.frets, w.second.length, 0});
    EXPECT_EQ(chartList(3, 0), expected);

    // Changing the list outside insertion (finishing a load re-times it) and inserting again.
    track.finish(-7);
    set_note(0, 96, -50000, 3);
    ASSERT_NE(track.difficulty[3].notes[0], nullptr);
    EXPECT_EQ(track.difficulty[3].notes[0]->time, -50000);
    EXPECT_EQ(track.difficulty[3].notes[0]->next->time, expected[0].time - 7);
}

}  // namespace
