// Stand-ins for the modes that are not built yet: each says so and returns to the main menu.
// A mode that is built replaces its function here with its own file.
#include "app/modes.h"
#include "device/strfunc.h"
#include "menu/menu.h"

static int notAvailable(const char* mode)
{
    char text[64];
    nprintf(text, sizeof text, "%s is not\navailable yet.\n\n\x81 Continue", mode);
    showMessage(text);
    return 0;
}

int quickPlay(TMenu*, TDefaultMenuItem*)
{
    return notAvailable("Play");
}

int practicePlay(TMenu*, TDefaultMenuItem*)
{
    return notAvailable("Practice");
}

int settingsMenu(TMenu*, TDefaultMenuItem*)
{
    return notAvailable("Settings");
}
