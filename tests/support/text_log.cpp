/*
 * Collects the texts reported through drawTextObserver, each stamped with the device's frame
 * count. The callback is given no log object, so the entries and the device are file-wide. Use one
 * TTextLog at a time: a second one clears the first one's entries, and destroying either stops the
 * recording.
 */
#include "support/text_log.h"

#include "render/video.h"
#include "support/scripted_device.h"

static TScriptedBackend* logDevice = nullptr;
static std::vector<TDrawnText> logged;

static void recordText(const char* text, float x, float y, float size)
{
    // framesRead goes up at the button read, so a text drawn after the third read carries frame 3.
    // Without a device the stamp is 0.
    logged.push_back({logDevice ? logDevice->framesRead : 0, text, x, y, size});
}

TTextLog::TTextLog(TScriptedBackend* device)
{
    logDevice = device;
    logged.clear();
    drawTextObserver = recordText;
}

TTextLog::~TTextLog()
{
    drawTextObserver = nullptr;
    logDevice = nullptr;
    logged.clear();
}

const std::vector<TDrawnText>& TTextLog::all() const
{
    return logged;
}

void TTextLog::clear()
{
    logged.clear();
}

bool TTextLog::shown(const std::string& text) const
{
    for (const TDrawnText& t : logged)
        if (t.text == text)
            return true;
    return false;
}

int TTextLog::lastFrame() const
{
    // The frame of the latest text, which may lie behind the device's current frame.
    return logged.empty() ? -1 : logged.back().frame;
}

std::vector<TDrawnText> TTextLog::frame(int n) const
{
    std::vector<TDrawnText> out;
    for (const TDrawnText& t : logged)
        if (t.frame == n)
            out.push_back(t);
    return out;
}

std::vector<std::string> TTextLog::textsOf(int n) const
{
    std::vector<std::string> out;
    for (const TDrawnText& t : frame(n))
        out.push_back(t.text);
    return out;
}
