#include "settings/settings.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include "device/input_wiz.h"
#include "device/safe_file.h"
#include "device/strfunc.h"
#include "device/system_wiz.h"
#include "player/player.h"

int useUSBdrive = 0;
int songSortOrder = 0;
std::atomic<int> effectVolume{7}, guitarVolume{7}, bassVolume{7}, drumVolume{7}, rhythmVolume{7};
int netEnabled = 0;
int sendReplays = 1;
static char netKey[32];

int netFeaturesEnabled() { return netEnabled; }
const char* getNetKey() { return netKey; }
void setNetKey(const char* key) { nprintf(netKey, sizeof netKey, "%s", key ? key : ""); }

static const char settingsFileName[] = "./settings.ini";

// ---- where each setting lives ----
//
// Every persisted value is reached through a getter and a setter taking the 0-based index
// (the player, the keyboard entry, or 0 for a global value), so one table can read, write,
// reset and compare all of them alike.

template <int TPlayer::*field>
int playerNumber(int index)
{
    return player[index].*field;
}
template <int TPlayer::*field>
void setPlayerNumber(int index, int value)
{
    player[index].*field = value;
}
// Instrument and difficulty are the player's own choice, also while the set-up screen has put
// the part of a song that lacks it in its place: that part is for the one song.
static int playerInstrument(int index) { return ownInstrument(player[index]); }
static int playerDifficulty(int index) { return ownDifficulty(player[index]); }
static void setPlayerInstrument(int index, int value)
{
    putBackOwnPart(player[index]);
    player[index].instrument = value;
}
static void setPlayerDifficulty(int index, int value)
{
    putBackOwnPart(player[index]);
    player[index].difficulty = value;
}
static const char* playerName(int index) { return player[index].name; }
static void setPlayerName(int index, const char* text)
{
    nprintf(player[index].name, sizeof player[index].name, "%s", text);
}

template <std::atomic<int>* volume>
int volumeNumber(int)
{
    return volume->load();
}
template <std::atomic<int>* volume>
void setVolumeNumber(int, int value)
{
    volume->store(value);
}

template <int* global>
int globalNumber(int)
{
    return *global;
}
template <int* global>
void setGlobalNumber(int, int value)
{
    *global = value;
}

static int keyboardKey(int index) { return getKeyboardKey(index); }
static void setKeyboardKeyValue(int index, int value) { setKeyboardKey(index, value); }
// The second key set: keymap2:N is entry N of the second set, as keymap:N is of the first.
static int secondKeyboardKey(int index) { return getKeyboardKey(KEYMAP_SIZE + index); }
static void setSecondKeyboardKey(int index, int value) { setKeyboardKey(KEYMAP_SIZE + index, value); }
static const char* netKeyText(int) { return getNetKey(); }
static void setNetKeyText(int, const char* value) { setNetKey(value); }
static int masterVolume(int) { return wizVolume.load(); }
static void setMasterVolume(int, int value) { SetVolume(value); }  // heard at once

// ---- the table ----

enum ESettingScope {
    SCOPE_PLAYER,  // one value per player; the file's index 1..5 is player 0..4
    SCOPE_KEYMAP,  // one value per keyboard entry; index 1..16 is entry 0..15
    SCOPE_GLOBAL,  // one value; the index is ignored when read and written as 0
};
enum ESettingType {
    SETTING_NUMBER,    // decimal, clamped to low..high when read
    SETTING_KEY_CODE,  // a key code; a value that names no key is not taken
    SETTING_TEXT,      // cut to its field when read
};

struct TSetting {
    const char* key;  // as written; matched ignoring case when read
    ESettingScope scope;
    ESettingType type;
    int low, high;      // numbers: the range
    bool hasDefault;    // false: the keyboard map keeps the device's own defaults
    int defaultNumber;
    const char* defaultText;  // texts; a player's name adds the player number (Player1 ..)
    int (*getNumber)(int index);
    void (*setNumber)(int index, int value);
    const char* (*getText)(int index);
    void (*setText)(int index, const char* value);
    bool writtenWhenSet = false;  // a line only for a value other than 0 (the second key set)
};

static constexpr TSetting numberSetting(const char* key, ESettingScope scope, int low, int high,
                                        int defaultNumber, int (*get)(int), void (*set)(int, int))
{
    return TSetting{key, scope, SETTING_NUMBER, low, high, true, defaultNumber, "",
                    get, set, nullptr, nullptr};
}

static constexpr TSetting textSetting(const char* key, ESettingScope scope, const char* defaultText,
                                      const char* (*get)(int),
                                      void (*set)(int, const char*))
{
    return TSetting{key, scope, SETTING_TEXT, 0, 0, true, 0, defaultText,
                    nullptr, nullptr, get, set};
}

// In the order of the file: for each player its six lines, then the keyboard map, then the
// global values.
static const TSetting settingsTable[] = {
    numberSetting("leftyFlip", SCOPE_PLAYER, 0, 1, 0, playerNumber<&TPlayer::leftyFlip>,
                  setPlayerNumber<&TPlayer::leftyFlip>),
    numberSetting("precisionMode", SCOPE_PLAYER, 0, 1, 0, playerNumber<&TPlayer::precisionMode>,
                  setPlayerNumber<&TPlayer::precisionMode>),
    numberSetting("expertPlus", SCOPE_PLAYER, 0, 1, 0, playerNumber<&TPlayer::expertPlus>,
                  setPlayerNumber<&TPlayer::expertPlus>),
    numberSetting("drumStarButton", SCOPE_PLAYER, 0, 1, 0, playerNumber<&TPlayer::drumStarButton>,
                  setPlayerNumber<&TPlayer::drumStarButton>),
    numberSetting("instrument", SCOPE_PLAYER, 0, 2, 0, playerInstrument, setPlayerInstrument),
    numberSetting("difficulty", SCOPE_PLAYER, 0, 3, 0, playerDifficulty, setPlayerDifficulty),
    numberSetting("hyperspeed", SCOPE_PLAYER, 0, 5, 0, playerNumber<&TPlayer::hyperspeed>,
                  setPlayerNumber<&TPlayer::hyperspeed>),
    textSetting("name", SCOPE_PLAYER, "Player", playerName, setPlayerName),
    TSetting{"keymap", SCOPE_KEYMAP, SETTING_KEY_CODE, 0, 0, false, 0, "", keyboardKey,
             setKeyboardKeyValue, nullptr, nullptr},
    TSetting{"keymap2", SCOPE_KEYMAP, SETTING_KEY_CODE, 0, 0, false, 0, "", secondKeyboardKey,
             setSecondKeyboardKey, nullptr, nullptr, true},
    numberSetting("useusbdrive", SCOPE_GLOBAL, 0, 1, 0, globalNumber<&useUSBdrive>,
                  setGlobalNumber<&useUSBdrive>),
    numberSetting("songsort", SCOPE_GLOBAL, 0, SONG_SORT_MAX, 0, globalNumber<&songSortOrder>,
                  setGlobalNumber<&songSortOrder>),
    numberSetting("effectVolume", SCOPE_GLOBAL, 0, VOLUME_MAX, 7, volumeNumber<&effectVolume>,
                  setVolumeNumber<&effectVolume>),
    numberSetting("guitarVolume", SCOPE_GLOBAL, 0, VOLUME_MAX, 7, volumeNumber<&guitarVolume>,
                  setVolumeNumber<&guitarVolume>),
    numberSetting("bassVolume", SCOPE_GLOBAL, 0, VOLUME_MAX, 7, volumeNumber<&bassVolume>,
                  setVolumeNumber<&bassVolume>),
    numberSetting("drumVolume", SCOPE_GLOBAL, 0, VOLUME_MAX, 7, volumeNumber<&drumVolume>,
                  setVolumeNumber<&drumVolume>),
    numberSetting("rhythmVolume", SCOPE_GLOBAL, 0, VOLUME_MAX, 7, volumeNumber<&rhythmVolume>,
                  setVolumeNumber<&rhythmVolume>),
    textSetting("netkey", SCOPE_GLOBAL, "", netKeyText, setNetKeyText),
    numberSetting("netenabled", SCOPE_GLOBAL, 0, 1, 0, globalNumber<&netEnabled>,
                  setGlobalNumber<&netEnabled>),
    numberSetting("wizvolume", SCOPE_GLOBAL, 0, 100, 100, masterVolume, setMasterVolume),
    numberSetting("sendreplays", SCOPE_GLOBAL, 0, 1, 1, globalNumber<&sendReplays>,
                  setGlobalNumber<&sendReplays>),
};

static int indexCount(const TSetting& setting)
{
    switch (setting.scope) {
    case SCOPE_PLAYER:
        return MAX_PLAYERS;
    case SCOPE_KEYMAP:
        return KEYMAP_SIZE;
    default:
        return 1;
    }
}

// The value as the file holds it: a number in decimal, a text as it is.
static void formatValue(const TSetting& setting, int index, char* out, unsigned size)
{
    if (setting.type == SETTING_TEXT)
        nprintf(out, size, "%s", setting.getText(index));
    else
        nprintf(out, size, "%i", setting.getNumber(index));
}

static void applyDefault(const TSetting& setting, int index)
{
    if (!setting.hasDefault)
        return;
    if (setting.type != SETTING_TEXT) {
        setting.setNumber(index, setting.defaultNumber);
    } else if (setting.scope == SCOPE_PLAYER && setting.defaultText[0]) {
        char value[64];
        nprintf(value, sizeof value, "%s%i", setting.defaultText, index + 1);
        setting.setText(index, value);
    } else {
        setting.setText(index, setting.defaultText);
    }
}

static const TSetting* findSetting(const char* key)
{
    for (const TSetting& setting : settingsTable)
        if (strcasecmp(key, setting.key) == 0)
            return &setting;
    return nullptr;
}

// ---- the snapshot ----

// The values as last loaded or saved, each as the file holds it: one text per value,
// in the order of the table. Values are compared as these texts, so a number and a name alike
// count as changed exactly when their line in the file would change.
const int SNAPSHOT_TEXT = 64;
static std::vector<std::array<char, SNAPSHOT_TEXT>> snapshot;

void updateOldSettings()
{
    snapshot.clear();
    for (const TSetting& setting : settingsTable) {
        for (int i = 0; i < indexCount(setting); i++) {
            snapshot.emplace_back();
            formatValue(setting, i, snapshot.back().data(), SNAPSHOT_TEXT);
        }
    }
}

bool settingsChanged()
{
    size_t slot = 0;
    for (const TSetting& setting : settingsTable) {
        for (int i = 0; i < indexCount(setting); i++, slot++) {
            char value[SNAPSHOT_TEXT];
            formatValue(setting, i, value, sizeof value);
            if (slot >= snapshot.size() || strcmp(value, snapshot[slot].data()) != 0)
                return true;
        }
    }
    return false;
}

static void setDefaultNames()
{
    const TSetting* names = findSetting("name");
    for (int i = 0; i < MAX_PLAYERS; i++)
        applyDefault(*names, i);
}

void resetSettingsToDefaults()
{
    for (const TSetting& setting : settingsTable)
        for (int i = 0; i < indexCount(setting); i++)
            applyDefault(setting, i);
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

// One value read from the file into its place, as the setting's type takes it.
static void applyValue(const TSetting& setting, int index, const char* value)
{
    if (setting.type == SETTING_TEXT) {
        setting.setText(index, value);
    } else if (setting.type == SETTING_KEY_CODE) {
        // A value that names no key leaves the entry as it was (its default at start-up):
        // storing it would unbind the key, and the next save would make that permanent.
        int code;
        if (readKeyCode(value, &code))
            setting.setNumber(index, code);
    } else {
        setting.setNumber(index, readRanged(value, setting.low, setting.high));
    }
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
    const TSetting* setting = findSetting(key);
    if (!setting)
        return;
    // The index runs from after the ':' to the '=' when the '=' comes later; an '=' before the
    // ':' has already cut the key short, and the index is then the rest of the line.
    int index = setting->scope == SCOPE_GLOBAL ? 0 : readIndex(trim(colon + 1));
    if (index < 0 || index >= indexCount(*setting))
        return;
    applyValue(*setting, index, value);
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

static void writeLine(FILE* file, const TSetting& setting, int index)
{
    char value[SNAPSHOT_TEXT];
    formatValue(setting, index, value, sizeof value);
    int number = setting.scope == SCOPE_GLOBAL ? 0 : index + 1;
    fprintf(file, "%s:%i = %s\n", setting.key, number, value);
}

// For each player its lines together, then every other value in the order of the table.
static void writeSettings(FILE* file)
{
    for (int i = 0; i < MAX_PLAYERS; i++)
        for (const TSetting& setting : settingsTable)
            if (setting.scope == SCOPE_PLAYER)
                writeLine(file, setting, i);
    for (const TSetting& setting : settingsTable)
        if (setting.scope != SCOPE_PLAYER)
            for (int i = 0; i < indexCount(setting); i++)
                if (!setting.writtenWhenSet || setting.getNumber(i) != 0)
                    writeLine(file, setting, i);
}

// The new contents are formatted in memory and saved all or nothing (device/safe_file.h), with
// mode 0600: the file carries the online key.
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
