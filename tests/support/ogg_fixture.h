// Small audio fixtures for the audio tests: temporary folders, generated sample data, Ogg Vorbis
// files encoded with oggenc, and a reference decode of them with libvorbisfile.
#pragma once
#include <string>
#include <vector>

// A fresh folder under the system's temporary directory, removed with its contents at the end.
class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    const std::string& path() const { return dir; }
    std::string file(const std::string& name) const { return dir + "/" + name; }

private:
    std::string dir;
};

// Changes the working directory for the lifetime of the object.
class TWorkingDir {
public:
    explicit TWorkingDir(const std::string& path);
    ~TWorkingDir();

private:
    std::string previous;
};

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
