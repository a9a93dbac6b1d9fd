// Effect files: decoding, bad files, start-up loading, and the game's own sound files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "audio/mixer.h"
#include "device/audio_wiz.h"
#include "support/audio_state.h"
#include "support/ogg_fixture.h"

namespace {

// The sound voices are globals shared by the whole test program, so they are reset on both sides
// of a test: nothing leaks in from an earlier one or out to the next. The directory is a member
// because gtest builds a new fixture object for each test.
class AudioEffects : public ::testing::Test {
protected:
    void SetUp() override { resetAudioState(); }
    void TearDown() override { resetAudioState(); }
    TTempDir dir;
};

TEST_F(AudioEffects, ReadSFXDecodesTheWholeFile)
{
    // toneSamples counts frames while sampleCount counts single values, so 5000 stereo frames must
    // come back as 10000 samples.
    ASSERT_TRUE(writeOggFile(dir.file("beep.ogg"), toneSamples(5000, 880, 0.5)));
    // Vorbis is lossy, so the voice is compared with a separate decode of the same file, not with
    // the tone that went in.
    std::vector<short> reference = decodeOggFile(dir.file("beep.ogg"));
    TSFX voice;
    ReadSFX(dir.file("beep.ogg").c_str(), &voice);
    ASSERT_EQ(voice.sampleCount, 10000);
    EXPECT_EQ(voice.playPos, -1);
    EXPECT_EQ(std::vector<short>(voice.sampleData, voice.sampleData + voice.sampleCount), reference);
    free(voice.sampleData);
}

TEST_F(AudioEffects, BadFilesLeaveTheVoiceEmpty)
{
    ASSERT_TRUE(writeOggFile(dir.file("long.ogg"), noiseSamples(44100, 3, 0.3)));
    std::string ogg = readBytes(dir.file("long.ogg"));
    ASSERT_TRUE(writeBytes(dir.file("empty.ogg"), ""));
    ASSERT_TRUE(writeBytes(dir.file("text.ogg"), "this is not an ogg file\n"));
    // 300 bytes end before a Vorbis stream's headers are complete, so this file cannot be opened
    // at all; the half file below still has them and yields some audio.
    ASSERT_TRUE(writeBytes(dir.file("header.ogg"), ogg.substr(0, 300)));
    ASSERT_TRUE(writeBytes(dir.file("half.ogg"), ogg.substr(0, ogg.size() / 2)));
    // sampleData stays null for these four, so there is nothing to free.
    for (const char* name : {"missing.ogg", "empty.ogg", "text.ogg", "header.ogg"}) {
        TSFX voice;
        ReadSFX(dir.file(name).c_str(), &voice);
        EXPECT_EQ(voice.sampleData, nullptr) << name;
        EXPECT_EQ(voice.sampleCount, 0) << name;
        EXPECT_EQ(voice.playPos, -1) << name;
    }
    // A truncated file gives what could be decoded; whatever else its reported length covers
    // is silence.
    TSFX voice;
    ReadSFX(dir.file("half.ogg").c_str(), &voice);
    ASSERT_GT(voice.sampleCount, 0);
    std::vector<short> decoded = decodeOggFile(dir.file("half.ogg"));
    ASSERT_LE(decoded.size(), (size_t)voice.sampleCount);
    for (size_t i = 0; i < decoded.size(); i++)
        ASSERT_EQ(voice.sampleData[i], decoded[i]);
    for (int i = (int)decoded.size(); i < voice.sampleCount; i++)
        ASSERT_EQ(voice.sampleData[i], 0);
    free(voice.sampleData);
}

// Start-up with "./sfx/in.ogg" missing: that voice is silent, everything else works.
TEST_F(AudioEffects, InitAudioLoadsEveryFamilyAndSurvivesAMissingFile)
{
    std::string sfx = dir.file("sfx");
    ASSERT_EQ(system(("mkdir -p '" + sfx + "'").c_str()), 0);
    // Each file's index sets its length, so a voice loaded with the wrong file shows up in the
    // counts below: tobrin1 is index 9, has 1009 frames and must give 2018 samples.
    std::vector<std::string> names = {"fiba1", "fiba2", "fiba3", "fiba4", "fiba5", "fiba6",
                                      "crunch1", "crunch2", "crunch3", "tobrin1", "tobrin2",
                                      "tobrin3", "tobrin4", "tobrin5", "applause", "out"};
    for (size_t i = 0; i < names.size(); i++)
        ASSERT_TRUE(writeOggFile(sfx + "/" + names[i] + ".ogg", toneSamples(1000 + (int)i, 200 + 50 * i, 0.2)));
    {
        TChdir cwd(dir.path());
        // SDL picks its driver when audio is initialised, so any open output is closed before the
        // variable is set.
        closeAudio_sys();
        setenv("SDL_AUDIODRIVER", "dummy", 1);  // no sound card needed
        initAudio();
        // Closed so that no audio thread moves the voices while the test mixes by hand; the loaded
        // samples stay.
        closeAudio_sys();
    }
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(errorSound[i].sampleCount, 2 * (1000 + i));
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(crunchSound[i].sampleCount, 2 * (1006 + i));
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(suckSound[i].sampleCount, 2 * (1009 + i));
    EXPECT_EQ(startSound[0].sampleCount, 2 * 1014);
    EXPECT_EQ(outSound[0].sampleCount, 2 * 1015);
    EXPECT_EQ(inSound[0].sampleCount, 0);
    playIn();
    for (short s : mixBlock(4096))
        ASSERT_EQ(s, 0);
    EXPECT_EQ(inSound[0].playPos, -1);
    playOut();
    // 1015 frames are 2030 samples, so the whole effect fits in this 2048-sample block.
    std::vector<short> out = mixBlock(4096);
    EXPECT_NE(std::count_if(out.begin(), out.end(), [](short s) { return s != 0; }), 0);
}

// The shipped effects: all 17 decode as 44100 Hz stereo and are short.
TEST_F(AudioEffects, ShippedSoundFilesDecode)
{
    std::string sfx = std::string(CHORDVOLT_SOURCE_DIR) + "/data/sfx/";
    const char* names[] = {"fiba1", "fiba2", "fiba3", "fiba4", "fiba5", "fiba6",
                           "crunch1", "crunch2", "crunch3", "tobrin1", "tobrin2", "tobrin3",
                           "tobrin4", "tobrin5", "applause", "in", "out"};
    for (const char* name : names) {
        TSFX voice;
        ReadSFX((sfx + name + ".ogg").c_str(), &voice);
        // A failed load has count 0 and trips the lower limit. The upper one is five seconds: 2 *
        // 44100 * 5 = 441000 samples.
        EXPECT_GT(voice.sampleCount, 2 * 1000) << name;
        EXPECT_LT(voice.sampleCount, 2 * 44100 * 5) << name;
        free(voice.sampleData);
    }
}

}  // namespace
