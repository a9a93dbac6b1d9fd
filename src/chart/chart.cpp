#include "chart/chart.h"

#include <cstdint>
#include <iterator>
#include <map>
#include <new>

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
    drumFills.clear();
    drumRolls.clear();
    forgetNoteIndex();
}

void TTrackInfo::reset()
{
    for (int d = 0; d < DIFFICULTY_COUNT; d++)
        difficulty[d].reset();
    sections.clear();
    beats.clear();
    format = 0;
    drumKit = DRUM_KIT_FOUR;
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

namespace {

// Fast lookup from start time to note for each list while notes are inserted. The lists stay
// the master copy; a lookup marked stale is rebuilt from its list before use. Kept on the heap
// and never destroyed, so the chart's own destructor may still mark it stale at exit.
struct TNoteIndex {
    std::map<int32_t, TNote*> byTime;
    bool valid = false;
};

TNoteIndex& noteIndex(int d, int instrument)
{
    static TNoteIndex* all = new TNoteIndex[DIFFICULTY_COUNT * INSTRUMENT_COUNT];
    return all[d * INSTRUMENT_COUNT + instrument];
}

}  // namespace

void forgetNoteIndex()
{
    for (int d = 0; d < DIFFICULTY_COUNT; d++)
        for (int i = 0; i < INSTRUMENT_COUNT; i++) {
            TNoteIndex& index = noteIndex(d, i);
            index.byTime.clear();
            index.valid = false;
        }
}

void set_note(int instrument, int key, int start, int length)
{
    if (instrument < 0 || instrument >= INSTRUMENT_COUNT)
        return;
    int k = key - 60;
    int d = k / 12, lane = k % 12;
    if (d < 0 || d > 3 || lane < 0 || lane > 4)
        return;

    TNote*& head = track.difficulty[d].notes[instrument];
    TNoteIndex& index = noteIndex(d, instrument);
    if (!index.valid) {
        index.byTime.clear();
        for (TNote* n = head; n; n = n->next)
            index.byTime.emplace_hint(index.byTime.end(), n->time, n);
        index.valid = true;
    }

    // The list is strictly increasing in time, so the first entry not before start is either the
    // note to merge into or the first later note, and the entry before it is the predecessor.
    auto later = index.byTime.lower_bound(start);
    if (later != index.byTime.end() && later->first == start) {
        later->second->frets |= 1 << lane;
        return;
    }
    TNote* note = new (std::nothrow) TNote();
    if (!note)
        return;
    note->frets = 1 << lane;
    note->time = start;
    note->length = length;
    note->type = NOTE_SINGLE;
    if (later == index.byTime.begin()) {
        note->next = head;
        head = note;
    } else {
        TNote* before = std::prev(later)->second;
        note->next = before->next;
        before->next = note;
    }
    index.byTime.emplace_hint(later, start, note);
}
