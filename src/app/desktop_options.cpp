#include "app/desktop_options.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "audio/play_clock.h"
#include "device/safe_file.h"
#include "device/strfunc.h"

static int oldCalibration = 0;  // as last loaded or saved

// A whole decimal number and nothing else (blanks already trimmed).
static bool readWholeNumber(const char* text, int* value)
{
    if (!*text)
        return false;
    char* end = nullptr;
    errno = 0;
    long v = strtol(text, &end, 10);
    if (*end || errno == ERANGE || v < INT_MIN || v > INT_MAX)
        return false;
    *value = (int)v;
    return true;
}

// One line; false when it is damaged. Blank lines and lines starting with '#' are fine.
static bool parseOption(char* line, int* calibration, bool* refused)
{
    char* text = trim(line);
    if (!*text || *text == '#')
        return true;
    char* equals = strchr(text, '=');
    if (!equals)
        return false;
    *equals = 0;
    const char* key = trim(text);
    int value;
    if (!readWholeNumber(trim(equals + 1), &value))
        return false;
    if (strcasecmp(key, "calibration") != 0)
        return false;
    if (value < -CALIBRATION_LIMIT || value > CALIBRATION_LIMIT)
        *refused = true;
    else
        *calibration = value;
    return true;
}

int loadDesktopOptions()
{
    int calibration = 0;
    bool damaged = false;
    bool refused = false;
    FILE* file = fopen(DESKTOP_OPTIONS_FILE, "r");
    if (file) {
        char line[256];
        while (!damaged && fgets(line, sizeof line, file)) {
            // A line longer than the buffer, or a zero byte inside one, is not ours.
            size_t length = strlen(line);
            if (length + 1 == sizeof line && line[length - 1] != '\n')
                damaged = true;
            else if (!parseOption(line, &calibration, &refused))
                damaged = true;
        }
        if (ferror(file))
            damaged = true;
        fclose(file);
    }
    if (damaged)
        calibration = 0;
    setCalibrationOffset(calibration);
    oldCalibration = calibrationOffset();
    return damaged ? -1 : (refused ? -2 : 0);
}

bool desktopOptionsChanged()
{
    return calibrationOffset() != oldCalibration;
}


// Saved all or nothing (device/safe_file.h), so a crash or a full disk while writing never
// loses the previous options.
int saveDesktopOptions()
{
    if (!desktopOptionsChanged())
        return 0;
    char text[64];
    nprintf(text, sizeof text, "# Chordvolt desktop options\ncalibration = %i\n", calibrationOffset());
    if (saveFileSafely(DESKTOP_OPTIONS_FILE, text, strlen(text), 0600) != 0)
        return -1;
    oldCalibration = calibrationOffset();
    return 0;
}
