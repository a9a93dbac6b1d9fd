// Stems of every codec, rate and channel count, generated from a 1 kHz tone: what the game plays
// has the right length and pitch at 44100 Hz stereo, nothing folds back from above the output's
// range, block boundaries leave no trace; broken and missing files are silent. Then the song's
// stems by name, and how the mix mutes, follows and ends them.
#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_provider.h"
#include "audio/song_stems.h"
#include "chart/chart_load.h"
#include "settings/settings.h"
#include "support/audio_state.h"
#include "support/ogg_fixture.h"
#include "support/stem_fixture.h"

namespace {

struct TStemCase {
    const char* codec;  // "vorbis", "opus", "mp3", "wav"
    int rate;
    int channels;
    int bits = 16;
    bool isFloat = false;
};

// Where the left channel first rises through zero after frame `from`, in frames.
double firstRisingCrossing(const std::vector<short>& stereo, int from)
{
    for (size_t i = (size_t)from + 1; 2 * i < stereo.size(); i++) {
        int a = stereo[2 * (i - 1)], b = stereo[2 * i];
        if (a < 0 && b >= 0)
            return (double)(i - 1) + (double)-a / (b - a);
    }
    return -1;
}

std::string caseName(const TStemCase& c)
{
    return std::string(c.codec) + "_" + std::to_string(c.rate) + "_" + std::to_string(c.channels) + "ch_" +
           std::to_string(c.bits) + (c.isFloat ? "f" : "");
}

// MP3 holds at most two channels, so it has no six-channel case.
const TStemCase stemCases[] = {
    {"vorbis", 44100, 2},         {"vorbis", 22050, 1},  {"vorbis", 32000, 2},
    {"vorbis", 48000, 6},         {"vorbis", 96000, 2},  {"opus", 48000, 2},
    {"opus", 22050, 1},           {"opus", 96000, 6},    {"mp3", 44100, 2},
    {"mp3", 22050, 1},            {"mp3", 32000, 2},     {"mp3", 48000, 2},
    {"wav", 44100, 2},            {"wav", 22050, 1, 8},  {"wav", 32000, 6, 24},
    {"wav", 48000, 2, 32},        {"wav", 96000, 1, 32, true},
};

const double toneHz = 1000;
const double toneAmplitude = 0.5;

class AudioStems : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new TTempDir();
        for (const TStemCase& c : stemCases) {
            std::string wav = dir->file(caseName(c) + ".wav.in");
            ASSERT_TRUE(writeWavFile(wav, toneAt(c.rate, c.channels, c.rate, toneHz, toneAmplitude), c.rate,
                                     c.channels, c.bits, c.isFloat));
            ASSERT_TRUE(encodeStem(wav, file(c), c.codec)) << caseName(c);
        }
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    void SetUp() override { resetAudioState(); }
    void TearDown() override { resetAudioState(); }

    static std::string file(const TStemCase& c) { return dir->file(caseName(c) + "." + c.codec); }
    static TTempDir* dir;
};
TTempDir* AudioStems::dir = nullptr;

// One second of tone in, one second at 44100 Hz out, at 1 kHz on both sides, whatever the codec,
// rate or channel count.
TEST_F(AudioStems, EveryCodecRateAndLayoutPlaysOneSecondOfTheToneInStereo)
{
    for (const TStemCase& c : stemCases) {
        SCOPED_TRACE(caseName(c));
        std::unique_ptr<TStemProvider> stem(openStemFile(file(c).c_str()));
        ASSERT_EQ(stem->error(), nullptr) << stem->error();
        EXPECT_STREQ(stemCodecName(stem->codec()), c.codec);
        EXPECT_EQ(stem->sourceRate(), std::string(c.codec) == "opus" ? 48000 : c.rate);
        EXPECT_EQ(stem->sourceChannels(), c.channels);
        std::vector<short> out = playWhole(stem.get(), 1024);
        int frames = (int)out.size() / 2;
        // Vorbis, Opus and WAV keep the exact length; MP3 within a frame of 1152 samples.
        int slack = std::string(c.codec) == "mp3" ? 1200 : 3;
        EXPECT_NEAR(frames, 44100, slack);
        EXPECT_TRUE(stem->reachedEnd());
        for (int side = 0; side < 2; side++) {
            EXPECT_NEAR(toneFrequency(out, side, 4410, 39690), toneHz, 1.0) << "side " << side;
            EXPECT_NEAR(channelRms(out, side, 4410, 39690), toneAmplitude * 32767 / sqrt(2.0), 600)
                << "side " << side;
        }
        stem->updatePosition();
        EXPECT_NEAR(stem->position(), 1000, 30);
        // In time: the tone's rising zero crossings stay on the 1 ms grid they started on.
        EXPECT_NEAR(fmod(firstRisingCrossing(out, 4410) + 22.05, 44.1), 22.05, 1.0);
    }
}

// Reading in blocks of 37 frames gives exactly what blocks of 1024 give, and no sample jumps
// further than the tone itself can move between two samples (a click would).
TEST_F(AudioStems, BlockBoundariesLeaveNoTrace)
{
    double steepest = 2 * M_PI * toneHz / 44100 * toneAmplitude * 32767;
    for (const TStemCase& c : stemCases) {
        SCOPED_TRACE(caseName(c));
        std::unique_ptr<TStemProvider> a(openStemFile(file(c).c_str()));
        std::unique_ptr<TStemProvider> b(openStemFile(file(c).c_str()));
        std::vector<short> big = playWhole(a.get(), 1024);
        std::vector<short> small = playWhole(b.get(), 37);
        ASSERT_EQ(big.size(), small.size());
        EXPECT_TRUE(big == small);
        int worst = 0;
        for (size_t i = 2 * 441; i + 2 * 441 < big.size(); i++)
            if (i >= 2 && abs(big[i] - big[i - 2]) > worst)
                worst = abs(big[i] - big[i - 2]);
        EXPECT_LT(worst, steepest * 1.25);
    }
}

// A 30 kHz tone in a 96 kHz file lies above what 44100 Hz can hold: the resampler removes it
// instead of folding it back to 14.1 kHz; so with 23 kHz from 48 kHz, just above the edge. A
// 20 kHz tone, just inside, comes through.
TEST_F(AudioStems, NothingFoldsBackFromAboveTheOutputRange)
{
    struct {
        int rate;
        double hz;
        bool kept;
    } tones[] = {{96000, 30000, false}, {96000, 26000, false}, {48000, 23000, false}, {96000, 20000, true},
                 {48000, 20000, true}};
    for (const auto& t : tones) {
        SCOPED_TRACE(std::to_string(t.rate) + " Hz, tone " + std::to_string(t.hz));
        std::string path = dir->file("high.wav");
        ASSERT_TRUE(writeWavFile(path, toneAt(t.rate, 2, t.rate, t.hz, 0.5), t.rate, 2));
        std::unique_ptr<TStemProvider> stem(openStemFile(path.c_str()));
        std::vector<short> out = playWhole(stem.get(), 1024);
        double rms = channelRms(out, 0, 4410, 39690);
        if (t.kept)
            EXPECT_GT(rms, 0.5 * 32767 / sqrt(2.0) * 0.7);
        else
            EXPECT_LT(rms, 0.5 * 32767 / sqrt(2.0) * 0.001);  // at least 60 dB down
    }
}

// Chosen by content: an MP3 named .ogg, Opus named .mp3 and WAV named .opus all play.
TEST_F(AudioStems, TheContentNotTheNameChoosesTheDecoder)
{
    struct {
        TStemCase from;
        const char* name;
    } cases[] = {{{"mp3", 44100, 2}, "song.ogg"}, {{"opus", 48000, 2}, "guitar.mp3"},
                 {{"wav", 44100, 2}, "drums.opus"}, {{"vorbis", 32000, 2}, "bass.wav"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir->file(c.name);
        ASSERT_TRUE(writeBytes(path, readBytes(file(c.from))));
        std::unique_ptr<TStemProvider> stem(openStemFile(path.c_str()));
        EXPECT_STREQ(stemCodecName(stem->codec()), c.from.codec);
        EXPECT_NEAR(playWhole(stem.get(), 1024).size() / 2.0, 44100, 1200);
    }
}

// Missing, empty, unknown and cut-short files: silent and ended, or what there is of them; never
// a crash, a hang or a read past the data.
TEST_F(AudioStems, MissingAndTruncatedFilesAreSilentOrShort)
{
    ASSERT_TRUE(writeBytes(dir->file("empty.mp3"), ""));
    ASSERT_TRUE(writeBytes(dir->file("text.ogg"), std::string(5000, 't')));
    ASSERT_TRUE(writeBytes(dir->file("riff.wav"), "RIFF\x10\0\0\0WAVEfmt "));
    // A chunk claiming nearly 4 GiB once sent the chunk walk back onto its own header.
    std::string hugeChunk("RIFF\x40\0\0\0WAVEjunk\xf8\xff\xff\xff", 20);
    ASSERT_TRUE(writeBytes(dir->file("huge-chunk.wav"), hugeChunk + std::string(64, '\xff')));
    const char* silent[] = {"missing.ogg", "empty.mp3", "text.ogg", "riff.wav", "huge-chunk.wav"};
    for (const char* name : silent) {
        SCOPED_TRACE(name);
        std::unique_ptr<TStemProvider> stem(openStemFile(dir->file(name).c_str()));
        EXPECT_NE(stem->error(), nullptr);
        EXPECT_TRUE(stem->reachedEnd());
        EXPECT_TRUE(playWhole(stem.get(), 1024).empty());
    }
    for (const TStemCase& c : stemCases) {
        std::string bytes = readBytes(file(c));
        for (size_t keep : {bytes.size() / 2, (size_t)60}) {
            SCOPED_TRACE(caseName(c) + " cut to " + std::to_string(keep));
            std::string path = dir->file(std::string("cut.") + c.codec);
            ASSERT_TRUE(writeBytes(path, bytes.substr(0, keep)));
            std::unique_ptr<TStemProvider> stem(openStemFile(path.c_str()));
            std::vector<short> out = playWhole(stem.get(), 1024);
            EXPECT_LT(out.size() / 2, 44100u + 1200u);
            EXPECT_TRUE(stem->reachedEnd());
        }
    }
}

// A restart (seek into the lead-in) plays the resampled stem again from its first frame.
TEST_F(AudioStems, ARestartPlaysAResampledStemAgainFromTheStart)
{
    std::unique_ptr<TStemProvider> stem(openStemFile(file({"vorbis", 32000, 2}).c_str()));
    std::vector<short> first = playWhole(stem.get(), 1024);
    std::unique_ptr<TStemProvider> again(openStemFile(file({"vorbis", 32000, 2}).c_str()));
    short block[2048];
    for (int i = 0; i < 10; i++)
        again->read(block, 1024);
    again->seek(-1);
    again->read(block, 1);  // the lead-in frame
    EXPECT_TRUE(playWhole(again.get(), 1024) == first);
}

// ---- the song's stems by name ----

TEST(SongStems, FoundByTheCommunitysNamesInAFixedExtensionOrder)
{
    TTempDir dir;
    const char* files[] = {"Song.OGG", "song.mp3", "GUITAR.mp3", "guitar.wav", "rhythm.opus", "drums.ogg",
                           "drums_1.ogg", "drums_3.wav", "vocals.ogg", "keys.mp3", "crowd.ogg",
                           "preview.ogg", "notes.mid", "song.ini", "bass.txt", "drums_5.ogg"};
    for (const char* f : files)
        ASSERT_TRUE(writeBytes(dir.file(f), "x"));
    dir.mkdir("audio");
    ASSERT_TRUE(writeBytes(dir.file("audio/b.ogg"), "x"));
    TStemFallbacks fallbacks = {{"song", "other.ogg"},       {"bass", "audio/b.ogg"},
                                {"Vocals_2", "missing.wav"}, {"nonsense", "audio/b.ogg"},
                                {"crowd", dir.file("audio/b.ogg")}};  // absolute: refused
    TSongStem stems[ROLE_COUNT];
    int count = findSongStems(dir.path().c_str(), fallbacks, stems);
    std::vector<std::string> got;
    for (int k = 0; k < count; k++)
        got.push_back(std::string(stemRoleName(stems[k].role)) + "=" +
                      std::string(stems[k].path).substr(dir.path().size() + 1));
    std::vector<std::string> expected = {"song=Song.OGG",      "guitar=GUITAR.mp3", "rhythm=rhythm.opus",
                                         "bass=audio/b.ogg",   "keys=keys.mp3",     "drums_1=drums_1.ogg",
                                         "drums_3=drums_3.wav", "vocals=vocals.ogg", "crowd=crowd.ogg",
                                         "preview=preview.ogg"};
    EXPECT_EQ(got, expected);
    // A chart is outside input: fall-backs open only files inside the song folder, never an
    // absolute path or one that climbs out with "..".
    TSongStem alone[ROLE_COUNT];
    TTempDir empty;
    empty.mkdir("sub");
    ASSERT_TRUE(writeBytes(empty.file("sub/in.ogg"), "x"));
    const std::string outside = "../" + dir.path().substr(dir.path().rfind('/') + 1) + "/audio/b.ogg";
    const TStemFallbacks escapes = {{"crowd", dir.file("audio/b.ogg")}, {"song", outside},
                                    {"guitar", "sub/../../x.ogg"}, {"bass", "sub/in.ogg"}};
    ASSERT_EQ(findSongStems(empty.path().c_str(), escapes, alone), 1);
    EXPECT_EQ(std::string(alone[0].path), empty.file("sub/in.ogg"));
    EXPECT_EQ(findSongStems(dir.file("nowhere").c_str(), TStemFallbacks(), alone), 0);
}

// Each stem a constant value that tells it apart in the mix (levels at volume 10 and
// rhythmVolume 5, so every stem adds its value once).
class MixOfRoles : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetAudioState();
        guitarVolume = bassVolume = drumVolume = 10;
        rhythmVolume = 5;
    }
    void TearDown() override { resetAudioState(); }

    static int mixOnce(TMixedAudioProvider& mix)
    {
        short out[64 * 2];
        EXPECT_EQ(mix.read(out, 64), 64);
        return out[0];
    }
};

TEST_F(MixOfRoles, AMissMutesOnlyThatInstrumentsStems)
{
    struct TCase {
        const char* what;
        std::vector<int> roles;
        int instrument;
        std::vector<int> muted;  // roles silenced by that instrument's miss
    } cases[] = {
        {"guitar", {ROLE_SONG, ROLE_GUITAR, ROLE_RHYTHM, ROLE_DRUMS}, STEM_GUITAR, {ROLE_GUITAR}},
        {"bass over rhythm", {ROLE_SONG, ROLE_GUITAR, ROLE_RHYTHM, ROLE_BASS}, STEM_BASS, {ROLE_BASS}},
        {"rhythm as bass", {ROLE_SONG, ROLE_RHYTHM, ROLE_KEYS}, STEM_BASS, {ROLE_RHYTHM}},
        {"every drum", {ROLE_SONG, ROLE_DRUMS_1, ROLE_DRUMS_2, ROLE_DRUMS_4, ROLE_CROWD}, STEM_DRUMS,
         {ROLE_DRUMS_1, ROLE_DRUMS_2, ROLE_DRUMS_4}},
        {"no backing, two stems", {ROLE_GUITAR, ROLE_DRUMS}, STEM_DRUMS, {ROLE_DRUMS}},
        {"the only stem", {ROLE_DRUMS}, STEM_DRUMS, {}},
        {"song and crowd never", {ROLE_SONG, ROLE_CROWD, ROLE_VOCALS}, STEM_SONG, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<TAudioProvider*> stems;
        int all = 0, kept = 0;
        for (size_t k = 0; k < c.roles.size(); k++) {
            short value = (short)(1 << k);
            stems.push_back(new TConstantProvider(value));
            all += value;
            bool muted = false;
            for (int m : c.muted)
                muted = muted || m == c.roles[k];
            kept += muted ? 0 : value;
        }
        TMixedAudioProvider mix(c.roles.data(), stems.data(), (int)stems.size());
        mix.setPause(0);
        EXPECT_EQ(mixOnce(mix), all);
        mix.setEnabled(0, c.instrument);
        EXPECT_EQ(mixOnce(mix), kept);
        mix.setEnabled(1, c.instrument);
        EXPECT_EQ(mixOnce(mix), all);
    }
}

// One file a chart names for a second role (BassStream = "rhythm.ogg") is one stem given under
// both roles: read and mixed once, and muted by a miss of any instrument it stands for.
TEST_F(MixOfRoles, AStemStandingForTwoRolesIsMixedOnceAndMutedByEither)
{
    struct TCase {
        const char* what;
        std::vector<int> roles;  // stem k adds 1 << k
        int shared;              // this stem is given again under `alsoRole`
        int alsoRole;
        int missed[3];           // the mix while Guitar, Bass, Drum miss
    } cases[] = {
        // The rhythm file is the bass part: a bass miss mutes it, a guitar miss does not.
        {"rhythm as bass", {ROLE_SONG, ROLE_RHYTHM, ROLE_GUITAR}, 1, ROLE_BASS, {3, 5, 7}},
        // The guitar file is the bass part too: either miss mutes it; rhythm is a second guitar.
        {"guitar as bass", {ROLE_SONG, ROLE_GUITAR, ROLE_RHYTHM}, 1, ROLE_BASS, {5, 5, 7}},
        // A backing track that is also the guitar audio goes quiet on a guitar miss.
        {"backing as guitar", {ROLE_DRUMS, ROLE_SONG}, 1, ROLE_GUITAR, {1, 3, 2}},
        // The only file of the song is never muted, whatever it stands for.
        {"one file for all", {ROLE_SONG}, 0, ROLE_GUITAR, {1, 1, 1}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> roles = c.roles;
        std::vector<TAudioProvider*> stems;
        std::vector<TConstantProvider*> constants;
        int all = 0;
        for (size_t k = 0; k < roles.size(); k++) {
            constants.push_back(new TConstantProvider((short)(1 << k)));
            stems.push_back(constants.back());
            all += 1 << k;
        }
        roles.push_back(c.alsoRole);
        stems.push_back(stems[c.shared]);
        TMixedAudioProvider mix(roles.data(), stems.data(), (int)stems.size());
        ASSERT_EQ(mix.stemCount(), (int)c.roles.size());
        mix.setPause(0);
        EXPECT_EQ(mixOnce(mix), all);
        EXPECT_EQ(constants[c.shared]->reads, 1);
        for (int instrument = 0; instrument < 3; instrument++) {
            mix.setEnabled(0, instrument);
            EXPECT_EQ(mixOnce(mix), c.missed[instrument]) << "instrument " << instrument;
            mix.setEnabled(1, instrument);
        }
        EXPECT_EQ(mixOnce(mix), all);
    }
}

// A stem of constant value that plays `frames` frames and then ends.
class TShortStem : public TConstantProvider {
public:
    TShortStem(short value, int frames) : TConstantProvider(value), left(frames) {}
    int read(short* buffer, int frames) override
    {
        if (pos < 0) {
            pos = pos + frames > 0 ? 0 : pos + frames;
            return 0;
        }
        int n = frames < left ? frames : left;
        for (int i = 0; i < n * 2; i++)
            buffer[i] = value;
        left -= n;
        pos += n;
        return n;
    }
    void seek(int frame) override { pos = frame; }
    int reachedEnd() override { return left == 0; }
    void updatePosition() override { ms = framesToMs(pos); }
    int position() override { return ms; }
    int left;
    int pos = 0;
    int ms = 0;
};

// The song follows its longest stem and ends with the last one: a backing track that ends early
// hands the position over, and a drums-only song plays to the end of its drums.
TEST_F(MixOfRoles, PositionFollowsTheLongestStemAndTheSongEndsWithTheLast)
{
    int roles[] = {ROLE_SONG, ROLE_DRUMS};
    TAudioProvider* stems[] = {new TShortStem(1, 44100), new TShortStem(2, 88200)};
    TMixedAudioProvider mix(roles, stems, 2);
    mix.seek(-2048);
    mix.setPause(0);
    short out[1024 * 2];
    int frames = 0, blocks = 0;
    while (!mix.reachedEnd() && blocks < 1000) {
        frames += mix.read(out, 1024);
        blocks++;
        mix.updatePosition();
        if (frames > 44100 && frames < 88200) {
            EXPECT_EQ(mix.position(), framesToMs(frames));
        }
    }
    EXPECT_EQ(frames, 88200);
    EXPECT_EQ(mix.position(), 2000);

    int drumRole[] = {ROLE_DRUMS};
    TAudioProvider* drums[] = {new TShortStem(3, 50000)};
    TMixedAudioProvider drumsOnly(drumRole, drums, 1);
    drumsOnly.setPause(0);
    drumsOnly.setEnabled(0, STEM_DRUMS);  // every note missed: still heard, still the clock
    frames = 0;
    while (!drumsOnly.reachedEnd())
        frames += drumsOnly.read(out, 1024);
    EXPECT_EQ(frames, 50000);
    drumsOnly.updatePosition();
    EXPECT_EQ(drumsOnly.position(), framesToMs(50000));

    TMixedAudioProvider nothing(nullptr, nullptr, 0);
    EXPECT_TRUE(nothing.reachedEnd());
    EXPECT_EQ(nothing.position(), 0);
}

// The song folder's stems, opened and mixed: eight stems of four codecs and three rates play
// together for the length of the longest, in step.
TEST(SongStems, AFolderOfMixedCodecsPlaysInStep)
{
    resetAudioState();
    TTempDir dir;
    struct {
        const char* name;
        const char* codec;
        int rate, channels, frames;
    } stems[] = {{"song.opus", "opus", 48000, 2, 48000}, {"guitar.mp3", "mp3", 44100, 2, 44100},
                 {"drums_1.ogg", "vorbis", 32000, 2, 32000}, {"bass.wav", "wav", 22050, 1, 22050},
                 {"keys.ogg", "vorbis", 48000, 1, 48000},    {"vocals.wav", "wav", 96000, 2, 96000},
                 {"crowd.opus", "opus", 44100, 1, 44100},    {"drums_2.wav", "wav", 44100, 2, 88200}};
    for (const auto& s : stems) {
        std::string wav = dir.file(std::string(s.name) + ".in");
        ASSERT_TRUE(writeWavFile(wav, toneAt(s.rate, s.channels, s.frames, 500, 0.05), s.rate, s.channels));
        ASSERT_TRUE(encodeStem(wav, dir.file(s.name), s.codec));
        remove(wav.c_str());
    }
    std::unique_ptr<TMixedAudioProvider> mix(openSongAudio(dir.path().c_str(), TStemFallbacks()));
    ASSERT_EQ(mix->stemCount(), 8);
    std::vector<short> out;
    mix->setPause(0);
    out = playWhole(mix.get(), 1024);
    EXPECT_NEAR(out.size() / 2.0, 88200, 10);  // the two-second drum stem
    EXPECT_TRUE(mix->reachedEnd());
    // In the first second every stem adds the same 500 Hz tone in phase: still one clean tone.
    EXPECT_NEAR(toneFrequency(out, 0, 4410, 39690), 500, 1.0);
}

// Stems decode as they play: eight ten-minute stems hold their coded files and a few blocks,
// never the decoded song (8 x 600 s x 44100 x 4 bytes = 847 MB).
TEST(SongStems, TenMinutesOfEightStemsStayCoded)
{
    resetAudioState();
    TTempDir dir;
    std::string wav = dir.file("long.wav");
    ASSERT_TRUE(writeWavFile(wav, toneAt(22050, 1, 22050 * 600, 440, 0.3), 22050, 1));
    std::string command = "oggenc -Q -q -1 -o '" + dir.file("song.ogg") + "' '" + wav + "'";
    ASSERT_EQ(system(command.c_str()), 0);
    remove(wav.c_str());
    std::string ogg = readBytes(dir.file("song.ogg"));
    for (const char* name : {"guitar.ogg", "rhythm.ogg", "bass.ogg", "keys.ogg", "drums.ogg", "vocals.ogg", "crowd.ogg"})
        ASSERT_TRUE(writeBytes(dir.file(name), ogg));
    size_t before = mallinfo2().uordblks;
    std::unique_ptr<TMixedAudioProvider> mix(openSongAudio(dir.path().c_str(), TStemFallbacks()));
    ASSERT_EQ(mix->stemCount(), 8);
    while (mix->preloadDone() < mix->preloadTotal())
        mix->doPreloadStep();
    mix->setPause(0);
    short out[1024 * 2];
    int frames = 0;
    for (int block = 0; block < 430; block++)  // ten seconds
        frames += mix->read(out, 1024);
    EXPECT_EQ(frames, 430 * 1024);
    size_t held = mallinfo2().uordblks - before;
    EXPECT_LT(held, 8 * ogg.size() + (16u << 20)) << held;
}

}  // namespace

// A `.chart` names its audio in [Song]: those files stand in for stems without a file of their
// own name, and only inside the song folder.
TEST(SongStems, AChartsStreamKeysFillInMissingStems)
{
    TTempDir dir;
    ASSERT_TRUE(writeBytes(dir.file("notes.chart"),
                           "[Song]\r\n{\r\n  Resolution = 192\r\n  MusicStream = \"backing.ogg\"\r\n"
                           "  GuitarStream = \"C:\\\\Songs\\\\lead.ogg\"\r\n"
                           "  DrumStream = \"../drums.ogg\"\r\n  BassStream = \"bass.ogg\"\r\n}\r\n"));
    ASSERT_TRUE(writeBytes(dir.file("backing.ogg"), "x"));
    ASSERT_TRUE(writeBytes(dir.file("lead.ogg"), "x"));
    ASSERT_TRUE(writeBytes(dir.file("bass.mp3"), "x"));  // found by its own name first
    TStemFallbacks streams = chartAudioStreams(dir.path().c_str());
    ASSERT_EQ(streams.size(), 4u);
    TSongStem stems[ROLE_COUNT];
    int count = findSongStems(dir.path().c_str(), streams, stems);
    std::vector<std::string> got;
    for (int k = 0; k < count; k++)
        got.push_back(std::string(stemRoleName(stems[k].role)) + "=" +
                      std::string(stems[k].path).substr(dir.path().size() + 1));
    EXPECT_EQ(got, (std::vector<std::string>{"song=backing.ogg", "bass=bass.mp3"}));
    // A MIDI chart names no audio.
    ASSERT_TRUE(writeBytes(dir.file("notes.mid"), "MThd"));
    EXPECT_TRUE(chartAudioStreams(dir.path().c_str()).empty());
}

// A chart's stream key that names a stem found by its own name, or a second name of one
// (a path through "./", a symbolic link), plays that file once: the song sounds exactly as
// without the key, not twice as loud.
TEST(SongStems, AFileNamedForTwoRolesIsMixedOnce)
{
    resetAudioState();
    TTempDir source;
    ASSERT_TRUE(writeWavFile(source.file("tone.wav"), toneAt(44100, 2, 22050, 440, 0.2), 44100, 2));
    ASSERT_TRUE(encodeStem(source.file("tone.wav"), source.file("tone.ogg"), "vorbis"));
    ASSERT_TRUE(writeWavFile(source.file("low.wav"), toneAt(44100, 2, 22050, 110, 0.2), 44100, 2));
    ASSERT_TRUE(encodeStem(source.file("low.wav"), source.file("low.ogg"), "vorbis"));
    struct {
        const char* what;
        const char* stem;       // the tone's file, beside song.ogg
        const char* streamKey;  // the [Song] line naming it (or the song) for a second role
        const char* link;       // a symbolic link to the stem, when not null
    } cases[] = {
        {"BassStream names the rhythm stem", "rhythm.ogg", "BassStream = \"rhythm.ogg\"", nullptr},
        {"RhythmStream names the bass stem through ./", "bass.ogg", "RhythmStream = \"./bass.ogg\"", nullptr},
        {"DrumStream names the backing track", "rhythm.ogg", "DrumStream = \"song.ogg\"", nullptr},
        {"a bass stem linked to the rhythm stem", "rhythm.ogg", "", "bass.ogg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TTempDir plain, named;
        for (TTempDir* dir : {&plain, &named}) {
            ASSERT_TRUE(writeBytes(dir->file(c.stem), readBytes(source.file("tone.ogg"))));
            ASSERT_TRUE(writeBytes(dir->file("song.ogg"), readBytes(source.file("low.ogg"))));
        }
        if (c.link) {
            ASSERT_EQ(symlink(c.stem, named.file(c.link).c_str()), 0);
        }
        ASSERT_TRUE(writeBytes(named.file("notes.chart"),
                               std::string("[Song]\r\n{\r\n  Resolution = 192\r\n  ") + c.streamKey + "\r\n}\r\n"));
        std::unique_ptr<TMixedAudioProvider> once(openSongAudio(plain.path().c_str(), TStemFallbacks()));
        std::unique_ptr<TMixedAudioProvider> twice(
            openSongAudio(named.path().c_str(), chartAudioStreams(named.path().c_str())));
        EXPECT_EQ(twice->stemCount(), once->stemCount());
        once->setPause(0);
        twice->setPause(0);
        std::vector<short> single = playWhole(once.get(), 1024);
        std::vector<short> mixed = playWhole(twice.get(), 1024);
        ASSERT_EQ(mixed.size(), single.size());
        EXPECT_NEAR(channelRms(mixed, 0, 2205, 19845), channelRms(single, 0, 2205, 19845), 1.0);
        EXPECT_TRUE(mixed == single);
    }
}

// The audio thread never waits on the heap: once a song plays, mixing its stems allocates
// nothing, whatever their rates and however the device's blocks fall. The resampler's buffers
// are sized before play, so the bytes the heap hands out stay the same to the end of the song.
TEST(SongStems, MixingResampledStemsAllocatesNothingOncePlaying)
{
    resetAudioState();
    TTempDir dir;
    struct {
        const char* name;
        int rate;
    } stems[] = {{"song.wav", 8000},   {"guitar.wav", 11025}, {"rhythm.wav", 22050}, {"keys.wav", 24000},
                 {"drums.wav", 32000}, {"vocals.wav", 48000}, {"crowd.wav", 96000}};
    const int seconds = 30;
    for (const auto& s : stems)
        ASSERT_TRUE(writeWavFile(dir.file(s.name), toneAt(s.rate, 1, s.rate * seconds, 440, 0.1), s.rate, 1));
    std::unique_ptr<TMixedAudioProvider> mix(openSongAudio(dir.path().c_str(), TStemFallbacks()));
    ASSERT_EQ(mix->stemCount(), 7);
    while (mix->preloadDone() < mix->preloadTotal())
        mix->doPreloadStep();
    mix->seek(-1);
    mix->setPause(0);
    static short out[MIX_PIECE_FRAMES * 2];
    const int blocks[] = {1024, 1024, 4096, 1024, 37, 1024, 2048, 512, 1024, 4096};
    mix->read(out, 1024);  // the lead-in frame
    size_t before = mallinfo2().uordblks;
    long frames = 0;
    for (int k = 0; !mix->reachedEnd(); k++)
        frames += mix->read(out, blocks[k % 10]);
    size_t after = mallinfo2().uordblks;
    EXPECT_NEAR(frames, 44100L * seconds, 10);
    EXPECT_EQ(after, before);
}
