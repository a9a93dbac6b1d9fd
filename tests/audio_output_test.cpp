// The real output path: SDL's audio thread runs the mixer. The disk driver writes the stream it
// plays to a file, so a played effect can be found in it; the dummy driver runs the thread for
// the thread-sanitizer suite.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio.h"
#include "audio/mixer.h"
#include "audio/audio_provider.h"
#include "audio/play_clock.h"
#include "audio/song_stems.h"
#include "device/audio_wiz.h"
#include "device/system_wiz.h"
#include "settings/settings.h"
#include "support/audio_state.h"
#include "support/ogg_fixture.h"
#include "support/scripted_device.h"
#include "support/stem_fixture.h"

namespace {

// Opens the output on the given SDL driver and closes it again at the end.
class TAudioDriver {
public:
    explicit TAudioDriver(const char* driver, const std::string& diskFile = "")
    {
        closeAudio_sys();
        const char* old = getenv("SDL_AUDIODRIVER");
        previousDriver = old ? old : "";
        setenv("SDL_AUDIODRIVER", driver, 1);
        if (!diskFile.empty()) {
            setenv("SDL_DISKAUDIOFILE", diskFile.c_str(), 1);
            setenv("SDL_DISKAUDIODELAY", "2", 1);  // write faster than real time
        }
        openAudioOutput();
    }
    ~TAudioDriver()
    {
        closeAudio_sys();
        if (previousDriver.empty())
            unsetenv("SDL_AUDIODRIVER");
        else
            setenv("SDL_AUDIODRIVER", previousDriver.c_str(), 1);
        unsetenv("SDL_DISKAUDIOFILE");
        unsetenv("SDL_DISKAUDIODELAY");
    }

private:
    std::string previousDriver;
};

bool waitFor(const std::function<bool()>& condition, int ms)
{
    for (int waited = 0; waited < ms; waited += 2) {
        if (condition())
            return true;
        SDL_Delay(2);
    }
    return condition();
}

class AudioOutput : public ::testing::Test {
protected:
    void SetUp() override { resetAudioState(); }
    void TearDown() override { resetAudioState(); }
    TTempDir dir;
};

TEST_F(AudioOutput, DiskDriverCarriesAPlayedEffect)
{
    ASSERT_TRUE(writeOggFile(dir.file("in.ogg"), toneSamples(3000, 660, 0.8)));
    ReadSFX(dir.file("in.ogg").c_str(), &inSound[0]);
    ASSERT_EQ(inSound[0].sampleCount, 6000);
    std::vector<short> expected;
    for (int i = 0; i < 6000; i++)
        expected.push_back((short)clampSample(inSound[0].sampleData[i] / 4 * 7 / 10 * 60 / 100));
    int savedVolume = wizVolume;
    wizVolume = 60;  // the desktop scales the block by the master volume
    std::string raw = dir.file("out.raw");
    {
        TAudioDriver driver("disk", raw);
        ASSERT_TRUE(audioOutputRunning());
        SDL_Delay(20);
        playIn();
        EXPECT_TRUE(waitFor([] { return inSound[0].playPos.load() == -1; }, 5000));
        SDL_Delay(30);
    }
    wizVolume = savedVolume;
    std::string bytes = readBytes(raw);
    std::vector<short> out(bytes.size() / 2);
    memcpy(out.data(), bytes.data(), out.size() * 2);
    size_t first = 0;
    while (first < out.size() && out[first] == 0)
        first++;
    ASSERT_LT(first, out.size()) << "nothing was played";
    EXPECT_EQ(first % 2, 0u);  // starts on a frame
    // The effect's leading samples may round to 0, so it may start a little before `first`.
    bool found = false;
    for (size_t s = first >= 64 ? first - 64 : 0; s <= first && !found; s += 2)
        found = s + expected.size() <= out.size() &&
                std::equal(expected.begin(), expected.end(), out.begin() + (long)s);
    EXPECT_TRUE(found) << "the effect's samples are not in the written stream";
    for (size_t i = 0; i < first; i++)
        ASSERT_EQ(out[i], 0);
}

// Effects and music go through the running audio thread while the main thread installs
// providers, preloads, seeks, mutes and starts effects. Run under the thread sanitizer.
TEST(ThreadSafetyAudio, ProvidersInstalledWhileTheAudioThreadMixes)
{
    resetAudioState();
    TTempDir dir;
    ASSERT_TRUE(writeOggFile(dir.file("a.ogg"), toneSamples(44100, 220, 0.4)));
    ASSERT_TRUE(writeOggFile(dir.file("b.ogg"), noiseSamples(44100, 5, 0.2)));
    ASSERT_TRUE(writeBytes(dir.file("junk.ogg"), std::string(300000, 'j')));
    setVoice(crunchSound[0], std::vector<short>(3000, 1000));
    setVoice(crunchSound[1], std::vector<short>(3000, 1000));
    setVoice(crunchSound[2], std::vector<short>(3000, 1000));
    TAudioDriver driver("dummy");
    ASSERT_TRUE(audioOutputRunning());
    int played = 0;
    for (int round = 0; round < 12; round++) {
        TMixedAudioProvider* mix = new TMixedAudioProvider(
            new TOGGProvider(dir.file("a.ogg").c_str()), new TOGGProvider(dir.file("b.ogg").c_str()),
            new TOGGProvider(dir.file(round % 2 ? "junk.ogg" : "missing.ogg").c_str()),
            new TOGGProvider(dir.file("b.ogg").c_str()));
        setNewAudioProvider(mix);
        // Every other round plays while the stems are still loading.
        mix->seek(-441);
        if (round % 2)
            mix->setPause(0);
        while (mix->preloadDone() < mix->preloadTotal())
            mix->doPreloadStep();
        mix->setPause(0);
        for (int frame = 0; frame < 25; frame++) {
            mix->updatePosition();
            if (mix->position() > 0)
                played++;
            mix->setEnabled(frame & 1, frame % 3);
            effectVolume = frame % 12;
            guitarVolume = 11 - frame % 12;
            SetVolume(frame * 4);  // the master volume the callback applies
            playCrunch();
            if (frame == 20)
                mix->seek(-100);  // a restart while the audio thread decodes
            SDL_Delay(4);
        }
        mix->setPause(1);
    }
    SetVolume(100);
    setNewAudioProvider(nullAudioProvider);
    EXPECT_TRUE(waitFor([] { return cleanupAudioProvider.load() == nullptr; }, 2000));
    EXPECT_GT(played, 0) << "the audio thread never played the music";
}

// Stems of every codec, two of them resampled, decode on the running audio thread while the main
// thread installs, preloads, seeks and mutes them. Run under the thread sanitizer.
TEST(ThreadSafetyAudio, MixedCodecStemsPlayWhileTheMainThreadSeeksAndMutes)
{
    resetAudioState();
    TTempDir dir;
    struct {
        const char* name;
        const char* codec;
        int rate, channels;
    } stems[] = {{"song.opus", "opus", 48000, 2}, {"guitar.mp3", "mp3", 44100, 2},
                 {"drums_1.ogg", "vorbis", 32000, 1}, {"bass.wav", "wav", 22050, 6}};
    for (const auto& st : stems) {
        std::string wav = dir.file(std::string(st.name) + ".in");
        ASSERT_TRUE(writeWavFile(wav, toneAt(st.rate, st.channels, st.rate, 330, 0.2), st.rate, st.channels));
        ASSERT_TRUE(encodeStem(wav, dir.file(st.name), st.codec));
    }
    TAudioDriver driver("dummy");
    ASSERT_TRUE(audioOutputRunning());
    int played = 0;
    for (int round = 0; round < 6; round++) {
        TMixedAudioProvider* mix = openSongAudio(dir.path().c_str(), TStemFallbacks());
        setNewAudioProvider(mix);
        mix->seek(-441);
        if (round % 2)
            mix->setPause(0);  // plays while the stems are still loading
        while (mix->preloadDone() < mix->preloadTotal())
            mix->doPreloadStep();
        mix->setPause(0);
        for (int frame = 0; frame < 20; frame++) {
            mix->updatePosition();
            if (mix->position() > 0)
                played++;
            mix->setEnabled(frame & 1, frame % 3);
            if (frame == 12)
                mix->seek(-100);  // a restart while the audio thread decodes and resamples
            SDL_Delay(4);
        }
        mix->setPause(1);
    }
    setNewAudioProvider(nullAudioProvider);
    EXPECT_TRUE(waitFor([] { return cleanupAudioProvider.load() == nullptr; }, 2000));
    EXPECT_GT(played, 0) << "the audio thread never played the music";
}

// Handovers faster than the audio thread's blocks wait for it instead of losing a provider.
TEST(ThreadSafetyAudio, RapidHandoversDeleteEveryProviderOnTheAudioThread)
{
    resetAudioState();
    TAudioDriver driver("dummy");
    const int count = 20;
    bool deleted[count] = {};
    for (int i = 0; i < count; i++)
        setNewAudioProvider(new TConstantProvider((short)i, &deleted[i]));
    setNewAudioProvider(nullAudioProvider);
    EXPECT_TRUE(waitFor([] { return cleanupAudioProvider.load() == nullptr; }, 2000));
    for (int i = 0; i < count; i++)
        EXPECT_TRUE(deleted[i]) << i;
}

// Without a sound device the game goes on silently with one line on standard error, whether
// the device layer says there is none or SDL cannot open one.
TEST(AudioOutputSilent, NoDeviceGivesOneLineAndSilentPlay)
{
    for (bool fromBackend : {true, false}) {
        SCOPED_TRACE(fromBackend ? "the backend has none" : "SDL finds none");
        resetAudioState();
        closeAudio_sys();
        TScriptedBackend* device = installScriptedDevice();
        device->hasSoundDevice = !fromBackend;
        std::string previous = getenv("SDL_AUDIODRIVER") ? getenv("SDL_AUDIODRIVER") : "";
        if (!fromBackend)
            setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
        testing::internal::CaptureStderr();
        openAudioOutput();
        std::string err = testing::internal::GetCapturedStderr();
        setenv("SDL_AUDIODRIVER", previous.empty() ? "dummy" : previous.c_str(), 1);
        EXPECT_TRUE(audioOutputSilent());
        EXPECT_FALSE(audioOutputRunning());
        EXPECT_EQ(err.rfind("No sound device: playing silently (", 0), 0u) << err;
        EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
        EXPECT_EQ(audioOutputBlockFrames(), 0);
        closeAudio_sys();
        EXPECT_FALSE(audioOutputSilent());
    }
}

// Without a device the play clock runs the mixer from the device timer: a song in its lead-in
// moves 16 ms per 16 ms frame, plays its stem through and ends when the stem does.
TEST(AudioOutputSilent, TheSongClockRunsFromTheDeviceTimer)
{
    resetAudioState();
    closeAudio_sys();
    TScriptedBackend* device = installScriptedDevice();
    device->hasSoundDevice = false;
    device->timeMs = 5000;
    testing::internal::CaptureStderr();
    openAudioOutput();
    testing::internal::GetCapturedStderr();
    TTempDir dir;
    ASSERT_TRUE(writeOggFile(dir.file("drums.ogg"), toneSamples(88200, 440, 0.3)));
    TMixedAudioProvider* mix = openSongAudio(dir.path().c_str(), TStemFallbacks());
    while (mix->preloadDone() < mix->preloadTotal())
        mix->doPreloadStep();
    setNewAudioProvider(mix);
    device->timeMs = 60000;  // a minute in the menus is not played out at once
    mix->seek(-44100);
    mix->setPause(0);
    resetPlayClock();
    int start = updatePlayClock();
    EXPECT_NEAR(start, -1000, 30);
    int frame = 0;
    while (!mix->reachedEnd() && frame < 1000) {
        frame++;
        device->timeMs += 16;
        int clock = updatePlayClock();
        ASSERT_NEAR(clock, start + 16 * frame, 25) << "frame " << frame;
    }
    EXPECT_NEAR(frame, (2000 - start) / 16, 3);  // to the end of the two-second stem
    setNewAudioProvider(nullAudioProvider);
    closeAudio_sys();
}

}  // namespace
