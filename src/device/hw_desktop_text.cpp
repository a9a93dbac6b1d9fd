// Typed text on the desktop: SDL's text-input events (already composed characters, in UTF-8,
// whatever the keyboard layout) gathered by an event watcher between two reads.
#include <SDL.h>

#include <cstring>

#include "device/hw_desktop.h"
#include "device/input_wiz.h"

namespace {

char typed[256];
int typedLength = 0;
bool watching = false;

// Keeps whole characters: a text that does not fit is cut before its first byte that would
// start a character past the end.
int collectText(const SDL_Event* event)
{
    if (event->type != SDL_TEXTINPUT)
        return 0;
    const char* text = event->text.text;
    int n = (int)strlen(text);
    if (typedLength + n < (int)sizeof typed) {
        memcpy(typed + typedLength, text, n);
        typedLength += n;
        typed[typedLength] = 0;
    }
    return 0;  // the key press behind it still reaches the button pad
}

}  // namespace

int TDesktopBackend::takeTypedText(char* buf, int size)
{
    // Text typed before the first reader asked is not wanted by anyone.
    if (!watching) {
        addDesktopEventWatcher(collectText);
        watching = true;
    }
    if (size <= 0)
        return 0;
    int n = typedLength < size - 1 ? typedLength : size - 1;
    while (n > 0 && n < typedLength && (typed[n] & 0xC0) == 0x80)
        n--;  // do not split a character
    memcpy(buf, typed, n);
    buf[n] = 0;
    typedLength = 0;
    typed[0] = 0;
    return n;
}
