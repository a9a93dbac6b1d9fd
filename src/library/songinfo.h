// A song's metadata from its song.ini and its table of best results.
#pragma once

#include <cstdint>
#include <cstdio>

#include "chart/chart.h"
#include "chart/chart_load.h"
#include "chart/chart_source.h"

// What one reading of a song folder's listing tells the library: whether the folder is a song
// (it holds song.ini, notes.chart or notes.mid, the chart names in any case), whether song.ini is
// there, and which chart file the game reads. The library scan reads each folder's listing once
// for all three.
struct TSongFolder {
    bool holdsSong = false;
    bool hasIni = false;
    TChartChoice chart;
};

// Reads the listing of songDir into out; false when the folder cannot be read.
bool readSongFolder(const char* songDir, TSongFolder& out);

// One cell of the high-score table: best score and best hit rate with the players' names.
struct THighscore {
    int32_t score;           // 0 = none
    char scoreName[16];
    int32_t percentage;      // hundredths of a percent; 0 = none
    char percentageName[16];
    int32_t stars;           // 0..5, the stars of the play that set `score`; 0 = none known
};

// The version-2 table is 484 bytes. The stars of the best scores follow it in a block of 16
// bytes ("STAR" and one byte per cell in table order), which readers of the table alone never
// look at, so older games still read the file.
// Drum Expert+ (the 2x kicks played) keeps its best results apart from Drum Expert: a block of
// 48 bytes after the stars ("XPLS", the cell as in the table, its stars, 3 bytes of 0), written
// only once it holds a score.
enum { HIGHSCORE_FILE_SIZE = 484, HIGHSCORE_VERSION = 2, HIGHSCORE_STARS_SIZE = 16,
       HIGHSCORE_FILE_WITH_STARS = HIGHSCORE_FILE_SIZE + HIGHSCORE_STARS_SIZE,
       HIGHSCORE_EXPERT_PLUS_SIZE = 48,
       HIGHSCORE_FILE_MAX = HIGHSCORE_FILE_WITH_STARS + HIGHSCORE_EXPERT_PLUS_SIZE };

class TSongInfo {
public:
    char* name = nullptr;       // title; the folder name when song.ini has none
    char* artist = nullptr;     // null when absent
    char* unlock_id = nullptr;  // ordering key of the song list; null when absent
    int32_t delay = 0;          // milliseconds added to every note of the chart
    // Listing metadata; null / -1 when absent.
    char* album = nullptr;
    char* genre = nullptr;
    char* year = nullptr;
    char* charter = nullptr;
    int32_t song_length = -1;         // milliseconds
    int32_t preview_start_time = -1;  // milliseconds
    char* cover = nullptr;  // album art's file name in the song folder, as song.ini gives it
    // Difficulty ratings per part (-1 = none): a rating, not a sign that the part exists.
    int32_t diff_guitar = -1, diff_bass = -1, diff_drums = -1, diff_rhythm = -1, diff_keys = -1;
    // The song.ini values that change how the chart is read (delay included).
    TChartRules rules;
    THighscore highscore[3][4] = {};  // [instrument][difficulty]
    THighscore expertPlus = {};       // Drum Expert+
    // What the chart file holds, filled by scanChart (the library scan) or from the library
    // cache: CHART_SOURCE_NONE, _TEXT or _MIDI for the file the game would read, notes per list
    // after the chart reader's rules (lists it drops count 0), and the end of the last note in
    // milliseconds.
    int chartKind = 0;
    char* chartFile = nullptr;  // the chart file's name in the song folder; null when none
    int32_t noteCounts[DIFFICULTY_COUNT][INSTRUMENT_COUNT] = {};
    int32_t chartLengthMs = -1;
    // The best possible score of each list under the rules of play (the best-path search), -1
    // while not searched; kept in the library cache once the song has been chosen.
    int32_t bestPossible[DIFFICULTY_COUNT][INSTRUMENT_COUNT] = {{-1, -1, -1}, {-1, -1, -1},
                                                                {-1, -1, -1}, {-1, -1, -1}};
    // song.ini's and the chart file's modification time (ns) and size as this info read them;
    // -1 when it did not read them. The library cache keeps them, so a first scan looks at
    // each file once.
    int64_t iniTime = -1, iniSize = -1, chartTime = -1, chartSize = -1;

    // Reads songDir/song.ini and the song's high-score file. songDir has no trailing slash.
    // Without song.ini, a notes.chart's own [Song] section gives the title and artist.
    explicit TSongInfo(const char* songDir);
    // The same for a folder whose listing was read already (the folder exists).
    TSongInfo(const char* songDir, const TSongFolder& folder);
    ~TSongInfo();
    TSongInfo(const TSongInfo&) = delete;
    TSongInfo& operator=(const TSongInfo&) = delete;

    // Reads the chart file of songDir as play would (with this song's song.ini rules) and fills
    // chartKind, chartFile, noteCounts and chartLengthMs.
    void scanChart(const char* songDir);
    // The same with the chart file already chosen from the folder's listing.
    void scanChart(const char* songDir, const TChartChoice& chart);
    // Bit k set when instrument k has notes at some difficulty.
    int instrumentMask() const;
    // The song's length for the list: song.ini's song_length when given, else the chart's.
    int32_t lengthMs() const;
    // Reads the song's high-score file from the working directory, when there is one.
    void readHighscoreFile();

    // Highest difficulty with a score on any instrument, or -1 when nothing was played.
    int difficultyDone() const;
    // "./highscore_<artist>_<name>[_<unlock_id>].dat", made safe for a file name.
    void highscoreFilename(char* buf, int size) const;
    // Writes the whole table (version 2). Returns 0 on success, non-zero when nothing was saved;
    // the old file then stays as it was.
    int saveHighscores() const;

    // The constructors' work: song.ini (or the chart's [Song]) and the high-score file.
    void read(const char* songDir, const TSongFolder& folder);
    // Parses one "key = value" line of song.ini (the line may be changed).
    void readIniLine(char* line);
    // Reads song.ini's lines from an open file.
    void readIni(FILE* ini);
    // Reads the song.ini at path, keeping its stamp in iniTime and iniSize.
    void readIniFile(const char* path);
    // Title, artist and the other texts from a .chart's [Song] section.
    void readChartMetadata(const char* songDir, const char* chartName);
    // Fills the table from a high-score file image; other versions leave it untouched.
    void readHighscores(const unsigned char* data, long size);
};

// The song.ini values of songDir that change how its chart is read; defaults when there is no
// song.ini.
void readChartRules(const char* songDir, TChartRules& rules);

// Replaces chart by the one in songDir read with the rules of songDir/song.ini (loadChart).
// Returns 0, or a CHART_LOAD_* code.
int loadSongChart(TTrackInfo& chart, const char* songDir);

// Removes the rich-text tags song.ini values may carry ("<color=#00FF00>", "</b>", ...), in
// place; only known tags, so a literal "<" stays.
void stripRichText(char* text);
