// What the events of a play frame sound like: a hit brings the player's stem back, a miss mutes
// it, a wrong strum plays the error sound, a player who fails hears the failure sound, and when
// every player has failed the music stops.
#pragma once

#include "play/play.h"

void playEventEffects(const TPlay& play, const TPlayEvents& events);
