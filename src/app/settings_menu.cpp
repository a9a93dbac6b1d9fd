// The settings menus: volumes, the internet switch and whether replays go with scores. Every change acts at once; the file is
// written when the settings menu closes, and only when something changed.
#include "app/settings_menu.h"

#include "app/calibrate.h"
#include "app/controls.h"
#include "app/net_consent.h"
#include "app/settings_save.h"
#include "device/strfunc.h"
#include "device/system_wiz.h"
#include "menu/menu.h"
#include "online/net.h"
#include "render/screen_name.h"
#include "render/video.h"
#include "settings/settings.h"

namespace {

// The row is rebuilt from its format each time, so the format must take exactly one int and the
// finished text must fit 32 bytes with its closing zero.
void setLabel(TDefaultMenuItem* item, const char* format, int value)
{
    char text[32];
    nprintf(text, sizeof text, format, value);
    item->changeText(text);
}

// The box is ticked only when the state is exactly 1; any other value shows it empty. Building the
// menu and switching the row both come through here, so the two texts agree.
void netLabel(char* text, int size)
{
    nprintf(text, (unsigned)size, "Internet %c", netFeaturesEnabled() == 1 ? FONT_BOX_TICKED : FONT_BOX_EMPTY);
}

void replaysLabel(char* text, int size)
{
    nprintf(text, (unsigned)size, "Send replays %c",
            sendReplays ? FONT_BOX_TICKED : FONT_BOX_EMPTY);
}

// A stem or effect volume: 0..11, and 11 is followed by 0.
int stepVolume(std::atomic<int>& volume, TDefaultMenuItem* item, const char* format)
{
    // With VOLUME_MAX at 11, 10 steps to 11, while 11 gives 12, fails the range test and stores 0.
    // A value that was already out of range, negative or too large, also comes back to 0. The
    // label is made from the stored value, after the wrap.
    int next = volume.load() + 1;
    volume = next >= 0 && next <= VOLUME_MAX ? next : 0;
    setLabel(item, format, volume.load());
    return 0;
}

// Each format serves both the row's first text and its later relabelling, so the two can't drift
// apart. The padded width keeps a row the same length as its number grows: two places for values
// up to 11, three for the global volume, which reaches 100.
const char* const effectFormat = "Effects: %2i";
const char* const guitarFormat = "Guitar:  %2i";
const char* const bassFormat = "Bass:    %2i";
const char* const drumFormat = "Drum:    %2i";
const char* const rhythmFormat = "Rhythm:  %2i";
const char* const globalFormat = "Global:  %3i";

void addVolumeItem(TMenu& menu, const char* format, int value, TMenuCallback callback)
{
    char text[32];
    nprintf(text, sizeof text, format, value);
    menu.addItem(text, callback);
}

}  // namespace

int changeWizVolume(TMenu*, TDefaultMenuItem* item)
{
    // Steps of ten that wrap past 100: 90 goes to 100, then 110 becomes 0. A start off the tens
    // wraps too, 95 giving 105 and so 0. The label reads wizVolume again after SetVolume instead
    // of showing the number asked for.
    int next = wizVolume.load() + 10;
    if (next > 100 || next < 0)
        next = 0;
    SetVolume(next);
    setLabel(item, globalFormat, wizVolume.load());
    return 0;
}

int changeEffectVolume(TMenu*, TDefaultMenuItem* item)
{
    return stepVolume(effectVolume, item, effectFormat);
}

int changeGuitarVolume(TMenu*, TDefaultMenuItem* item)
{
    return stepVolume(guitarVolume, item, guitarFormat);
}

int changeBassVolume(TMenu*, TDefaultMenuItem* item)
{
    return stepVolume(bassVolume, item, bassFormat);
}

int changeDrumVolume(TMenu*, TDefaultMenuItem* item)
{
    return stepVolume(drumVolume, item, drumFormat);
}

int changeRhythmVolume(TMenu*, TDefaultMenuItem* item)
{
    return stepVolume(rhythmVolume, item, rhythmFormat);
}

int changeNetFeatures(TMenu*, TDefaultMenuItem* item)
{
    // Switching on may ask, fail or be refused: the label shows whatever state resulted.
    netSetFeaturesEnabled(netFeaturesEnabled() == 0 ? 1 : 0);
    char text[32];
    netLabel(text, sizeof text);
    item->changeText(text);
    return 0;
}

int changeSendReplays(TMenu*, TDefaultMenuItem* item)
{
    // Any nonzero value counts as on and turns to 0, so after a press the setting is exactly 0 or
    // 1.
    sendReplays = sendReplays ? 0 : 1;
    char text[32];
    replaysLabel(text, sizeof text);
    item->changeText(text);
    return 0;
}

// Nothing is written to the file here: opened from the settings menu, this runs inside that menu's
// run(), and the save there picks up the new volumes. Without a parent the menu keeps its own
// default settings.
int volumeSettingsMenu(TMenu* parent, TDefaultMenuItem*)
{
    TScreenName screen("Volumes");
    TMenu menu;
    if (parent)
        menu.copySettings(parent);
    addVolumeItem(menu, globalFormat, wizVolume.load(), changeWizVolume);
    addVolumeItem(menu, effectFormat, effectVolume.load(), changeEffectVolume);
    addVolumeItem(menu, guitarFormat, guitarVolume.load(), changeGuitarVolume);
    addVolumeItem(menu, bassFormat, bassVolume.load(), changeBassVolume);
    addVolumeItem(menu, drumFormat, drumVolume.load(), changeDrumVolume);
    addVolumeItem(menu, rhythmFormat, rhythmVolume.load(), changeRhythmVolume);
    menu.addItem("Quit", nullptr);
    menu.run();
    return 0;
}

void buildSettingsMenu(TMenu* menu)
{
    // These texts show the state at the moment of building; afterwards each row's callback
    // rewrites its own text.
    char internet[32], replays[32];
    netLabel(internet, sizeof internet);
    replaysLabel(replays, sizeof replays);
    menu->addItem("Volumes", volumeSettingsMenu);
    menu->addItem(internet, changeNetFeatures);
    menu->addItem(replays, changeSendReplays);
    menu->addItem("Calibrate", calibrateMenu);
    menu->addItem("Controls", controlsMenu);
    menu->addItem("Quit", nullptr);
}

// Returns 0 even when the save fails, since the player has been told by then.
int settingsMenu(TMenu* parent, TDefaultMenuItem*)
{
    TScreenName screen("Settings");
    TMenu menu;
    if (parent)
        menu.copySettings(parent);
    buildSettingsMenu(&menu);
    menu.run();
    // The one place the settings menu writes the file; an unchanged one is skipped, and a
    // failure is shown to the player before going back.
    saveSettingsAndTell();
    return 0;
}
