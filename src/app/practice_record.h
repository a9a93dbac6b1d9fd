// The practice record of a song: the best hit rate of each section at each speed, kept in a
// small text file beside the song's high-score file ("practice_" in place of "highscore_",
// ".txt" in place of ".dat"), one "SECTION-MS SPEED RATE" line per entry.
#pragma once
#include <vector>

class TSongInfo;

struct TPracticeBest {
    int sectionMs;  // the section's start, ms of song time
    int speed;      // percent
    int rate;       // hundredths of a percent
};

struct TPracticeRecord {
    std::vector<TPracticeBest> entries;
};

// The record file's path for a song ("./practice_....txt").
void practiceRecordPath(const TSongInfo* info, char* buf, int size);

// Reads the record; a missing file is an empty record. Lines that do not read as three numbers
// in range are skipped. Returns 0, or 1 when the file exists but cannot be read.
int loadPracticeRecord(const char* path, TPracticeRecord& record);
// Writes it to a temporary file beside the old one and renames it over it, so a failed save
// leaves the previous record whole. Returns 0, or 1 on failure.
int savePracticeRecord(const char* path, const TPracticeRecord& record);

// Keeps a pass's rate for a section at a speed when it beats the one kept; true when it did.
bool notePracticeRate(TPracticeRecord& record, int sectionMs, int speed, int rate);
// The best rate at the highest speed the section has been played at: false when none is kept.
bool bestPracticeRate(const TPracticeRecord& record, int sectionMs, int* speed, int* rate);
