#include "chart/chart.h"

#include <new>

#include "chart/note_index.h"

TTrackInfo track;
char instrumentName[INSTRUMENT_COUNT][32] = {"Guitar", "Bass", "Drum"};
char difficultyName[DIFFICULTY_COUNT][32] = {"Easy", "Normal", "Hard", "Expert"};

bool TNote::match(int heldFrets) const
{
    if (frets == 0)
        return heldFrets == 0;
    if ((frets & (frets - 1)) != 0)
        return heldFrets == frets;
    return (heldFrets & frets) != 0 && (heldFrets & ~frets) < frets;
}

bool TNote::fretOnly() const
{
    return type == NOTE_HAMMER_ON || type == NOTE_TAP;
}

void freeNoteList(TNote*& head)
{
    while (head) {
        TNote* old = head;
        head = head->next;
        delete old;
    }
}

int countNotes(const TNote* head)
{
    int n = 0;
    for (; head; head = head->next)
        n++;
    return n;
}

void TDifficulty::reset()
{
    for (int i = 0; i < INSTRUMENT_COUNT; i++) {
        freeNoteList(notes[i]);
        starPower[i].clear();
        solos[i].clear();
    }
    forgetNoteIndex();
}

void TTrackInfo::reset()
{
    for (int d = 0; d < DIFFICULTY_COUNT; d++)
        difficulty[d].reset();
    sections.clear();
    beats.clear();
    format = 0;
    file[0] = 0;
    warnings.clear();
    droppedLists = 0;
}

int32_t TTrackInfo::calcSignature() const
{
    // Unsigned arithmetic wraps around like the 32-bit sum it stands for.
    uint32_t sum = 0;
    for (int d = 0; d < DIFFICULTY_COUNT; d++)
        for (int i = 0; i < INSTRUMENT_COUNT; i++)
            for (const TNote* n = difficulty[d].notes[i]; n; n = n->next)
                sum += (uint32_t)n->time + (uint32_t)n->frets + (uint32_t)n->length;
    return (int32_t)sum;
}

static bool isSingleLane(int32_t frets)
{
    return frets == 1 || frets == 2 || frets == 4 || frets == 8 || frets == 16;
}

// A chord is type 1. A single note is a hammer-on when it shares no lane with the note before it
// and starts less than 200 ms after it; the first note shares every lane with "nothing before".
static void classifyList(TNote* head)
{
    int32_t prevFrets = ~0;
    int64_t prevTime = 0;
    for (TNote* n = head; n; n = n->next) {
        if (!isSingleLane(n->frets))
            n->type = NOTE_CHORD;
        else if ((n->frets & prevFrets) == 0 && (int64_t)n->time - prevTime <= 199)
            n->type = NOTE_HAMMER_ON;
        else
            n->type = NOTE_SINGLE;
        prevFrets = n->frets;
        prevTime = n->time;
    }
}

void TTrackInfo::finish(int delay)
{
    forgetNoteIndex();
    for (int d = 0; d < DIFFICULTY_COUNT; d++) {
        for (int i = 0; i < INSTRUMENT_COUNT; i++) {
            TNote*& head = difficulty[d].notes[i];
            classifyList(head);
            if (countNotes(head) < 10)
                freeNoteList(head);
        }
    }
    for (int d = 0; d < DIFFICULTY_COUNT; d++)
        for (int i = 0; i < INSTRUMENT_COUNT; i++)
            for (TNote* n = difficulty[d].notes[i]; n; n = n->next) {
                // An extreme delay stops at the end of the time range: wrapping around would
                // move late notes before early ones.
                int64_t time = (int64_t)n->time + delay;
                n->time = time > INT32_MAX ? INT32_MAX : time < INT32_MIN ? INT32_MIN : (int32_t)time;
            }
}
