// chordvolt-inspect's audio parts: what the game finds and decodes in a song folder ("audio"),
// what it plays ("mix", through the game's own decoders, resampler and mixer), and the stem
// lines of "check".
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "audio/mixer.h"
#include "audio/audio_provider.h"
#include "audio/practice_provider.h"
#include "audio/song_stems.h"
#include "chart/chart_load.h"
#include "chart_checker.h"
#include "settings/settings.h"

namespace {

bool isDirectory(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string jsonText(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += (char)c;
        } else if (c < 0x20) {
            char escape[8];
            snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += (char)c;
        }
    }
    return out + "\"";
}

// A stem's file as the song author knows it: its name inside the folder, else its whole path.
std::string stemFile(const std::string& songDir, const char* path)
{
    std::string p = path;
    if (p.compare(0, songDir.size() + 1, songDir + "/") == 0)
        return p.substr(songDir.size() + 1);
    return p;
}

void preload(TAudioProvider* stream)
{
    while (stream->preloadDone() < stream->preloadTotal())
        stream->doPreloadStep();
}

struct TStemReport {
    int role;
    std::string file;
    std::string codec;
    int rate = 0;
    int channels = 0;
    long long lengthMs = -1;  // -1: cannot be decoded
    std::string error;
};

// Opens every stem the game would find, as the game opens it, and measures it.
std::vector<TStemReport> examineStems(const std::string& songDir)
{
    TSongStem found[ROLE_COUNT];
    int count = findSongStems(songDir.c_str(), chartAudioStreams(songDir.c_str()), found);
    std::vector<TStemReport> reports;
    for (int k = 0; k < count; k++) {
        TStemReport report;
        report.role = found[k].role;
        report.file = stemFile(songDir, found[k].path);
        TStemProvider* stem = openStemFile(found[k].path);
        preload(stem);
        if (stem->error()) {
            report.error = stem->error();
        } else {
            report.codec = stemCodecName(stem->codec());
            report.rate = stem->sourceRate();
            report.channels = stem->sourceChannels();
            long long frames = stem->sourceLength();
            if (frames >= 0) {
                report.lengthMs = frames * 1000 / report.rate;
            } else {
                // No length in the file: play it through and count.
                static short block[2 * 4096];
                long long played = 0;
                for (int got; (got = stem->read(block, 4096)) > 0;)
                    played += got;
                report.lengthMs = played * 1000 / AUDIO_FREQUENCY;
            }
        }
        delete stem;
        reports.push_back(report);
    }
    return reports;
}

// Wraps the song's mix as the current provider and remembers how many frames each read gave,
// so the written file ends where the music does.
class TCountingStream : public TAudioProvider {
public:
    explicit TCountingStream(TAudioProvider* mix) : mix(mix) {}
    ~TCountingStream() override { delete mix; }
    int read(short* buffer, int frames) override
    {
        lastRead = mix->read(buffer, frames);
        return lastRead;
    }
    int reachedEnd() override { return mix->reachedEnd(); }
    TAudioProvider* mix;
    int lastRead = 0;
};

void put16(FILE* out, unsigned value)
{
    fputc((int)(value & 0xFF), out);
    fputc((int)((value >> 8) & 0xFF), out);
}

void put32(FILE* out, unsigned value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

void writeWavHeader(FILE* out, unsigned frames)
{
    fwrite("RIFF", 1, 4, out);
    put32(out, 36 + frames * 4);
    fwrite("WAVEfmt ", 1, 8, out);
    put32(out, 16);
    put16(out, 1);
    put16(out, 2);
    put32(out, AUDIO_FREQUENCY);
    put32(out, AUDIO_FREQUENCY * 4);
    put16(out, 4);
    put16(out, 16);
    fwrite("data", 1, 4, out);
    put32(out, frames * 4);
}

const char* const mixUsage =
    "usage: chordvolt-inspect mix SONGDIR OUT.wav [--from MS] [--to MS] [--speed F]\n";

bool parseNumber(const char* text, double* value)
{
    char* end = nullptr;
    *value = strtod(text, &end);
    return end != text && *end == 0 && std::isfinite(*value);
}

// The codec of an audio file the game does not decode, told by its first bytes (else by its
// name's extension), for naming it to the song author; empty when it is not known.
std::string foreignCodec(const std::string& path)
{
    unsigned char head[64] = {0};
    size_t got = 0;
    if (FILE* file = fopen(path.c_str(), "rb")) {
        got = fread(head, 1, sizeof head, file);
        fclose(file);
    }
    auto at = [&](size_t offset, const char* magic) {
        size_t n = strlen(magic);
        return got >= offset + n && memcmp(head + offset, magic, n) == 0;
    };
    if (at(4, "ftyp"))
        return "AAC";  // an MPEG-4 file (.m4a): AAC, or ALAC, which is as foreign to the game
    if (got >= 2 && head[0] == 0xFF && (head[1] & 0xF6) == 0xF0)
        return "AAC";  // ADTS frames (.aac)
    if (at(0, "fLaC") || (at(0, "OggS") && at(28, "\x7f" "FLAC")))
        return "FLAC";
    if (at(0, "OggS") && at(28, "Speex"))
        return "Speex";
    if (at(0, "\x30\x26\xb2\x75"))
        return "WMA";
    if (at(0, "FORM") && (at(8, "AIFF") || at(8, "AIFC")))
        return "AIFF";
    if (at(0, "wvpk"))
        return "WavPack";
    if (at(0, "MAC "))
        return "Monkey's Audio";
    if (at(0, "#!AMR"))
        return "AMR";
    if (at(0, "OggS") || at(0, "ID3") || (at(0, "RIFF") && at(8, "WAVE")))
        return "";  // a kind the game plays, whatever the name says
    size_t dot = path.rfind('.');
    static const char* const byExtension[][2] = {
        {".m4a", "AAC"}, {".aac", "AAC"}, {".mp4", "AAC"}, {".flac", "FLAC"}, {".wma", "WMA"},
        {".aif", "AIFF"}, {".aiff", "AIFF"}, {".wv", "WavPack"}, {".ape", "Monkey's Audio"},
        {".spx", "Speex"}, {".amr", "AMR"}, {".mka", "Matroska audio"}, {".webm", "WebM audio"}};
    if (dot != std::string::npos)
        for (const auto& known : byExtension)
            if (strcasecmp(path.c_str() + dot, known[0]) == 0)
                return known[1];
    return "";
}

// The codec the game's decoders find in a file, whatever its name; CODEC_NONE for none.
EStemCodec openStemCodec(const std::string& path)
{
    TStemProvider* stem = openStemFile(path.c_str());
    EStemCodec codec = stem->error() ? CODEC_NONE : stem->codec();
    delete stem;
    return codec;
}

// Files named like a stem ("song.m4a", "Guitar.flac") in an audio format the game does not
// play, for roles the game found no file of its own for: the game passes them over in silence.
void foreignStems(const std::string& songDir, const std::vector<TStemReport>& found,
                  std::vector<std::string>& lines)
{
    DIR* dir = opendir(songDir.c_str());
    if (!dir)
        return;
    std::vector<std::string> names;
    while (struct dirent* entry = readdir(dir))
        names.push_back(entry->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        size_t dot = name.rfind('.');
        if (dot == std::string::npos || dot == 0)
            continue;
        int role = stemRoleByName(name.substr(0, dot).c_str());
        bool played = false;
        for (const char* extension : stemExtensions)
            played = played || strcasecmp(name.c_str() + dot, extension) == 0;
        if (role < 0 || played)
            continue;
        bool roleFound = false;
        for (const TStemReport& r : found)
            roleFound = roleFound || r.role == role;
        if (roleFound)
            continue;
        std::string codec = foreignCodec(songDir + "/" + name);
        if (!codec.empty()) {
            lines.push_back(name + ": " + codec + ", which the game does not play (it plays Ogg "
                            "Vorbis, Ogg Opus, MP3 and WAV); the file is passed over and its "
                            "part stays silent");
        } else if (EStemCodec inside = openStemCodec(songDir + "/" + name)) {
            lines.push_back(name + ": " + stemCodecName(inside) + " audio under a name the game "
                            "does not look for (it looks for .ogg, .opus, .mp3 and .wav); the file "
                            "is passed over and its part stays silent");
        }
    }
}

}  // namespace

int inspectAudio(const std::string& songDir)
{
    std::vector<TStemReport> reports = examineStems(songDir);
    long long longest = 0;
    printf("{\"stems\": [");
    for (size_t k = 0; k < reports.size(); k++) {
        const TStemReport& r = reports[k];
        printf("%s\n  {\"file\": %s, \"role\": \"%s\", ", k ? "," : "", jsonText(r.file).c_str(),
               stemRoleName(r.role));
        if (r.lengthMs < 0)
            printf("\"error\": %s}", jsonText(r.error).c_str());
        else
            printf("\"codec\": \"%s\", \"rate\": %d, \"channels\": %d, \"lengthMs\": %lld}",
                   r.codec.c_str(), r.rate, r.channels, r.lengthMs);
        // The song's length is that of its longest mixed stem; a preview is not mixed.
        if (r.role != ROLE_PREVIEW && r.lengthMs > longest)
            longest = r.lengthMs;
    }
    printf("%s], \"lengthMs\": %lld}\n", reports.empty() ? "" : "\n", longest);
    return 0;
}

int inspectMix(int argc, char** argv)
{
    if (argc < 4 || argc % 2 != 0) {
        fputs(mixUsage, stderr);
        return 2;
    }
    std::string songDir = argv[2];
    while (songDir.size() > 1 && songDir.back() == '/')
        songDir.pop_back();
    const char* outPath = argv[3];
    double fromMs = 0, toMs = -1, speed = 1;
    for (int i = 4; i + 1 < argc; i += 2) {
        double* target = !strcmp(argv[i], "--from") ? &fromMs : !strcmp(argv[i], "--to") ? &toMs
                         : !strcmp(argv[i], "--speed") ? &speed : nullptr;
        if (!target || !parseNumber(argv[i + 1], target)) {
            fputs(mixUsage, stderr);
            return 2;
        }
    }
    if (!(speed >= 0.5 && speed <= 1.0)) {
        fputs("chordvolt-inspect: --speed must lie between 0.5 and 1.0\n", stderr);
        return 2;
    }
    int percent = (int)std::lround(speed * 100);
    if (fromMs < 0 || fromMs > 86400000 || (toMs >= 0 && toMs < fromMs) || toMs > 86400000) {
        fputs("chordvolt-inspect: --from and --to must be song times with --from <= --to\n", stderr);
        return 2;
    }
    if (!isDirectory(songDir)) {
        fprintf(stderr, "chordvolt-inspect: no such song folder: %s\n", songDir.c_str());
        return 1;
    }
    // Every stem audible at the default volumes, as the game plays it before any miss.
    effectVolume = guitarVolume = bassVolume = drumVolume = rhythmVolume = 7;
    TMixedAudioProvider* mix = openSongAudio(songDir.c_str(), chartAudioStreams(songDir.c_str()));
    preload(mix);
    if (mix->reachedEnd()) {
        delete mix;
        fprintf(stderr, "chordvolt-inspect: no audio the game can play in %s\n", songDir.c_str());
        return 1;
    }
    FILE* out = fopen(outPath, "wb");
    if (!out) {
        delete mix;
        fprintf(stderr, "chordvolt-inspect: cannot write %s\n", outPath);
        return 1;
    }
    // The practice stream, as practice plays it: below full speed slowed with the pitch kept.
    TPracticeAudioProvider* practice = new TPracticeAudioProvider(mix);
    practice->setSpeed(percent);
    TCountingStream* stream = new TCountingStream(practice);
    setNewAudioProvider(stream);
    practice->seek((int)(fromMs * AUDIO_FREQUENCY / 1000));
    practice->setPause(0);
    long long wanted =
        toMs < 0 ? -1 : (long long)((toMs - fromMs) * AUDIO_FREQUENCY / 1000 * 100 / percent);
    writeWavHeader(out, 0);
    long long written = 0;
    const int blockFrames = 1024;
    unsigned char block[blockFrames * 4];
    while (wanted < 0 || written < wanted) {
        memset(block, 0, sizeof block);
        audio_callback2(nullptr, block, sizeof block);
        // After the song's end only the frames it still gave count.
        long long frames = stream->reachedEnd() ? stream->lastRead : blockFrames;
        if (wanted >= 0 && frames > wanted - written)
            frames = wanted - written;
        fwrite(block, 4, (size_t)frames, out);
        written += frames;
        if (stream->reachedEnd())
            break;
    }
    setNewAudioProvider(nullAudioProvider);
    fseek(out, 0, SEEK_SET);
    writeWavHeader(out, (unsigned)written);
    bool ok = fclose(out) == 0;
    if (!ok) {
        fprintf(stderr, "chordvolt-inspect: cannot write %s\n", outPath);
        return 1;
    }
    return 0;
}

long long checkAudio(const std::string& songDir, std::vector<std::string>& lines, bool& unplayable)
{
    char line[512];
    std::vector<TStemReport> reports = examineStems(songDir);
    std::vector<const TStemReport*> playable;
    for (const TStemReport& r : reports) {
        if (r.lengthMs < 0) {
            std::string codec = foreignCodec(songDir + "/" + r.file);
            snprintf(line, sizeof line, "%s: cannot be decoded (%s%s%s); that part stays silent",
                     r.file.c_str(), r.error.c_str(), codec.empty() ? "" : ": it is ",
                     codec.c_str());
            lines.push_back(line);
        } else if (r.role != ROLE_PREVIEW) {
            playable.push_back(&r);
        }
    }
    foreignStems(songDir, reports, lines);
    if (playable.empty()) {
        lines.push_back("no stem the game can play: the song would end as soon as it starts");
        unplayable = true;
        return -1;
    }
    // The length most stems agree with (within a second) is the song's; the others stand out.
    // The backing track comes first, so it wins a tie.
    const TStemReport* reference = nullptr;
    int bestAgree = -1;
    for (const TStemReport* a : playable) {
        int agree = 0;
        for (const TStemReport* b : playable)
            agree += std::llabs(a->lengthMs - b->lengthMs) <= 1000;
        if (agree > bestAgree) {
            bestAgree = agree;
            reference = a;
        }
    }
    for (const TStemReport* r : playable) {
        double diff = (r->lengthMs - reference->lengthMs) / 1000.0;
        if (std::fabs(diff) > 1.0) {
            snprintf(line, sizeof line, "%s: %.1f s %s than %s (%.1f s against %.1f s); the parts "
                                        "drift apart or stop early",
                     r->file.c_str(), std::fabs(diff), diff > 0 ? "longer" : "shorter",
                     reference->file.c_str(), r->lengthMs / 1000.0, reference->lengthMs / 1000.0);
            lines.push_back(line);
        }
    }
    // The mix ends when its last stem does, and the song with it.
    long long longest = 0;
    for (const TStemReport* r : playable)
        longest = std::max(longest, r->lengthMs);
    return longest;
}
