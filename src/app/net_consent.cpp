// Switching the internet features on and off from the settings menu: the network check, the
// consent question, registration with the score server and the choice of a proper name. The
// network code only registers and reports; the questions and messages are asked here.
#include "app/net_consent.h"

#include <cstring>

#include "device/net_wiz.h"
#include "device/strfunc.h"
#include "menu/dialogs.h"
#include "menu/menu.h"
#include "online/net.h"
#include "player/player.h"
#include "render/video.h"
#include "settings/settings.h"

void buildConsentText(char* text, int size)
{
    nprintf(text, (unsigned)size,
            "Are you sure you want to\nenable internet features?\n\nThis will report scores\n"
            "and usage statistics.\n\n %c Accept  %c Cancel",
            FONT_BUTTON_CONFIRM, FONT_BUTTON_BACK);
}

void netSetFeaturesEnabled(int on)
{
    if (!on) {
        netEnabled = 0;  // the key stays for the next time
        return;
    }
    if (netStatus() != 1) {
        showMessage("You need a working\nnetwork connection\nfor internet features");
        return;
    }
    if (netEnabled || getNetKey()[0]) {
        netEnabled = 1;
        return;
    }

    // The first time: ask, register with the server, and make sure scores go out under a name
    // the player chose rather than the default one.
    char text[256];
    buildConsentText(text, sizeof text);
    if (showMessage(text) != 0)
        return;
    showStatus("Getting unique key");
    int result = generateKey();
    if (result != 0) {
        char message[128];
        nprintf(message, sizeof message, "Failed to get unique key...\n%i", result);
        showMessage(message);
        return;
    }
    if (strcmp(player[0].name, "Player1") == 0)
        enterText(player[0].name, sizeof player[0].name, "Please choose a proper name", -1);
    netEnabled = 1;
}
