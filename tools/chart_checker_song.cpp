// chordvolt-inspect check: finds what the game would silently drop or bend in a song folder and
// says it in plain words, one line each. It reads through the game's own code where the game
// reads (the chart readers and builder, song.ini, the high-score file name) and looks at the raw
// files only for what that code quietly works around.
#include "chart_checker.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include "chart/chart_builder.h"
#include "chart/chart_load.h"
#include "chart/midi.h"
#include "device/strfunc.h"
#include "library/album_art.h"
#include "library/readdir.h"
#include "library/songinfo.h"
#include "render/art_image.h"

namespace {

struct TFindings {
    std::vector<std::string> lines;
    bool unplayable = false;
    std::string chartFile;     // the chart the game reads, once it was read
    long long lastNoteMs = -1;  // the start of its last note in any part

    void say(bool fatal, const char* format, ...) __attribute__((format(printf, 3, 4)))
    {
        char line[512];
        va_list args;
        va_start(args, format);
        vsnprintf(line, sizeof line, format, args);
        va_end(args);
        lines.push_back(line);
        unplayable = unplayable || fatal;
    }
};


long fileSize(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    return (long)info.st_size;
}

// ---- song.ini ----------------------------------------------------------------------------------

// The last delay line's value as written, read the way the game reads song.ini: line pieces of
// up to 1023 characters, a byte-order mark before the first, keys beginning with "delay".
bool lastDelayText(const std::string& iniPath, std::string& value)
{
    FILE* ini = fopen(iniPath.c_str(), "r");
    if (!ini)
        return false;
    bool found = false;
    char line[1024];
    for (bool first = true; fgets(line, sizeof line, ini); first = false) {
        char* start = first && strncmp(line, "\xEF\xBB\xBF", 3) == 0 ? line + 3 : line;
        char* equals = strchr(start, '=');
        if (!equals)
            continue;
        *equals = 0;
        if (strncasecmp(trim(start), "delay", 5) == 0) {
            value = trim(equals + 1);
            found = true;
        }
    }
    fclose(ini);
    return found;
}

void checkDelay(const std::string& songDir, TFindings& out)
{
    std::string text;
    if (!lastDelayText(songDir + "/song.ini", text))
        return;
    TSongInfo info(songDir.c_str());
    const char* p = text.c_str();
    if (*p == '+' || *p == '-')
        p++;
    bool digitsOnly = *p != 0 && strspn(p, "0123456789") == strlen(p);
    if (!digitsOnly) {
        out.say(false, "song.ini: delay \"%s\" is not a whole number of milliseconds; the game "
                       "reads it as %d", text.c_str(), (int)info.delay);
        return;
    }
    errno = 0;
    long long value = strtoll(text.c_str(), nullptr, 10);
    if (errno == ERANGE || value > INT32_MAX || value < INT32_MIN)
        out.say(false, "song.ini: delay %s is out of range; the game takes %d", text.c_str(),
                (int)info.delay);
}

// ---- the chart --------------------------------------------------------------------------------

// The chart read and built as the game does: the readers' and the builder's own lines, then
// whether any part is left to play.
void checkLoadedChart(const std::string& songDir, const char* chartName, bool midi, TFindings& out)
{
    track.reset();
    loadChartQuietly(songDir);
    out.chartFile = chartName;
    for (int d = 0; d < DIFFICULTY_COUNT; d++)
        for (int i = 0; i < INSTRUMENT_COUNT; i++)
            for (const TNote* n = track.difficulty[d].notes[i]; n; n = n->next)
                out.lastNoteMs = std::max(out.lastNoteMs, (long long)n->time);

    for (const std::string& line : track.warnings)
        out.say(false, "%s: %s", chartName, line.c_str());
    bool anyList = false;
    for (int d = 0; d < DIFFICULTY_COUNT; d++)
        for (int i = 0; i < INSTRUMENT_COUNT; i++)
            anyList = anyList || track.difficulty[d].notes[i];
    if (anyList) {
        // playable
    } else if (track.format == CHART_SOURCE_NONE) {
        out.say(true, "%s: no chart can be read from it", chartName);
    } else if (track.droppedLists > 0) {
        out.say(true, "%s: every part has fewer than 10 notes, so no part is left to play", chartName);
    } else if (midi) {
        out.say(true, "%s: no notes on the chart keys (60-64 Easy, 72-76 Normal, 84-88 Hard, 96-100 "
                      "Expert)%s", chartName,
                track.format == CHART_SOURCE_MIDI ? " in a track the game reads" : "");
    } else {
        out.say(true, "%s: no notes in the parts the game plays (Single, DoubleBass or "
                      "DoubleRhythm, Drums)", chartName);
    }
    track.reset();
}

// The first .chart of the folder by name, for saying that notes.mid shadows it.
std::string someTextChart(const std::string& songDir)
{
    std::string found;
    if (DIR* dir = opendir(songDir.c_str())) {
        while (struct dirent* item = readdir(dir)) {
            size_t n = strlen(item->d_name);
            if (n > 6 && strcasecmp(item->d_name + n - 6, ".chart") == 0 &&
                (found.empty() || found > item->d_name))
                found = item->d_name;
        }
        closedir(dir);
    }
    return found;
}

void checkChart(const std::string& songDir, TFindings& out)
{
    char chartName[CHART_FILE_NAME_SIZE];
    int kind = findChartFile(songDir.c_str(), chartName, sizeof chartName);
    if (kind == CHART_SOURCE_NONE) {
        long size = fileSize(songDir + "/notes.mid");
        if (size == 0)
            out.say(true, "notes.mid: empty; the song has no notes");
        else
            out.say(true, "notes.mid: missing or unreadable; the song has no notes");
        return;
    }
    std::string path = songDir + "/" + chartName;
    if (access(path.c_str(), R_OK) != 0) {
        out.say(true, "%s: unreadable; the song has no notes", chartName);
        return;
    }
    if (fileSize(path) == 0) {
        out.say(true, "%s: empty; the song has no notes", chartName);
        return;
    }
    if (kind == CHART_SOURCE_MIDI) {
        std::string other = someTextChart(songDir);
        if (!other.empty())
            out.say(false, "%s and %s are both here; the game reads %s", chartName, other.c_str(),
                    chartName);
    }
    checkLoadedChart(songDir, chartName, kind == CHART_SOURCE_MIDI, out);
}

// Text of a file, whole.
std::string fileText(const std::string& path)
{
    std::string text;
    if (FILE* file = fopen(path.c_str(), "rb")) {
        char block[4096];
        for (size_t got; (got = fread(block, 1, sizeof block, file)) > 0;)
            text.append(block, got);
        fclose(file);
    }
    return text;
}

// A song.ini with no "key = value" line at all gives the song nothing but its folder's name.
void checkIniHasValues(const std::string& songDir, TFindings& out)
{
    std::string text = fileText(songDir + "/song.ini");
    if (text.find('=') != std::string::npos)
        return;
    const char* slash = strrchr(songDir.c_str(), '/');
    out.say(false, "song.ini: %s; the game lists the song by its folder name (%s) with no "
                   "artist, and takes no delay", text.empty() ? "empty" : "holds no values",
            slash ? slash + 1 : songDir.c_str());
}

// ---- the music's end --------------------------------------------------------------------------

// The song ends when its music does, so notes after the music's end are never played.
void checkNotesWithinMusic(long long musicMs, TFindings& out)
{
    if (musicMs < 0 || out.lastNoteMs < 0 || out.lastNoteMs <= musicMs)
        return;
    out.say(false, "%s: the notes run to %.1f s but the music ends at %.1f s; the song ends "
                   "with its music, and the notes after it are never played",
            out.chartFile.c_str(), out.lastNoteMs / 1000.0, musicMs / 1000.0);
}

// ---- album art ---------------------------------------------------------------------------------

// The art the song list would show, decoded as the song list decodes it: art it cannot show is
// skipped without a word there.
void checkArt(const std::string& songDir, TFindings& out)
{
    TSongInfo info(songDir.c_str());
    if (info.cover && *info.cover) {
        std::string named = songDir + "/" + info.cover;
        if (!artNameAllowed(info.cover))
            out.say(false, "song.ini: cover \"%s\" lies outside the song folder; the game looks "
                           "only inside it", info.cover);
        else if (fileSize(named) < 0)
            out.say(false, "song.ini: cover \"%s\" is not a file in the song folder", info.cover);
    }
    char path[1024];
    if (findAlbumArt(songDir.c_str(), info.cover, path, sizeof path) != 0)
        return;
    TArtImage* image = new TArtImage();
    int result = loadArtImage(path, *image);
    delete image;
    if (result == ART_OK)
        return;
    std::string file = path + songDir.size() + 1;
    if (result == ART_TOO_BIG) {
        out.say(false, "%s: larger than %d pixels on a side (or empty), more than the game "
                       "decodes; the song list shows no album art", file.c_str(), ART_MAX_SIDE);
        return;
    }
    out.say(false, "%s: %s; the song list shows no album art", file.c_str(),
            result == ART_NOT_IMAGE ? "neither a PNG nor a JPEG picture"
            : result == ART_DAMAGED ? "a damaged or cut-short picture"
                                    : "cannot be opened");
}

// ---- high scores -------------------------------------------------------------------------------

void checkHighscores(const std::string& songDir, TFindings& out)
{
    TSongInfo info(songDir.c_str());
    char path[1024];
    info.highscoreFilename(path, sizeof path);
    long size = fileSize(path);
    if (size < 0)
        return;  // never played here: normal
    unsigned char head[4] = {0, 0, 0, 0};
    if (FILE* file = fopen(path, "rb")) {
        size_t got = fread(head, 1, sizeof head, file);
        fclose(file);
        if (got < sizeof head)
            size = (long)got;
    }
    int version = head[0] | (head[1] << 8) | (head[2] << 16) | (head[3] << 24);
    if (size >= 4 && version == 1 && size == 52)
        return;  // the older table of scores alone
    if (size >= 4 && version != 1 && version != 2)
        out.say(false, "%s: high-score file of unknown version %d; the game starts this song's "
                       "table empty and replaces the file at the next save", path, version);
    else if (size != HIGHSCORE_FILE_SIZE && size != HIGHSCORE_FILE_WITH_STARS)
        out.say(false, "%s: %ld bytes where a high-score file has %d; scores it does not hold "
                       "whole read as empty", path, size, version == 1 ? 52 : HIGHSCORE_FILE_SIZE);
}

}  // namespace

// A folder of songs, as the song list reads it: how many songs it holds, and the first.
int songsInside(const std::string& folder, std::string& first)
{
    TDirBase base = {folder.c_str(), 0};
    TDirBase* bases[] = {&base, nullptr};
    TDirBase** saved = dirBaseList;
    dirBaseList = bases;
    TDirList* list = getBaseDirList();
    int count = list->songCount();
    if (TDirEntry* song = list->songNum(0)) {
        char path[1024];
        song->getFullPath(path, sizeof path);
        first = path;
    }
    resetBaseDirLists();
    dirBaseList = saved;
    return count;
}

int checkSong(const std::string& songDir)
{
    if (!holdsSong(songDir.c_str())) {
        std::string first;
        if (int songs = songsInside(songDir, first)) {
            printf("%s is a folder of %d song%s, not a song: check each song folder in it, such "
                   "as %s\n", songDir.c_str(), songs, songs == 1 ? "" : "s", first.c_str());
            return 1;
        }
    }
    TFindings out;
    char chartName[CHART_FILE_NAME_SIZE];
    bool hasChart = findChartFile(songDir.c_str(), chartName, sizeof chartName) != CHART_SOURCE_NONE;
    if (fileSize(songDir + "/song.ini") >= 0) {
        checkIniHasValues(songDir, out);
        checkDelay(songDir, out);
    } else if (hasChart) {
        out.say(false, "song.ini: missing; the song is listed by its chart's own title or its "
                       "folder name, with no delay");
    } else {
        out.say(true, "no song.ini, notes.mid or notes.chart: the game takes this folder for a "
                      "group of songs");
    }
    checkChart(songDir, out);
    long long musicMs = checkAudio(songDir, out.lines, out.unplayable);
    checkNotesWithinMusic(musicMs, out);
    checkArt(songDir, out);
    checkHighscores(songDir, out);

    for (const std::string& line : out.lines)
        printf("%s\n", line.c_str());
    if (out.unplayable)
        printf("The game cannot play this song.\n");
    else if (out.lines.empty())
        printf("No problems found.\n");
    return out.unplayable ? 1 : 0;
}

void loadChartQuietly(const std::string& songDir)
{
    loadSongChart(track, songDir.c_str());
}
