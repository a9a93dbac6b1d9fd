#include "library/songinfo.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "chart/chart_load.h"
#include "chart/chart_text.h"
#include "device/safe_file.h"
#include "device/strfunc.h"
#include "library/files.h"

namespace {

void replaceString(char*& field, const char* value)
{
    free(field);
    field = strdup(value);
}

// Keys match when they begin with the known word, in any case: "Name", "names" and "NAME" all
// set the title.
bool keyIs(const char* key, const char* known)
{
    return strncasecmp(key, known, strlen(known)) == 0;
}

// Base-10 integer with an optional sign; reading stops at the first other character. A number
// too large for 32 bits is taken at the nearest end of the range instead of wrapping around
// into some other delay.
int32_t parseDelay(const char* text)
{
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    const int64_t limit = negative ? -(int64_t)INT32_MIN : INT32_MAX;
    int64_t value = 0;
    while (*text >= '0' && *text <= '9') {
        value = value * 10 + (*text++ - '0');
        if (value > limit)
            value = limit;
    }
    return (int32_t)(negative ? -value : value);
}

// Keys of later song.ini tags match whole: "diff_guitar" must not take "diff_guitar_coop".
bool keyEquals(const char* key, const char* known)
{
    return strcasecmp(key, known) == 0;
}

// A whole number, or -1 (unset) when the value is empty or not a number; song.ini writes -1
// for "none" itself.
int64_t parseNumber(const char* text)
{
    const char* p = text;
    if (*p == '+' || *p == '-')
        p++;
    if (*p < '0' || *p > '9')
        return -1;
    bool negative = *text == '-';
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; p++)
        if (value < INT32_MAX)
            value = value * 10 + (*p - '0');
    if (value > INT32_MAX)
        value = INT32_MAX;
    return negative ? -value : value;
}

int32_t parseNumber32(const char* text)
{
    return (int32_t)parseNumber(text);
}

// True, true, 1 and the like; everything else is false.
bool parseBool(const char* text)
{
    return strcasecmp(text, "true") == 0 || strcasecmp(text, "yes") == 0 ||
           (text[0] >= '1' && text[0] <= '9');
}

void replaceText(char*& field, char* value)
{
    stripRichText(value);
    replaceString(field, trim(value));
}

// Editors that save UTF-8 often put a byte-order mark before the first line; without skipping
// it the first key would not match.
char* skipByteOrderMark(char* line)
{
    return strncmp(line, "\xEF\xBB\xBF", 3) == 0 ? line + 3 : line;
}

int32_t readLittle32(const unsigned char* p)
{
    return (int32_t)((uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) |
                     ((uint32_t)p[3] << 24));
}

void writeLittle32(unsigned char* p, int32_t value)
{
    uint32_t v = (uint32_t)value;
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
    p[2] = (unsigned char)(v >> 16);
    p[3] = (unsigned char)(v >> 24);
}

// A 16-byte name field holds at most 15 characters; without a zero byte the 16th is dropped.
void readName(char* name, const unsigned char* field)
{
    memcpy(name, field, 15);
    name[15] = 0;
}

void writeName(unsigned char* field, const char* name)
{
    memset(field, 0, 16);
    memcpy(field, name, strnlen(name, 15));
}

}  // namespace

bool readSongFolder(const char* songDir, TSongFolder& out)
{
    out = TSongFolder();
    DIR* dir = opendir(songDir);
    if (!dir)
        return false;
    while (struct dirent* item = readdir(dir)) {
        const char* name = item->d_name;
        bool ini = strcmp(name, "song.ini") == 0;
        if (ini || strcasecmp(name, "notes.chart") == 0 || strcasecmp(name, "notes.mid") == 0)
            out.holdsSong = true;
        if (ini) {
            // As a stat of the path would say: a link counts when it leads somewhere.
            char path[1024];
            nprintf(path, sizeof path, "%s/%s", songDir, name);
#ifdef _DIRENT_HAVE_D_TYPE
            out.hasIni = (item->d_type != DT_LNK && item->d_type != DT_UNKNOWN) || fileExists(path);
#else
            out.hasIni = fileExists(path);
#endif
        }
        out.chart.consider(songDir, item);
    }
    closedir(dir);
    return true;
}

TSongInfo::TSongInfo(const char* songDir)
{
    TSongFolder folder;
    if (isDirectory(songDir) && readSongFolder(songDir, folder))
        read(songDir, folder);
}

TSongInfo::TSongInfo(const char* songDir, const TSongFolder& folder)
{
    read(songDir, folder);
}

void TSongInfo::read(const char* songDir, const TSongFolder& folder)
{
    // Without song.ini the chart names the song.
    bool hasIni = folder.hasIni;
    int chart = hasIni ? CHART_SOURCE_NONE : folder.chart.kind;
    if (!hasIni && chart == CHART_SOURCE_NONE)
        return;

    const char* slash = strrchr(songDir, '/');
    name = strdup(slash ? slash + 1 : songDir);

    if (hasIni) {
        char path[1024];
        nprintf(path, sizeof path, "%s/song.ini", songDir);
        readIniFile(path);
    } else if (chart == CHART_SOURCE_TEXT) {
        readChartMetadata(songDir, folder.chart.name);
    }

    readHighscoreFile();
}

void TSongInfo::readHighscoreFile()
{
    char scoreFile[1024];
    highscoreFilename(scoreFile, sizeof scoreFile);
    if (FILE* scores = fopen(scoreFile, "rb")) {
        unsigned char data[HIGHSCORE_FILE_MAX];
        size_t got = fread(data, 1, sizeof data, scores);
        fclose(scores);
        readHighscores(data, (long)got);
    }
}

void TSongInfo::scanChart(const char* songDir)
{
    TSongFolder folder;
    readSongFolder(songDir, folder);
    scanChart(songDir, folder.chart);
}

void TSongInfo::scanChart(const char* songDir, const TChartChoice& choice)
{
    chartKind = choice.kind;
    free(chartFile);
    chartFile = chartKind == CHART_SOURCE_NONE ? nullptr : strdup(choice.name);
    memset(noteCounts, 0, sizeof noteCounts);
    chartLengthMs = -1;
    if (chartKind == CHART_SOURCE_NONE)
        return;
    // A chart of its own: the game's `track` may be in use.
    TTrackInfo chart;
    loadChartFile(chart, songDir, choice.kind, choice.name, rules);
    chartTime = chart.fileTime;
    chartSize = chart.fileSize;
    for (int d = 0; d < DIFFICULTY_COUNT; d++) {
        for (int i = 0; i < INSTRUMENT_COUNT; i++) {
            noteCounts[d][i] = countNotes(chart.difficulty[d].notes[i]);
            for (const TNote* n = chart.difficulty[d].notes[i]; n; n = n->next) {
                int64_t end = (int64_t)n->time + n->length;
                if (end > chartLengthMs)
                    chartLengthMs = end > INT32_MAX ? INT32_MAX : (int32_t)end;
            }
        }
    }
}

int TSongInfo::instrumentMask() const
{
    int mask = 0;
    for (int d = 0; d < DIFFICULTY_COUNT; d++)
        for (int i = 0; i < INSTRUMENT_COUNT; i++)
            if (noteCounts[d][i] > 0)
                mask |= 1 << i;
    return mask;
}

int32_t TSongInfo::lengthMs() const
{
    return song_length > 0 ? song_length : chartLengthMs;
}

TSongInfo::~TSongInfo()
{
    free(name);
    free(artist);
    free(unlock_id);
    free(album);
    free(genre);
    free(year);
    free(charter);
    free(chartFile);
    free(cover);
}

// song.ini read with one open, fstat and read (the library's first scan reads thousands), its
// stamp kept from that fstat, and its lines parsed from memory.
void TSongInfo::readIniFile(const char* path)
{
    int fd = open(path, O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return;
    struct stat info;
    std::string text;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        // A song.ini is a few hundred bytes; beyond a megabyte the rest is no song's metadata.
        size_t want = (size_t)std::min<off_t>(info.st_size, 1 << 20);
        text.resize(want);
        size_t done = 0;
        while (done < want) {
            ssize_t got = ::read(fd, &text[done], want - done);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += (size_t)got;
        }
        text.resize(done);
        iniTime = (int64_t)info.st_mtim.tv_sec * 1000000000 + info.st_mtim.tv_nsec;
        iniSize = (int64_t)info.st_size;
    }
    close(fd);
    if (text.empty())
        return;
    if (FILE* ini = fmemopen(&text[0], text.size(), "r")) {
        readIni(ini);
        fclose(ini);
    }
}

void TSongInfo::readIni(FILE* ini)
{
    char line[1024];
    for (bool first = true; fgets(line, sizeof line, ini); first = false)
        readIniLine(first ? skipByteOrderMark(line) : line);
}

// A folder with a .chart and no song.ini: the chart's [Song] section names the song.
void TSongInfo::readChartMetadata(const char* songDir, const char* chartName)
{
    char path[1024];
    nprintf(path, sizeof path, "%s/%s", songDir, chartName);
    FILE* file = fopen(path, "rb");
    if (!file)
        return;
    // [Song] comes first in every chart; its start is enough.
    static const long HEAD = 64 * 1024;
    unsigned char* data = (unsigned char*)malloc(HEAD);
    long got = data ? (long)fread(data, 1, HEAD, file) : 0;
    fclose(file);
    TChartSource source;
    parseChartSongSection(data, got, source);
    free(data);
    struct {
        const std::string& value;
        char*& field;
    } texts[] = {{source.name, name},   {source.artist, artist},   {source.album, album},
                 {source.genre, genre}, {source.charter, charter}, {source.year, year}};
    for (auto& t : texts) {
        if (t.value.empty())
            continue;
        std::string copy = t.value;
        replaceText(t.field, &copy[0]);
    }
}

void TSongInfo::readIniLine(char* line)
{
    char* equals = strchr(line, '=');
    if (!equals)
        return;
    *equals = 0;
    char* key = trim(line);
    char* value = trim(equals + 1);
    if (key[0] == ';' || key[0] == '#')
        return;  // a comment that happens to hold "="
    if (keyIs(key, "name")) {
        // An empty title would list as a blank row: the folder name given at first stays.
        stripRichText(value);
        if (*trim(value))
            replaceText(name, value);
    }
    else if (keyIs(key, "artist"))
        replaceText(artist, value);
    else if (keyIs(key, "unlock_id"))
        replaceString(unlock_id, value);
    else if (keyIs(key, "delay"))
        rules.delayMs = delay = parseDelay(value);
    else if (keyEquals(key, "album"))
        replaceText(album, value);
    else if (keyEquals(key, "genre"))
        replaceText(genre, value);
    else if (keyEquals(key, "cover"))
        replaceString(cover, value);
    else if (keyEquals(key, "year"))
        replaceText(year, value);
    else if (keyEquals(key, "charter"))
        replaceText(charter, value);
    else if (keyEquals(key, "song_length"))
        song_length = parseNumber32(value);
    else if (keyEquals(key, "preview_start_time"))
        preview_start_time = parseNumber32(value);
    else if (keyEquals(key, "diff_guitar"))
        diff_guitar = parseNumber32(value);
    else if (keyEquals(key, "diff_bass"))
        diff_bass = parseNumber32(value);
    else if (keyEquals(key, "diff_drums"))
        diff_drums = parseNumber32(value);
    else if (keyEquals(key, "diff_rhythm"))
        diff_rhythm = parseNumber32(value);
    else if (keyEquals(key, "diff_keys"))
        diff_keys = parseNumber32(value);
    else if (keyEquals(key, "hopo_frequency"))
        rules.hopoFrequency = parseNumber(value);
    else if (keyEquals(key, "eighthnote_hopo"))
        rules.eighthNoteHopo = parseBool(value);
    else if (keyEquals(key, "sustain_cutoff_threshold"))
        rules.sustainCutoff = parseNumber(value);
    else if (keyEquals(key, "multiplier_note") || keyEquals(key, "star_power_note")) {
        int64_t note = parseNumber(value);
        rules.multiplierNote = note == 103 || note == 116 ? (int)note : 0;
    } else if (keyEquals(key, "pro_drums"))
        rules.proDrums = parseBool(value) ? 1 : 0;
    else if (keyEquals(key, "five_lane_drums"))
        rules.fiveLaneDrums = parseBool(value) ? 1 : 0;
}

void readChartRules(const char* songDir, TChartRules& rules)
{
    rules = TChartRules();
    char path[1024];
    nprintf(path, sizeof path, "%s/song.ini", songDir);
    FILE* ini = fopen(path, "r");
    if (!ini)
        return;
    // A record of its own would also read the high-score file; only the lines matter here.
    TSongInfo info("");
    info.readIni(ini);
    fclose(ini);
    rules = info.rules;
}

int loadSongChart(TTrackInfo& chart, const char* songDir)
{
    TChartRules rules;
    readChartRules(songDir, rules);
    return loadChart(chart, songDir, rules);
}

// Tags of the rich-text markup that song titles and artists sometimes carry.
static const char* const richTextTags[] = {
    "b", "i", "u", "s", "sub", "sup", "color", "size", "align", "alpha", "mark", "font",
    "material", "cspace", "mspace", "voffset", "width", "indent", "line-height", "lowercase",
    "uppercase", "smallcaps", "nobr", "noparse", "pos", "br", "margin", "rotate", "style",
};

// Length of a known tag starting at text ("<b>", "</color>", "<size=120%>"), or 0.
static size_t richTextTagLength(const char* text)
{
    if (text[0] != '<')
        return 0;
    const char* p = text + 1;
    if (*p == '/')
        p++;
    size_t nameLength = strcspn(p, "=> <");
    if (nameLength == 0)
        return 0;
    bool known = false;
    for (const char* tag : richTextTags)
        if (strlen(tag) == nameLength && strncasecmp(p, tag, nameLength) == 0)
            known = true;
    if (!known)
        return 0;
    p += nameLength;
    if (*p == '=')
        p += strcspn(p, "<>");
    if (*p != '>')
        return 0;
    return (size_t)(p + 1 - text);
}

void stripRichText(char* text)
{
    char* out = text;
    for (const char* in = text; *in;) {
        size_t tag = richTextTagLength(in);
        if (tag) {
            in += tag;
            continue;
        }
        *out++ = *in++;
    }
    *out = 0;
}

void TSongInfo::readHighscores(const unsigned char* data, long size)
{
    if (size < 4)
        return;
    int32_t version = readLittle32(data);
    const unsigned char* p = data + 4;
    long left = size - 4;
    for (int i = 0; i < 3; i++) {
        for (int d = 0; d < 4; d++) {
            THighscore& cell = highscore[i][d];
            if (version == 1 && left >= 4) {
                cell.score = readLittle32(p);
                strcpy(cell.scoreName, "Unknown");
                p += 4;
                left -= 4;
            } else if (version == 2 && left >= 40) {
                cell.score = readLittle32(p);
                readName(cell.scoreName, p + 4);
                cell.percentage = readLittle32(p + 20);
                readName(cell.percentageName, p + 24);
                p += 40;
                left -= 40;
            }
        }
    }
    // The stars block after a whole version-2 table.
    if (version == 2 && size >= HIGHSCORE_FILE_WITH_STARS &&
        memcmp(data + HIGHSCORE_FILE_SIZE, "STAR", 4) == 0) {
        const unsigned char* stars = data + HIGHSCORE_FILE_SIZE + 4;
        for (int k = 0; k < 12; k++)
            highscore[k / 4][k % 4].stars = stars[k] <= 5 ? stars[k] : 0;
    }
    const unsigned char* plus = data + HIGHSCORE_FILE_WITH_STARS;
    if (version == 2 && size >= HIGHSCORE_FILE_MAX && memcmp(plus, "XPLS", 4) == 0) {
        expertPlus.score = readLittle32(plus + 4);
        readName(expertPlus.scoreName, plus + 8);
        expertPlus.percentage = readLittle32(plus + 24);
        readName(expertPlus.percentageName, plus + 28);
        expertPlus.stars = plus[44] <= 5 ? plus[44] : 0;
    }
}

int TSongInfo::difficultyDone() const
{
    for (int d = 3; d >= 0; d--)
        for (int i = 0; i < 3; i++)
            if (highscore[i][d].score > 0)
                return d;
    return -1;
}

void TSongInfo::highscoreFilename(char* buf, int size) const
{
    if (!buf || size <= 0)
        return;
    char base[1024];
    const char* title = name ? name : "";
    if (artist && unlock_id)
        nprintf(base, sizeof base, "highscore_%s_%s_%s.dat", artist, title, unlock_id);
    else if (artist)
        nprintf(base, sizeof base, "highscore_%s_%s.dat", artist, title);
    else
        nprintf(base, sizeof base, "highscore_%s.dat", title);
    makePathSafe(base);
    nprintf(buf, (unsigned)size, "./%s", base);
}

// Saved all or nothing (device/safe_file.h), so a crash or a full disk while saving leaves the
// previous table intact instead of an empty file.
int TSongInfo::saveHighscores() const
{
    unsigned char data[HIGHSCORE_FILE_MAX] = {};
    writeLittle32(data, HIGHSCORE_VERSION);
    unsigned char* p = data + 4;
    for (int i = 0; i < 3; i++) {
        for (int d = 0; d < 4; d++, p += 40) {
            const THighscore& cell = highscore[i][d];
            writeLittle32(p, cell.score);
            writeName(p + 4, cell.scoreName);
            writeLittle32(p + 20, cell.percentage);
            writeName(p + 24, cell.percentageName);
        }
    }
    memcpy(p, "STAR", 4);
    for (int k = 0; k < 12; k++) {
        int32_t stars = highscore[k / 4][k % 4].stars;
        p[4 + k] = (unsigned char)(stars >= 0 && stars <= 5 ? stars : 0);
    }
    size_t size = HIGHSCORE_FILE_WITH_STARS;
    if (expertPlus.score > 0 || expertPlus.percentage > 0) {
        unsigned char* plus = data + HIGHSCORE_FILE_WITH_STARS;
        memcpy(plus, "XPLS", 4);
        writeLittle32(plus + 4, expertPlus.score);
        writeName(plus + 8, expertPlus.scoreName);
        writeLittle32(plus + 24, expertPlus.percentage);
        writeName(plus + 28, expertPlus.percentageName);
        plus[44] = (unsigned char)(expertPlus.stars >= 0 && expertPlus.stars <= 5 ? expertPlus.stars : 0);
        size = HIGHSCORE_FILE_MAX;
    }

    char target[1024];
    highscoreFilename(target, sizeof target);
    return saveFileSafely(target, data, size, 0666) == 0 ? 0 : 1;
}
