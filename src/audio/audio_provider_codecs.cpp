// The four stem codecs over a stem's file image: Ogg Vorbis (libvorbisfile), Ogg Opus
// (libopusfile), MP3 (libmpg123) and WAV (read here). Each decodes to 16-bit samples in the
// file's own rate and channels; TStemProvider does the rest. Which codec opens a file is decided
// by its first bytes, so a ".ogg" that holds MP3 plays as MP3.
#include "audio/audio_provider.h"

#include <mpg123.h>
#include <opus/opusfile.h>

#include <cstdlib>
#include <cstring>
#include <sys/types.h>

const char* stemCodecName(EStemCodec codec)
{
    switch (codec) {
    case CODEC_VORBIS: return "vorbis";
    case CODEC_OPUS: return "opus";
    case CODEC_MP3: return "mp3";
    case CODEC_WAV: return "wav";
    default: return "";
    }
}

static bool contains(const unsigned char* data, int length, const char* text, int textLength)
{
    for (int i = 0; i + textLength <= length; i++)
        if (memcmp(data + i, text, (size_t)textLength) == 0)
            return true;
    return false;
}

// An MPEG audio frame header: 11 sync bits, a known version and layer, a usable bit rate and
// sampling rate.
static bool mpegFrameHeader(const unsigned char* p)
{
    return p[0] == 0xFF && (p[1] & 0xE0) == 0xE0 && ((p[1] >> 3) & 3) != 1 && ((p[1] >> 1) & 3) != 0 &&
           (p[2] >> 4) != 15 && ((p[2] >> 2) & 3) != 3;
}

EStemCodec sniffStemCodec(const unsigned char* head, int length)
{
    if (length >= 4 && memcmp(head, "OggS", 4) == 0) {
        // The first page carries the stream's identification header.
        if (contains(head, length, "\x01vorbis", 7))
            return CODEC_VORBIS;
        if (contains(head, length, "OpusHead", 8))
            return CODEC_OPUS;
        return CODEC_NONE;
    }
    if (length >= 12 && memcmp(head, "RIFF", 4) == 0 && memcmp(head + 8, "WAVE", 4) == 0)
        return CODEC_WAV;
    if (length >= 3 && memcmp(head, "ID3", 3) == 0)
        return CODEC_MP3;
    if (length >= 3 && mpegFrameHeader(head))
        return CODEC_MP3;
    return CODEC_NONE;
}

// ---- Ogg Vorbis ----

// An Ogg page: a 27-byte header, up to 255 lacing values and up to 255 x 255 bytes of data.
static const long largestOggPage = 27 + 255 + 255 * 255;

TOGGProvider::TOGGProvider(const char* fileName) : TStemProvider(fileName)
{
    memset(&decoder, 0, sizeof decoder);
    if (fileInfo.fileSize == 0)
        return;
    // The decoder's header parsing pulls the first chunks in through OGG_read.
    if (ov_open_callbacks(&fileInfo, &decoder, nullptr, 0, callbacks) != 0) {
        failDecoding("not an Ogg Vorbis stream");
        return;
    }
    decoderOpen.store(true, std::memory_order_relaxed);
    vorbis_info* info = ov_info(&decoder, -1);
    if (!info) {
        failDecoding("no Vorbis stream information");
        return;
    }
    startDecoding(CODEC_VORBIS, (int)info->rate, info->channels,
                  stemChannelSides(info->channels, false));
    // The decoder copies the file into its page buffer a small read at a time, and the buffer
    // grows whenever an unfinished page and the next read do not fit: on the audio thread, at
    // the first page larger than any before. Grown here to hold the largest page Ogg allows
    // with a read beside it, it never has to grow again.
    ogg_sync_buffer(&decoder.oy, largestOggPage + 8192);
}

TOGGProvider::~TOGGProvider()
{
    closeDecoder();
}

int TOGGProvider::decodeFrames(short* out, int frames)
{
    int frameBytes = 2 * decodedChannels();
    long got = ov_read(&decoder, reinterpret_cast<char*>(out), frames * frameBytes, 0, 2, 1, &bitstream);
    if (got <= 0)
        return (int)got;
    return (int)(got / frameBytes);
}

bool TOGGProvider::rewindDecoder()
{
    return ov_pcm_seek(&decoder, 0) == 0;
}

void TOGGProvider::releaseDecoder()
{
    ov_clear(&decoder);
}

long long TOGGProvider::decoderLength()
{
    ogg_int64_t frames = ov_pcm_total(&decoder, -1);
    return frames < 0 ? -1 : (long long)frames;
}

// ---- Ogg Opus ----

// Opus always decodes at 48 kHz. Up to eight channels (in the Vorbis order) are mixed down like
// every other codec's; a larger layout is left to libopusfile's own stereo mix-down.
class TOpusProvider : public TStemProvider {
public:
    explicit TOpusProvider(const char* fileName);
    ~TOpusProvider() override { closeDecoder(); }

protected:
    int decodeFrames(short* out, int frames) override
    {
        int link = 0;
        int got = ownMixDown ? op_read(decoder, out, frames * decodedChannels(), &link)
                             : op_read_stereo(decoder, out, frames * 2);
        if (got > 0 && ownMixDown && op_channel_count(decoder, link) != decodedChannels())
            return -1;  // a chained stream whose layout changed: skipped
        return got < 0 ? -1 : got;
    }
    bool rewindDecoder() override { return op_pcm_seek(decoder, 0) == 0; }
    void releaseDecoder() override
    {
        op_free(decoder);
        decoder = nullptr;
    }
    long long decoderLength() override
    {
        ogg_int64_t frames = op_pcm_total(decoder, -1);
        return frames < 0 ? -1 : (long long)frames;
    }

private:
    OggOpusFile* decoder = nullptr;
    bool ownMixDown = false;
};

static int opusRead(void* source, unsigned char* destination, int bytes)
{
    return (int)OGG_read(destination, 1, (size_t)(bytes < 0 ? 0 : bytes), source);
}

static int opusSeek(void* source, opus_int64 offset, int whence)
{
    return OGG_seek(source, offset, whence);
}

static opus_int64 opusTell(void* source)
{
    return OGG_tell(source);
}

static const OpusFileCallbacks opusCallbacks = {opusRead, opusSeek, opusTell, nullptr};

TOpusProvider::TOpusProvider(const char* fileName) : TStemProvider(fileName)
{
    if (fileInfo.fileSize == 0)
        return;
    int error = 0;
    decoder = op_open_callbacks(&fileInfo, &opusCallbacks, nullptr, 0, &error);
    if (!decoder) {
        failDecoding("not an Ogg Opus stream");
        return;
    }
    decoderOpen.store(true, std::memory_order_relaxed);
    int channels = op_channel_count(decoder, -1);
    ownMixDown = stemChannelSides(channels, false) != nullptr;
    if (ownMixDown)
        startDecoding(CODEC_OPUS, 48000, channels, stemChannelSides(channels, false));
    else
        startDecoding(CODEC_OPUS, 48000, 2, stemChannelSides(2, false), channels);
}

// ---- MP3 ----

class TMP3Provider : public TStemProvider {
public:
    explicit TMP3Provider(const char* fileName);
    ~TMP3Provider() override
    {
        closeDecoder();
        if (handle)
            mpg123_delete(handle);
    }

protected:
    int decodeFrames(short* out, int frames) override;
    bool rewindDecoder() override { return mpg123_seek(handle, 0, SEEK_SET) >= 0; }
    void releaseDecoder() override { mpg123_close(handle); }
    long long decoderLength() override
    {
        if (mpg123_scan(handle) != MPG123_OK)
            return -1;
        off_t frames = mpg123_length(handle);
        return frames < 0 ? -1 : (long long)frames;
    }

private:
    mpg123_handle* handle = nullptr;
    int channelCount = 0;
};

static ssize_t mp3Read(void* source, void* destination, size_t bytes)
{
    return (ssize_t)OGG_read(destination, 1, bytes, source);
}

static off_t mp3Seek(void* source, off_t offset, int whence)
{
    if (OGG_seek(source, offset, whence) != 0)
        return -1;
    return OGG_tell(source);
}

TMP3Provider::TMP3Provider(const char* fileName) : TStemProvider(fileName)
{
    if (fileInfo.fileSize == 0)
        return;
    int error = 0;
    handle = mpg123_new(nullptr, &error);
    if (!handle) {
        failDecoding("no MP3 decoder");
        return;
    }
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // Every rate the decoder knows, as 16-bit samples, mono or stereo as the file has it.
    mpg123_format_none(handle);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; i++)
        mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_replace_reader_handle(handle, mp3Read, mp3Seek, nullptr) != MPG123_OK ||
        mpg123_open_handle(handle, &fileInfo) != MPG123_OK) {
        failDecoding("not an MP3 stream");
        return;
    }
    decoderOpen.store(true, std::memory_order_relaxed);
    long rate = 0;
    int encoding = 0;
    if (mpg123_getformat(handle, &rate, &channelCount, &encoding) != MPG123_OK ||
        encoding != MPG123_ENC_SIGNED_16) {
        failDecoding("no MP3 frame found");
        return;
    }
    startDecoding(CODEC_MP3, (int)rate, channelCount, stemChannelSides(channelCount, false));
}

int TMP3Provider::decodeFrames(short* out, int frames)
{
    size_t done = 0;
    int frameBytes = 2 * channelCount;
    int result = mpg123_read(handle, reinterpret_cast<unsigned char*>(out), (size_t)(frames * frameBytes), &done);
    if (done >= (size_t)frameBytes)
        return (int)(done / (size_t)frameBytes);
    if (result == MPG123_DONE)
        return 0;
    if (result == MPG123_NEW_FORMAT) {
        // A change of layout in the middle of a file is not followed: it ends the stem.
        long rate = 0;
        int newChannels = 0, encoding = 0;
        mpg123_getformat(handle, &rate, &newChannels, &encoding);
        return rate == sourceRate() && newChannels == channelCount ? -1 : 0;
    }
    return -1;
}

// ---- WAV ----

class TWAVProvider : public TStemProvider {
public:
    explicit TWAVProvider(const char* fileName);
    ~TWAVProvider() override
    {
        closeDecoder();
        free(bytes);
    }

protected:
    int decodeFrames(short* out, int frames) override;
    bool rewindDecoder() override
    {
        framesRead = 0;
        return true;
    }
    void releaseDecoder() override {}
    long long decoderLength() override { return dataFrames; }

private:
    bool parse(int* rate, int* channels, const char** reason);

    int format = 0;      // 1 integer PCM, 3 float
    int bits = 0;
    int blockAlign = 0;
    int dataStart = 0;
    long long dataFrames = 0;
    long long framesRead = 0;
    unsigned char* bytes = nullptr;  // one chunk of frames as stored
};

static unsigned get16(const unsigned char* p) { return p[0] | (p[1] << 8); }
static unsigned get32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | ((unsigned)p[3] << 24); }

// Walks the RIFF chunks for "fmt " and "data". A data chunk longer than the file (a file cut
// short) plays what is there.
bool TWAVProvider::parse(int* rate, int* channels, const char** reason)
{
    unsigned char head[40];
    *reason = "not a WAV file";
    if (OGG_read(head, 1, 12, &fileInfo) != 12)
        return false;
    bool haveFormat = false;
    for (;;) {
        if (OGG_read(head, 1, 8, &fileInfo) != 8)
            return false;
        long long size = get32(head + 4);
        long long start = OGG_tell(&fileInfo);
        if (memcmp(head, "fmt ", 4) == 0) {
            if (size < 16 || OGG_read(head, 1, size >= 40 ? 40 : (size_t)size, &fileInfo) < 16)
                return false;
            format = (int)get16(head);
            *channels = (int)get16(head + 2);
            *rate = (int)get32(head + 4);
            blockAlign = (int)get16(head + 12);
            bits = (int)get16(head + 14);
            if (format == 0xFFFE && size >= 40)
                format = (int)get16(head + 24);  // the sub-format's leading code
            haveFormat = true;
        } else if (memcmp(head, "data", 4) == 0) {
            if (!haveFormat)
                return false;
            *reason = "unsupported WAV sample format";
            bool integer = format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
            bool floating = format == 3 && bits == 32;
            if ((!integer && !floating) || *channels < 1 || blockAlign != *channels * bits / 8)
                return false;
            long long available = fileInfo.fileSize - start;
            if (size > available)
                size = available;
            dataStart = (int)start;
            dataFrames = size / blockAlign;
            return true;
        }
        // Chunks are padded to an even length. A chunk said to run past the end of the file
        // ends the walk here: the seek takes 32-bit offsets, and a size near 4 GiB would wrap
        // back onto this chunk's own header and walk it forever.
        long long next = start + size + (size & 1);
        if (next > fileInfo.fileSize || OGG_seek(&fileInfo, next, SEEK_SET) != 0)
            return false;
    }
}

static const int wavChunkFrames = 1024;

TWAVProvider::TWAVProvider(const char* fileName) : TStemProvider(fileName)
{
    if (fileInfo.fileSize == 0)
        return;
    int rate = 0, channels = 0;
    const char* reason = nullptr;
    if (!parse(&rate, &channels, &reason)) {
        failDecoding(reason);
        return;
    }
    bytes = static_cast<unsigned char*>(malloc((size_t)wavChunkFrames * (size_t)blockAlign));
    if (!bytes) {
        failDecoding("no memory for the decoder");
        return;
    }
    decoderOpen.store(true, std::memory_order_relaxed);
    startDecoding(CODEC_WAV, rate, channels, stemChannelSides(channels, true));
}

static short wavSample(const unsigned char* p, int format, int bits)
{
    if (format == 3) {
        float value;
        memcpy(&value, p, 4);
        float scaled = value * 32767.0f;
        if (!(scaled == scaled))
            return 0;  // not a number
        return (short)(scaled > 32767.0f ? 32767 : scaled < -32767.0f ? -32767 : (int)scaled);
    }
    switch (bits) {
    case 8: return (short)((p[0] - 128) * 256);
    case 16: return (short)get16(p);
    case 24: return (short)(get16(p + 1));
    default: return (short)get16(p + 2);
    }
}

int TWAVProvider::decodeFrames(short* out, int frames)
{
    long long left = dataFrames - framesRead;
    if (frames > wavChunkFrames)
        frames = wavChunkFrames;
    if (left < frames)
        frames = (int)left;
    if (frames <= 0)
        return 0;
    if (OGG_seek(&fileInfo, dataStart + framesRead * blockAlign, SEEK_SET) != 0)
        return 0;
    size_t got = OGG_read(bytes, (size_t)blockAlign, (size_t)frames, &fileInfo);
    int channels = blockAlign / (bits / 8);
    int step = bits / 8;
    for (size_t f = 0; f < got; f++)
        for (int c = 0; c < channels; c++)
            out[f * channels + c] = wavSample(bytes + f * blockAlign + c * step, format, bits);
    framesRead += (long long)got;
    return (int)got;
}

// ---- choosing the codec ----

// A stem that could not be opened at all: silent and ended, with the reason.
class TSilentStem : public TStemProvider {
public:
    TSilentStem(const char* fileName, const char* reason) : TStemProvider(fileName)
    {
        if (fileInfo.fileSize > 0)
            failDecoding(reason);
    }

protected:
    int decodeFrames(short*, int) override { return 0; }
    bool rewindDecoder() override { return false; }
    void releaseDecoder() override {}
};

TStemProvider* openStemFile(const char* fileName)
{
    unsigned char head[256];
    int length = 0;
    if (FILE* file = fileName ? fopen(fileName, "rb") : nullptr) {
        length = (int)fread(head, 1, sizeof head, file);
        fclose(file);
    }
    switch (sniffStemCodec(head, length)) {
    case CODEC_VORBIS: return new TOGGProvider(fileName);
    case CODEC_OPUS: return new TOpusProvider(fileName);
    case CODEC_MP3: return new TMP3Provider(fileName);
    case CODEC_WAV: return new TWAVProvider(fileName);
    default: return new TSilentStem(fileName, "not Ogg Vorbis, Ogg Opus, MP3 or WAV");
    }
}
