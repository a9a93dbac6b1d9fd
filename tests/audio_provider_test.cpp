// Stream providers on small Ogg files generated for the test: positions, lead-in, the mix of the
// four stems, muting, pausing, the end of a stream, preloading and bad files.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_provider.h"
#include "settings/settings.h"
#include "support/audio_state.h"
#include "support/ogg_fixture.h"

namespace {

const int BLOCK = 1024;

// Four stems of distinct tones, two seconds each; the guitar stem is a little shorter so that
// its end falls in the middle of a block.
class AudioProvider : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new TTempDir();
        ASSERT_TRUE(writeOggFile(dir->file("guitar.ogg"), toneSamples(80000, 330, 0.5)));
        ASSERT_TRUE(writeOggFile(dir->file("rhythm.ogg"), toneSamples(88200, 110, 0.5)));
        ASSERT_TRUE(writeOggFile(dir->file("drums.ogg"), toneSamples(88200, 1760, 0.3)));
        ASSERT_TRUE(writeOggFile(dir->file("song.ogg"), toneSamples(88200, 220, 0.4)));
        ASSERT_TRUE(writeOggFile(dir->file("long.ogg"), noiseSamples(132300, 7, 0.3)));
        for (const char* name : {"guitar", "rhythm", "drums", "song"})
            reference[name] = decodeOggFile(dir->file(std::string(name) + ".ogg"));
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    void SetUp() override { resetAudioState(); }
    void TearDown() override { resetAudioState(); }

    static std::string stem(const char* name) { return dir->file(std::string(name) + ".ogg"); }
    static TMixedAudioProvider* allStems()
    {
        return new TMixedAudioProvider(new TOGGProvider(stem("guitar").c_str()),
                                       new TOGGProvider(stem("rhythm").c_str()),
                                       new TOGGProvider(stem("drums").c_str()),
                                       new TOGGProvider(stem("song").c_str()));
    }
    static void preloadAll(TAudioProvider* p)
    {
        for (int i = 0; i < 10000 && p->preloadDone() < p->preloadTotal(); i++)
            p->doPreloadStep();
    }
    // Sample i of a stem's reference decode, 0 past its end.
    static int ref(const char* name, size_t i)
    {
        const std::vector<short>& r = reference[name];
        return i < r.size() ? r[i] : 0;
    }

    static TTempDir* dir;
    static std::map<std::string, std::vector<short>> reference;
};
TTempDir* AudioProvider::dir = nullptr;
std::map<std::string, std::vector<short>> AudioProvider::reference;

TEST_F(AudioProvider, FramesToMilliseconds)
{
    EXPECT_EQ(framesToMs(-132300), -3000);
    EXPECT_EQ(framesToMs(44100), 1000);
    EXPECT_EQ(framesToMs(-1), 0);
    EXPECT_EQ(framesToMs(44), 0);
    EXPECT_EQ(framesToMs(45), 1);
    EXPECT_EQ(framesToMs(-45), -1);
}

TEST_F(AudioProvider, StemDecodesLikeTheReferenceAndEndsMidBlock)
{
    TOGGProvider p(stem("guitar").c_str());
    preloadAll(&p);
    EXPECT_EQ(p.preloadDone(), p.preloadTotal());
    EXPECT_FALSE(p.reachedEnd());
    const std::vector<short>& r = reference["guitar"];
    ASSERT_EQ(r.size(), 160000u);
    std::vector<short> got;
    short block[BLOCK * 2];
    int n;
    int last = -1;
    while ((n = p.read(block, BLOCK)) > 0) {
        got.insert(got.end(), block, block + n * 2);
        last = n;
    }
    EXPECT_EQ(last, 80000 % BLOCK);  // the final read returns the frames up to the end
    EXPECT_EQ(got, r);
    EXPECT_TRUE(p.reachedEnd());
    EXPECT_EQ(p.read(block, BLOCK), 0);
    p.updatePosition();
    EXPECT_EQ(p.position(), framesToMs(80000));
    // A stem that played to its end stays ended, even after a seek.
    p.seek(-100);
    EXPECT_TRUE(p.reachedEnd());
}

TEST_F(AudioProvider, LeadInCountsDownThenMusicStarts)
{
    std::unique_ptr<TMixedAudioProvider> mix(allStems());
    preloadAll(mix.get());
    mix->seek(-132300);
    mix->updatePosition();
    EXPECT_EQ(mix->position(), -3000);
    mix->setPause(0);
    short out[BLOCK * 2];
    for (int i = 1; i <= 129; i++) {
        ASSERT_EQ(mix->read(out, BLOCK), 0) << "read " << i;
        mix->updatePosition();
        ASSERT_EQ(mix->position(), framesToMs(-132300 + i * BLOCK)) << "read " << i;
    }
    EXPECT_EQ(mix->read(out, BLOCK), 0);  // the 130th: crosses the start, not carried over
    mix->updatePosition();
    EXPECT_EQ(mix->position(), 0);
    EXPECT_EQ(mix->read(out, BLOCK), BLOCK);
    EXPECT_NE(out[100], 0);
    mix->updatePosition();
    EXPECT_EQ(mix->position(), framesToMs(BLOCK));
}

// out = clamp(song * rhythm / 5), then + stem * volume / 10 for each audible instrument stem.
TEST_F(AudioProvider, MixMatchesTheArithmeticAndMutedStemsStayInStep)
{
    guitarVolume = 9;
    bassVolume = 6;
    drumVolume = 3;
    rhythmVolume = 8;
    std::unique_ptr<TMixedAudioProvider> mix(allStems());
    preloadAll(mix.get());
    mix->seek(-1);
    mix->setPause(0);
    short out[BLOCK * 2];
    ASSERT_EQ(mix->read(out, BLOCK), 0);  // the one frame of lead-in
    size_t frame = 0;
    for (int block = 0; block < 20; block++) {
        bool bassOn = block < 5 || block >= 12;
        mix->setEnabled(bassOn ? 1 : 0, STEM_BASS);
        ASSERT_EQ(mix->read(out, BLOCK), BLOCK);
        for (int i = 0; i < BLOCK * 2; i++) {
            size_t s = frame * 2 + i;
            int expected = clampSample(ref("song", s) * 8 / 5);
            expected = clampSample(expected + ref("guitar", s) * 9 / 10);
            if (bassOn)
                expected = clampSample(expected + ref("rhythm", s) * 6 / 10);
            expected = clampSample(expected + ref("drums", s) * 3 / 10);
            ASSERT_EQ(out[i], expected) << "block " << block << " sample " << i;
        }
        frame += BLOCK;
    }
}

TEST_F(AudioProvider, GuitarOnlySongStaysAudibleOnAMissAndEndsWithIt)
{
    std::unique_ptr<TMixedAudioProvider> mix(new TMixedAudioProvider(
        new TOGGProvider(stem("guitar").c_str()), new TOGGProvider(dir->file("none1.ogg").c_str()),
        new TOGGProvider(dir->file("none2.ogg").c_str()), new TOGGProvider(dir->file("none3.ogg").c_str())));
    preloadAll(mix.get());
    mix->seek(-1);
    mix->setPause(0);
    mix->setEnabled(0, STEM_GUITAR);  // the guitar player misses
    short out[BLOCK * 2];
    mix->read(out, BLOCK);
    int total = 0;
    int n;
    while ((n = mix->read(out, BLOCK)) > 0) {
        for (int i = 0; i < n * 2; i++)
            ASSERT_EQ(out[i], ref("guitar", (size_t)total * 2 + i) * 7 / 10);
        total += n;
        EXPECT_FALSE(mix->reachedEnd() && n == BLOCK);
    }
    EXPECT_EQ(total, 80000);
    mix->updatePosition();
    EXPECT_EQ(mix->position(), framesToMs(80000));  // follows the guitar stem
    EXPECT_TRUE(mix->reachedEnd());
}

TEST_F(AudioProvider, MutedGuitarIsSilentWhileTheBackingPlays)
{
    std::unique_ptr<TMixedAudioProvider> mix(allStems());
    preloadAll(mix.get());
    mix->seek(-1);
    mix->setPause(0);
    short out[BLOCK * 2];
    mix->read(out, BLOCK);
    mix->setEnabled(0, STEM_GUITAR);
    mix->setEnabled(0, STEM_BASS);
    mix->setEnabled(0, STEM_DRUMS);
    mix->setEnabled(0, STEM_SONG);  // the backing track is always audible
    ASSERT_EQ(mix->read(out, BLOCK), BLOCK);
    for (int i = 0; i < BLOCK * 2; i++)
        ASSERT_EQ(out[i], clampSample(ref("song", i) * 7 / 5));
}

TEST_F(AudioProvider, PausedMixDeliversNothingAndStandsStill)
{
    std::unique_ptr<TMixedAudioProvider> mix(allStems());
    preloadAll(mix.get());
    mix->seek(-1);
    short out[BLOCK * 2];
    EXPECT_EQ(mix->read(out, BLOCK), 0);  // created paused
    mix->setPause(0);
    mix->read(out, BLOCK);
    EXPECT_EQ(mix->read(out, BLOCK), BLOCK);
    mix->updatePosition();
    int before = mix->position();
    mix->setPause(1);
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(mix->read(out, BLOCK), 0);
    mix->updatePosition();
    EXPECT_EQ(mix->position(), before);
    mix->setPause(0);
    EXPECT_EQ(mix->read(out, BLOCK), BLOCK);
    for (int i = 0; i < 8; i++)  // resumes where it stood
        EXPECT_EQ(out[i], clampSample(clampSample(clampSample(clampSample(ref("song", 2048 + i) * 7 / 5) +
                                                              ref("guitar", 2048 + i) * 7 / 10) +
                                                  ref("rhythm", 2048 + i) * 7 / 10) +
                                      ref("drums", 2048 + i) * 7 / 10));
}

TEST_F(AudioProvider, RestartSeeksBackToTheStart)
{
    std::unique_ptr<TMixedAudioProvider> mix(allStems());
    preloadAll(mix.get());
    mix->setPause(0);
    short first[BLOCK * 2], again[BLOCK * 2];
    mix->seek(-1);
    mix->read(first, BLOCK);
    mix->read(first, BLOCK);
    for (int i = 0; i < 30; i++)
        mix->read(again, BLOCK);
    mix->seek(-1);
    mix->read(again, BLOCK);
    mix->read(again, BLOCK);
    EXPECT_EQ(0, memcmp(first, again, sizeof first));
}

// A stem of one million bytes: 61 full chunks and one of 576 bytes at most, fewer when the
// decoder's opening already copied part of the file. (An Ogg stream opened for seeking reads its
// last page, so a real Ogg file is usually complete right after construction.) Then the mix steps
// the next stem.
TEST_F(AudioProvider, PreloadStepsOfAMillionByteStem)
{
    std::string ogg = readBytes(stem("song"));
    ASSERT_LT(ogg.size(), 1000000u);
    ASSERT_TRUE(writeBytes(dir->file("big.ogg"), ogg + std::string(1000000 - ogg.size(), '\0')));
    ASSERT_TRUE(writeBytes(dir->file("big.bin"), std::string(1000000, 'x')));
    ASSERT_TRUE(writeBytes(dir->file("next.bin"), std::string(100000, 'y')));
    for (const char* name : {"big.ogg", "big.bin"}) {
        SCOPED_TRACE(name);
        TOGGProvider* big = new TOGGProvider(dir->file(name).c_str());
        TOGGProvider* next = new TOGGProvider(dir->file("next.bin").c_str());
        TMixedAudioProvider mix(big, next, nullptr, nullptr);
        EXPECT_EQ(mix.preloadTotal(), 1100000);
        int steps = 0;
        int nextDone = next->preloadDone();
        ASSERT_LT(nextDone, 100000);
        while (big->preloadDone() < big->preloadTotal() && steps < 100) {
            int before = mix.preloadDone();
            mix.doPreloadStep();
            ASSERT_GT(mix.preloadDone(), before);
            ASSERT_LE(mix.preloadDone() - before, 16384);
            steps++;
        }
        EXPECT_LE(steps, 62);
        EXPECT_EQ(next->preloadDone(), nextDone);  // one stem after another
        mix.doPreloadStep();
        EXPECT_GT(next->preloadDone(), nextDone);
        preloadAll(&mix);
        EXPECT_EQ(mix.preloadDone(), mix.preloadTotal());
    }
    // With nothing read ahead, exactly 61 full chunks and the last 576 bytes.
    TOGGProvider plain(dir->file("big.bin").c_str());
    int done = plain.preloadDone();
    int steps = 0;
    while (plain.preloadDone() < plain.preloadTotal()) {
        plain.doPreloadStep();
        steps++;
    }
    EXPECT_EQ(steps, (1000000 - done + 16383) / 16384);
    if (done == 0) {
        EXPECT_EQ(steps, 62);
    }
}

TEST_F(AudioProvider, BadStemsAreSilentAndEnded)
{
    std::string ogg = readBytes(dir->file("long.ogg"));
    ASSERT_TRUE(writeBytes(dir->file("empty.ogg"), ""));
    ASSERT_TRUE(writeBytes(dir->file("text.ogg"), std::string(50000, 'n')));
    ASSERT_TRUE(writeBytes(dir->file("half.ogg"), ogg.substr(0, ogg.size() / 2)));
    ASSERT_TRUE(writeBytes(dir->file("header.ogg"), ogg.substr(0, 200)));
    struct Case {
        const char* name;
        int total;  // preloadTotal: 1 for a stem with nothing to load
        bool plays;
    } cases[] = {{"missing.ogg", 1, false},
                 {"empty.ogg", 1, false},
                 {"text.ogg", 50000, false},
                 {"header.ogg", 200, false},
                 {"half.ogg", (int)ogg.size() / 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TOGGProvider p(dir->file(c.name).c_str());
        EXPECT_EQ(p.preloadTotal(), c.total);
        preloadAll(&p);
        EXPECT_EQ(p.preloadDone(), c.total);  // a non-Ogg file is still copied
        EXPECT_EQ(p.reachedEnd() != 0, !c.plays) << c.name;
        p.seek(-10);
        short out[BLOCK * 2];
        int total = 0;
        for (int i = 0; i < 200; i++)
            total += p.read(out, BLOCK);
        EXPECT_EQ(total > 0, c.plays);
        EXPECT_TRUE(p.reachedEnd());
    }
    // A mix of nothing but bad stems is silent and ended.
    TMixedAudioProvider mix(new TOGGProvider(dir->file("empty.ogg").c_str()), nullptr,
                            new TOGGProvider(dir->file("text.ogg").c_str()), nullptr);
    mix.setPause(0);
    short out[BLOCK * 2];
    EXPECT_EQ(mix.read(out, BLOCK), 0);
    EXPECT_TRUE(mix.reachedEnd());
}

// Reads through the image copy what they need from the file, in chunks, on the calling thread.
TEST_F(AudioProvider, FileImageCallbacks)
{
    std::string bytes;
    for (int i = 0; i < 40000; i++)
        bytes += (char)(i * 7);
    ASSERT_TRUE(writeBytes(dir->file("image.bin"), bytes));
    OGGFileInfo info;
    info.file = fopen(dir->file("image.bin").c_str(), "rb");
    ASSERT_NE(info.file, nullptr);
    info.fileSize = 40000;
    info.fileData = static_cast<unsigned char*>(malloc(40000));
    char buffer[64];
    EXPECT_EQ(OGG_seek(&info, 20000, SEEK_SET), 0);
    EXPECT_EQ(OGG_read(buffer, 1, 10, &info), 10u);
    EXPECT_EQ(info.loaded, 32768);  // two chunks copied to reach byte 20010
    EXPECT_EQ(0, memcmp(buffer, bytes.data() + 20000, 10));
    EXPECT_EQ(OGG_tell(&info), 20010);

    struct SeekCase {
        long long offset;
        int whence;
        int result;
        int pos;
    } seeks[] = {{0, SEEK_SET, 0, 0},         {40000, SEEK_SET, 0, 40000}, {40001, SEEK_SET, -1, 40000},
                 {-1, SEEK_SET, -1, 40000},   {-100, SEEK_CUR, 0, 39900},  {-10, SEEK_END, 0, 39990},
                 {1, SEEK_END, -1, 39990},    {5, 7, -1, 39990},           {(1LL << 32) + 5, SEEK_SET, 0, 5}};
    for (const SeekCase& s : seeks) {
        EXPECT_EQ(OGG_seek(&info, s.offset, s.whence), s.result) << s.offset;
        EXPECT_EQ(info.readPos, s.pos) << s.offset;
    }
    // A request past the end is cut to the file; item counts are whole items.
    OGG_seek(&info, -10, SEEK_END);
    EXPECT_EQ(OGG_read(buffer, 4, 16, &info), 2u);
    EXPECT_EQ(info.readPos, 40000);
    EXPECT_EQ(info.loaded, 40000);
    EXPECT_EQ(OGG_read(buffer, 1, 16, &info), 0u);
    EXPECT_EQ(OGG_close(&info), 0);
    EXPECT_EQ(info.readPos, 0);
    EXPECT_EQ(info.fileData[39999], (unsigned char)bytes[39999]);
    fclose(info.file);
    free(info.fileData);
}

// The file shrank after it was measured: the missing tail reads as zeros, never as stale memory.
TEST_F(AudioProvider, FileShorterThanMeasuredReadsZeros)
{
    ASSERT_TRUE(writeBytes(dir->file("short.bin"), std::string(100, 'a')));
    OGGFileInfo info;
    info.file = fopen(dir->file("short.bin").c_str(), "rb");
    info.fileSize = 300;
    info.fileData = static_cast<unsigned char*>(malloc(300));
    memset(info.fileData, 0x55, 300);
    char buffer[300];
    EXPECT_EQ(OGG_read(buffer, 1, 300, &info), 300u);
    EXPECT_EQ(buffer[99], 'a');
    EXPECT_EQ(buffer[100], 0);
    EXPECT_EQ(buffer[299], 0);
    EXPECT_EQ(info.file, nullptr);
    free(info.fileData);
}

}  // namespace
