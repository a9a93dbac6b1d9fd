// The settings file ./settings.ini and the globals it persists.
#pragma once

extern int useUSBdrive;
extern int effectVolume, guitarVolume, bassVolume, drumVolume, rhythmVolume;  // 0..11
extern int netEnabled;
extern char smbUser[64], smbPass[64], smbShare[64], smbServer[64];

void loadSettings();
void saveSettings();
bool settingsChanged();
void updateOldSettings();
