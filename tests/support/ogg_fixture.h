// Small audio fixtures for the audio tests: temporary folders, generated sample data, Ogg Vorbis
// files encoded with oggenc, and a reference decode of them with libvorbisfile.
#pragma once
#include "support/temp_dir.h"
#include <string>
#include <vector>

// Interleaved stereo: a sine on the left and the same at another phase on the right.
std::vector<short> toneSamples(int frames, double frequency, double amplitude);

// Interleaved stereo white noise from a fixed seed: it compresses badly, so files get big.
std::vector<short> noiseSamples(int frames, unsigned seed, double amplitude);

// Encodes interleaved 44100 Hz stereo samples to an Ogg Vorbis file with oggenc.
bool writeOggFile(const std::string& path, const std::vector<short>& samples);
bool writeBytes(const std::string& path, const std::string& bytes);
std::string readBytes(const std::string& path);

// Every sample of an Ogg file as libvorbisfile decodes it (empty when it does not open).
std::vector<short> decodeOggFile(const std::string& path);
