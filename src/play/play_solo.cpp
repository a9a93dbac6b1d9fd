// Solos: counting the hits of each solo of the played list as its notes are judged, and the
// bonus when a solo is over.
#include "play/play_solo.h"

#include <climits>

// Notes of the list from index i on that lie inside the solo.
static int countSoloNotes(const TPlayerPlay& pp, int i, const TTimeRange& solo)
{
    int count = 0;
    for (; i < (int)pp.notes.size() && pp.notes[i]->time <= solo.end; i++)
        if (pp.notes[i]->time >= solo.start)
            count++;
    return count;
}

// A solo is over: its hits earn the bonus, which shows for a while.
static void endSolo(TPlayerState& s, int index, int now, TPlayEvents& events)
{
    if (s.soloNotes > 0) {
        long long score = (long long)s.score + (long long)SOLO_NOTE_BONUS * s.soloHits;
        s.score = score > INT_MAX ? INT_MAX : (int)score;
        s.soloBonus = SOLO_NOTE_BONUS * s.soloHits;
        s.soloBonusPercent = (int)((long long)s.soloHits * 100 / s.soloNotes);
        s.soloBonusTime = now;
        events.push_back({PLAY_EVENT_SOLO_BONUS, index, -1, s.soloBonus});
    }
    s.soloIndex++;
    s.soloNotes = -1;
    s.soloHits = 0;
    s.soloShowing = 0;
}

void updateSolos(TPlayerPlay& pp, int index, int pos, int now, TPlayEvents& events)
{
    if (!pp.solos)
        return;
    const std::vector<TTimeRange>& solos = *pp.solos;
    TPlayerState& s = pp.state;
    int count = (int)pp.notes.size();
    // Every note before nextNote has been judged for good; a solo is over once the judged
    // notes reach past its end. A solo without notes ends unseen.
    while (s.soloIndex < (int)solos.size()) {
        const TTimeRange& solo = solos[s.soloIndex];
        int& i = s.soloNote;
        while (i < count && pp.notes[i]->time < solo.start && i != s.nextNote)
            i++;
        if (s.soloNotes < 0)
            s.soloNotes = countSoloNotes(pp, i, solo);
        for (; i < count && i != s.nextNote && pp.notes[i]->time <= solo.end; i++)
            if (pp.progress[i] != 0)
                s.soloHits++;
        if (i < count && pp.notes[i]->time <= solo.end) {
            s.soloShowing = s.soloNotes > 0 && pos >= solo.start;
            return;  // notes of the solo still to come
        }
        endSolo(s, index, now, events);
    }
}

int soloPercent(const TPlayerState& s)
{
    if (!s.soloShowing || s.soloNotes <= 0)
        return -1;
    return (int)((long long)s.soloHits * 100 / s.soloNotes);
}
