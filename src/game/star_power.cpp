// Star power: filling the energy bar from the phrases of the played list, switching it on, and
// draining it by the beats of the tempo map.
#include "game/star_power.h"

#include <algorithm>

#include "chart/chart.h"
#include "device/input_wiz.h"
#include "player/player.h"

double beatPosition(int ms)
{
    const std::vector<TBeatLine>& beats = track.beats;
    if (beats.empty())
        return (double)ms / STAR_DEFAULT_BEAT_MS;
    if (beats.size() == 1)
        return (double)((long long)ms - beats[0].time) / STAR_DEFAULT_BEAT_MS;
    // The first beat line after ms; the beat ms falls in starts at the one before it.
    auto after = std::upper_bound(beats.begin(), beats.end(), ms,
                                  [](int t, const TBeatLine& b) { return t < b.time; });
    size_t i = after - beats.begin();
    size_t from = i == 0 ? 0 : (i >= beats.size() ? beats.size() - 2 : i - 1);
    double length = (double)beats[from + 1].time - beats[from].time;
    if (length <= 0)
        length = STAR_DEFAULT_BEAT_MS;  // two beat lines at one time: no tempo to speak of
    return from + ((double)ms - beats[from].time) / length;
}

const std::vector<TTimeRange>* starPhrasesOf(const TPlayer& record)
{
    int d = record.playDifficulty, i = record.playInstrument;
    if (d < 0 || d >= DIFFICULTY_COUNT || i < 0 || i >= INSTRUMENT_COUNT)
        return nullptr;
    const std::vector<TTimeRange>& phrases = track.difficulty[d].starPower[i];
    return phrases.empty() ? nullptr : &phrases;
}

void resetStarPower(TPlayer& record, TNote* head)
{
    record.starEnergy = 0;
    record.starActive = 0;
    record.starBeat = 0;
    record.starPhrases = 0;
    record.starPhrasesHit = 0;
    record.activations = 0;
    record.phraseIndex = 0;
    record.phraseNotes = 0;
    record.phraseBroken = 0;
    record.phraseNote = head;
}

int scoreMultiplier(const TPlayer& record)
{
    return record.starActive ? 2 * record.multiplier : record.multiplier;
}

void activateStarPower(int p, int pos)
{
    TPlayer& record = player[p];
    if (record.starActive || record.quality <= 0 || record.starEnergy < STAR_ACTIVATION_MIN)
        return;
    if (!(getInputPress(p) & INPUT_STAR_POWER))
        return;
    record.starActive = 1;
    record.starBeat = beatPosition(pos);
    record.activations++;
}

// Every note before nextNote has been judged for good. A phrase is settled once the judged
// notes reach past its end; it counts when it had notes, and fills the bar when all were hit.
static void settlePhrases(int p)
{
    TPlayer& record = player[p];
    const std::vector<TTimeRange>* phrases = starPhrasesOf(record);
    if (!phrases)
        return;
    while (record.phraseIndex < (int)phrases->size()) {
        const TTimeRange& phrase = (*phrases)[record.phraseIndex];
        TNote*& note = record.phraseNote;
        for (; note && note != record.nextNote && note->time <= phrase.end; note = note->next) {
            if (note->time < phrase.start)
                continue;
            record.phraseNotes++;
            if (note->hit[p] == 0)
                record.phraseBroken = 1;
        }
        if (note && note->time <= phrase.end)
            return;  // notes of the phrase still to come
        if (record.phraseNotes > 0) {
            record.starPhrases++;
            if (!record.phraseBroken) {
                record.starPhrasesHit++;
                record.starEnergy = std::min(1.0, record.starEnergy + STAR_PHRASE_FILL);
            }
        }
        record.phraseIndex++;
        record.phraseNotes = 0;
        record.phraseBroken = 0;
    }
}

void updateStarPower(int p, int pos)
{
    settlePhrases(p);
    TPlayer& record = player[p];
    if (!record.starActive)
        return;
    double beat = beatPosition(pos);
    if (beat > record.starBeat) {
        record.starEnergy -= (beat - record.starBeat) / STAR_FULL_BAR_BEATS;
        record.starBeat = beat;
    }
    if (record.starEnergy <= 1e-9) {
        record.starEnergy = 0;
        record.starActive = 0;
    }
}

bool starNote(const TPlayer& record, int time, int* phrase)
{
    const std::vector<TTimeRange>* phrases = starPhrasesOf(record);
    if (!phrases)
        return false;
    int n = (int)phrases->size();
    // Notes come in time order: phrases that ended before this one are not looked at again.
    if (*phrase < 0) {
        auto first = std::lower_bound(phrases->begin(), phrases->end(), time,
                                      [](const TTimeRange& r, int t) { return r.end < t; });
        *phrase = (int)(first - phrases->begin());
    }
    while (*phrase < n && (*phrases)[*phrase].end < time)
        (*phrase)++;
    if (*phrase >= n || (*phrases)[*phrase].start > time)
        return false;
    // The phrase being played that already lost a note shows as plain notes.
    return !(*phrase == record.phraseIndex && record.phraseBroken);
}
