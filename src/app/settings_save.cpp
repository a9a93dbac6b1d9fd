#include "app/settings_save.h"

#include <cstdio>
#include <cstring>

#include "device/strfunc.h"
#include "menu/dialogs.h"
#include "menu/menu.h"
#include "settings/settings.h"

int saveSettingsWithMessage(char* message, int size)
{
    if (message && size > 0)
        message[0] = 0;
    int code = saveSettings();
    if (code == 0)
        return 0;
    if (message && size > 0)
        nprintf(message, (unsigned)size, "Could not save settings: %s", strerror(code));
    return -1;
}

int saveSettingsAndTell()
{
    char message[128];
    if (saveSettingsWithMessage(message, sizeof message) == 0)
        return 0;
    // The reason goes on a line of its own: in one line the box's text would be too small
    // to read on the handheld's screen.
    char box[160];
    nprintf(box, sizeof box, "Could not save settings:\n%s\n\n\x81 Continue",
            message + strlen("Could not save settings: "));
    showMessage(box);
    return -1;
}

void saveSettingsOnClose()
{
    char message[128];
    if (saveSettingsWithMessage(message, sizeof message) != 0)
        fprintf(stderr, "%s\n", message);
}
