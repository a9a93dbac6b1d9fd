/*
 * Makes audio files for tests and measures what is played back. Samples from toneAt() go through
 * writeWavFile() into a WAV that encodeStem() hands to a command-line encoder. playWhole() drains
 * a stem into interleaved stereo samples, which toneFrequency() and channelRms() then measure.
 */
#include "support/stem_fixture.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "audio/audio_provider.h"
#include "support/ogg_fixture.h"

std::vector<short> toneAt(int rate, int channels, int frames, double frequency, double amplitude)
{
    std::vector<short> samples((size_t)frames * channels);
    for (int i = 0; i < frames; i++) {
        // The amplitude is a fraction of full scale: 0.5 peaks near 16384, and above 1 the value
        // no longer fits a short.
        short value = (short)lround(amplitude * 32767 * sin(2 * M_PI * frequency * i / rate));
        for (int c = 0; c < channels; c++)
            samples[(size_t)i * channels + c] = value;
    }
    return samples;
}

static void put(std::string& out, unsigned value, int bytes)
{
    // Lowest byte first, as RIFF requires: 0x1234 in 2 bytes becomes 0x34, 0x12.
    for (int i = 0; i < bytes; i++)
        out += (char)((value >> (8 * i)) & 0xFF);
}

bool writeWavFile(const std::string& path, const std::vector<short>& samples, int rate, int channels,
                  int bits, bool isFloat)
{
    int bytes = bits / 8;
    unsigned dataBytes = (unsigned)(samples.size() * bytes);
    std::string wav = "RIFF";
    // The RIFF size counts what follows it: 4 for "WAVE", 24 for the format chunk and 8 for the
    // data chunk's header make 36, plus the samples.
    put(wav, 36 + dataBytes, 4);
    wav += "WAVEfmt ";
    put(wav, 16, 4);
    // Format tag 3 is IEEE float, 1 is integer PCM.
    put(wav, isFloat ? 3 : 1, 2);
    put(wav, (unsigned)channels, 2);
    put(wav, (unsigned)rate, 4);
    put(wav, (unsigned)(rate * channels * bytes), 4);
    put(wav, (unsigned)(channels * bytes), 2);
    put(wav, (unsigned)bits, 2);
    wav += "data";
    put(wav, dataBytes, 4);
    for (short s : samples) {
        // Writes four bytes a sample whatever bits says, so a float file needs bits = 32 for its
        // header to agree.
        if (isFloat) {
            float f = s / 32768.0f;
            unsigned word;
            memcpy(&word, &f, 4);
            put(wav, word, 4);
        } else if (bits == 8) {
            // 8-bit WAV samples are unsigned with silence at 128: -32768 becomes 0, 0 becomes 128
            // and 32767 becomes 255.
            put(wav, (unsigned)((s >> 8) + 128), 1);
        } else {
            // The 16-bit value in the top bits, the rest zero.
            put(wav, (unsigned)(int)s << (bits - 16), bytes);
        }
    }
    return writeBytes(path, wav);
}

bool encodeStem(const std::string& wavPath, const std::string& outPath, const std::string& codec)
{
    // The quotes keep a path with spaces in one piece, so a path must not contain a single quote
    // itself. The fixed serial (-s) keeps oggenc from choosing a random one for each file.
    std::string command;
    if (codec == "vorbis")
        command = "oggenc -Q -q 4 -s 77 -o '" + outPath + "' '" + wavPath + "'";
    else if (codec == "opus")
        command = "opusenc --quiet --bitrate 128 '" + wavPath + "' '" + outPath + "'";
    else if (codec == "mp3")
        command = "lame --quiet -b 160 '" + wavPath + "' '" + outPath + "'";
    else
        command = "cp '" + wavPath + "' '" + outPath + "'";
    // An encoder that is not installed makes the shell return a nonzero status, so the result is
    // false.
    return system(command.c_str()) == 0;
}

std::vector<short> playWhole(TAudioProvider* stem, int block)
{
    std::vector<short> out;
    std::vector<short> buffer((size_t)block * 2);
    while (stem->preloadDone() < stem->preloadTotal())
        stem->doPreloadStep();
    // The limit ends the loop even for a stem that never reports its end.
    for (int guard = 0; guard < 10000000; guard++) {
        int got = stem->read(buffer.data(), block);
        if (got <= 0)
            break;
        // got counts frames, and each frame is two samples.
        out.insert(out.end(), buffer.begin(), buffer.begin() + (long)got * 2);
    }
    return out;
}

double toneFrequency(const std::vector<short>& stereo, int channel, int from, int to)
{
    int frames = (int)(stereo.size() / 2);
    if (to > frames)
        to = frames;
    double first = -1, last = -1;
    int crossings = 0;
    for (int i = from + 1; i < to; i++) {
        int a = stereo[2 * (i - 1) + channel], b = stereo[2 * i + channel];
        if (a < 0 && b >= 0) {
            // Places the crossing between two samples by linear interpolation: -100 at frame 9 and
            // 300 at frame 10 give 9 + 100 / 400 = 9.25.
            double at = i - 1 + (double)-a / (b - a);
            // The first crossing only opens the span, so crossings counts the whole periods
            // between first and last.
            if (first < 0)
                first = at;
            else
                crossings++;
            last = at;
        }
    }
    // Ten periods over 1000 frames give 10 * 44100 / 1000 = 441 Hz.
    return crossings < 2 ? 0 : crossings * 44100.0 / (last - first);
}

double channelRms(const std::vector<short>& stereo, int channel, int from, int to)
{
    int frames = (int)(stereo.size() / 2);
    if (to > frames)
        to = frames;
    double sum = 0;
    for (int i = from; i < to; i++)
        sum += (double)stereo[2 * i + channel] * stereo[2 * i + channel];
    return to > from ? sqrt(sum / (to - from)) : 0;
}
