// Solos: a stretch of a chart list marked as a solo shows a running "Solo: 87 %" (notes hit of
// the solo's notes) from its start, and when its last note has been judged every hit note of
// it earns SOLO_NOTE_BONUS points, shown for SOLO_BONUS_SHOW_MS.
#pragma once

struct TPlayer;
class TNote;

const int SOLO_NOTE_BONUS = 100;
const int SOLO_BONUS_SHOW_MS = 2500;

// No solo begun, none settled, no bonus showing: the state at the start of a play, with note
// counting starting from the list's head.
void resetSolos(TPlayer& record, TNote* head);

// At the end of a judged frame, after the notes of the frame are judged: counts the hits of the
// current solo, shows it once the song reaches it, and ends every solo whose notes have all
// been judged with its bonus added to the score.
void updateSolos(int player, int pos);

// The running percentage of the solo being played (hits x 100 / notes, whole percent rounded
// down), or -1 when none is showing.
int soloPercent(const TPlayer& record);

// The solo text of this frame into text: "Solo: 87 %" while a solo shows, "Solo bonus +1700"
// (or "Perfect solo! +1700") for a while after one ended; false when there is none.
bool soloText(const TPlayer& record, int now, char* text, int size);
