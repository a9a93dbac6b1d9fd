#include "device/frame_sample.h"

#include <cstring>

#include "device/platform_wiz.h"
#include "device/system_wiz.h"

// The raw reads the device's own source takes: the button registers (bit n = button n held) and
// the touch screen (1 with the coordinates when it was touched).
uint32_t GetButtonState()
{
    if (!MEMREGS16)
        return 0;
    uint32_t low = regRead16(REG_BUTTONS_LOW);
    uint32_t high = regRead16(REG_BUTTONS_HIGH);
    return ~(low | (high << 16));
}

int GetCursorPos(int& x, int& y)
{
    if (!S_TouchScreenDevice)
        return 0;
    int tx = 0, ty = 0;
    if (deviceBackend()->readTouch(S_TouchScreenDevice, tx, ty) == 1) {
        x = tx;
        y = ty;
        return 1;
    }
    return 0;
}

namespace {

TFrameSample current;
TSongPositionHook songHook = nullptr;
bool runStart = false;  // the sample taken last starts a run

class TLiveFrameSource : public TFrameSource {
public:
    void take(TFrameSample& sample) override
    {
        TDeviceBackend* backend = deviceBackend();
        sample.buttons = GetButtonState();
        if (backend)
            backend->readPlayers(sample.players);
        else
            sample.players = TPlayerWords();
        // The touch coordinates stay where they were when the screen is not read.
        int x = sample.touchX, y = sample.touchY;
        sample.touchRead = GetCursorPos(x, y) ? 1 : 0;
        sample.touchX = x;
        sample.touchY = y;
        float whammy = 0.0f;
        int angle = 0;
        sample.axes = backend && backend->guitarAxes(&whammy, &angle) ? 1 : 0;
        sample.whammy = sample.axes ? whammy : 0.0f;
        sample.angle = sample.axes ? angle : 0;
        if (backend)
            backend->takeTypedText(sample.typed, sizeof sample.typed);
        else
            sample.typed[0] = 0;
        sample.keyDown = backend ? backend->takeKeyDown() : 0;
        sample.time = getTime();
        sampleSongPosition(sample);
    }
};

TLiveFrameSource liveSource;
TFrameSource* source = &liveSource;

}  // namespace

TFrameSource* liveFrameSource()
{
    return &liveSource;
}

void setFrameSource(TFrameSource* newSource)
{
    source = newSource ? newSource : &liveSource;
}

TFrameSource* frameSource()
{
    return source;
}

void setSongPositionHook(TSongPositionHook hook)
{
    songHook = hook;
}

void sampleSongPosition(TFrameSample& sample)
{
    sample.song = 0;
    sample.songPos = 0;
    sample.songEnded = 0;
    if (!songHook)
        return;
    int pos = 0, ended = 0;
    songHook(sample.time, &pos, &ended);
    sample.song = 1;
    sample.songPos = pos;
    sample.songEnded = ended ? 1 : 0;
}

const TFrameSample& frameSample()
{
    return current;
}

int frameTime()
{
    return current.time;
}

int takeFrameText(char* buf, int size)
{
    if (size <= 0)
        return 0;
    // The sample's text is terminated and split on a character's end by whoever filled it; a
    // smaller buffer cuts it without splitting a character either.
    int length = (int)strnlen(current.typed, sizeof current.typed - 1);
    int n = length < size - 1 ? length : size - 1;
    while (n > 0 && n < length && (current.typed[n] & 0xC0) == 0x80)
        n--;
    memcpy(buf, current.typed, n);
    buf[n] = 0;
    current.typed[0] = 0;
    return n;
}

void takeFrameSample()
{
    runStart = false;
    source->take(current);
}

void markRunStart()
{
    runStart = true;
}

bool frameStartsRun()
{
    return runStart;
}

void resetFrameSample()
{
    current = TFrameSample();
    source = &liveSource;
    songHook = nullptr;
    runStart = false;
}
