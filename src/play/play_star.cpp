// Star power: filling the energy bar from the phrases of the played list, switching it on, and
// draining it by the beats of the tempo map.
#include "play/play_star.h"

#include <algorithm>

double beatPosition(const std::vector<TBeatLine>* lines, int ms)
{
    if (!lines || lines->empty())
        return (double)ms / STAR_DEFAULT_BEAT_MS;
    const std::vector<TBeatLine>& beats = *lines;
    if (beats.size() == 1)
        return (double)((long long)ms - beats[0].time) / STAR_DEFAULT_BEAT_MS;
    // The first beat line after ms; the beat ms falls in starts at the one before it.
    auto after = std::upper_bound(beats.begin(), beats.end(), ms,
                                  [](int t, const TBeatLine& b) { return t < b.time; });
    return beatPositionAfter(beats, ms, after - beats.begin());
}

double beatPositionAfter(const std::vector<TBeatLine>& beats, int ms, size_t i)
{
    size_t from = i == 0 ? 0 : (i >= beats.size() ? beats.size() - 2 : i - 1);
    double length = (double)beats[from + 1].time - beats[from].time;
    if (length <= 0)
        length = STAR_DEFAULT_BEAT_MS;  // two beat lines at one time: no tempo to speak of
    return from + ((double)ms - beats[from].time) / length;
}

int scoreMultiplier(const TPlayerState& state)
{
    return state.starActive ? STAR_POINTS_FACTOR * state.multiplier : state.multiplier;
}

void activateStarPower(const TPlay& play, TPlayerPlay& pp, int index, bool pressed, int pos,
                       TPlayEvents& events)
{
    TPlayerState& s = pp.state;
    if (!pressed || s.starActive || s.quality <= 0 || s.starEnergy < STAR_ACTIVATION_MIN)
        return;
    s.starActive = 1;
    s.starBeat = beatPosition(play.beats, pos);
    s.starFrom = s.starEnergy;
    s.activations++;
    events.push_back({PLAY_EVENT_STAR_POWER_ON, index, -1, 0});
}

// Every note before nextNote has been judged for good. A phrase is settled once the judged
// notes reach past its end; it counts when it had notes, and fills the bar when all were hit.
// A whole phrase fills a quarter of the bar. While star power is on, the bar drained to this
// frame's beat is the new point it drains from.
static void fillStarEnergy(TPlayerState& s, double beat)
{
    if (!s.starActive) {
        s.starEnergy = std::min(1.0, s.starEnergy + STAR_PHRASE_FILL);
        return;
    }
    s.starFrom = std::min(1.0, starEnergyAt(s.starFrom, s.starBeat, beat) + STAR_PHRASE_FILL);
    s.starBeat = beat;
    s.starEnergy = s.starFrom;
}

static void settlePhrases(TPlayerPlay& pp, int index, double beat, TPlayEvents& events)
{
    if (!pp.starPhrases)
        return;
    const std::vector<TTimeRange>& phrases = *pp.starPhrases;
    TPlayerState& s = pp.state;
    int count = (int)pp.notes.size();
    while (s.phraseIndex < (int)phrases.size()) {
        const TTimeRange& phrase = phrases[s.phraseIndex];
        int& i = s.phraseNote;
        for (; i < count && i != s.nextNote && pp.notes[i]->time <= phrase.end; i++) {
            if (pp.notes[i]->time < phrase.start)
                continue;
            s.phraseNotes++;
            if (pp.progress[i] == 0)
                s.phraseBroken = 1;
        }
        if (i < count && pp.notes[i]->time <= phrase.end)
            return;  // notes of the phrase still to come
        if (s.phraseNotes > 0) {
            s.starPhrases++;
            if (!s.phraseBroken) {
                s.starPhrasesHit++;
                fillStarEnergy(s, beat);
            }
            events.push_back({PLAY_EVENT_PHRASE_COMPLETE, index, -1, s.phraseBroken ? 0 : 1});
        }
        s.phraseIndex++;
        s.phraseNotes = 0;
        s.phraseBroken = 0;
    }
}

void updateStarPower(const TPlay& play, TPlayerPlay& pp, int index, int pos, TPlayEvents& events)
{
    TPlayerState& s = pp.state;
    // The beat position is only needed while star power is on (a frame without it stays cheap).
    double beat = s.starActive ? beatPosition(play.beats, pos) : 0.0;
    settlePhrases(pp, index, beat, events);
    if (!s.starActive)
        return;
    s.starEnergy = starEnergyAt(s.starFrom, s.starBeat, beat);
    if (s.starEnergy <= STAR_EMPTY) {
        s.starEnergy = 0;
        s.starActive = 0;
        events.push_back({PLAY_EVENT_STAR_POWER_OFF, index, -1, 0});
    }
}

bool starNote(const TPlayerPlay& pp, int time, int* phrase)
{
    if (!pp.starPhrases || pp.starPhrases->empty())
        return false;
    const std::vector<TTimeRange>& phrases = *pp.starPhrases;
    int n = (int)phrases.size();
    // Notes come in time order: phrases that ended before this one are not looked at again.
    if (*phrase < 0) {
        auto first = std::lower_bound(phrases.begin(), phrases.end(), time,
                                      [](const TTimeRange& r, int t) { return r.end < t; });
        *phrase = (int)(first - phrases.begin());
    }
    while (*phrase < n && phrases[*phrase].end < time)
        (*phrase)++;
    if (*phrase >= n || phrases[*phrase].start > time)
        return false;
    // The phrase being played that already lost a note shows as plain notes.
    return !(*phrase == pp.state.phraseIndex && pp.state.phraseBroken);
}
