// Stream providers: the music of the current song, delivered to the mixer as 16-bit stereo frames
// at 44100 Hz, and the song position the play loop times its notes against. Stems come in any
// of four codecs, rates and channel counts and are brought to that format on the way.
//
// Two threads use a provider: the main thread builds it, preloads it, seeks, pauses and mutes;
// the audio thread reads frames and deletes a provider that has been replaced. Values both
// threads touch are atomic words; each stem also has a mutex over its decoder and file image.
#pragma once
#include <atomic>
#include <cstdint>
#include <cstdio>

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

const int AUDIO_FREQUENCY = 44100;
const int PRELOAD_CHUNK = 16384;  // bytes of file copied per preload step

// Song positions: frames to milliseconds, truncating (-132300 frames = -3000 ms).
inline int framesToMs(int frames) { return (int)((int64_t)frames * 10 / 441); }
// And back: milliseconds to frames.
inline int msToFrames(int ms) { return (int)((int64_t)ms * 441 / 10); }

// Samples are kept within -32767..32767 so that negating a sample never overflows.
inline int clampSample(int value) { return value < -32767 ? -32767 : (value > 32767 ? 32767 : value); }

// The abstract stream; the base class is silent, never ends and needs no loading.
class TAudioProvider {
public:
    virtual ~TAudioProvider() {}
    virtual void seek(int frame) { (void)frame; }  // negative: that many frames of lead-in
    virtual int read(short* buffer, int frames) { (void)buffer; (void)frames; return 0; }
    virtual int reachedEnd() { return 0; }
    virtual int position() { return 0; }  // ms, as of the last updatePosition()
    virtual void updatePosition() {}
    virtual int preloadTotal() { return 1; }  // bytes of file to load
    virtual int preloadDone() { return 1; }   // loading is complete once done >= total
    virtual void doPreloadStep() {}
    virtual void setEnabled(int on, int stem) { (void)on; (void)stem; }
    virtual void setPause(int paused) { (void)paused; }
};

// The in-memory image of one stem file (the coded file, never decoded audio). The decoder only ever sees the first `loaded` bytes,
// which equal the file's; the rest is copied in on demand or by preload steps.
struct OGGFileInfo {
    unsigned char* fileData = nullptr;  // exactly fileSize bytes, owned
    int fileSize = 0;                   // 0: absent, empty or no memory
    int readPos = 0;                    // decoder's position, 0..fileSize
    int loaded = 0;                     // bytes copied so far, 0..fileSize
    FILE* file = nullptr;               // open while copying is unfinished

    void copyChunk();      // copies up to PRELOAD_CHUNK bytes at `loaded`; closes the file at its end
    void finishLoading();  // no file left: whatever was not copied reads as zeros
    void doPreloadStep();
};

// The decoder's data source over OGGFileInfo, in ov_callbacks order.
size_t OGG_read(void* destination, size_t itemSize, size_t itemCount, void* info);
int OGG_seek(void* info, ogg_int64_t offset, int whence);
int OGG_close(void* info);
long OGG_tell(void* info);
extern const ov_callbacks callbacks;

// How a stem file is coded; chosen by the file's content, never by its name.
enum EStemCodec { CODEC_NONE = 0, CODEC_VORBIS, CODEC_OPUS, CODEC_MP3, CODEC_WAV };
const char* stemCodecName(EStemCodec codec);  // "vorbis", "opus", "mp3", "wav"; "" for none
// The codec the first bytes of a file announce (Ogg pages are looked into for Vorbis or Opus).
EStemCodec sniffStemCodec(const unsigned char* head, int length);

struct soxr;

// One stem of a song: a file image decoded by one codec, brought to 44100 Hz stereo. Mono plays
// on both sides, more channels are mixed down, other rates go through the resampler. Never fails
// outward: a missing, empty or undecodable file gives a stem that is silent and ended from the
// start, and error() says why.
//
// Decoding and resampling run on the audio thread inside read(), under the stem's mutex, as the
// Vorbis decoder always did: everything they need (decoder state, libsoxr's resampler, the
// scratch blocks) is made when the stem opens on the main thread and reused block after block,
// so the audio thread waits for nothing but this stem's own mutex. The resampler's buffers and
// the Vorbis decoder's page buffer are grown there to the most play can ask of them, so playing
// allocates nothing (bench-audio_mix counts it). Keeping them there, rather than on
// a thread of their own, keeps the position exact: a stem's frames are made when the mixer
// takes them.
class TStemProvider : public TAudioProvider {
public:
    ~TStemProvider() override;
    void seek(int frame) override;
    int read(short* buffer, int frames) override;
    int reachedEnd() override { return ended.load(std::memory_order_acquire) ? 1 : 0; }
    int position() override { return msPos.load(std::memory_order_relaxed); }
    void updatePosition() override;
    int preloadTotal() override;
    int preloadDone() override;
    void doPreloadStep() override;

    // What the file holds, as found when it opened.
    EStemCodec codec() const { return stemCodec; }
    int sourceRate() const { return rate; }
    int sourceChannels() const { return fileChannels; }
    const char* error() const { return errorText; }  // null when the stem decodes
    // Length in frames at the source rate, -1 when unknown. May decode the whole file (MP3 is
    // measured by scanning it): main thread, before play.
    long long sourceLength();

protected:
    explicit TStemProvider(const char* fileName);
    // Called by a codec's constructor once its decoder is open on fileInfo: sets up the channel
    // mix-down and the resampler. Fails (and closes the decoder) on an unusable rate or layout.
    // `channels` is what decodeFrames writes; fileChannels, when given, what the file holds
    // (a decoder that mixes down itself writes fewer).
    void startDecoding(EStemCodec codec, int rate, int channels, const signed char* sides,
                       int fileChannels = 0);
    void failDecoding(const char* reason);
    void closeDecoder();  // codecs call it from their destructors (it calls releaseDecoder)

    // The codec, called with the mutex held. decodeFrames writes up to `frames` frames of
    // native interleaved 16-bit samples and returns the frames written, 0 at the end of the
    // stream or below 0 for a recoverable error.
    virtual int decodeFrames(short* out, int frames) = 0;
    virtual bool rewindDecoder() = 0;
    virtual void releaseDecoder() = 0;
    virtual long long decoderLength() { return -1; }
    int decodedChannels() const { return channels; }

    OGGFileInfo fileInfo;
    std::atomic<bool> decoderOpen{false};

private:
    TStemProvider(const TStemProvider&) = delete;
    TStemProvider& operator=(const TStemProvider&) = delete;
    int pullStereo(short* out, int frames);
    int readSource(short* out, int frames);
    int readResampled(short* out, int frames);
    bool primeResampler();
    void restart();

    EStemCodec stemCodec = CODEC_NONE;
    int rate = 0;
    int channels = 0;
    int fileChannels = 0;
    const char* errorText = nullptr;
    signed char side[8] = {};        // per source channel: 0 left, 1 right, 2 both, 3 left out
    short* native = nullptr;         // one chunk of source frames, all channels
    soxr* resampler = nullptr;       // null when the stem is at 44100 Hz already
    short* pending = nullptr;        // stereo source frames waiting for the resampler
    int pendingStart = 0;
    int pendingCount = 0;
    int skipOutput = 0;              // resampled frames of priming silence still to drop
    long long sourceFrames = 0;      // source frames handed to the resampler since the start
    long long outputFrames = 0;      // song frames it gave back
    std::atomic<bool> ended{true};
    std::atomic<int> framePos{0};    // frames delivered since the song start; negative in a lead-in
    std::atomic<int> msPos{0};
    void* mutex;                     // guards fileInfo, the decoder, the resampler and framePos
};

// One Ogg Vorbis stem.
class TOGGProvider : public TStemProvider {
public:
    explicit TOGGProvider(const char* fileName);
    ~TOGGProvider() override;

protected:
    int decodeFrames(short* out, int frames) override;
    bool rewindDecoder() override;
    void releaseDecoder() override;
    long long decoderLength() override;

private:
    OggVorbis_File decoder;
    int bitstream = 0;
};

// Opens a stem file with the decoder its content calls for: Ogg Vorbis, Ogg Opus, MP3 or WAV
// (PCM of 8, 16, 24 or 32 bits, or 32-bit float). A missing or unknown file gives a silent,
// ended stem whose error() says why. The caller owns the result.
TStemProvider* openStemFile(const char* fileName);
// For the codecs: which side each channel of a `channels`-channel file plays on, in the Vorbis
// and Opus channel order or the WAV one; null for a layout that is not supported.
const signed char* stemChannelSides(int channels, bool wavOrder);

// Stem roles by the community's file names, in the order a song's stems are mixed.
enum EStemRole {
    ROLE_SONG, ROLE_GUITAR, ROLE_RHYTHM, ROLE_BASS, ROLE_KEYS,
    ROLE_DRUMS, ROLE_DRUMS_1, ROLE_DRUMS_2, ROLE_DRUMS_3, ROLE_DRUMS_4,
    ROLE_VOCALS, ROLE_VOCALS_1, ROLE_VOCALS_2, ROLE_CROWD, ROLE_PREVIEW,
    ROLE_COUNT
};
const char* stemRoleName(int role);       // "song", "drums_2", ...
int stemRoleByName(const char* name);     // case-insensitive; -1 for none

// Instrument numbers for setEnabled (0 Guitar, 1 Bass, 2 Drum); STEM_SONG is never muted.
enum { STEM_GUITAR = 0, STEM_BASS = 1, STEM_DRUMS = 2, STEM_SONG = 3, STEM_COUNT = 4 };

// A song's stems mixed by the stem volumes. Created paused with every stem audible. Its
// position follows the longest stem still playing and it ends when the last stem ends.
// setEnabled(on, instrument) mutes or unmutes that instrument's stems: Guitar its guitar stem,
// Bass its bass stem (else rhythm), Drum every drum stem. A stem that is the only one sounding is
// never muted, nor are the backing track and the crowd unless they stand for an instrument too:
// one stem may stand for several roles (a chart that names rhythm.ogg as its bass audio). It is
// then read and mixed once, at the level of its first role in mix order, and muted while any
// instrument of its roles is muted.
class TMixedAudioProvider : public TAudioProvider {
public:
    // The classic four stems ("guitar", "rhythm", "drums", "song"); null counts as absent.
    TMixedAudioProvider(TAudioProvider* guitar, TAudioProvider* rhythm, TAudioProvider* drums,
                        TAudioProvider* song);
    // Any stems by role (at most one per role; ROLE_PREVIEW is not mixed). The same stem may be
    // given again under another role it stands for. Takes ownership.
    TMixedAudioProvider(const int* roles, TAudioProvider* const* stems, int count);
    ~TMixedAudioProvider() override;
    void seek(int frame) override;
    int read(short* out, int frames) override;  // audio thread only
    int reachedEnd() override;
    int position() override;
    void updatePosition() override;
    int preloadTotal() override;
    int preloadDone() override;
    void doPreloadStep() override;
    void setEnabled(int on, int stem) override;
    void setPause(int paused) override { this->paused.store(paused, std::memory_order_relaxed); }

    int stemCount() const { return count; }
    int stemRole(int k) const { return entries[k].role; }  // its first role in mix order
    TAudioProvider* stem(int k) const { return entries[k].stem; }

private:
    TMixedAudioProvider(const TMixedAudioProvider&) = delete;
    TMixedAudioProvider& operator=(const TMixedAudioProvider&) = delete;
    void setUp(const int* roles, TAudioProvider* const* stems, int stemCount);
    void join(int role, TAudioProvider* stem);
    void finishSetUp();
    int mixPiece(short* out, int frames);
    int stemGain(int k, int* divisor) const;

    struct TEntry {
        int role;              // its first role, which sets its level
        unsigned roles;        // bit r: it stands for role r
        TAudioProvider* stem;
        short* scratch;        // one piece of this stem's frames, made with the mix
        unsigned instruments;  // bit i: instrument i's misses mute it
    };
    TEntry entries[ROLE_COUNT];
    int count = 0;
    bool hasBass = false;
    std::atomic<uint32_t> enabledMask{0xF};  // bit i: instrument i's stems audible
    std::atomic<int> paused{1};
};

// Frames the mix reads from each stem at a time; larger requests are read in pieces.
const int MIX_PIECE_FRAMES = 4096;

// The provider the mixer plays (never null) and one that was replaced and waits for the audio
// thread to delete it at the start of its next block.
extern TAudioProvider* const nullAudioProvider;
extern std::atomic<TAudioProvider*> currentAudioProvider;
extern std::atomic<TAudioProvider*> cleanupAudioProvider;

// Main thread only: makes `provider` current (null means nullAudioProvider) and hands the old
// one to the audio thread for deletion. Ownership of both passes to the audio side.
void setNewAudioProvider(TAudioProvider* provider);
// Main thread only: makes `wrapper`, which has taken ownership of the current provider and
// plays through it, current in its place. The wrapped provider is not deleted.
void wrapCurrentAudioProvider(TAudioProvider* wrapper);
// Audio thread, at the start of a block: deletes the provider waiting in cleanupAudioProvider.
void runAudioProviderCleanup();
