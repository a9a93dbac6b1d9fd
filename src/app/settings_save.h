// Saving the settings where the player can be told that it failed (a read-only folder, a full
// disk). The change stays in memory and the next save tries again; the game goes on either way.
#pragma once

// Saves the settings. On failure fills message with "Could not save settings: " and the
// reason and returns -1; returns 0 (message empty) when they were saved or nothing changed.
int saveSettingsWithMessage(char* message, int size);

// Saves the settings; when that fails, shows the reason in a message box until the player
// confirms or backs out. Returns 0 when saved, -1 when not. For Quit and leaving the settings.
int saveSettingsAndTell();

// Saves the settings when the window is being closed: no box can be shown any more, so a
// failure is printed on standard error.
void saveSettingsOnClose();
