// The song list's preview: where it starts, its volume over time on a scripted clock, and the
// provider that applies both to a song's music.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/preview_provider.h"
#include "audio/song_preview.h"
#include "settings/settings.h"

namespace {

TEST(AudioPreview, StartsAtTheChosenMoment)
{
    const struct {
        int32_t previewStart, length;
        bool previewStem;
        int32_t start;
    } cases[] = {
        {45000, 180000, false, 45000},   // song.ini's choice
        {45000, -1, false, 45000},       // length unknown: the choice stands
        {-1, 180000, false, 60000},      // unset: a third of the way in
        {0, 180000, false, 60000},       // 0 is written for "unset" too
        {200000, 180000, false, 60000},  // past the end
        {180000, 180000, false, 60000},  // at the very end
        {45000, 180000, true, 0},        // a preview stem is played from its start
        {-1, -1, false, 0},              // nothing known
        {-1, 0, false, 0},
        {-5, 9, false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.previewStart << " " << c.length << " " << c.previewStem);
        EXPECT_EQ(previewStartMs(c.previewStart, c.length, c.previewStem), c.start);
    }
}

// The volume over a preview on a scripted clock: silent at the start, rising without a step
// over the fade-in, full, falling without a step to silence at the end; and the rest needed
// before a preview starts.
TEST(AudioPreview, FadesInAndOutOnAScriptedClock)
{
    float previous = previewGain(0);
    EXPECT_EQ(previous, 0.0f);
    const int step = 10;
    for (int32_t t = step; t <= PREVIEW_LENGTH_MS + 1000; t += step) {
        float gain = previewGain(t);
        SCOPED_TRACE(t);
        ASSERT_GE(gain, 0.0f);
        ASSERT_LE(gain, 1.0f);
        if (t < PREVIEW_FADE_IN_MS)
            ASSERT_GT(gain, previous);
        else if (t <= PREVIEW_LENGTH_MS - PREVIEW_FADE_OUT_MS)
            ASSERT_EQ(gain, 1.0f);
        else if (t <= PREVIEW_LENGTH_MS)
            ASSERT_LT(gain, previous);
        else
            ASSERT_EQ(gain, 0.0f);
        // No jump larger than one step of either fade.
        ASSERT_LE(std::abs(gain - previous), (float)step / PREVIEW_FADE_IN_MS + 1e-6f);
        previous = gain;
    }
    EXPECT_FLOAT_EQ(previewGain(PREVIEW_FADE_IN_MS / 2), 0.5f);
    EXPECT_FLOAT_EQ(previewGain(PREVIEW_LENGTH_MS - PREVIEW_FADE_OUT_MS / 2), 0.5f);
    EXPECT_EQ(previewGain(-100), 0.0f);
    EXPECT_FALSE(previewDue(0));
    EXPECT_FALSE(previewDue(PREVIEW_DELAY_MS - 1));
    EXPECT_TRUE(previewDue(PREVIEW_DELAY_MS));
}

// Music of one constant level; remembers where it was sought and whether it was unpaused.
class TLevelMusic : public TAudioProvider {
public:
    int seekedTo = -1, unpaused = 0, framesLeft;
    explicit TLevelMusic(int frames) : framesLeft(frames) {}
    void seek(int frame) override { seekedTo = frame; }
    void setPause(int paused) override { unpaused = !paused; }
    int read(short* buffer, int frames) override
    {
        int n = frames < framesLeft ? frames : framesLeft;
        for (int i = 0; i < 2 * n; i++)
            buffer[i] = 20000;
        framesLeft -= n;
        return n;
    }
    int reachedEnd() override { return framesLeft == 0; }
};

// Read in blocks as the mixer would: the level follows previewGain of the frames read times the
// menu volume, and the preview ends by itself at its length although the music goes on.
TEST(AudioPreview, ProviderFadesTheMusicAtTheMenuVolume)
{
    int savedVolume = effectVolume;
    for (int volume : {10, 5}) {
        SCOPED_TRACE(volume);
        effectVolume = volume;
        TLevelMusic* music = new TLevelMusic(44100 * 60);
        TPreviewProvider preview(music, 12000);
        EXPECT_EQ(music->seekedTo, 12000 * 441 / 10);
        EXPECT_TRUE(music->unpaused);
        std::vector<short> block(2 * 1000);
        int frame = 0;
        while (!preview.reachedEnd()) {
            int got = preview.read(block.data(), 1000);
            ASSERT_GT(got, 0);
            for (int i = 0; i < got; i += 97) {
                float expected = 20000 * previewGain(framesToMs(frame + i)) * volume / 10.0f;
                ASSERT_NEAR(block[2 * i], expected, 2.0f) << frame + i;
                ASSERT_EQ(block[2 * i], block[2 * i + 1]);
            }
            frame += got;
            ASSERT_LE(frame, 44100 * 31);
        }
        EXPECT_EQ(frame, PREVIEW_LENGTH_MS * 441 / 10);
        EXPECT_EQ(preview.read(block.data(), 1000), 0);
    }
    // Music shorter than the preview ends it early.
    TPreviewProvider shortOne(new TLevelMusic(500), 0);
    std::vector<short> block(2 * 1000);
    EXPECT_EQ(shortOne.read(block.data(), 1000), 500);
    EXPECT_TRUE(shortOne.reachedEnd());
    effectVolume = savedVolume;
}

// Moving on fades the preview away over PREVIEW_STOP_FADE_MS from where the mixer is, then
// it has ended.
TEST(AudioPreview, FadeOutEndsThePreviewSoon)
{
    int savedVolume = effectVolume;
    effectVolume = 10;
    TPreviewProvider preview(new TLevelMusic(44100 * 60), 0);
    std::vector<short> block(2 * 44100);
    for (int second = 0; second < 2; second++)  // past the fade-in: full level
        ASSERT_EQ(preview.read(block.data(), 44100), 44100);
    EXPECT_EQ(block[2 * 44099], 20000);
    preview.fadeOut();
    EXPECT_FALSE(preview.reachedEnd());  // the mixer has not read since
    const int fadeFrames = PREVIEW_STOP_FADE_MS * 441 / 10;
    int got = preview.read(block.data(), 44100);
    EXPECT_EQ(got, fadeFrames);
    EXPECT_TRUE(preview.reachedEnd());
    EXPECT_EQ(block[0], 20000);
    EXPECT_NEAR(block[2 * (fadeFrames / 2)], 10000, 2);
    for (int i = 1; i < got; i++)
        ASSERT_LE(block[2 * i], block[2 * (i - 1)]) << i;
    EXPECT_LT(block[2 * (got - 1)], 100);
    EXPECT_EQ(preview.read(block.data(), 1000), 0);
    effectVolume = savedVolume;
}

}  // namespace
