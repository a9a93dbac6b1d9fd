/*
 * Generates stereo test audio, encodes it to Ogg Vorbis and decodes it again for comparison.
 * writeOggFile() builds a WAV image in memory, saves it beside the target through writeBytes() and
 * has the oggenc program convert it. decodeOggFile() reads such a file back through libvorbisfile
 * into the same interleaved 16-bit layout.
 */
#include "support/ogg_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>


std::vector<short> toneSamples(int frames, double frequency, double amplitude)
{
    std::vector<short> samples((size_t)frames * 2);
    for (int i = 0; i < frames; i++) {
        double t = i / 44100.0;
        samples[2 * i] = (short)(amplitude * 32767 * sin(2 * M_PI * frequency * t));
        // The right channel leads by 1 radian, so swapped or merged channels show up.
        samples[2 * i + 1] = (short)(amplitude * 32767 * sin(2 * M_PI * frequency * t + 1.0));
    }
    return samples;
}

std::vector<short> noiseSamples(int frames, unsigned seed, double amplitude)
{
    std::vector<short> samples((size_t)frames * 2);
    unsigned state = seed;
    for (short& s : samples) {
        state = state * 1664525u + 1013904223u;
        // The top 16 bits, 0 to 65535, are shifted to -32768 to 32767; the unsigned subtraction
        // wraps below zero and the cast to int restores the sign.
        s = (short)(amplitude * (int)((state >> 16) - 32768));
    }
    return samples;
}

static void put32(std::string& out, unsigned value)
{
    for (int i = 0; i < 4; i++)
        out += (char)((value >> (8 * i)) & 0xFF);
}

static void put16(std::string& out, unsigned value)
{
    out += (char)(value & 0xFF);
    out += (char)((value >> 8) & 0xFF);
}

bool writeOggFile(const std::string& path, const std::vector<short>& samples)
{
    std::string wav = "RIFF";
    unsigned dataBytes = (unsigned)(samples.size() * 2);
    // The RIFF size leaves out its own first 8 bytes: 44 header bytes - 8 = 36, plus the data. Two
    // frames hold 8 data bytes, giving 44.
    put32(wav, 36 + dataBytes);
    wav += "WAVEfmt ";
    put32(wav, 16);
    put16(wav, 1);
    put16(wav, 2);
    put32(wav, 44100);
    put32(wav, 44100 * 4);
    put16(wav, 4);
    put16(wav, 16);
    wav += "data";
    put32(wav, dataBytes);
    for (short s : samples)
        put16(wav, (unsigned short)s);
    std::string wavPath = path + ".wav";
    if (!writeBytes(wavPath, wav))
        return false;
    // The fixed serial number (-s) keeps the stream's serial from varying between runs.
    std::string command = "oggenc -Q -q 3 -s 1234 -o '" + path + "' '" + wavPath + "'";
    bool ok = system(command.c_str()) == 0;
    unlink(wavPath.c_str());
    return ok;
}

bool writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), (std::streamsize)bytes.size());
    return (bool)out;
}

std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<short> decodeOggFile(const std::string& path)
{
    std::vector<short> samples;
    OggVorbis_File file;
    if (ov_fopen(path.c_str(), &file) != 0)
        return samples;
    char buffer[8192];
    int bitstream = 0;
    // Negative results, such as a gap in the data, are skipped, but 64 of them in total end the
    // loop.
    for (int errors = 0; errors < 64;) {
        long got = ov_read(&file, buffer, sizeof buffer, 0, 2, 1, &bitstream);
        if (got == 0)
            break;
        if (got < 0) {
            errors++;
            continue;
        }
        size_t old = samples.size();
        // ov_read returns bytes, so half that number of 16-bit samples is added.
        samples.resize(old + (size_t)got / 2);
        memcpy(samples.data() + old, buffer, (size_t)got);
    }
    ov_clear(&file);
    return samples;
}
