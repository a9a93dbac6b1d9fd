// Placeholder until the settings file lands: defaults only, nothing is saved.
#include "settings/settings.h"

int useUSBdrive = 0;
int effectVolume = 7, guitarVolume = 7, bassVolume = 7, drumVolume = 7, rhythmVolume = 7;
int netEnabled = 0;
char smbUser[64], smbPass[64], smbShare[64], smbServer[64];

void loadSettings() {}
void saveSettings() {}
bool settingsChanged() { return false; }
void updateOldSettings() {}
