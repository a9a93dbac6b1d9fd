/*
 * Turns a text file of controller lines into a fixed table that is searched by vendor and product
 * id. loadPadProfiles empties the table, then passes each line that is neither blank nor a comment
 * to parsePadProfile, which cuts it into words and has the small readers check each one. A line is
 * taken whole or not at all, so one bad word costs its whole profile. Lookups return pointers into
 * the table, which the next load fills again from the start.
 */
#include "device/pad_profiles.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "device/strfunc.h"

const char* const CONTROLLER_PROFILES_FILE = "./controllers.txt";

namespace {

TPadProfile profiles[PAD_PROFILES_MAX];
int profileCount = 0;

const char* const actionKeys[PAD_ACTIONS] = {"green", "red", "yellow", "blue", "orange",
                                             "strumup", "strumdown", "start", "starpower"};

// A number of 1..4 hex digits.
bool readHexId(const char* text, uint16_t* id)
{
    char* end = nullptr;
    size_t length = strlen(text);
    // Four hex digits reach ffff at most, which just fills the 16-bit id.
    if (length == 0 || length > 4)
        return false;
    unsigned long value = strtoul(text, &end, 16);
    if (*end != 0)
        return false;
    *id = (uint16_t)value;
    return true;
}

bool readNumber(const char* text, int limit, int* number)
{
    char* end = nullptr;
    // strtol would also take leading spaces or a sign, and read an empty text as 0; asking for a
    // digit first refuses all three.
    if (*text < '0' || *text > '9')
        return false;
    long value = strtol(text, &end, 10);
    // The limit itself is out of range: with 256, "b255" is read and "b256" refused.
    if (*end != 0 || value < 0 || value >= limit)
        return false;
    *number = (int)value;
    return true;
}

// "b3" a button, "h0up" (down, left, right) a hat direction, "a2" an axis; "pad:x" a button of
// the game-controller mapping, "padaxis:rightx" one of its axes.
bool readInput(const char* text, TPadInput* input)
{
    if (strncmp(text, "pad:", 4) == 0) {
        SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(text + 4);
        if (b == SDL_CONTROLLER_BUTTON_INVALID)
            return false;
        *input = TPadInput{PAD_INPUT_PAD_BUTTON, (int)b, 0};
        return true;
    }
    if (strncmp(text, "padaxis:", 8) == 0) {
        SDL_GameControllerAxis a = SDL_GameControllerGetAxisFromString(text + 8);
        if (a == SDL_CONTROLLER_AXIS_INVALID)
            return false;
        *input = TPadInput{PAD_INPUT_PAD_AXIS, (int)a, 0};
        return true;
    }
    if (text[0] == 'b' || text[0] == 'a') {
        int number;
        if (!readNumber(text + 1, 256, &number))
            return false;
        *input = TPadInput{text[0] == 'b' ? PAD_INPUT_BUTTON : PAD_INPUT_AXIS, number, 0};
        return true;
    }
    // The hat number is a single digit: "h0up" gives index 0 with the up bit, while "h10up" leaves
    // "0up" to compare and matches no direction.
    if (text[0] == 'h' && text[1] >= '0' && text[1] <= '9') {
        static const struct {
            const char* name;
            int mask;
        } directions[] = {{"up", SDL_HAT_UP}, {"down", SDL_HAT_DOWN}, {"left", SDL_HAT_LEFT},
                          {"right", SDL_HAT_RIGHT}};
        for (const auto& d : directions)
            if (strcmp(text + 2, d.name) == 0) {
                *input = TPadInput{PAD_INPUT_HAT, text[1] - '0', d.mask};
                return true;
            }
    }
    return false;
}

// One "key=input" word of a line.
bool readSetting(char* word, TPadProfile* profile)
{
    char* equals = strchr(word, '=');
    if (!equals)
        return false;
    *equals = 0;
    const char* value = equals + 1;
    // A known key settles the result at once, so a bad input after it fails the word. A key given
    // twice keeps its last input.
    for (int k = 0; k < PAD_ACTIONS; k++)
        if (strcmp(word, actionKeys[k]) == 0)
            return readInput(value, &profile->action[k]);
    // Read into a local first, so that a button or hat given for whammy or tilt is refused before
    // the profile changes.
    TPadInput axis;
    if (strcmp(word, "whammy") == 0 || strcmp(word, "tilt") == 0) {
        if (!readInput(value, &axis) ||
            (axis.kind != PAD_INPUT_AXIS && axis.kind != PAD_INPUT_PAD_AXIS))
            return false;
        (strcmp(word, "whammy") == 0 ? profile->whammy : profile->tilt) = axis;
        return true;
    }
    return false;
}

}  // namespace

// VID:PID kind key=input ... "name"  (a '#' starts a comment line)
bool parsePadProfile(const char* line, TPadProfile* out)
{
    // The parsing writes terminators into the text, so it works on a copy and leaves the caller's
    // line alone.
    char text[512];
    nprintf(text, sizeof text, "%s", line);
    // The quoted name is cut off before the split into words, since it may hold spaces or an
    // equals sign.
    char* name = strchr(text, '"');
    TPadProfile profile;
    if (name) {
        char* close = strchr(name + 1, '"');
        if (!close || strspn(close + 1, " \t\r\n") != strlen(close + 1))
            return false;  // the name ends the line
        *close = 0;
        nprintf(profile.name, sizeof profile.name, "%s", name + 1);
        *name = 0;
    }
    char* save = nullptr;
    char* word = strtok_r(text, " \t\r\n", &save);
    if (!word || word[0] == '#')
        return false;
    char* colon = strchr(word, ':');
    if (!colon)
        return false;
    *colon = 0;
    if (!readHexId(word, &profile.vendor) || !readHexId(colon + 1, &profile.product))
        return false;
    char* kind = strtok_r(nullptr, " \t\r\n", &save);
    if (!kind || (strcmp(kind, "guitar") != 0 && strcmp(kind, "pad") != 0))
        return false;
    profile.guitar = strcmp(kind, "guitar") == 0;
    // Ids and a kind alone are not enough: without at least one setting the line is refused. The
    // caller's profile is written only after this last check.
    bool any = false;
    while ((word = strtok_r(nullptr, " \t\r\n", &save)) != nullptr) {
        if (!readSetting(word, &profile))
            return false;
        any = true;
    }
    if (!any)
        return false;
    *out = profile;
    return true;
}

int loadPadProfiles(const char* path, int* badLines, int* firstBad)
{
    // Clearing comes before the open, so a file that cannot be opened leaves no old profiles
    // behind.
    clearPadProfiles();
    *badLines = 0;
    *firstBad = 0;
    FILE* file = fopen(path, "r");
    if (!file)
        return -1;
    char line[512];
    int number = 0;
    while (fgets(line, sizeof line, file)) {
        number++;
        const char* start = line + strspn(line, " \t");
        if (*start == '#' || *start == '\n' || *start == '\r' || *start == 0)
            continue;
        TPadProfile profile;
        // Once the table is full, each further line that isn't blank or a comment counts as bad,
        // even if well formed.
        if (profileCount < PAD_PROFILES_MAX && parsePadProfile(line, &profile)) {
            profiles[profileCount++] = profile;
        } else {
            if (*badLines == 0)
                *firstBad = number;
            (*badLines)++;
        }
    }
    fclose(file);
    return profileCount;
}

const TPadProfile* findPadProfile(uint16_t vendor, uint16_t product)
{
    // The search runs in file order, so of two lines with the same ids the earlier one wins.
    for (int i = 0; i < profileCount; i++)
        if (profiles[i].vendor == vendor && profiles[i].product == product)
            return &profiles[i];
    return nullptr;
}

void clearPadProfiles()
{
    // Only the count is reset. A pointer handed out before still points at its old entry, until a
    // later load writes over it.
    profileCount = 0;
}
