/*
 * Keeps a song's best practice rates in memory and moves them to and from a text file. An entry is
 * identified by section start and speed together, and loading goes through the same update as a
 * finished pass, so a pair appears once with its highest rate. Updates change only the record in
 * memory; they reach the disk when it is saved.
 */
#include "app/practice_record.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "device/safe_file.h"
#include "device/strfunc.h"
#include "library/songinfo.h"

static const size_t MAX_ENTRIES = 10000;  // far more than any song's sections times speeds

void practiceRecordPath(const TSongInfo* info, char* buf, int size)
{
    if (!buf || size <= 0)
        return;
    // Without a song this default stands, giving "./practice_.txt".
    char scores[1024] = "./highscore_.dat";
    if (info)
        info->highscoreFilename(scores, sizeof scores);
    // "./highscore_NAME.dat" becomes "./practice_NAME.txt".
    const char* name = strstr(scores, "highscore_");
    name = name ? name + strlen("highscore_") : scores;
    char stem[1024];
    nprintf(stem, sizeof stem, "%s", name);
    size_t length = strlen(stem);
    if (length >= 4 && strcmp(stem + length - 4, ".dat") == 0)
        stem[length - 4] = 0;
    nprintf(buf, size, "./practice_%s.txt", stem);
}

int loadPracticeRecord(const char* path, TPracticeRecord& record)
{
    // Cleared before opening, so a failed load leaves an empty record rather than the previous
    // song's.
    record.entries.clear();
    FILE* in = fopen(path, "r");
    if (!in)
        return errno == ENOENT ? 0 : 1;
    char line[128];
    while (fgets(line, sizeof line, in) && record.entries.size() < MAX_ENTRIES) {
        TPracticeBest best;
        char extra;
        // The last field catches trailing text: "1000 80 9500 x" converts four items and is
        // skipped, while a plain line end leaves three.
        if (sscanf(line, "%d %d %d %c", &best.sectionMs, &best.speed, &best.rate, &extra) != 3)
            continue;
        if (best.speed < 1 || best.speed > 100 || best.rate < 0 || best.rate > 10000)
            continue;
        notePracticeRate(record, best.sectionMs, best.speed, best.rate);
    }
    fclose(in);
    return 0;
}

int savePracticeRecord(const char* path, const TPracticeRecord& record)
{
    std::string text;
    for (const TPracticeBest& best : record.entries) {
        // Three ints of at most 11 characters with separators fit easily.
        char line[64];
        nprintf(line, sizeof line, "%d %d %d\n", best.sectionMs, best.speed, best.rate);
        text += line;
    }
    return saveFileSafely(path, text.data(), text.size(), 0666) == 0 ? 0 : 1;
}

bool notePracticeRate(TPracticeRecord& record, int sectionMs, int speed, int rate)
{
    for (TPracticeBest& best : record.entries)
        if (best.sectionMs == sectionMs && best.speed == speed) {
            // An equal rate is no improvement and returns false.
            if (rate <= best.rate)
                return false;
            best.rate = rate;
            return true;
        }
    // A full record refuses new pairs, but those already kept can still improve.
    if (record.entries.size() >= MAX_ENTRIES)
        return false;
    record.entries.push_back({sectionMs, speed, rate});
    return true;
}

// Speed outranks rate: with 9500 at 80 % and 6000 at 100 %, the answer is 100 and 6000. The
// outputs stay untouched when nothing is found.
bool bestPracticeRate(const TPracticeRecord& record, int sectionMs, int* speed, int* rate)
{
    const TPracticeBest* found = nullptr;
    for (const TPracticeBest& best : record.entries)
        if (best.sectionMs == sectionMs &&
            (!found || best.speed > found->speed ||
             (best.speed == found->speed && best.rate > found->rate)))
            found = &best;
    if (!found)
        return false;
    *speed = found->speed;
    *rate = found->rate;
    return true;
}
