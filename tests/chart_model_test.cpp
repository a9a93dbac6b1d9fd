// The chart model: names, reset and signature.
#include <gtest/gtest.h>

#include <climits>

#include "chart/chart.h"

namespace {

// Pins down the chart model through the shared object track: the fixed name tables, the
// checksum-like signature and the two levels of reset. Since track outlives a test, the fixture
// resets it before and after each one, so lists appended by one test cannot leak into the sums or
// emptiness checks of another.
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

// Appends one note to a list, as the chart builder leaves them: in time order.
void append(TNote*& head, int32_t time, int32_t frets, int32_t length)
{
    // Walking the links by address lets an empty list and a filled one take the same path: the new
    // node goes into head or into the last next.
    TNote** at = &head;
    while (*at)
        at = &(*at)->next;
    *at = new TNote();
    (*at)->time = time;
    (*at)->frets = frets;
    (*at)->length = length;
}

TEST_F(ChartModel, SignatureSumsTimeFretsAndLength)
{
    EXPECT_EQ(track.calcSignature(), 0);
    for (int k = 0; k < 10; k++)
        append(track.difficulty[0].notes[0], 500 * k, 1, 0);
    // Times add 500 * (0 + 1 + ... + 9) = 22500, and ten frets values of 1 add 10.
    EXPECT_EQ(track.calcSignature(), 22510);

    // Every list counts, and the sum wraps around in 32 bits.
    append(track.difficulty[3].notes[2], INT_MAX, 16, 7);     // Expert Drum, lane 4
    append(track.difficulty[1].notes[1], INT_MAX - 1, 1, 1);  // Normal Bass, lane 0
    // Added as unsigned because signed overflow is undefined in C++. The total passes 2^32 and
    // wraps to 22532.
    uint32_t want = 22510u + (uint32_t)INT_MAX + 16u + 7u + (uint32_t)(INT_MAX - 1) + 1u + 1u;
    EXPECT_EQ(track.calcSignature(), (int32_t)want);
}

TEST_F(ChartModel, ResetEmptiesEveryList)
{
    for (int d = 0; d < 4; d++)
        for (int i = 0; i < 3; i++) {
            append(track.difficulty[d].notes[i], 0, 2, 10);
            track.difficulty[d].starPower[i].push_back({0, 10});
            track.difficulty[d].solos[i].push_back({0, 10});
        }
    track.difficulty[1].reset();
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(track.difficulty[1].notes[i], nullptr);
        EXPECT_TRUE(track.difficulty[1].starPower[i].empty());
        EXPECT_TRUE(track.difficulty[1].solos[i].empty());
    }
    // Resetting one difficulty must leave its neighbours filled.
    EXPECT_NE(track.difficulty[0].notes[0], nullptr);
    track.sections.push_back({0, "Intro"});
    track.warnings.push_back("dropped");
    track.reset();
    for (int d = 0; d < 4; d++)
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(track.difficulty[d].notes[i], nullptr);
    EXPECT_TRUE(track.sections.empty());
    EXPECT_TRUE(track.warnings.empty());
}

}  // namespace
