// "./options.ini": options only the desktop game has, kept beside settings.ini so that file stays
// exactly as the handheld writes it. One "key = value" per line:
//
//   calibration = <ms>   the play clock's calibration offset, -500..500 (audio/play_clock.h)
//
// A file that is missing or damaged (a line that is not a known key with a whole number) gives
// the defaults; an offset outside -500..500 is refused and the default kept. Loading sets the
// play clock's offset, so the file is read and written from here, above the audio layer.
#pragma once

const char DESKTOP_OPTIONS_FILE[] = "./options.ini";

// Reads the file (defaults where it is absent or damaged), applies the values and takes the
// snapshot, so that loading alone never causes a write. Returns 0 when the file was read
// cleanly or is absent, -1 when it was damaged, -2 when a value was refused.
int loadDesktopOptions();

// Writes the file when a value differs from the snapshot, through a temporary file (mode 0600)
// renamed over the old one. Returns 0 when written or nothing changed, -1 when it could not be
// written (the snapshot then stays, so the next save tries again).
int saveDesktopOptions();
bool desktopOptionsChanged();
