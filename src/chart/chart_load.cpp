// Loading a song's chart: picks the chart file of the song folder, reads it with the reader of
// its format and builds the play lists.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "chart/chart_builder.h"
#include "chart/chart_load.h"
#include "chart/chart_text.h"
#include "chart/midi.h"
#include "device/strfunc.h"

namespace {

bool isRegularFile(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

bool endsWithNoCase(const char* text, size_t length, const char* tail)
{
    size_t n = strlen(tail);
    return length >= n && strncasecmp(text + length - n, tail, n) == 0;
}

// 0 for notes.chart, 1 for a chart whose name says it has forced notes ("[Y]", "[F]", or in
// round brackets, before ".chart"), 2 for any other .chart; -1 for no .chart at all.
int chartRank(const char* name)
{
    size_t length = strlen(name);
    if (!endsWithNoCase(name, length, ".chart"))
        return -1;
    if (strcasecmp(name, "notes.chart") == 0)
        return 0;
    size_t base = length - 6;
    while (base > 0 && name[base - 1] == ' ')
        base--;
    for (const char* mark : {"[y]", "[f]", "(y)", "(f)"})
        if (endsWithNoCase(name, base, mark))
            return 1;
    return 2;
}

// A file's bytes, freed with the image.
struct TFileImage {
    unsigned char* data = nullptr;
    long size = 0;
    int64_t modified = -1;  // the file's modification time in ns, from the read's own fstat
    TFileImage() = default;
    TFileImage(const TFileImage&) = delete;
    TFileImage& operator=(const TFileImage&) = delete;
    ~TFileImage() { free(data); }
};

enum { READ_OK = 0, READ_NO_FILE, READ_EMPTY, READ_TOO_LARGE, READ_NO_MEMORY, READ_SHORT };

// The whole file in image, up to CHART_FILE_MAX_SIZE bytes. A folder or device is no file. One
// open, one fstat and the reads: the library's first scan reads every chart this way. The open
// does not wait on a pipe named like a chart, which the fstat then refuses.
int readWholeFile(const char* path, TFileImage& image)
{
    int fd = open(path, O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return READ_NO_FILE;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return READ_NO_FILE;
    }
    long length = (long)info.st_size;
    image.modified = (int64_t)info.st_mtim.tv_sec * 1000000000 + info.st_mtim.tv_nsec;
    int result = READ_OK;
    if (length <= 0)
        result = READ_EMPTY;
    else if (info.st_size > CHART_FILE_MAX_SIZE)
        result = READ_TOO_LARGE;
    else if (!(image.data = (unsigned char*)malloc((size_t)length)))
        result = READ_NO_MEMORY;
    else {
        long done = 0;
        while (done < length) {
            ssize_t got = ::read(fd, image.data + done, (size_t)(length - done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += got;
        }
        if (done == length)
            image.size = length;
        else
            result = READ_SHORT;
    }
    close(fd);
    return result;
}

const char* readFailure(int result)
{
    switch (result) {
    case READ_NO_FILE:
        return "the chart file cannot be opened";
    case READ_EMPTY:
        return "the chart file is empty";
    case READ_TOO_LARGE:
        return "the chart file is larger than 64 MB; not read";
    case READ_NO_MEMORY:
        return "there is no memory for the chart file";
    default:
        return "the chart file reads short";
    }
}

// notes.mid: a file that cannot be opened or read is also reported on standard error, one line
// naming it, as song loading has always reported it.
int loadMidi(TTrackInfo& chart, const char* path, const TChartRules& rules)
{
    TFileImage image;
    int read = readWholeFile(path, image);
    if (read != READ_OK) {
        if (read == READ_NO_FILE)
            fprintf(stderr, "MIDI: open fail: %s\n", path);
        else if (read == READ_NO_MEMORY || read == READ_TOO_LARGE)
            fprintf(stderr, "MIDI: malloc fail: %s\n", path);
        else if (read == READ_SHORT)
            fprintf(stderr, "MIDI: truncated file: %s\n", path);
        chart.warnings.push_back(readFailure(read));
        return CHART_LOAD_UNREADABLE;
    }
    TChartSource source;
    int parsed = parseMidiSource(image.data, image.size, rules, source);
    int built = buildChart(source, rules, chart);
    chart.fileTime = image.modified;
    chart.fileSize = image.size;
    if (parsed != 0)
        return CHART_LOAD_DAMAGED;
    return built == CHART_BUILD_OK ? CHART_LOAD_OK : CHART_LOAD_DAMAGED;
}

int loadText(TTrackInfo& chart, const char* path, const TChartRules& rules)
{
    TChartSource source;
    int parsed;
    int64_t modified, size;
    {
        TFileImage image;
        int read = readWholeFile(path, image);
        if (read != READ_OK) {
            chart.warnings.push_back(readFailure(read));
            return CHART_LOAD_UNREADABLE;
        }
        parsed = parseChartText(image.data, image.size, source);
        modified = image.modified;
        size = image.size;
    }
    int built = buildChart(source, rules, chart);
    chart.fileTime = modified;
    chart.fileSize = size;
    if (parsed != 0)
        return CHART_LOAD_DAMAGED;
    return built == CHART_BUILD_OK ? CHART_LOAD_OK : CHART_LOAD_DAMAGED;
}

}  // namespace

// A listed entry that is a regular file, links followed.
static bool regularEntry(const char* songDir, const struct dirent* entry)
{
#ifdef _DIRENT_HAVE_D_TYPE
    if (entry->d_type == DT_REG)
        return true;
    if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
        return false;
#endif
    char path[1024];
    nprintf(path, sizeof path, "%s/%s", songDir, entry->d_name);
    return isRegularFile(path);
}

void TChartChoice::consider(const char* songDir, const struct dirent* entry)
{
    const char* file = entry->d_name;
    if (strcasecmp(file, "notes.mid") == 0) {
        if ((kind != CHART_SOURCE_MIDI || strcmp(file, name) < 0) && regularEntry(songDir, entry)) {
            kind = CHART_SOURCE_MIDI;
            nprintf(name, sizeof name, "%s", file);
        }
        return;
    }
    int rank = chartRank(file);
    if (kind == CHART_SOURCE_MIDI || rank < 0 || rank > bestRank)
        return;
    if ((rank < bestRank || strcmp(file, name) < 0) && regularEntry(songDir, entry)) {
        bestRank = rank;
        kind = CHART_SOURCE_TEXT;
        nprintf(name, sizeof name, "%s", file);
    }
}

int findChartFile(const char* songDir, char* name, int size)
{
    if (size > 0)
        name[0] = 0;
    DIR* dir = opendir(songDir);
    if (!dir)
        return CHART_SOURCE_NONE;
    TChartChoice choice;
    while (struct dirent* item = readdir(dir))
        choice.consider(songDir, item);
    closedir(dir);
    if (size > 0)
        nprintf(name, (unsigned)size, "%s", choice.name);
    return choice.kind;
}

int loadChart(TTrackInfo& chart, const char* songDir, const TChartRules& rules)
{
    char name[CHART_FILE_NAME_SIZE];
    int kind = findChartFile(songDir, name, sizeof name);
    return loadChartFile(chart, songDir, kind, name, rules);
}

int loadChartFile(TTrackInfo& chart, const char* songDir, int kind, const char* name,
                  const TChartRules& rules)
{
    chart.reset();
    char path[1024];
    if (kind == CHART_SOURCE_TEXT) {
        nprintf(path, sizeof path, "%s/%s", songDir, name);
        int result = loadText(chart, path, rules);
        nprintf(chart.file, sizeof chart.file, "%s", name);
        return result;
    }
    // Without a .chart the MIDI reader reports a missing notes.mid itself.
    nprintf(path, sizeof path, "%s/%s", songDir, kind == CHART_SOURCE_MIDI ? name : "notes.mid");
    int result = loadMidi(chart, path, rules);
    nprintf(chart.file, sizeof chart.file, "%s", kind == CHART_SOURCE_MIDI ? name : "notes.mid");
    return result;
}

std::vector<std::pair<std::string, std::string>> chartAudioStreams(const char* songDir)
{
    char name[1024], path[1024];
    if (findChartFile(songDir, name, sizeof name) != CHART_SOURCE_TEXT)
        return {};
    nprintf(path, sizeof path, "%s/%s", songDir, name);
    TFileImage image;
    TChartSource source;
    if (readWholeFile(path, image) != READ_OK)
        return {};
    // A damaged chart still gives the streams it names before the damage.
    parseChartSongSection(image.data, image.size, source);
    return source.streams;
}
