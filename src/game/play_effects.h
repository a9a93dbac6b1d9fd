// What the events of a play frame sound like: a hit brings the player's stem back, a miss mutes
// it, a wrong strum plays the error sound, a player who fails hears the failure sound, and when
// every player has failed the music stops.
#pragma once

#include "play/play.h"

// Each player's stem state back to playing, for a new play.
void resetPlayEffects();
// A frame's events: a player's miss silences the stem of their instrument until a hit, sounds
// play once a frame however many players cause them.
void playEventEffects(const TPlay& play, const TPlayEvents& events);
