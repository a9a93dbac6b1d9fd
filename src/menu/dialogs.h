// Messages, the status line and the on-screen keyboard, over the menus' fire background.
#pragma once

// Shows the text in both display buffers and returns at once (for work that takes a while).
void showStatus(const char* text);
// Shows the text until a player confirms (0) or backs out (1). Confirm wins in the same frame.
// Under a text that names no buttons of its own, the hint line messageHint gives is shown.
int showMessage(const char* text);
// The line under a message: the confirm button's mark and "OK"; "" when the text names its
// own buttons.
void messageHint(const char* text, char* hint, int size);

// The on-screen keyboard: 14 rows of five characters typed with the five frets; rows 0..6 form
// the left column, rows 7..13 the right one, cursor position 14 is "Done <-".
const int KEYBOARD_ROWS = 14;
extern const char* const textLines[KEYBOARD_ROWS];

// Edits the text in buffer (size bytes, terminator included) with the buttons of player (0..4,
// or -1 for any) under the prompt; returns 1 when the player chooses Done. There is no cancel:
// the buffer holds the edited text afterwards and never more than size - 1 characters.
int enterText(char* buffer, int size, const char* prompt, int player);
