// The player records and the tables the rules of play are tuned by.
#include <gtest/gtest.h>

#include "play/play.h"
#include "player/player.h"

namespace {

TEST(PlayerTables, VisibleTimeByDifficultyAndHyperspeed)
{
    const int expected[4][6] = {
        {2500, 2250, 2000, 1750, 1500, 1250},
        {2000, 1800, 1600, 1400, 1200, 1000},
        {1500, 1350, 1200, 1050, 900, 750},
        {1000, 900, 800, 700, 600, 500},
    };
    for (int d = 0; d < 4; d++)
        for (int h = 0; h < 6; h++)
            EXPECT_EQ(visibleTimeFor(d, h), expected[d][h]) << d << "," << h;
    // Out-of-range choices never index outside the tables.
    EXPECT_EQ(visibleTimeFor(7, -1), 1000);
    EXPECT_EQ(visibleTimeFor(-2, 9), 1250);
}

TEST(PlayerTables, RecordsHoldFivePlayersWithBoundedTexts)
{
    EXPECT_EQ(sizeof player / sizeof player[0], 5u);
    EXPECT_EQ(sizeof player[0].name, 16u);
    EXPECT_EQ(sizeof TPlayerState().message, 32u);
    EXPECT_EQ(sizeof playerInMenu / sizeof playerInMenu[0], 5u);
}

}  // namespace
