// Controller profiles: which input of an instrument controller is which fret, strum, Start and
// star power, and where its whammy bar and tilt sensor are, keyed by the USB vendor and product
// ids SDL reports. They come from a text file (controllers.txt in the game folder, one line a
// device, see README) so players can add theirs. A controller without a line is read as before
// (device/pads_desktop.cpp): a game controller by its standard buttons, a joystick by numbers.
#pragma once
#include <cstdint>

// What a profile's input names: nothing, a raw joystick button, a direction of a joystick hat,
// a raw joystick axis, or a button or axis of SDL's game-controller mapping (by its name).
enum EPadInputKind {
    PAD_INPUT_NONE,
    PAD_INPUT_BUTTON,
    PAD_INPUT_HAT,
    PAD_INPUT_AXIS,
    PAD_INPUT_PAD_BUTTON,
    PAD_INPUT_PAD_AXIS,
};

struct TPadInput {
    int kind = PAD_INPUT_NONE;
    int index = 0;  // button, hat or axis number (SDL's enum for game-controller names)
    int hatMask = 0;  // PAD_INPUT_HAT: the direction bits (SDL_HAT_UP, ...)
};

// The actions of a profile, in the order of the file's keys.
enum EPadAction {
    PAD_GREEN, PAD_RED, PAD_YELLOW, PAD_BLUE, PAD_ORANGE, PAD_STRUM_UP, PAD_STRUM_DOWN,
    PAD_START, PAD_STAR_POWER, PAD_ACTIONS
};

struct TPadProfile {
    uint16_t vendor = 0, product = 0;
    bool guitar = false;  // kind "guitar": its whammy and tilt are read
    TPadInput action[PAD_ACTIONS];
    TPadInput whammy, tilt;
    char name[64] = "";
};

const int PAD_PROFILES_MAX = 256;
// The file the desktop reads at start-up, in the game folder.
extern const char* const CONTROLLER_PROFILES_FILE;

// Reads the profiles of a file, replacing those read before; a line that cannot be read is
// skipped and counted in *badLines (with the first one's number in *firstBad, 0 for none).
// Returns the number of profiles read, or -1 when the file cannot be opened (no profiles then).
int loadPadProfiles(const char* path, int* badLines, int* firstBad);
// Reads one line into a profile; false for a comment, an empty line or a line that is wrong.
bool parsePadProfile(const char* line, TPadProfile* profile);
// The profile of a device, or null.
const TPadProfile* findPadProfile(uint16_t vendor, uint16_t product);
void clearPadProfiles();
