// A song's metadata from its song.ini and its table of best results.
#pragma once

#include <cstdint>

// One cell of the high-score table: best score and best hit rate with the players' names.
struct THighscore {
    int32_t score;           // 0 = none
    char scoreName[16];
    int32_t percentage;      // hundredths of a percent; 0 = none
    char percentageName[16];
};

enum { HIGHSCORE_FILE_SIZE = 484, HIGHSCORE_VERSION = 2 };

class TSongInfo {
public:
    char* name = nullptr;       // title; the folder name when song.ini has none
    char* artist = nullptr;     // null when absent
    char* unlock_id = nullptr;  // ordering key of the song list; null when absent
    int32_t delay = 0;          // milliseconds added to every note of the chart
    THighscore highscore[3][4] = {};  // [instrument][difficulty]

    // Reads songDir/song.ini and the song's high-score file. songDir has no trailing slash.
    explicit TSongInfo(const char* songDir);
    ~TSongInfo();
    TSongInfo(const TSongInfo&) = delete;
    TSongInfo& operator=(const TSongInfo&) = delete;

    // Highest difficulty with a score on any instrument, or -1 when nothing was played.
    int difficultyDone() const;
    // "./highscore_<artist>_<name>[_<unlock_id>].dat", made safe for a file name.
    void highscoreFilename(char* buf, int size) const;
    // Writes the whole table (version 2). Returns 0 on success, non-zero when nothing was saved;
    // the old file then stays as it was.
    int saveHighscores() const;

    // Parses one "key = value" line of song.ini (the line may be changed).
    void readIniLine(char* line);
    // Fills the table from a high-score file image; other versions leave it untouched.
    void readHighscores(const unsigned char* data, long size);
};
