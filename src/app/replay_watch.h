// Watching a replay in the window.
#pragma once

#include <cstdint>
#include <vector>

// Plays a journal of the loaded song back in the window with its music (game/replay.h), at the
// speed it was recorded: every recorded frame whose time has come is played, the last of them
// drawn. The viewer's Pause (or Back) stops it and offers "Resume" and "Leave replay". After it
// the player records and the notes' hit marks are what they were before (the result screen's
// play). A journal recorded on another chart of the song says so and does not play.
void watchReplay(const std::vector<uint8_t>& journal);
// The newest kept replay (replays/) of the current song for player 0's instrument and
// difficulty, after the loading screen; a message when there is none or it cannot be played.
void watchKeptReplay();
