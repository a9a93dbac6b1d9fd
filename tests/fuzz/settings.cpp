// Fuzz target for settings.ini: any bytes as the settings file, read the way the game reads it at
// start-up. Every loaded value must lie in its range, loading alone must not count as a change,
// and what a save writes must load back to the same values. Runs in a temporary folder, which is
// the working directory while an input runs.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "device/input_wiz.h"
#include "device/system_wiz.h"
#include "player/player.h"
#include "online/net.h"
#include "settings/settings.h"
#include "song_folder.h"

namespace {

// Everything the file sets, as plain values, for comparing a load with a reload.
struct TLoaded {
    int ints[MAX_PLAYERS][5];
    char names[MAX_PLAYERS][16];
    int keys[KEYMAP_ENTRIES];
    int volumes[6];
    int usb, net;
    char netKey[32];
};

// Text values are trimmed when read, so a value cut to its field may lose trailing blanks on the
// way back: compare text without them.
bool sameText(const char* a, const char* b)
{
    size_t la = strlen(a), lb = strlen(b);
    while (la > 0 && (unsigned char)a[la - 1] <= 32)
        la--;
    while (lb > 0 && (unsigned char)b[lb - 1] <= 32)
        lb--;
    return la == lb && memcmp(a, b, la) == 0;
}

bool terminated(const char* text, size_t size)
{
    return memchr(text, 0, size) != nullptr;
}

void inRange(int value, int low, int high)
{
    if (value < low || value > high)
        __builtin_trap();
}

TLoaded snapshot()
{
    TLoaded s;
    memset(&s, 0, sizeof s);
    for (int i = 0; i < MAX_PLAYERS; i++) {
        const TPlayer& p = player[i];
        int values[5] = {p.leftyFlip, p.precisionMode, p.instrument, p.difficulty, p.hyperspeed};
        memcpy(s.ints[i], values, sizeof values);
        if (!terminated(p.name, sizeof p.name))
            __builtin_trap();
        strcpy(s.names[i], p.name);
        inRange(p.leftyFlip, 0, 1);
        inRange(p.precisionMode, 0, 1);
        inRange(p.instrument, 0, 2);
        inRange(p.difficulty, 0, 3);
        inRange(p.hyperspeed, 0, 5);
    }
    for (int i = 0; i < KEYMAP_ENTRIES; i++)
        s.keys[i] = getKeyboardKey(i);
    int volumes[6] = {effectVolume, guitarVolume, bassVolume, drumVolume, rhythmVolume, wizVolume};
    memcpy(s.volumes, volumes, sizeof volumes);
    for (int i = 0; i < 5; i++)
        inRange(s.volumes[i], 0, VOLUME_MAX);
    inRange(s.volumes[5], 0, 100);
    s.usb = useUSBdrive;
    s.net = netFeaturesEnabled();
    inRange(s.usb, 0, 1);
    inRange(s.net, 0, 1);
    const char* key = getNetKey();
    if (strlen(key) > 31)
        __builtin_trap();
    strcpy(s.netKey, key);
    return s;
}

bool same(const TLoaded& a, const TLoaded& b)
{
    if (memcmp(a.ints, b.ints, sizeof a.ints) != 0 || memcmp(a.keys, b.keys, sizeof a.keys) != 0 ||
        memcmp(a.volumes, b.volumes, sizeof a.volumes) != 0 || a.usb != b.usb || a.net != b.net)
        return false;
    for (int i = 0; i < MAX_PLAYERS; i++)
        if (!sameText(a.names[i], b.names[i]))
            return false;
    return sameText(a.netKey, b.netKey);
}

int defaultKeys[KEYMAP_ENTRIES];

// Every input starts from the defaults, the keyboard map included.
void startFresh()
{
    static bool first = true;
    if (first) {
        for (int i = 0; i < KEYMAP_ENTRIES; i++)
            defaultKeys[i] = getKeyboardKey(i);
        first = false;
    }
    for (int i = 0; i < KEYMAP_ENTRIES; i++)
        setKeyboardKey(i, defaultKeys[i]);
    resetSettingsToDefaults();
    updateOldSettings();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    songFolder();  // makes the work folder
    TInWorkFolder inWork;
    startFresh();
    FILE* file = fopen("settings.ini", "wb");
    if (!file)
        abort();
    fwrite(data, 1, size, file);
    fclose(file);

    loadSettings();
    TLoaded loaded = snapshot();
    if (settingsChanged())
        __builtin_trap();  // loading alone must never cause a rewrite

    // Force a rewrite by changing one value and changing it back after the save.
    useUSBdrive = !useUSBdrive;
    saveSettings();
    if (settingsChanged())
        __builtin_trap();  // a successful save takes the snapshot
    startFresh();
    loadSettings();
    TLoaded reloaded = snapshot();
    reloaded.usb = !reloaded.usb;
    if (!same(loaded, reloaded))
        __builtin_trap();
    remove("settings.ini");
    return 0;
}
