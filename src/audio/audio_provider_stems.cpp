// One stem of a song, any codec: the file image, the lead-in and position count, the channel
// mix-down to stereo and the resampler to the output rate. The codecs (audio_provider_codecs.cpp) only
// decode what the image holds.
#include "audio/audio_provider.h"

#include <soxr.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "device/system_wiz.h"

// libsoxr's "high quality" recipe: 20-bit precision, passes what lies below 91 % of the lower
// Nyquist frequency (20 kHz at 44100 Hz) and keeps what would fold back at least 88 dB down, at
// a cost well below decoding. One thread, its default: soxr_process never starts threads.
static soxr_t makeResampler(int rate)
{
    soxr_error_t error = nullptr;
    soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
    // No dither: the mix adds the stems in 16 bits anyway, and the same song always gives the
    // same samples however the blocks fall.
    io.flags |= SOXR_NO_DITHER;
    soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    soxr_t resampler = soxr_create(rate, AUDIO_FREQUENCY, 2, &error, &io, &quality, nullptr);
    return error ? nullptr : resampler;
}

static const short silence[2 * 256] = {};

// Source frames decoded per step; the scratch blocks are made this big when the stem opens.
static const int chunkFrames = 1024;
// Rates a stem may have; outside them the file is taken for broken.
static const int lowestRate = 4000;
static const int highestRate = 384000;
static const int mostChannels = 8;

TStemProvider::TStemProvider(const char* fileName)
{
    mutex = createMutex();
    FILE* file = fileName ? fopen(fileName, "rb") : nullptr;
    if (!file) {
        errorText = "cannot open the file";
        return;
    }
    long length = -1;
    if (fseek(file, 0, SEEK_END) == 0)
        length = ftell(file);
    if (length < 1 || length > INT_MAX || fseek(file, 0, SEEK_SET) != 0) {
        fclose(file);
        errorText = length == 0 ? "the file is empty" : "cannot read the file";
        return;
    }
    fileInfo.fileData = static_cast<unsigned char*>(malloc((size_t)length));
    if (!fileInfo.fileData) {
        fclose(file);
        errorText = "no memory for the file";
        return;
    }
    fileInfo.fileSize = (int)length;
    fileInfo.file = file;
}

TStemProvider::~TStemProvider()
{
    // The codec's destructor has closed its decoder already.
    if (resampler)
        soxr_delete(resampler);
    free(native);
    free(pending);
    free(fileInfo.fileData);
    if (fileInfo.file)
        fclose(fileInfo.file);
    destroyMutex(mutex);
}

void TStemProvider::failDecoding(const char* reason)
{
    if (!errorText)
        errorText = reason;
    closeDecoder();
    ended.store(true, std::memory_order_release);
}

void TStemProvider::closeDecoder()
{
    if (decoderOpen.load(std::memory_order_relaxed)) {
        releaseDecoder();
        decoderOpen.store(false, std::memory_order_release);
    }
}

// Which side each source channel plays on, by the usual channel orders: Vorbis and Opus put the
// centre second (L C R, L C R SL SR LFE ...), WAV third (L R C LFE SL SR ...). The low-frequency
// channel is left out; a centre plays on both sides.
static const signed char vorbisSides[9][8] = {
    {}, {2}, {0, 1}, {0, 2, 1}, {0, 1, 0, 1}, {0, 2, 1, 0, 1}, {0, 2, 1, 0, 1, 3},
    {0, 2, 1, 0, 1, 2, 3}, {0, 2, 1, 0, 1, 0, 1, 3}};
static const signed char wavSides[9][8] = {
    {}, {2}, {0, 1}, {0, 1, 2}, {0, 1, 0, 1}, {0, 1, 2, 0, 1}, {0, 1, 2, 3, 0, 1},
    {0, 1, 2, 3, 2, 0, 1}, {0, 1, 2, 3, 0, 1, 0, 1}};

const signed char* stemChannelSides(int channels, bool wavOrder)
{
    if (channels < 1 || channels > mostChannels)
        return nullptr;
    return wavOrder ? wavSides[channels] : vorbisSides[channels];
}

void TStemProvider::startDecoding(EStemCodec codec, int sourceRate, int sourceChannels,
                                  const signed char* sides, int channelsInFile)
{
    stemCodec = codec;
    rate = sourceRate;
    channels = sourceChannels;
    fileChannels = channelsInFile > 0 ? channelsInFile : sourceChannels;
    decoderOpen.store(true, std::memory_order_relaxed);
    if (rate < lowestRate || rate > highestRate)
        return failDecoding("unsupported sample rate");
    if (channels < 1 || channels > mostChannels || !sides)
        return failDecoding("unsupported channel count");
    memcpy(side, sides, (size_t)channels);
    native = static_cast<short*>(malloc(sizeof(short) * chunkFrames * (size_t)channels));
    pending = static_cast<short*>(malloc(sizeof(short) * chunkFrames * 2));
    if (!native || !pending)
        return failDecoding("no memory for the decoder");
    if (rate != AUDIO_FREQUENCY && !primeResampler())
        return failDecoding("no memory for the resampler");
    ended.store(false, std::memory_order_release);
}

// libsoxr keeps its samples in buffers that grow when a call needs more room than they have,
// and never shrink. How far each one must grow depends on how the calls fall, so a short run of
// play-like calls can leave one short, to be grown by the audio thread minutes into the song.
// Play never hands the resampler more than a chunk of source frames, nor asks for more than a
// piece of the mix (readResampled caps both), and one burst of silence far larger than that, in
// one call, grows its input and output buffers past anything those calls can need; the play-like
// calls that follow (a chunk at a time, with room for a whole piece or a single frame) grow the
// buffers between its stages. All of it here, on the main thread, before the song plays.
static const int primingBurstFrames = 4 * MIX_PIECE_FRAMES;

// A fresh resampler that has already run two seconds of silence, its buffers sized for play as
// above. Whole seconds in at the source rate are exactly as many seconds out, so the silence still
// held back (skipOutput frames) is dropped before the song's first frame, and the song starts
// exactly as from a new resampler. (soxr_clear would give the grown buffers back.)
bool TStemProvider::primeResampler()
{
    if (resampler)
        soxr_delete(resampler);
    resampler = makeResampler(rate);
    short* out = static_cast<short*>(malloc(sizeof(short) * 2 * primingBurstFrames));
    short* zeros = static_cast<short*>(calloc(2 * (size_t)primingBurstFrames, sizeof(short)));
    if (!resampler || !out || !zeros) {
        free(out);
        free(zeros);
        return false;
    }
    const int seconds = 2;
    const int total = seconds * rate;  // at least 8000 frames, the burst at most 16384
    size_t used = 0, got = 0;
    size_t burst = total < primingBurstFrames ? (size_t)total : primingBurstFrames;
    soxr_process(resampler, zeros, burst, &used, out, primingBurstFrames, &got);
    long long made = (long long)got;
    bool stuck = used == 0 && got == 0;
    for (int fed = (int)used, step = 0; fed < total && !stuck; step++) {
        size_t want = total - fed < chunkFrames ? (size_t)(total - fed) : chunkFrames;
        size_t room = step % 2 ? 1 : MIX_PIECE_FRAMES;
        soxr_process(resampler, zeros, want, &used, out, room, &got);
        fed += (int)used;
        made += (long long)got;
        stuck = used == 0 && got == 0;
    }
    free(out);
    free(zeros);
    skipOutput = seconds * AUDIO_FREQUENCY - (int)made;
    sourceFrames = outputFrames = 0;
    return !stuck && skipOutput >= 0;
}

// ---- decoding to stereo ----

// Source frames to stereo: mono on both sides, two channels as they are, more averaged per side.
static void toStereo(const short* in, int frames, int channels, const signed char* side, short* out)
{
    if (channels == 2) {
        memcpy(out, in, sizeof(short) * 2 * (size_t)frames);
        return;
    }
    for (int f = 0; f < frames; f++) {
        const short* frame = in + (size_t)f * channels;
        if (channels == 1) {
            out[2 * f] = out[2 * f + 1] = frame[0];
            continue;
        }
        int left = 0, right = 0, leftCount = 0, rightCount = 0;
        for (int c = 0; c < channels; c++) {
            if (side[c] == 0 || side[c] == 2) {
                left += frame[c];
                leftCount++;
            }
            if (side[c] == 1 || side[c] == 2) {
                right += frame[c];
                rightCount++;
            }
        }
        out[2 * f] = (short)(leftCount ? left / leftCount : 0);
        out[2 * f + 1] = (short)(rightCount ? right / rightCount : 0);
    }
}

// A run of decoder errors this long without any audio means the data is beyond repair; the
// stem then ends instead of keeping the audio thread spinning.
static const int maxDecodeErrorsInARow = 64;

// Up to `frames` (at most chunkFrames) source frames as stereo; 0 once the decoder has ended.
int TStemProvider::pullStereo(short* out, int frames)
{
    for (int errors = 0; decoderOpen.load(std::memory_order_relaxed);) {
        short* target = channels == 2 ? out : native;
        int got = decodeFrames(target, frames);
        if (got > 0) {
            if (got > frames)
                got = frames;
            if (channels != 2)
                toStereo(native, got, channels, side, out);
            return got;
        }
        if (got == 0 || ++errors >= maxDecodeErrorsInARow)
            closeDecoder();
    }
    return 0;
}

// A stem at the output rate: decoded straight into the caller's block.
int TStemProvider::readSource(short* out, int frames)
{
    int filled = 0;
    while (filled < frames) {
        int want = frames - filled < chunkFrames ? frames - filled : chunkFrames;
        int got = pullStereo(out + 2 * filled, want);
        if (got <= 0)
            break;
        filled += got;
    }
    if (!decoderOpen.load(std::memory_order_relaxed))
        ended.store(true, std::memory_order_release);
    return filled;
}

// A stem at another rate: source frames wait in `pending` for the resampler. After the last
// one, silence flushes the filter until the output has the source's length at the new rate.
int TStemProvider::readResampled(short* out, int frames)
{
    int filled = 0;
    while (filled < frames) {
        if (pendingCount == 0 && decoderOpen.load(std::memory_order_relaxed)) {
            pendingStart = 0;
            pendingCount = pullStereo(pending, chunkFrames);
            sourceFrames += pendingCount;
        }
        const short* in = pending + 2 * pendingStart;
        size_t inFrames = (size_t)pendingCount;
        // At most a piece of the mix per call: the resampler's buffers were sized for that.
        size_t room = (size_t)(frames - filled < MIX_PIECE_FRAMES ? frames - filled : MIX_PIECE_FRAMES);
        if (pendingCount == 0) {
            long long total = (sourceFrames * AUDIO_FREQUENCY + rate / 2) / rate;
            if (outputFrames >= total) {
                ended.store(true, std::memory_order_release);
                break;
            }
            if (skipOutput == 0 && (long long)room > total - outputFrames)
                room = (size_t)(total - outputFrames);
            in = silence;
            inFrames = 256;
        }
        size_t used = 0, made = 0;
        soxr_process(resampler, in, inFrames, &used, out + 2 * filled, room, &made);
        if (pendingCount > 0) {
            pendingStart += (int)used;
            pendingCount -= (int)used;
        }
        int keep = (int)made;
        if (skipOutput > 0) {
            // The priming silence still held back comes first.
            int skip = keep < skipOutput ? keep : skipOutput;
            memmove(out + 2 * filled, out + 2 * (filled + skip), sizeof(short) * 2 * (size_t)(keep - skip));
            skipOutput -= skip;
            keep -= skip;
        }
        filled += keep;
        outputFrames += keep;
        if (used == 0 && made == 0)
            break;  // the resampler took nothing and gave nothing: do not spin
    }
    return filled;
}

int TStemProvider::read(short* buffer, int frames)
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
    int count = 0;
    if (!ended.load(std::memory_order_relaxed))
        count = resampler ? readResampled(buffer, frames) : readSource(buffer, frames);
    framePos.store(pos + count, std::memory_order_relaxed);
    unlockMutex(mutex);
    return count;
}

// Back to the first frame: the decoder rewound and the resampler emptied.
void TStemProvider::restart()
{
    if (!rewindDecoder())
        return;
    pendingStart = pendingCount = 0;
    if (resampler && !primeResampler()) {
        failDecoding("no memory for the resampler");
        return;
    }
    ended.store(false, std::memory_order_release);
}

// A stem that played to its end stays ended: its decoder is closed for good. A frame past the
// start (only tools ask for one) is reached by decoding from the start, so every codec and the
// resampler land on exactly the same frame.
void TStemProvider::seek(int frame)
{
    lockMutex(mutex);
    if (decoderOpen.load(std::memory_order_relaxed)) {
        restart();
        short skip[2 * chunkFrames];
        for (int left = frame; left > 0;) {
            int want = left < chunkFrames ? left : chunkFrames;
            int got = resampler ? readResampled(skip, want) : readSource(skip, want);
            if (got <= 0)
                break;
            left -= got;
        }
    }
    framePos.store(frame, std::memory_order_relaxed);
    unlockMutex(mutex);
}

void TStemProvider::updatePosition()
{
    msPos.store(framesToMs(framePos.load(std::memory_order_relaxed)), std::memory_order_relaxed);
}

int TStemProvider::preloadTotal()
{
    lockMutex(mutex);
    int total = fileInfo.fileSize == 0 ? 1 : fileInfo.fileSize;
    unlockMutex(mutex);
    return total;
}

int TStemProvider::preloadDone()
{
    lockMutex(mutex);
    int done = fileInfo.fileSize == 0 ? 1 : fileInfo.loaded;
    unlockMutex(mutex);
    return done;
}

void TStemProvider::doPreloadStep()
{
    lockMutex(mutex);
    if (fileInfo.fileSize > 0)
        fileInfo.doPreloadStep();
    unlockMutex(mutex);
}

long long TStemProvider::sourceLength()
{
    lockMutex(mutex);
    long long length = decoderOpen.load(std::memory_order_relaxed) ? decoderLength() : -1;
    unlockMutex(mutex);
    return length;
}
