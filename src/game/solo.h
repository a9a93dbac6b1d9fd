// The solo line over the neck: the running percentage of a solo being played, then its bonus
// for SOLO_BONUS_SHOW_MS after it ended.
#pragma once

struct TPlayerState;

const int SOLO_BONUS_SHOW_MS = 2500;

// The solo text of this frame into text: "Solo: 87 %" while a solo shows, "Solo bonus +1700"
// (or "Perfect solo! +1700") for a while after one ended; false when there is none.
bool soloText(const TPlayerState& state, int now, char* text, int size);
