#include "audio/audioProvider.h"

#include <SDL.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "device/audio_wiz.h"
#include "device/system_wiz.h"
#include "settings/settings.h"

// ---- the file image and its decoder callbacks ----

void OGGFileInfo::copyChunk()
{
    int want = fileSize - loaded;
    if (want > PRELOAD_CHUNK)
        want = PRELOAD_CHUNK;
    size_t got = want > 0 ? fread(fileData + loaded, 1, (size_t)want, file) : 0;
    loaded += (int)got;
    if (got == 0) {
        fclose(file);
        file = nullptr;
    }
}

// A file that turned out shorter than measured (truncated while we read it) leaves a tail that
// was never copied; it is zeroed so that the decoder sees defined bytes, then counts as loaded.
void OGGFileInfo::finishLoading()
{
    if (loaded < fileSize)
        memset(fileData + loaded, 0, (size_t)(fileSize - loaded));
    loaded = fileSize;
}

void OGGFileInfo::doPreloadStep()
{
    if (!file)
        finishLoading();
    else
        copyChunk();
}

size_t OGG_read(void* destination, size_t itemSize, size_t itemCount, void* source)
{
    OGGFileInfo* info = static_cast<OGGFileInfo*>(source);
    if (itemSize == 0 || itemCount == 0)
        return 0;
    size_t available = (size_t)(info->fileSize - info->readPos);
    size_t request = itemCount > available / itemSize ? available : itemSize * itemCount;
    while ((size_t)info->loaded < (size_t)info->readPos + request) {
        if (info->file)
            info->copyChunk();
        else
            info->finishLoading();
    }
    if (request > 0)
        memcpy(destination, info->fileData + info->readPos, request);
    info->readPos += (int)request;
    return request / itemSize;
}

int OGG_seek(void* source, ogg_int64_t offset, int whence)
{
    OGGFileInfo* info = static_cast<OGGFileInfo*>(source);
    int64_t delta = (int32_t)(uint32_t)(offset & 0xFFFFFFFF);  // the low 32 bits, as stdio would
    int64_t target;
    switch (whence) {
    case SEEK_SET: target = delta; break;
    case SEEK_CUR: target = info->readPos + delta; break;
    case SEEK_END: target = info->fileSize + delta; break;
    default: return -1;
    }
    if (target < 0 || target > info->fileSize)
        return -1;
    info->readPos = (int)target;
    return 0;
}

// The provider owns the buffer and the file; closing the decoder only rewinds.
int OGG_close(void* source)
{
    static_cast<OGGFileInfo*>(source)->readPos = 0;
    return 0;
}

long OGG_tell(void* source)
{
    return static_cast<OGGFileInfo*>(source)->readPos;
}

const ov_callbacks callbacks = {OGG_read, OGG_seek, OGG_close, OGG_tell};

// ---- one Ogg stem ----

TOGGProvider::TOGGProvider(const char* fileName)
{
    memset(&decoder, 0, sizeof decoder);
    mutex = createMutex();
    FILE* file = fileName ? fopen(fileName, "rb") : nullptr;
    if (!file)
        return;
    long length = -1;
    if (fseek(file, 0, SEEK_END) == 0)
        length = ftell(file);
    if (length < 1 || length > INT_MAX || fseek(file, 0, SEEK_SET) != 0) {
        fclose(file);
        return;
    }
    fileInfo.fileData = static_cast<unsigned char*>(malloc((size_t)length));
    if (!fileInfo.fileData) {
        fclose(file);
        return;
    }
    fileInfo.fileSize = (int)length;
    fileInfo.file = file;
    // The decoder's header parsing pulls the first chunks in through OGG_read.
    if (ov_open_callbacks(&fileInfo, &decoder, nullptr, 0, callbacks) == 0)
        decoderOpen.store(true, std::memory_order_release);
}

TOGGProvider::~TOGGProvider()
{
    closeDecoder();
    free(fileInfo.fileData);
    if (fileInfo.file)
        fclose(fileInfo.file);
    destroyMutex(mutex);
}

void TOGGProvider::closeDecoder()
{
    if (decoderOpen.load(std::memory_order_relaxed)) {
        ov_clear(&decoder);
        decoderOpen.store(false, std::memory_order_release);
    }
}

void TOGGProvider::seek(int frame)
{
    lockMutex(mutex);
    if (decoderOpen.load(std::memory_order_relaxed))
        ov_pcm_seek(&decoder, frame < 0 ? 0 : frame);
    framePos.store(frame, std::memory_order_relaxed);
    unlockMutex(mutex);
}

// A run of decoder errors this long without any audio means the data is beyond repair; the
// stem then ends instead of keeping the audio thread spinning.
static const int maxDecodeErrorsInARow = 64;

int TOGGProvider::read(short* buffer, int frames)
{
    if (frames <= 0)
        return 0;
    lockMutex(mutex);
    int pos = framePos.load(std::memory_order_relaxed);
    if (pos < 0) {
        // Lead-in: silence, and the part of this block after the song start is not carried over.
        int next = pos + frames;
        framePos.store(next > 0 ? 0 : next, std::memory_order_relaxed);
        unlockMutex(mutex);
        return 0;
    }
    int wanted = frames * 4;
    int filled = 0;
    int errors = 0;
    char* bytes = reinterpret_cast<char*>(buffer);
    while (filled < wanted && decoderOpen.load(std::memory_order_relaxed)) {
        long got = ov_read(&decoder, bytes + filled, wanted - filled, 0, 2, 1, &bitstream);
        if (got > 0) {
            filled += (int)got;
            errors = 0;
        } else if (got == 0 || ++errors >= maxDecodeErrorsInARow) {
            closeDecoder();
        }
    }
    int count = filled / 4;
    framePos.store(pos + count, std::memory_order_relaxed);
    unlockMutex(mutex);
    return count;
}

void TOGGProvider::updatePosition()
{
    msPos.store(framesToMs(framePos.load(std::memory_order_relaxed)), std::memory_order_relaxed);
}

int TOGGProvider::preloadTotal()
{
    lockMutex(mutex);
    int total = fileInfo.fileSize == 0 ? 1 : fileInfo.fileSize;
    unlockMutex(mutex);
    return total;
}

int TOGGProvider::preloadDone()
{
    lockMutex(mutex);
    int done = fileInfo.fileSize == 0 ? 1 : fileInfo.loaded;
    unlockMutex(mutex);
    return done;
}

void TOGGProvider::doPreloadStep()
{
    lockMutex(mutex);
    if (fileInfo.fileSize > 0)
        fileInfo.doPreloadStep();
    unlockMutex(mutex);
}

// ---- the mix of a song's stems ----

short* internBuffer = nullptr;
int internBufferSize = 0;

TMixedAudioProvider::TMixedAudioProvider(TAudioProvider* guitar, TAudioProvider* rhythm,
                                         TAudioProvider* drums, TAudioProvider* song)
    : stems{guitar, rhythm, drums, song}
{
}

TMixedAudioProvider::~TMixedAudioProvider()
{
    for (TAudioProvider* stem : stems)
        delete stem;
}

void TMixedAudioProvider::seek(int frame)
{
    for (TAudioProvider* stem : stems)
        if (stem)
            stem->seek(frame);
}

// Reads `frames` of one instrument stem into the scratch block and, when the stem is audible,
// adds it to `out` at volume / 10. Returns the larger of `count` and the frames it added.
int TMixedAudioProvider::mixStem(int stem, short* out, int frames, int volume, int count)
{
    int got = stems[stem] ? stems[stem]->read(internBuffer, frames) : 0;
    if (got < 0)
        got = 0;
    if (got > frames)
        got = frames;
    // With no backing track playing the guitar stem carries the song, so it stays audible even
    // while muted: a song whose whole mix is in "guitar.ogg" never falls silent on a miss.
    bool audible = (enabledMask.load(std::memory_order_relaxed) >> stem) & 1;
    if (stem == STEM_GUITAR && count == 0)
        audible = true;
    if (!audible)
        return count;
    for (int i = 0; i < got * 2; i++)
        out[i] = (short)clampSample(out[i] + internBuffer[i] * volume / 10);
    return got > count ? got : count;
}

int TMixedAudioProvider::read(short* out, int frames)
{
    if (paused.load(std::memory_order_relaxed) || frames <= 0)
        return 0;
    int bytes = frames * 4;
    if (internBufferSize < bytes) {
        free(internBuffer);
        internBuffer = static_cast<short*>(malloc((size_t)bytes));
        internBufferSize = internBuffer ? bytes : 0;
        if (!internBuffer)
            return 0;
    }
    int n = stems[STEM_SONG] ? stems[STEM_SONG]->read(out, frames) : 0;
    if (n < 0)
        n = 0;
    if (n > frames)
        n = frames;
    memset(out + n * 2, 0, (size_t)(frames - n) * 4);
    int rhythm = rhythmVolume.load(std::memory_order_relaxed);
    for (int i = 0; i < n * 2; i++)
        out[i] = (short)clampSample(out[i] * rhythm / 5);
    int count = n;
    count = mixStem(STEM_GUITAR, out, frames, guitarVolume.load(std::memory_order_relaxed), count);
    count = mixStem(STEM_BASS, out, frames, bassVolume.load(std::memory_order_relaxed), count);
    count = mixStem(STEM_DRUMS, out, frames, drumVolume.load(std::memory_order_relaxed), count);
    return count;
}

static int stemEnded(TAudioProvider* stem)
{
    return stem ? stem->reachedEnd() : 1;
}

int TMixedAudioProvider::reachedEnd()
{
    return stemEnded(stems[STEM_SONG]) && stemEnded(stems[STEM_GUITAR]);
}

int TMixedAudioProvider::position()
{
    TAudioProvider* reference = stemEnded(stems[STEM_SONG]) ? stems[STEM_GUITAR] : stems[STEM_SONG];
    return reference ? reference->position() : 0;
}

void TMixedAudioProvider::updatePosition()
{
    static const int order[STEM_COUNT] = {STEM_GUITAR, STEM_BASS, STEM_SONG, STEM_DRUMS};
    for (int s : order)
        if (stems[s])
            stems[s]->updatePosition();
}

int TMixedAudioProvider::preloadTotal()
{
    int total = 0;
    for (TAudioProvider* stem : stems)
        if (stem)
            total += stem->preloadTotal();
    return total;
}

int TMixedAudioProvider::preloadDone()
{
    int done = 0;
    for (TAudioProvider* stem : stems)
        if (stem)
            done += stem->preloadDone();
    return done;
}

// One step of the first stem still loading, guitar first, so the files load one after another.
void TMixedAudioProvider::doPreloadStep()
{
    for (TAudioProvider* stem : stems)
        if (stem && stem->preloadDone() < stem->preloadTotal()) {
            stem->doPreloadStep();
            return;
        }
}

void TMixedAudioProvider::setEnabled(int on, int stem)
{
    if (stem < 0 || stem >= STEM_COUNT)
        return;
    if (on)
        enabledMask.fetch_or(1u << stem, std::memory_order_relaxed);
    else
        enabledMask.fetch_and(~(1u << stem), std::memory_order_relaxed);
}

// ---- the current provider and its handover to the audio thread ----

static TAudioProvider silentProvider;
TAudioProvider* const nullAudioProvider = &silentProvider;
std::atomic<TAudioProvider*> currentAudioProvider{&silentProvider};
std::atomic<TAudioProvider*> cleanupAudioProvider{nullptr};

void runAudioProviderCleanup()
{
    TAudioProvider* old = cleanupAudioProvider.exchange(nullptr, std::memory_order_acq_rel);
    if (old && old != nullAudioProvider)
        delete old;
}

// The provider becomes current first and the old one is handed over second: in this order the
// audio thread never finds the provider that is still current waiting for deletion, and it
// deletes the old one only at the start of a block, after it has stopped reading it.
void setNewAudioProvider(TAudioProvider* provider)
{
    if (!provider)
        provider = nullAudioProvider;
    TAudioProvider* old = currentAudioProvider.load(std::memory_order_relaxed);
    if (provider == old)
        return;
    if (!audioOutputRunning()) {
        // No audio thread: this thread is the only reader, so it may tidy up itself.
        runAudioProviderCleanup();
    } else {
        // Two handovers within one block: let the audio thread take the first one before the
        // second is queued. It starts a block every 23 ms; the limit only guards a stalled device.
        for (int waited = 0; waited < 1000 && cleanupAudioProvider.load(std::memory_order_acquire); waited++)
            SDL_Delay(1);
    }
    currentAudioProvider.store(provider, std::memory_order_release);
    TAudioProvider* stale = cleanupAudioProvider.exchange(old, std::memory_order_acq_rel);
    (void)stale;  // only after a stalled device; it may still be in use, so it is left alone
}
