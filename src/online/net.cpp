// Placeholder until the score-server client lands: the key is kept, nothing is sent.
#include "online/net.h"

#include "device/strfunc.h"
#include "settings/settings.h"

static char netKey[32];

int netFeaturesEnabled() { return netEnabled; }
const char* getNetKey() { return netKey; }
void setNetKey(const char* key) { nprintf(netKey, sizeof netKey, "%s", key ? key : ""); }
void netSetFeaturesEnabled(int on) { netEnabled = on ? 1 : 0; }
int generateKey() { return 1; }
int netSubmitScore(const char*, int, int, int, int) { return 0; }
