// The mixer's block arithmetic: families, divisors, effect volume, clamping and the music.
#include <gtest/gtest.h>

#include <vector>

#include "audio/audio.h"
#include "audio/mixer.h"
#include "audio/audio_provider.h"
#include "device/audio_wiz.h"
#include "device/system_wiz.h"
#include "settings/settings.h"
#include "support/audio_state.h"

namespace {

// These tests drive the mixer from the test thread, one block per mixBlock call. The argument is a
// length in bytes and the result holds 16-bit samples, so mixBlock(4096) yields 2048 values.
// Voices, volume and provider are globals, hence the reset before and after.
class AudioMixer : public ::testing::Test {
protected:
    void SetUp() override { resetAudioState(); }
    void TearDown() override { resetAudioState(); }
};

std::vector<short> constant(int samples, short value)
{
    return std::vector<short>((size_t)samples, value);
}

TEST_F(AudioMixer, SilentWithNothingPlaying)
{
    setVoice(inSound[0], constant(100, 1000));  // loaded but not started
    for (int block = 0; block < 3; block++)
        for (short s : mixBlock(4096))
            ASSERT_EQ(s, 0);
}

// Each family's gain: sample / divisor * effectVolume / 10, truncating at each step.
TEST_F(AudioMixer, FamilyDivisorsAndTruncation)
{
    struct Case {
        TSFX* voice;
        int divisor;
    } cases[] = {{&errorSound[2], 6}, {&crunchSound[1], 4}, {&suckSound[4], 1},
                 {&startSound[0], 2}, {&inSound[0], 4},     {&outSound[0], 4}};
    // The small values expose the order of the divisions: 7 with divisor 4 and volume 7 gives 7 /
    // 4 = 1, then 1 * 7 / 10 = 0, while a single division, 49 / 40, would give 1. The extremes
    // reach the clamp: 32767 * 11 / 10 = 36043 with divisor 1.
    const short values[] = {1001, -1001, 7, -7, 32767, -32768, 3};
    for (const Case& c : cases) {
        for (int volume : {7, 3, 11}) {
            resetAudioState();
            effectVolume = volume;
            std::vector<short> data(values, values + 7);
            setVoice(*c.voice, data);
            c.voice->playPos = 0;
            // 16 bytes are 8 samples, one more than the voice holds, so out[7] shows what follows
            // its end.
            std::vector<short> out = mixBlock(16);
            for (size_t i = 0; i < data.size(); i++) {
                int expected = clampSample(data[i] / c.divisor * volume / 10);
                EXPECT_EQ(out[i], expected) << "divisor " << c.divisor << " volume " << volume << " sample " << i;
            }
            EXPECT_EQ(out[7], 0);
        }
    }
}

TEST_F(AudioMixer, TobrinAtVolume11SaturatesSymmetrically)
{
    effectVolume = 11;
    // suckSound has divisor 1, so volume 11 alone pushes samples over the limit: 30000 becomes
    // 33000 and is clamped. -29789 * 11 / 10 truncates to exactly -32767, the lowest value
    // allowed.
    setVoice(suckSound[0], {32767, -32768, 30000, -30000, 29788, -29789});
    suckSound[0].playPos = 0;
    std::vector<short> out = mixBlock(24);
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[1], -32767);  // never -32768
    EXPECT_EQ(out[2], 32767);
    EXPECT_EQ(out[3], -32767);
    EXPECT_EQ(out[4], 32766);  // 29788 * 11 / 10 = 32766, just below the limit
    EXPECT_EQ(out[5], -32767);
}

TEST_F(AudioMixer, ClampAfterEveryAdditionMakesOrderMatter)
{
    // Summed first and clamped once, these four would give 32767; clamped after every addition,
    // the two tobrin voices saturate and the applause added afterwards pulls the result down.
    effectVolume = 10;
    setVoice(errorSound[0], {-6000});   // first family: -1000
    setVoice(suckSound[0], {30000});    // +30000 -> 29000
    setVoice(suckSound[1], {30000});    // -> 32767 (clamped)
    setVoice(startSound[0], {-2000});   // -1000 -> 31767
    for (TSFX* v : {&errorSound[0], &suckSound[0], &suckSound[1], &startSound[0]})
        v->playPos = 0;
    // The result also pins the family order. Were errorSound mixed last instead of first, its
    // -1000 would come off the saturated sum too and give 30767.
    EXPECT_EQ(mixBlock(4)[0], 31767);
}

TEST_F(AudioMixer, VolumeZeroIsSilentButAdvances)
{
    // A muted effect keeps its place in time: 2048 of the 3000 samples go by in the first block
    // and the last 952 in the second, which sets playPos back to -1.
    effectVolume = 0;
    setVoice(startSound[0], constant(3000, 20000));
    startSound[0].playPos = 0;
    for (short s : mixBlock(4096))
        ASSERT_EQ(s, 0);
    EXPECT_EQ(startSound[0].playPos, 2048);
    mixBlock(4096);
    EXPECT_EQ(startSound[0].playPos, -1);
}

TEST_F(AudioMixer, EffectEndingMidBlockLeavesNoTrace)
{
    effectVolume = 10;
    setVoice(suckSound[2], constant(2500, 1000));
    suckSound[2].playPos = 0;
    std::vector<short> first = mixBlock(4096);
    EXPECT_EQ(suckSound[2].playPos, 2048);
    std::vector<short> second = mixBlock(4096);
    // The first block used 2048 of the 2500 samples, which leaves 452. Divisor 1 and volume 10
    // pass them through unchanged.
    for (int i = 0; i < 452; i++)
        ASSERT_EQ(second[i], 1000) << i;
    for (int i = 452; i < 2048; i++)
        ASSERT_EQ(second[i], 0) << i;
    EXPECT_EQ(suckSound[2].playPos, -1);
    for (short s : mixBlock(4096))
        ASSERT_EQ(s, 0);
}

TEST_F(AudioMixer, SameVoiceRestartsAndDifferentVoicesAdd)
{
    effectVolume = 10;
    std::vector<short> ramp;
    // Steps of 4 survive crunchSound's divisor exactly, so each output value tells which ramp
    // position was read. The largest, 3999 * 4 = 15996, still fits a short.
    for (int i = 0; i < 4000; i++)
        ramp.push_back((short)(i * 4));
    setVoice(crunchSound[0], ramp);
    setVoice(crunchSound[2], constant(4000, 400));
    crunchSound[0].playPos = 0;
    mixBlock(2048);
    EXPECT_EQ(crunchSound[0].playPos, 1024);
    // Started again while playing (twice in one frame): plays once, from the start.
    crunchSound[0].playPos = 0;
    // A voice has a single play position, so starting it again rewinds it and cannot layer a
    // second copy. Had it carried on, out[0] would be 1024 + 100 instead of 0 + 100.
    crunchSound[0].playPos = 0;
    crunchSound[2].playPos = 0;
    std::vector<short> out = mixBlock(2048);
    for (int i = 0; i < 1024; i++)
        ASSERT_EQ(out[i], ramp[i] / 4 + 100) << i;
}

TEST_F(AudioMixer, EmptyVoiceIsIdleAfterOneBlock)
{
    inSound[0].playPos = 0;  // a file that failed to load: no data, length 0
    for (short s : mixBlock(4096))
        ASSERT_EQ(s, 0);
    EXPECT_EQ(inSound[0].playPos, -1);
}

TEST_F(AudioMixer, MusicAtHalfAmplitudeAfterEffects)
{
    effectVolume = 10;
    TConstantProvider* music = new TConstantProvider(-1001);
    // The provider is handed over for good: the test never deletes it, as the mixer does that once
    // it has been replaced.
    setNewAudioProvider(music);
    setVoice(suckSound[0], constant(8, 32767));
    suckSound[0].playPos = 0;
    std::vector<short> out = mixBlock(64);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(out[i], 32767 - 500) << i;  // effects clamp first, then the music: -1001 / 2 = -500
    // Integer division rounds toward zero, so -1001 gives -500; an arithmetic shift would give
    // -501.
    for (int i = 8; i < 32; i++)
        EXPECT_EQ(out[i], -500) << i;
}

TEST_F(AudioMixer, ShortMusicLeavesTheRestToEffects)
{
    TConstantProvider* music = new TConstantProvider(2000);
    // The limit counts frames, so 5 of them fill 10 samples. The zeros after that show that
    // nothing beyond what the provider delivered is mixed in.
    music->limit = 5;
    setNewAudioProvider(music);
    std::vector<short> out = mixBlock(4096);
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(out[i], 1000);
    for (int i = 10; i < 2048; i++)
        ASSERT_EQ(out[i], 0);
}

// Effects cover all len / 2 samples; the music only whole frames (len / 4).
TEST_F(AudioMixer, BlockLengthNotAMultipleOfFour)
{
    effectVolume = 10;
    TConstantProvider* music = new TConstantProvider(200);
    setNewAudioProvider(music);
    setVoice(suckSound[3], constant(100, 10));
    suckSound[3].playPos = 0;
    // Two bytes longer than the length passed below and zeroed, so a write past the block would
    // show in out[7].
    std::vector<unsigned char> block(16, 0);
    audio_callback2(nullptr, block.data(), 14);  // 7 samples, 3 whole frames
    const short* out = reinterpret_cast<const short*>(block.data());
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(out[i], 110) << i;
    EXPECT_EQ(out[6], 10);
    EXPECT_EQ(out[7], 0);  // beyond the block
    EXPECT_EQ(suckSound[3].playPos, 7);
}

TEST_F(AudioMixer, BigDeviceBlockReadsTheMusicInPieces)
{
    TConstantProvider* music = new TConstantProvider(64);
    setNewAudioProvider(music);
    // 10000 frames of 4 bytes each, more than the mixer takes from a provider in a single read;
    // the count below confirms that it reads again until the block is full.
    std::vector<short> out = mixBlock(10000 * 4);
    for (short s : out)
        ASSERT_EQ(s, 32);
    EXPECT_GE(music->reads, 2);
}

TEST_F(AudioMixer, ReplacedProviderIsDeletedAtTheNextBlock)
{
    bool firstDeleted = false;
    TConstantProvider* first = new TConstantProvider(100, &firstDeleted);
    setNewAudioProvider(first);
    mixBlock(64);
    TConstantProvider* second = new TConstantProvider(300);
    setNewAudioProvider(second);
    // The new provider is current at once, while the old one waits in cleanupAudioProvider. With a
    // running output the audio thread may still be reading it, so the deletion is left to the
    // mixer's next block.
    EXPECT_EQ(currentAudioProvider.load(), second);
    EXPECT_EQ(cleanupAudioProvider.load(), first);
    EXPECT_FALSE(firstDeleted);
    std::vector<short> out = mixBlock(64);
    EXPECT_TRUE(firstDeleted);
    EXPECT_EQ(cleanupAudioProvider.load(), nullptr);
    EXPECT_EQ(out[0], 150);
    // Installing the current one again changes nothing; null means silence.
    setNewAudioProvider(second);
    EXPECT_EQ(cleanupAudioProvider.load(), nullptr);
    setNewAudioProvider(nullptr);
    EXPECT_EQ(currentAudioProvider.load(), nullAudioProvider);
    // Empties the cleanup slot, which holds the second provider, before the next handover needs
    // it.
    mixBlock(64);
    // nullAudioProvider handed over is never deleted.
    setNewAudioProvider(new TConstantProvider(1));
    EXPECT_EQ(cleanupAudioProvider.load(), nullAudioProvider);
    mixBlock(64);
}

TEST_F(AudioMixer, MasterVolumeScalesTheOutput)
{
    std::vector<short> samples = {32767, -32767, 1000, -999, 1};
    applyMasterVolume(samples.data(), 5, 50);
    // Halves are cut toward zero on both sides: -999 gives -499 and 1 gives 0.
    EXPECT_EQ(samples, (std::vector<short>{16383, -16383, 500, -499, 0}));
    applyMasterVolume(samples.data(), 5, 100);
    EXPECT_EQ(samples[0], 16383);
    applyMasterVolume(samples.data(), 5, 0);
    EXPECT_EQ(samples, (std::vector<short>(5, 0)));

    // The device callback clears the block, mixes and applies wizVolume.
    connectAudioOutput();
    TConstantProvider* music = new TConstantProvider(4000);
    setNewAudioProvider(music);
    int saved = wizVolume;
    wizVolume = 25;
    // The filler must not reach the output: left in place, it would give (12345 + 2000) * 25 / 100
    // = 3586 instead of 500.
    std::vector<short> block(64, 12345);
    audio_callback(nullptr, reinterpret_cast<unsigned char*>(block.data()), 128);
    // Restored before the checks, because a failing ASSERT leaves the function at once.
    wizVolume = saved;
    for (short s : block)
        ASSERT_EQ(s, 500);  // 4000 / 2 * 25 / 100
}

TEST_F(AudioMixer, PlayFunctionsStartTheirVoices)
{
    playStart();
    playIn();
    playOut();
    EXPECT_EQ(startSound[0].playPos, 0);
    EXPECT_EQ(inSound[0].playPos, 0);
    EXPECT_EQ(outSound[0].playPos, 0);
    bool crunchSeen[3] = {}, suckSeen[5] = {}, errorSeen[6] = {};
    // Which variant a call starts is not assumed, only that 300 rounds reach each one. No block is
    // mixed in between, so a started voice stays at position 0 and can be seen here.
    for (int i = 0; i < 300; i++) {
        playCrunch();
        playSuck();
        playError();
        for (int v = 0; v < 3; v++)
            crunchSeen[v] |= crunchSound[v].playPos == 0;
        for (int v = 0; v < 5; v++)
            suckSeen[v] |= suckSound[v].playPos == 0;
        for (int v = 0; v < 6; v++)
            errorSeen[v] |= errorSound[v].playPos == 0;
    }
    for (bool seen : crunchSeen)
        EXPECT_TRUE(seen);
    for (bool seen : suckSeen)
        EXPECT_TRUE(seen);
    for (bool seen : errorSeen)
        EXPECT_TRUE(seen);
}

}  // namespace
