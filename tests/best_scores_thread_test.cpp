// The best-path searches on their own thread: the main thread asks after them while they run,
// starts the next song's search before one has finished, and frees the chart it handed over.
// Built with the thread sanitizer by the test command.
#include <gtest/gtest.h>

#include <string>

#include "chart/chart.h"
#include "library/best_scores.h"
#include "play/play_path.h"

namespace {

// Expert Guitar of n notes 120 ms apart with a sustain every fourth and a phrase every twenty.
void fillChart(TTrackInfo& chart, int n)
{
    TNote** tail = &chart.difficulty[3].notes[0];
    for (int k = 0; k < n; k++) {
        TNote* note = new TNote();
        note->time = 1000 + 120 * k;
        note->frets = 1 << (k % 3);
        note->length = k % 4 == 0 ? 300 : 0;
        for (int lane = 0; lane < 5; lane++)
            note->laneLength[lane] = (note->frets >> lane) & 1 ? note->length : 0;
        *tail = note;
        tail = &note->next;
        if (k % 20 == 0)
            chart.difficulty[3].starPower[0].push_back({note->time, note->time + 240});
    }
}

TEST(ThreadSafetyBestScores, AskedAfterWhileRunningAndReplacedBeforeTheEnd)
{
    std::string first = "./songs/First", second = "./songs/Second";
    {
        TTrackInfo chart;
        fillChart(chart, 3000);
        startBestScores(first.c_str(), chart);
    }  // the search has its own copy
    TBestPath path;
    int asked = 0;
    while (!bestScoresDone(first.c_str()) && asked < 200) {
        EXPECT_EQ(bestScoreOf(second.c_str(), 3, 0), -1);
        bestPathFor(3, 0, path);
        asked++;
    }
    TTrackInfo chart;
    fillChart(chart, 400);
    startBestScores(second.c_str(), chart);  // the first, finished or not, is left behind
    EXPECT_FALSE(bestScoresDone(first.c_str()));
    waitBestScores();
    ASSERT_TRUE(bestScoresDone(second.c_str()));
    TBestPath expected;
    ASSERT_EQ(findBestPath(chart, 3, 0, expected), 0);
    EXPECT_EQ(bestScoreOf(second.c_str(), 3, 0), expected.score);
    ASSERT_TRUE(bestPathFor(3, 0, path));
    EXPECT_EQ(path.activations.size(), expected.activations.size());
    EXPECT_EQ(bestScoreOf(second.c_str(), 0, 0), -1);  // no such list
}

}  // namespace
