// Solos: a stretch of a chart list marked as a solo shows a running "Solo: 87 %" (notes hit of
// the solo's notes) from its start, and when its last note has been judged every hit note of
// it earns SOLO_NOTE_BONUS points.
#pragma once

#include "play/play_state.h"

// At the end of a judged frame, after the notes of the frame are judged: counts the hits of the
// current solo, shows it once the song reaches it, and ends every solo whose notes have all
// been judged with its bonus added to the score.
void updateSolos(TPlayerPlay& pp, int index, int pos, int now, TPlayEvents& events);

// The running percentage of the solo being played (hits x 100 / notes, whole percent rounded
// down), or -1 when none is showing.
int soloPercent(const TPlayerState& state);
