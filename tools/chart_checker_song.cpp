// chordvolt-inspect check: finds what the game would silently drop or bend in a song folder and
// says it in plain words, one line each. It reads through the game's own code where the game
// reads (the chart reader, song.ini, the high-score file name) and looks at the raw files only
// for what that code quietly works around.
#include "chart_checker.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include "chart/midi.h"
#include "device/strfunc.h"
#include "library/songinfo.h"

namespace {

struct TFindings {
    std::vector<std::string> lines;
    bool unplayable = false;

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

const char* const laneName[5] = {"green", "red", "yellow", "blue", "orange"};
const int slotInstrument[4] = {0, 0, 1, 2};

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

// ---- notes.mid ---------------------------------------------------------------------------------

// Reads the chart with the game's reader; its failure messages go to standard error, so that
// they do not mix with the findings.
void readChartQuietly(const std::string& path)
{
    fflush(stdout);
    int savedOut = dup(1);
    dup2(2, 1);
    open_midi(path.c_str());
    fflush(stdout);
    dup2(savedOut, 1);
    close(savedOut);
}

void checkTracks(TFindings& out)
{
    for (int s = 0; s < midiReport.trackChunks; s++) {
        const char* instrument = instrumentName[slotInstrument[s]];
        if (midiReport.cutShort[s])
            out.say(false, "notes.mid: track %d (%s) is cut short: its data ends before its "
                           "end-of-track event, and notes after the cut are lost", s + 1, instrument);
        int held = midiReport.heldKeys[s];
        if (held > 0) {
            int key = midiReport.firstHeldKey[s];
            out.say(false, "notes.mid: track %d (%s): key %d (%s %s)%s is switched on and never "
                           "released; the game drops such notes", s + 1, instrument, key,
                    difficultyName[(key - 60) / 12], laneName[(key - 60) % 12],
                    held > 1 ? " and others" : "");
        }
    }
}

// Counts every list before the game drops the short ones.
void checkLists(TFindings& out)
{
    int total = 0, kept = 0;
    for (int d = 0; d < DIFFICULTY_COUNT; d++)
        for (int i = 0; i < INSTRUMENT_COUNT; i++) {
            int n = countNotes(track.difficulty[d].notes[i]);
            total += n;
            if (n >= 10)
                kept++;
            else if (n > 0)
                out.say(false, "notes.mid: %s %s has only %d note%s; the game drops a part with "
                               "fewer than 10", difficultyName[d], instrumentName[i], n,
                        n == 1 ? "" : "s");
        }
    if (total == 0)
        out.say(true, "notes.mid: no notes on the chart keys (60-64 Easy, 72-76 Normal, 84-88 "
                      "Hard, 96-100 Expert)");
    else if (kept == 0)
        out.say(true, "notes.mid: every part has fewer than 10 notes, so no part is left to play");
}

void checkChart(const std::string& songDir, TFindings& out)
{
    std::string path = songDir + "/notes.mid";
    long size = fileSize(path);
    if (size < 0 || access(path.c_str(), R_OK) != 0) {
        out.say(true, "notes.mid: missing or unreadable; the song has no notes");
        return;
    }
    if (size == 0) {
        out.say(true, "notes.mid: empty; the song has no notes");
        return;
    }
    track.reset();
    readChartQuietly(path);
    if (!midiReport.midiHeader) {
        out.say(true, "notes.mid: not a MIDI file (it does not start with an \"MThd\" header)");
    } else if (!midiReport.usableDivision) {
        if (midiReport.division & 0x8000)
            out.say(true, "notes.mid: uses SMPTE time-code timing; the game reads only charts "
                          "timed in ticks per quarter note");
        else
            out.say(true, "notes.mid: its header gives 0 ticks per quarter note; no note can "
                          "be timed");
    } else {
        checkTracks(out);
        checkLists(out);
    }
    track.reset();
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
    else if (size != HIGHSCORE_FILE_SIZE)
        out.say(false, "%s: %ld bytes where a high-score file has %d; scores it does not hold "
                       "whole read as empty", path, size, version == 1 ? 52 : HIGHSCORE_FILE_SIZE);
}

}  // namespace

int checkSong(const std::string& songDir)
{
    TFindings out;
    if (fileSize(songDir + "/song.ini") < 0)
        out.say(true, "song.ini: missing; the game lists only folders that hold one, so this "
                      "folder is taken for a group of songs");
    else
        checkDelay(songDir, out);
    checkChart(songDir, out);
    checkAudio(songDir, out.lines, out.unplayable);
    checkHighscores(songDir, out);

    for (const std::string& line : out.lines)
        printf("%s\n", line.c_str());
    if (out.unplayable)
        printf("The game cannot play this song.\n");
    else if (out.lines.empty())
        printf("No problems found.\n");
    return out.unplayable ? 1 : 0;
}
