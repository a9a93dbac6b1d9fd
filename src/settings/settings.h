// The settings file ./settings.ini and the globals it persists.
#pragma once
#include <atomic>

extern int useUSBdrive;
// The song list's sort order (ESongSort of library/song_view.h: 0 = folders as on disk).
extern int songSortOrder;
const int SONG_SORT_MAX = 7;
// Volumes 0..11. The audio thread reads them while the menus change them, so they are atomic
// words; read them once into an int where a plain value is needed (printf, pointers).
extern std::atomic<int> effectVolume, guitarVolume, bassVolume, drumVolume, rhythmVolume;
extern int netEnabled;
// 1: while the online features are on, a finished quick play's replay follows its score to the
// server, which plays it back and marks the run verified.
extern int sendReplays;
// The online switch and the key the score server issued (online/net.h registers it); both are
// persisted here, so the settings file never reaches up into the network code.
int netFeaturesEnabled();
const char* getNetKey();  // never null
void setNetKey(const char* key);  // cut to 31 characters; null clears it

const int VOLUME_MAX = 11;

void loadSettings();   // reads ./settings.ini (defaults where it is absent) and takes the snapshot
// Rewrites ./settings.ini when settingsChanged(). Returns 0, or the errno value of what failed;
// the old file and the snapshot are then kept, so the next save tries again.
int saveSettings();
// Whether any persisted value other than the share details differs from the snapshot: the
// values as last loaded or saved, taken through the same table that reads and writes them.
bool settingsChanged();
// Takes the snapshot of the current values (loading and saving do it themselves).
void updateOldSettings();

// Puts every persisted value back to its default (tests, and a fresh start).
void resetSettingsToDefaults();
