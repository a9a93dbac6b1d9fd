// Stream providers: the music of the current song, delivered to the mixer as 16-bit stereo frames
// at 44100 Hz, and the song position the play loop times its notes against.
//
// Two threads use a provider: the main thread builds it, preloads it, seeks, pauses and mutes;
// the audio thread reads frames and deletes a provider that has been replaced. Values both
// threads touch are atomic words; each Ogg stem also has a mutex over its decoder and file image.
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

// The in-memory image of one stem file. The decoder only ever sees the first `loaded` bytes,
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

// One Ogg Vorbis stem (44100 Hz stereo). Never fails outward: a missing, empty or non-Ogg file
// gives a stem that is silent and ended from the start.
class TOGGProvider : public TAudioProvider {
public:
    explicit TOGGProvider(const char* fileName);
    ~TOGGProvider() override;
    void seek(int frame) override;
    int read(short* buffer, int frames) override;
    int reachedEnd() override { return decoderOpen.load(std::memory_order_acquire) ? 0 : 1; }
    int position() override { return msPos.load(std::memory_order_relaxed); }
    void updatePosition() override;
    int preloadTotal() override;
    int preloadDone() override;
    void doPreloadStep() override;

private:
    TOGGProvider(const TOGGProvider&) = delete;
    TOGGProvider& operator=(const TOGGProvider&) = delete;
    void closeDecoder();

    OGGFileInfo fileInfo;
    std::atomic<bool> decoderOpen{false};
    OggVorbis_File decoder;
    int bitstream = 0;
    std::atomic<int> framePos{0};  // frames delivered since the song start; negative in a lead-in
    std::atomic<int> msPos{0};
    void* mutex;  // guards fileInfo, decoder and decoderOpen changes, and framePos updates
};

enum { STEM_GUITAR = 0, STEM_BASS = 1, STEM_DRUMS = 2, STEM_SONG = 3, STEM_COUNT = 4 };

// A song's four stems mixed by the stem volumes. Created paused with every stem audible.
class TMixedAudioProvider : public TAudioProvider {
public:
    // Takes ownership of the stems ("guitar.ogg", "rhythm.ogg", "drums.ogg", "song.ogg"); a null
    // stem counts as absent.
    TMixedAudioProvider(TAudioProvider* guitar, TAudioProvider* rhythm, TAudioProvider* drums,
                        TAudioProvider* song);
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

private:
    TMixedAudioProvider(const TMixedAudioProvider&) = delete;
    TMixedAudioProvider& operator=(const TMixedAudioProvider&) = delete;
    int mixStem(int stem, short* out, int frames, int volume, int count);

    TAudioProvider* stems[STEM_COUNT];
    std::atomic<uint32_t> enabledMask{0xF};  // bit 3 is never consulted: the backing always plays
    std::atomic<int> paused{1};
};

// The mix's scratch block, used only inside TMixedAudioProvider::read on the audio thread. It
// grows to the largest block asked for and then stays, so steady play never allocates.
extern short* internBuffer;
extern int internBufferSize;  // bytes

// The provider the mixer plays (never null) and one that was replaced and waits for the audio
// thread to delete it at the start of its next block.
extern TAudioProvider* const nullAudioProvider;
extern std::atomic<TAudioProvider*> currentAudioProvider;
extern std::atomic<TAudioProvider*> cleanupAudioProvider;

// Main thread only: makes `provider` current (null means nullAudioProvider) and hands the old
// one to the audio thread for deletion. Ownership of both passes to the audio side.
void setNewAudioProvider(TAudioProvider* provider);
// Audio thread, at the start of a block: deletes the provider waiting in cleanupAudioProvider.
void runAudioProviderCleanup();
