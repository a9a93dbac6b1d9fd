#include "device/frame_sample.h"

#include "device/input_wiz.h"
#include "device/platform_wiz.h"
#include "device/system_wiz.h"

namespace {

TFrameSample current;
TSongPositionHook songHook = nullptr;

class TLiveFrameSource : public TFrameSource {
public:
    void take(TFrameSample& sample) override
    {
        sample.buttons = GetButtonState();
        // The touch coordinates stay where they were when the screen is not read.
        int x = sample.touchX, y = sample.touchY;
        sample.touchRead = GetCursorPos(x, y) ? 1 : 0;
        sample.touchX = x;
        sample.touchY = y;
        float whammy = 0.0f;
        int angle = 0;
        sample.axes = deviceBackend() && deviceBackend()->guitarAxes(&whammy, &angle) ? 1 : 0;
        sample.whammy = sample.axes ? whammy : 0.0f;
        sample.angle = sample.axes ? angle : 0;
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

void takeFrameSample()
{
    source->take(current);
}

void resetFrameSample()
{
    current = TFrameSample();
    source = &liveSource;
    songHook = nullptr;
}
