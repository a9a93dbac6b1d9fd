#include "settings/settings.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "device/input_wiz.h"
#include "device/safe_file.h"
#include "device/strfunc.h"
#include "device/system_wiz.h"
#include "player/player.h"

int useUSBdrive = 0;
int songSortOrder = 0;
std::atomic<int> effectVolume{7}, guitarVolume{7}, bassVolume{7}, drumVolume{7}, rhythmVolume{7};
int netEnabled = 0;
char smbUser[64], smbPass[64], smbShare[64], smbServer[64];
static char netKey[32];

int netFeaturesEnabled() { return netEnabled; }
const char* getNetKey() { return netKey; }
void setNetKey(const char* key) { nprintf(netKey, sizeof netKey, "%s", key ? key : ""); }

static const char settingsFileName[] = "./settings.ini";

// Snapshot of the values as last loaded or saved; the smb values are not tracked.
static int oldSongSortOrder;
static int oldUSBdrive, oldEffectVolume, oldGuitarVolume, oldBassVolume, oldDrumVolume,
    oldRhythmVolume, oldWizVolume;
static int oldKeyboardKey[KEYMAP_SIZE];
static int oldLeftyFlip[MAX_PLAYERS], oldPercisionMode[MAX_PLAYERS], oldInstrument[MAX_PLAYERS],
    oldDifficulty[MAX_PLAYERS], oldHyperspeed[MAX_PLAYERS];
static char oldPlayerName[MAX_PLAYERS][16];
static char oldNetKey[32];
static int oldNetEnabled;

static void setDefaultNames()
{
    for (int i = 0; i < MAX_PLAYERS; i++)
        nprintf(player[i].name, sizeof player[i].name, "Player%i", i + 1);
}

void resetSettingsToDefaults()
{
    for (TPlayer& p : player) {
        p.leftyFlip = p.precisionMode = p.instrument = p.difficulty = p.hyperspeed = 0;
    }
    setDefaultNames();
    useUSBdrive = 0;
    songSortOrder = 0;
    effectVolume = guitarVolume = bassVolume = drumVolume = rhythmVolume = 7;
    netEnabled = 0;
    setNetKey("");
    smbUser[0] = smbPass[0] = smbShare[0] = smbServer[0] = 0;
    SetVolume(100);
}

bool settingsChanged()
{
    if (useUSBdrive != oldUSBdrive || songSortOrder != oldSongSortOrder || effectVolume != oldEffectVolume ||
        guitarVolume != oldGuitarVolume || bassVolume != oldBassVolume ||
        drumVolume != oldDrumVolume || rhythmVolume != oldRhythmVolume || wizVolume != oldWizVolume)
        return true;
    for (int i = 0; i < KEYMAP_SIZE; i++)
        if (getKeyboardKey(i) != oldKeyboardKey[i])
            return true;
    for (int i = 0; i < MAX_PLAYERS; i++) {
        const TPlayer& p = player[i];
        if (p.leftyFlip != oldLeftyFlip[i] || p.precisionMode != oldPercisionMode[i] ||
            p.instrument != oldInstrument[i] || p.difficulty != oldDifficulty[i] ||
            p.hyperspeed != oldHyperspeed[i] || strcmp(p.name, oldPlayerName[i]) != 0)
            return true;
    }
    if (strcmp(getNetKey(), oldNetKey) != 0)
        return true;
    return netFeaturesEnabled() != oldNetEnabled;
}

void updateOldSettings()
{
    oldUSBdrive = useUSBdrive;
    oldSongSortOrder = songSortOrder;
    oldEffectVolume = effectVolume;
    oldGuitarVolume = guitarVolume;
    oldBassVolume = bassVolume;
    oldDrumVolume = drumVolume;
    oldRhythmVolume = rhythmVolume;
    oldWizVolume = wizVolume;
    for (int i = 0; i < KEYMAP_SIZE; i++)
        oldKeyboardKey[i] = getKeyboardKey(i);
    for (int i = 0; i < MAX_PLAYERS; i++) {
        const TPlayer& p = player[i];
        oldLeftyFlip[i] = p.leftyFlip;
        oldPercisionMode[i] = p.precisionMode;
        oldInstrument[i] = p.instrument;
        oldDifficulty[i] = p.difficulty;
        oldHyperspeed[i] = p.hyperspeed;
        nprintf(oldPlayerName[i], sizeof oldPlayerName[i], "%s", p.name);
    }
    nprintf(oldNetKey, sizeof oldNetKey, "%s", getNetKey());
    oldNetEnabled = netFeaturesEnabled();
}

// Decimal integer as the file holds it; text that is not a number reads as 0 and numbers too
// large for an int are taken at the nearest end instead of overflowing.
static int readInt(const char* text)
{
    long value = strtol(text, nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return (int)value;
}

// Loaded values are clamped to their ranges: an instrument of 7 or a volume of 50 in a hand-
// edited file must not index outside a table or overdrive the mix.
static int readRanged(const char* text, int low, int high)
{
    int value = readInt(text);
    return value < low ? low : (value > high ? high : value);
}

// The 1-based index after the ':' as a 0-based one; -1 when it is no index of any table, so
// that the smallest int in a hand-edited file cannot overflow the subtraction.
static int readIndex(const char* text)
{
    int value = readInt(text);
    return value >= 1 ? value - 1 : -1;
}

// A key code: the whole value a decimal number that names a key of the keyboard.
static bool readKeyCode(const char* text, int* code)
{
    char* end;
    errno = 0;
    long value = strtol(text, &end, 10);
    if (end == text || *end != 0 || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        return false;
    if (!validKeyboardKey((int)value))
        return false;
    *code = (int)value;
    return true;
}

struct TPlayerKey {
    const char* key;
    int TPlayer::*field;
    int high;
};
static const TPlayerKey playerKeys[] = {
    {"leftyFlip", &TPlayer::leftyFlip, 1},   {"precisionMode", &TPlayer::precisionMode, 1},
    {"instrument", &TPlayer::instrument, 2}, {"difficulty", &TPlayer::difficulty, 3},
    {"hyperspeed", &TPlayer::hyperspeed, 5},
};

struct TVolumeKey {
    const char* key;
    std::atomic<int>* value;
};
static const TVolumeKey volumeKeys[] = {
    {"effectVolume", &effectVolume}, {"guitarVolume", &guitarVolume}, {"bassVolume", &bassVolume},
    {"drumVolume", &drumVolume},     {"rhythmVolume", &rhythmVolume},
};

struct TTextKey {
    const char* key;
    char* value;
};
static const TTextKey textKeys[] = {
    {"smbuser", smbUser}, {"smbpass", smbPass}, {"smbshare", smbShare}, {"smbserver", smbServer},
};

static bool applyPlayerKey(const char* key, int index, const char* value)
{
    if (strcasecmp(key, "name") == 0) {
        if (index >= 0 && index < MAX_PLAYERS)
            nprintf(player[index].name, sizeof player[index].name, "%s", value);
        return true;
    }
    for (const TPlayerKey& k : playerKeys) {
        if (strcasecmp(key, k.key) != 0)
            continue;
        if (index >= 0 && index < MAX_PLAYERS)
            player[index].*k.field = readRanged(value, 0, k.high);
        return true;
    }
    return false;
}

static void applyGlobalKey(const char* key, const char* value)
{
    for (const TVolumeKey& k : volumeKeys)
        if (strcasecmp(key, k.key) == 0) {
            k.value->store(readRanged(value, 0, VOLUME_MAX));
            return;
        }
    for (const TTextKey& k : textKeys)
        if (strcasecmp(key, k.key) == 0) {
            nprintf(k.value, 64, "%s", value);
            return;
        }
    if (strcasecmp(key, "useusbdrive") == 0)
        useUSBdrive = readRanged(value, 0, 1);
    else if (strcasecmp(key, "songsort") == 0)
        songSortOrder = readRanged(value, 0, SONG_SORT_MAX);
    else if (strcasecmp(key, "netenabled") == 0)
        netEnabled = readRanged(value, 0, 1);
    else if (strcasecmp(key, "netkey") == 0)
        setNetKey(value);
    else if (strcasecmp(key, "wizvolume") == 0)
        SetVolume(readRanged(value, 0, 100));
}

// One line "key:index = value". Lines without ':' or '=' are ignored, as are unknown keys and
// per-player or keymap lines whose index is out of range.
static void parseLine(char* line)
{
    char* colon = strchr(line, ':');
    char* equals = strchr(line, '=');
    if (!colon || !equals)
        return;
    *colon = 0;
    *equals = 0;
    const char* key = trim(line);
    const char* value = trim(equals + 1);
    // The index runs from after the ':' to the '=' when the '=' comes later; an '=' before the
    // ':' has already cut the key short, and the index is then the rest of the line.
    int index = readIndex(trim(colon + 1));
    if (applyPlayerKey(key, index, value))
        return;
    if (strcasecmp(key, "keymap") == 0) {
        // A value that names no key leaves the entry as it was (its default at start-up):
        // storing it would unbind the key, and the next save would make that permanent.
        int code;
        if (index >= 0 && index < KEYMAP_SIZE && readKeyCode(value, &code))
            setKeyboardKey(index, code);
        return;
    }
    applyGlobalKey(key, value);
}

void loadSettings()
{
    setDefaultNames();
    FILE* file = fopen(settingsFileName, "r");
    if (file) {
        char line[1024];
        while (fgets(line, sizeof line, file))
            parseLine(line);
        fclose(file);
    }
    updateOldSettings();
}

static void writeSettings(FILE* file)
{
    for (int i = 0; i < MAX_PLAYERS; i++) {
        const TPlayer& p = player[i];
        int n = i + 1;
        fprintf(file, "leftyFlip:%i = %i\n", n, p.leftyFlip);
        fprintf(file, "precisionMode:%i = %i\n", n, p.precisionMode);
        fprintf(file, "instrument:%i = %i\n", n, p.instrument);
        fprintf(file, "difficulty:%i = %i\n", n, p.difficulty);
        fprintf(file, "hyperspeed:%i = %i\n", n, p.hyperspeed);
        fprintf(file, "name:%i = %s\n", n, p.name);
    }
    for (int i = 0; i < KEYMAP_SIZE; i++)
        fprintf(file, "keymap:%i = %i\n", i + 1, getKeyboardKey(i));
    fprintf(file, "useusbdrive:0 = %i\n", useUSBdrive);
    fprintf(file, "songsort:0 = %i\n", songSortOrder);
    fprintf(file, "effectVolume:0 = %i\n", effectVolume.load());
    fprintf(file, "guitarVolume:0 = %i\n", guitarVolume.load());
    fprintf(file, "bassVolume:0 = %i\n", bassVolume.load());
    fprintf(file, "drumVolume:0 = %i\n", drumVolume.load());
    fprintf(file, "rhythmVolume:0 = %i\n", rhythmVolume.load());
    fprintf(file, "netkey:0 = %s\n", getNetKey());
    fprintf(file, "netenabled:0 = %i\n", netFeaturesEnabled());
    fprintf(file, "smbuser:0 = %s\n", smbUser);
    fprintf(file, "smbpass:0 = %s\n", smbPass);
    fprintf(file, "smbshare:0 = %s\n", smbShare);
    fprintf(file, "smbserver:0 = %s\n", smbServer);
    fprintf(file, "wizvolume:0 = %i\n", wizVolume.load());
}

// The new contents are formatted in memory and saved all or nothing (device/safe_file.h), with
// mode 0600: the file carries the online key and a password.
int saveSettings()
{
    if (!settingsChanged())
        return 0;
    char* text = nullptr;
    size_t length = 0;
    FILE* file = open_memstream(&text, &length);
    if (!file)
        return ENOMEM;
    writeSettings(file);
    bool formatted = !ferror(file);
    formatted = fclose(file) == 0 && formatted;
    int code = formatted ? saveFileSafely(settingsFileName, text, length, 0600) : ENOMEM;
    free(text);
    if (code != 0)
        return code;
    updateOldSettings();
    return 0;
}
