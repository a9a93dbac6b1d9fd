// Solos: counting the hits of each solo of the played list as its notes are judged, and the
// bonus when a solo is over.
#include "game/solo.h"

#include <climits>
#include <vector>

#include "chart/chart.h"
#include "device/frame_sample.h"
#include "device/strfunc.h"
#include "device/system_wiz.h"
#include "player/player.h"

void resetSolos(TPlayer& record, TNote* head)
{
    record.soloIndex = 0;
    record.soloNotes = -1;
    record.soloHits = 0;
    record.soloShowing = 0;
    record.soloNote = head;
    record.soloBonus = 0;
    record.soloBonusTime = -1;
}

static const std::vector<TTimeRange>* solosOf(const TPlayer& record)
{
    int d = record.playDifficulty, i = record.playInstrument;
    if (d < 0 || d >= DIFFICULTY_COUNT || i < 0 || i >= INSTRUMENT_COUNT)
        return nullptr;
    const std::vector<TTimeRange>& solos = track.difficulty[d].solos[i];
    return solos.empty() ? nullptr : &solos;
}

// Notes of the list from `from` on that lie inside the solo.
static int countSoloNotes(const TNote* from, const TTimeRange& solo)
{
    int count = 0;
    for (const TNote* note = from; note && note->time <= solo.end; note = note->next)
        if (note->time >= solo.start)
            count++;
    return count;
}

// A solo is over: its hits earn the bonus, which shows for a while.
static void endSolo(TPlayer& record)
{
    if (record.soloNotes > 0) {
        long long score = (long long)record.score + (long long)SOLO_NOTE_BONUS * record.soloHits;
        record.score = score > INT_MAX ? INT_MAX : (int)score;
        record.soloBonus = SOLO_NOTE_BONUS * record.soloHits;
        record.soloBonusPercent = (int)((long long)record.soloHits * 100 / record.soloNotes);
        record.soloBonusTime = frameTime();
    }
    record.soloIndex++;
    record.soloNotes = -1;
    record.soloHits = 0;
    record.soloShowing = 0;
}

void updateSolos(int p, int pos)
{
    TPlayer& record = player[p];
    const std::vector<TTimeRange>* solos = solosOf(record);
    if (!solos)
        return;
    // Every note before nextNote has been judged for good; a solo is over once the judged
    // notes reach past its end. A solo without notes ends unseen.
    while (record.soloIndex < (int)solos->size()) {
        const TTimeRange& solo = (*solos)[record.soloIndex];
        TNote*& note = record.soloNote;
        while (note && note->time < solo.start && note != record.nextNote)
            note = note->next;
        if (record.soloNotes < 0)
            record.soloNotes = countSoloNotes(note, solo);
        for (; note && note != record.nextNote && note->time <= solo.end; note = note->next)
            if (note->hit[p] != 0)
                record.soloHits++;
        if (note && note->time <= solo.end) {
            record.soloShowing = record.soloNotes > 0 && pos >= solo.start;
            return;  // notes of the solo still to come
        }
        endSolo(record);
    }
}

int soloPercent(const TPlayer& record)
{
    if (!record.soloShowing || record.soloNotes <= 0)
        return -1;
    return (int)((long long)record.soloHits * 100 / record.soloNotes);
}

bool soloText(const TPlayer& record, int now, char* text, int size)
{
    int percent = soloPercent(record);
    if (percent >= 0) {
        nprintf(text, (unsigned)size, "Solo: %i %%", percent);
        return true;
    }
    if (record.soloBonusTime == -1 || now - record.soloBonusTime >= SOLO_BONUS_SHOW_MS ||
        now - record.soloBonusTime < 0)
        return false;
    if (record.soloBonusPercent == 100)
        nprintf(text, (unsigned)size, "Perfect solo! +%i", record.soloBonus);
    else
        nprintf(text, (unsigned)size, "Solo bonus +%i", record.soloBonus);
    return true;
}
