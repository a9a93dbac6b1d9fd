/*
 * Keeps the global chart and the basic work on its note lists. A list owns its notes through next,
 * so resetting a track passes through each difficulty down to single notes; buildChart does this
 * before it fills one.
 */
#include "chart/chart.h"

#include <cstdint>

TTrackInfo track;
char instrumentName[INSTRUMENT_COUNT][32] = {"Guitar", "Bass", "Drum"};
char difficultyName[DIFFICULTY_COUNT][32] = {"Easy", "Normal", "Hard", "Expert"};

bool TNote::match(int heldFrets) const
{
    if (frets == 0)
        return heldFrets == 0;
    // Clearing the lowest set bit leaves something only when two or more frets are set.
    if ((frets & (frets - 1)) != 0)
        return heldFrets == frets;
    // For frets 4, held 7 leaves 3 and matches; held 12 leaves 8 and fails.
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
        // Step on before the delete, as next lives inside the note; head ends null, so a repeated
        // reset frees nothing twice.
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
    fileTime = fileSize = -1;
    warnings.clear();
    droppedLists = 0;
}

int32_t TTrackInfo::calcSignature() const
{
    // Unsigned arithmetic wraps around like the 32-bit sum it stands for.
    uint32_t sum = 0;
    // Addition ignores order, so moving a note to another list keeps the sum.
    for (int d = 0; d < DIFFICULTY_COUNT; d++)
        for (int i = 0; i < INSTRUMENT_COUNT; i++)
            for (const TNote* n = difficulty[d].notes[i]; n; n = n->next)
                sum += (uint32_t)n->time + (uint32_t)n->frets + (uint32_t)n->length;
    return (int32_t)sum;
}
