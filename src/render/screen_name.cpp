/*
 * Keeps one current name and mirrors it in the window title; each TScreenName saves the name it
 * replaces and restores it when destroyed, so nested objects must end in reverse order.
 */
#include "render/screen_name.h"

#include <cstring>

#include "device/strfunc.h"
#include "device/video_wiz.h"

static char screenName[48] = "";

static void showName(const char* name)
{
    // An empty name passes through, so the bare title still gets set.
    if (strcmp(name, screenName) == 0 && screenName[0])
        return;  // renamed every frame to the same name: no window-system call
    nprintf(screenName, sizeof(screenName), "%s", name);
    char title[64];
    if (screenName[0])
        nprintf(title, sizeof(title), "Chordvolt - %s", screenName);
    else
        nprintf(title, sizeof(title), "Chordvolt");
    setVideoWindowTitle(title);
}

TScreenName::TScreenName(const char* name)
{
    nprintf(previous, sizeof(previous), "%s", screenName);
    showName(name);
}

TScreenName::~TScreenName()
{
    showName(previous);
}

void TScreenName::rename(const char* name)
{
    showName(name);
}

const char* currentScreenName()
{
    return screenName;
}
