// Recording and replaying a whole run of the game (desktop command line): "--record FILE" keeps
// every frame from the start to Quit, "--replay FILE" plays such a recording back in the window
// and hands the game back to the player's own input where it ends.
#pragma once

// Parses the command line: 0 (nothing asked, or one of the two options with its file), or 2
// after printing the usage when it holds anything else. The file's path is made absolute, as
// the game moves into its own folder before it starts.
int parseRunJournalArgs(int argc, char** argv);

// After start-up, before the main menu: starts the recording (its settings and seeds taken now,
// the file written when the game ends, however it ends) or loads the replay. Returns 0, or 1
// after one clear line on standard error when the replay cannot be played.
int startRunJournal();
