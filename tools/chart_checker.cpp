// chordvolt-inspect: shows what the game reads from a song folder or a library, as JSON, for
// song authors checking their charts and for the tests. It goes through the game's own code:
// the chart reader, song.ini and high-score reading, and the song tree.
//
//   chordvolt-inspect chart SONGDIR     the chart as the game plays it: every list's notes
//                                       (song delay applied), star power, solos, sections,
//                                       and the hashes that identify the chart and each list
//   chordvolt-inspect song SONGDIR      song.ini values and the high-score table
//   chordvolt-inspect library ROOT [--cache FILE]
//                                       the sorted song tree under ROOT and its song count,
//                                       with each song's chart kind, instruments and length;
//                                       through the library cache FILE when given
//   chordvolt-inspect check SONGDIR     plain-language warnings; status 1 when unplayable
//   chordvolt-inspect audio SONGDIR     the stems the game finds and how they decode
//   chordvolt-inspect mix SONGDIR OUT.wav [--from MS] [--to MS] [--speed F]   what the game plays
//   chordvolt-inspect play SONGDIR --instrument I --difficulty D [--no-star-power]
//                                       a perfect play of one list by the auto-player: notes,
//                                       hits, score, streak, star phrases, stars, percentage;
//                                       --let-go-at MS stops pressing there (a failed play),
//                                       --record FILE also writes the play as a replay,
//                                       --activations T1,T2,... switches star power on in the
//                                       first frame at or after each time instead of at once
//   chordvolt-inspect play SONGDIR --players I:D[,I:D...]
//                                       a band of up to 4 auto-players at once: each player's
//                                       JSON of play and the band's score
//   chordvolt-inspect path SONGDIR --instrument I --difficulty D
//                                       the best path: the highest score, the score without
//                                       star power, when to switch it on and when it runs out
//   chordvolt-inspect replay FILE [--game DIR | --song SONGDIR] [--all-players]
//                                       a recorded quick play played back: the JSON of play
//                                       (of every player with --all-players)
//   chordvolt-inspect header FILE       what a replay's header says, as JSON
//
// High-score files are looked up in the working directory, as the game does.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "chart/chart_hash.h"
#include "chart/chart_load.h"
#include "chart/midi.h"
#include "chart_checker.h"
#include "library/library_cache.h"
#include "library/library_scan.h"
#include "library/readdir.h"
#include "library/songinfo.h"

namespace {

const char* const usage =
    "usage: chordvolt-inspect chart SONGDIR | song SONGDIR | library ROOT [--cache FILE] | "
    "check SONGDIR | audio SONGDIR | mix SONGDIR OUT.wav [--from MS] [--to MS] [--speed F] | "
    "play SONGDIR --instrument I --difficulty D [--no-star-power] [--let-go-at MS] [--record FILE] "
    "[--activations T1,T2,...] | play SONGDIR --players I:D[,I:D...] [--no-star-power] "
    "[--let-go-at MS] | path SONGDIR --instrument I --difficulty D | "
    "replay FILE [--game DIR | --song SONGDIR] [--all-players] | header FILE\n";

int fail(const char* what, const char* path)
{
    fprintf(stderr, "chordvolt-inspect: %s: %s\n", what, path);
    return 1;
}

bool isDirectory(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isReadableFile(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), R_OK) == 0;
}

// "songs/Foo/" names the folder Foo: the game's paths never end in a slash.
std::string withoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

}  // namespace

// Length of a valid UTF-8 sequence starting at p, or 0.
static int utf8Length(const unsigned char* p)
{
    int n = p[0] >= 0xF0 && p[0] <= 0xF4 ? 4 : p[0] >= 0xE0 ? 3 : p[0] >= 0xC2 && p[0] < 0xE0 ? 2 : 0;
    for (int k = 1; k < n; k++)
        if ((p[k] & 0xC0) != 0x80)
            return 0;
    return n;
}

// A JSON string. Bytes that are not UTF-8 (names in a legacy encoding) are shown as the
// characters of the same code, so the output is always valid JSON.
std::string jsonString(const char* text)
{
    if (!text)
        return "null";
    std::string out = "\"";
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        char escape[8];
        if (*p == '"' || *p == '\\') {
            out += '\\';
            out += (char)*p++;
        } else if (*p < 0x20) {
            snprintf(escape, sizeof escape, "\\u%04x", *p++);
            out += escape;
        } else if (*p < 0x80) {
            out += (char)*p++;
        } else if (int n = utf8Length(p)) {
            out.append(reinterpret_cast<const char*>(p), (size_t)n);
            p += n;
        } else {
            snprintf(escape, sizeof escape, "\\u%04x", *p++);
            out += escape;
        }
    }
    return out + "\"";
}

namespace {

void printRanges(const std::vector<TTimeRange>& ranges)
{
    printf("[");
    for (size_t k = 0; k < ranges.size(); k++)
        printf("%s[%d, %d]", k ? ", " : "", ranges[k].start, ranges[k].end);
    printf("]");
}

int inspectChart(const std::string& songDir)
{
    if (!isDirectory(songDir))
        return fail("no such song folder", songDir.c_str());
    char chartName[CHART_FILE_NAME_SIZE];
    int kind = findChartFile(songDir.c_str(), chartName, sizeof chartName);
    if (kind == CHART_SOURCE_NONE)
        return fail("no notes.mid or .chart in", songDir.c_str());
    std::string chartPath = songDir + "/" + chartName;
    if (!isReadableFile(chartPath))
        return fail("cannot read", chartPath.c_str());

    // Load the chart as song loading does, with the song's own song.ini values.
    loadChartQuietly(songDir);

    uint8_t digest[SHA256_SIZE];
    char hex[SHA256_HEX_SIZE];
    chartHash(track, digest);
    sha256Hex(digest, hex);
    printf("{\"signature\": %d, \"hash\": \"%s\", \"format\": \"%s\", \"file\": %s,\n"
           " \"sections\": [",
           track.calcSignature(), hex, kind == CHART_SOURCE_TEXT ? "chart" : "mid",
           jsonString(track.file).c_str());
    for (size_t k = 0; k < track.sections.size(); k++)
        printf("%s[%d, %s]", k ? ", " : "", track.sections[k].time,
               jsonString(track.sections[k].name.c_str()).c_str());
    printf("],\n \"lists\": [");
    const char* separator = "";
    for (int d = 0; d < DIFFICULTY_COUNT; d++) {
        for (int i = 0; i < INSTRUMENT_COUNT; i++) {
            const TNote* n = track.difficulty[d].notes[i];
            if (!n)
                continue;
            chartListHash(track, d, i, digest);
            sha256Hex(digest, hex);
            bool drums = i == INSTRUMENT_DRUM;
            printf("%s\n  {\"difficulty\": %d, \"instrument\": %d, \"hash\": \"%s\", ", separator, d,
                   i, hex);
            if (drums) {
                static const char* const kitNames[] = {"four", "pro", "five"};
                printf("\"kit\": \"%s\", \"fills\": ", kitNames[track.drumKit]);
                printRanges(track.difficulty[d].drumFills);
                printf(", \"rolls\": [");
                const std::vector<TDrumRoll>& rolls = track.difficulty[d].drumRolls;
                for (size_t k = 0; k < rolls.size(); k++)
                    printf("%s[%d, %d, %d, %d]", k ? ", " : "", rolls[k].start, rolls[k].end,
                           rolls[k].lanes, rolls[k].pads);
                printf("], ");
            }
            printf("\"notes\": [");
            for (const char* comma = ""; n; n = n->next, comma = ", ") {
                printf("%s[%d, %d, %d, %d", comma, n->time, n->frets, n->length, n->type);
                // A drum note adds its cymbal, accent and ghost pads and its 2x kick.
                if (drums)
                    printf(", %d, %d, %d, %d", n->cymbals, n->accents, n->ghosts, n->doubleKick);
                // A chord whose notes end apart adds each lane's own length.
                else if (n->endsApart)
                    printf(", [%d, %d, %d, %d, %d]", n->laneLength[0], n->laneLength[1],
                           n->laneLength[2], n->laneLength[3], n->laneLength[4]);
                printf("]");
            }
            printf("], \"starPower\": ");
            printRanges(track.difficulty[d].starPower[i]);
            printf(", \"solos\": ");
            printRanges(track.difficulty[d].solos[i]);
            printf("}");
            separator = ",";
        }
    }
    printf("%s]}\n", *separator ? "\n" : "");
    track.reset();
    return 0;
}

int inspectSong(const std::string& songDir)
{
    if (!isDirectory(songDir))
        return fail("no such song folder", songDir.c_str());
    if (!isReadableFile(songDir + "/song.ini"))
        return fail("no readable song.ini in", songDir.c_str());
    TSongInfo info(songDir.c_str());
    char scoreFile[1024];
    info.highscoreFilename(scoreFile, sizeof scoreFile);
    printf("{\"name\": %s, \"artist\": %s, \"unlock_id\": %s, \"delay\": %d,\n",
           jsonString(info.name).c_str(), jsonString(info.artist).c_str(),
           jsonString(info.unlock_id).c_str(), info.delay);
    printf(" \"highscoreFile\": %s, \"difficultyDone\": %d,\n \"highscore\": [",
           jsonString(scoreFile).c_str(), info.difficultyDone());
    for (int i = 0; i < 3; i++) {
        printf("%s\n  [", i ? "," : "");
        for (int d = 0; d < 4; d++) {
            const THighscore& cell = info.highscore[i][d];
            printf("%s{\"score\": %d, \"scoreName\": %s, \"percentage\": %d, \"percentageName\": %s}",
                   d ? ", " : "", cell.score, jsonString(cell.scoreName).c_str(), cell.percentage,
                   jsonString(cell.percentageName).c_str());
        }
        printf("]");
    }
    printf("]}\n");
    return 0;
}

void printEntries(TDirList* list, int depth)
{
    std::string indent(2 * (size_t)depth, ' ');
    printf("[");
    for (int k = 0; k < list->count; k++) {
        TDirEntry* e = list->entries[k];
        printf("%s\n%s  {\"name\": %s, \"kind\": %d", k ? "," : "", indent.c_str(),
               jsonString(e->name).c_str(), e->kind);
        if (e->kind == DIRENTRY_SONG) {
            const TSongInfo* info = e->songInfo;
            printf(", \"title\": %s, \"artist\": %s, \"unlock_id\": %s",
                   jsonString(info->name).c_str(), jsonString(info->artist).c_str(),
                   jsonString(info->unlock_id).c_str());
            const char* chart = info->chartKind == CHART_SOURCE_TEXT   ? "\"chart\""
                                : info->chartKind == CHART_SOURCE_MIDI ? "\"mid\""
                                                                     : "null";
            printf(", \"chart\": %s, \"instruments\": [", chart);
            for (int i = 0, n = 0; i < INSTRUMENT_COUNT; i++)
                if (info->instrumentMask() & (1 << i))
                    printf("%s%d", n++ ? ", " : "", i);
            printf("], \"lengthMs\": %d}", info->lengthMs());
        } else {
            printf(", \"children\": ");
            printEntries(e->getDirList(), depth + 2);
            printf("}");
        }
    }
    printf("%s]", list->count ? ("\n" + indent).c_str() : "");
}

// With a cache file the listing goes through it as the game's does: read, checked against
// the folders, and saved with what changed. How many folders were reused and scanned goes to
// standard error.
int inspectLibrary(const std::string& root, const char* cacheFile)
{
    if (!isDirectory(root))
        return fail("no such library folder", root.c_str());
    TDirBase base = {root.c_str(), 0};
    TDirBase* bases[] = {&base, nullptr};
    dirBaseList = bases;
    // The whole tree is read first.
    if (cacheFile) {
        TLibraryCache cache(cacheFile);
        cache.load();
        scanLibraryWithCache(cache);
        fprintf(stderr, "library cache: %s, %d reused, %d scanned\n",
                cache.loadResult == LIBRARY_CACHE_OK            ? "read"
                : cache.loadResult == LIBRARY_CACHE_MISSING     ? "new"
                : cache.loadResult == LIBRARY_CACHE_OTHER_VERSION ? "other version, rebuilt"
                                                                  : "damaged, rebuilt",
                cache.reused, cache.scanned);
    } else {
        getBaseDirList()->songCount();
    }
    TDirList* top = getBaseDirList();
    printf("{\"entries\": ");
    printEntries(top, 0);
    printf(",\n \"songCount\": %d}\n", top->songCount());
    resetBaseDirLists();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && strcmp(argv[1], "mix") == 0)
        return inspectMix(argc, argv);
    if (argc >= 3 && strcmp(argv[1], "replay") == 0) {
        TReplayPlace place;
        bool placed = false;
        for (int k = 3; k < argc; k++) {
            if (strcmp(argv[k], "--all-players") == 0) {
                place.allPlayers = true;
            } else if (k + 1 < argc && !placed &&
                       (strcmp(argv[k], "--game") == 0 || strcmp(argv[k], "--song") == 0)) {
                place.songDir = strcmp(argv[k], "--song") == 0;
                place.dir = withoutTrailingSlash(argv[++k]);
                placed = true;
            } else {
                fputs(usage, stderr);
                return 2;
            }
        }
        return inspectReplay(argv[2], place);
    }
    if (argc == 3 && strcmp(argv[1], "header") == 0)
        return inspectReplayHeader(argv[2]);
    if (argc >= 3 && strcmp(argv[1], "play") == 0) {
        std::string songDir = withoutTrailingSlash(argv[2]);
        if (!isDirectory(songDir))
            return fail("no such song folder", songDir.c_str());
        return inspectPlay(songDir, argc - 3, argv + 3);
    }
    if (argc >= 3 && strcmp(argv[1], "path") == 0) {
        std::string songDir = withoutTrailingSlash(argv[2]);
        if (!isDirectory(songDir))
            return fail("no such song folder", songDir.c_str());
        return inspectPath(songDir, argc - 3, argv + 3);
    }
    const char* cacheFile = nullptr;
    if (argc == 5 && strcmp(argv[1], "library") == 0 && strcmp(argv[3], "--cache") == 0) {
        cacheFile = argv[4];
        argc = 3;
    }
    if (argc != 3) {
        fputs(usage, stderr);
        return 2;
    }
    std::string command = argv[1];
    std::string path = withoutTrailingSlash(argv[2]);
    if (command == "chart")
        return inspectChart(path);
    if (command == "song")
        return inspectSong(path);
    if (command == "library")
        return inspectLibrary(path, cacheFile);
    if (command == "audio") {
        if (!isDirectory(path))
            return fail("no such song folder", path.c_str());
        return inspectAudio(path);
    }
    if (command == "check") {
        if (!isDirectory(path))
            return fail("no such song folder", path.c_str());
        return checkSong(path);
    }
    fputs(usage, stderr);
    return 2;
}
