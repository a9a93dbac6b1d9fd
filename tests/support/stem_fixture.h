// Stem files of every codec, rate and channel count for the audio tests, generated from sine
// tones: WAV written here, Vorbis, Opus and MP3 encoded from it with oggenc, opusenc and lame.
#pragma once
#include <string>
#include <vector>

class TAudioProvider;

// Interleaved frames of `channels` channels at `rate`: the same sine on every channel.
std::vector<short> toneAt(int rate, int channels, int frames, double frequency, double amplitude);

// A WAV file of these samples: integer PCM of 8, 16, 24 or 32 bits, or 32-bit float.
bool writeWavFile(const std::string& path, const std::vector<short>& samples, int rate, int channels,
                  int bits = 16, bool isFloat = false);

// Encodes a WAV file as "vorbis" (oggenc), "opus" (opusenc) or "mp3" (lame); "wav" copies it.
bool encodeStem(const std::string& wavPath, const std::string& outPath, const std::string& codec);

// Every frame a stem plays (44100 Hz stereo), read in blocks of `block` frames from its start.
std::vector<short> playWhole(TAudioProvider* stem, int block);

// The frequency of the tone on one channel (0 left, 1 right) of stereo 44100 Hz samples, from
// the rising zero crossings between the frames `from` and `to`; 0 when there are too few.
double toneFrequency(const std::vector<short>& stereo, int channel, int from, int to);

// Root mean square of one channel between two frames.
double channelRms(const std::vector<short>& stereo, int channel, int from, int to);
