// Finding the game folder. The game reads everything relative to the working directory; a
// desktop shortcut or a start from another folder would leave it looking at the wrong place
// and showing a blank screen, so on the desktop the folder beside the program is taken instead.
#pragma once

// The folder to run in: current when it holds a gfx folder, else programDir when that does,
// else null. programDir may be null (the program's folder is not known).
const char* chooseGameFolder(const char* current, const char* programDir);

// Makes the game folder the working directory, looking in the current folder and then in the
// folder of programPath (the running program's file). Returns 0, or -1 after saying on standard
// error where it looked. The handheld is always started in its folder: there it does nothing.
int enterGameFolder(const char* programPath);

// The running program's file, or null when the system does not tell.
const char* runningProgramPath();
