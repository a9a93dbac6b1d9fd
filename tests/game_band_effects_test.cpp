// What a band's play events sound like: each player's miss silences their own instrument's stem
// (shared by players of the same instrument), and a sound caused by several players in one frame
// plays once.
#include <gtest/gtest.h>

#include <vector>

#include "audio/audio_provider.h"
#include "device/random_wiz.h"
#include "game/play_effects.h"
#include "play/play_state.h"
#include "support/test_stream.h"

namespace {

// Two guitarists (players 0 and 1) and a bassist (player 2), all still in the song.
struct BandEffects : public ::testing::Test {
    TTestStream stream;
    TPlay play;
    void SetUp() override
    {
        currentAudioProvider.store(&stream);
        play.playerCount = 3;
        const int instruments[3] = {0, 0, 1};
        for (int n = 0; n < 3; n++) {
            play.players[n].number = n;
            play.players[n].setup.instrument = instruments[n];
            play.players[n].state.quality = 500;
        }
        resetPlayEffects();
    }
    void TearDown() override { currentAudioProvider.store(nullAudioProvider); }
    void frame(std::vector<TPlayEvent> events) { playEventEffects(play, events); }
};

TEST_F(BandEffects, AMissSilencesOnlyThatPlayersInstrumentWhileAnyOfItsPlayersMisses)
{
    const struct {
        const char* what;
        TPlayEvent event;
        bool guitar, bass;
    } steps[] = {
        {"guitarist 0 misses", {PLAY_EVENT_MISS, 0, 3, 0}, false, true},
        {"guitarist 1 hits: 0 still misses", {PLAY_EVENT_HIT, 1, 3, 0}, false, true},
        {"guitarist 0 hits again", {PLAY_EVENT_HIT, 0, 4, 0}, true, true},
        {"the bassist misses", {PLAY_EVENT_MISS, 2, 5, 0}, true, false},
        {"guitarist 1 misses", {PLAY_EVENT_MISS, 1, 6, 0}, false, false},
        {"the bassist hits", {PLAY_EVENT_HIT, 2, 6, 0}, false, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        frame({step.event});
        EXPECT_EQ(stream.stemEnabled(0), step.guitar);
        EXPECT_EQ(stream.stemEnabled(1), step.bass);
        EXPECT_TRUE(stream.stemEnabled(2));  // nobody plays the drums: left as it was
    }
    // Guitarist 1, still missing, fails and drops out: the guitar follows guitarist 0 alone.
    play.players[1].state.quality = 0;
    frame({{PLAY_EVENT_PLAYER_FAILED, 1, -1, 0}});
    EXPECT_TRUE(stream.stemEnabled(0));
    // Every guitarist out: the guitar stays silent.
    play.players[0].state.quality = 0;
    frame({{PLAY_EVENT_MISS, 0, 7, 0}, {PLAY_EVENT_PLAYER_FAILED, 0, -1, 0}});
    EXPECT_FALSE(stream.stemEnabled(0));
    frame({{PLAY_EVENT_HIT, 2, 8, 0}});
    EXPECT_FALSE(stream.stemEnabled(0));
    EXPECT_TRUE(stream.stemEnabled(1));
}

// Two wrong strums and two failures in one frame: one error sound and one failure sound, each
// a single draw of the cosmetic generator that picks among the sounds.
TEST_F(BandEffects, ASoundOfSeveralPlayersInOneFramePlaysOnce)
{
    TRandomSeeds seeds;
    seeds.cosmetic = 77;
    setRandomSeeds(seeds);
    play.players[0].state.quality = 0;
    play.players[2].state.quality = 0;
    frame({{PLAY_EVENT_OVERSTRUM, 0, -1, 0},
           {PLAY_EVENT_OVERSTRUM, 1, -1, 0},
           {PLAY_EVENT_PLAYER_FAILED, 0, -1, 0},
           {PLAY_EVENT_PLAYER_FAILED, 2, -1, 0}});
    int after = randomBelow(RANDOM_COSMETIC, 1000000);
    setRandomSeeds(seeds);
    randomBelow(RANDOM_COSMETIC, 6);  // the error sound
    randomBelow(RANDOM_COSMETIC, 5);  // the failure sound
    EXPECT_EQ(after, randomBelow(RANDOM_COSMETIC, 1000000));
}

}  // namespace
