// Practice: a song's sections at a chosen speed, without failing.
#pragma once

#include <vector>

#include "app/practice_plan.h"

class TMenu;
class TDefaultMenuItem;

// The main menu's "Practice": song list, a stretch of sections and a speed, passes of it until
// the player leaves. Returns 0, so the player lands back on the main menu.
int practicePlay(TMenu* menu, TDefaultMenuItem* item);

// One pass over the stretch on the current song (the practice stream is put around its mix on
// first use): the count-in measure and the stretch at the chosen speed, restarts from the pause
// menu included. After a finished pass, *rate is player 0's hit rate over the stretch
// (hundredths of a percent), *hits and *notes its counts, and the step-up has been applied to
// the choice. Returns playGame's result: 0 quit from the pause menu, 2 the pass is over.
int practicePass(TPracticeChoice& choice, const TTimeRange& stretch, int* rate, int* hits,
                 int* notes);

// The practice set-up screen: the stretch's first and last section (each picked from the
// section list with its time), the speed, the step-up and the loop, until "Start" (SETUP_START)
// or back (SETUP_BACK). Changes the choice.
enum { SETUP_START, SETUP_BACK };
// From, To, Speed, Step-up, Loop, Start, Show the best path; the screen opens on Start.
const int SETUP_ROWS = 7;
const int SETUP_START_ROW = 5;
int practiceSetup(const std::vector<TPracticeSection>& sections, TPracticeChoice& choice);

// After a pass (its result line in `notice`, or null after a quit from the pause menu): play
// the stretch again, change the section or speed, or leave to the song list.
enum { AFTER_AGAIN, AFTER_CHANGE, AFTER_LEAVE };
int afterPassMenu(const char* notice);

// Passes over the chosen stretch, each followed by its result and "Play again", "Change section
// or speed" or "Song list"; with the loop on, the passes follow each other at once until a quit
// from the pause menu brings up that choice. 0 to change the choice, 1 to leave to the song list.
int practiceLoop(const std::vector<TPracticeSection>& sections, TPracticeChoice& choice);
