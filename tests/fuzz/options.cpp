// Fuzz target for options.ini, the desktop game's calibration file: any bytes as the file, read
// the way the game reads it at start-up. The offset must always land in its range, and loading
// alone must never count as a change. Runs in a temporary folder, the working directory while an
// input runs.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "audio/play_clock.h"
#include "app/desktop_options.h"
#include "song_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    songFolder();  // makes the work folder
    TInWorkFolder inWork;
    FILE* file = fopen(DESKTOP_OPTIONS_FILE, "wb");
    if (!file)
        abort();
    fwrite(data, 1, size, file);
    fclose(file);

    loadDesktopOptions();
    int offset = calibrationOffset();
    if (offset < -CALIBRATION_LIMIT || offset > CALIBRATION_LIMIT)
        __builtin_trap();
    if (desktopOptionsChanged())
        __builtin_trap();
    remove(DESKTOP_OPTIONS_FILE);
    return 0;
}
