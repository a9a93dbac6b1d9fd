// A song stream for gameplay tests and benchmarks: its clock is whatever the test makes it, it
// records pause and mute calls, and it ends where the test says.
#pragma once
#include <climits>
#include <cstdint>

#include "audio/audio_provider.h"

class TTestStream : public TAudioProvider {
public:
    int framePos = 0;         // frames of song time delivered; negative in a lead-in
    int framesPerUpdate = 0;  // frames added by every updatePosition() while running (735: 60 fps)
    int endFrame = INT_MAX;   // reachedEnd() once framePos gets here
    int msPos = 0;            // what position() reports
    int paused = 1;
    uint32_t enabledMask = 0xF;
    int updates = 0;
    int seeks = 0;

    void seek(int frame) override
    {
        framePos = frame;
        positionSet = false;
        seeks++;
    }
    int reachedEnd() override { return framePos >= endFrame; }
    int position() override { return msPos; }
    void updatePosition() override
    {
        if (!paused)
            framePos += framesPerUpdate;
        if (!positionSet)
            msPos = framesToMs(framePos);
        updates++;
    }
    void setEnabled(int on, int stem) override
    {
        if (on)
            enabledMask |= 1u << stem;
        else
            enabledMask &= ~(1u << stem);
    }
    void setPause(int p) override { paused = p; }

    // The position the next updatePosition() will report.
    int nextPosition() const { return framesToMs(framePos + (paused ? 0 : framesPerUpdate)); }
    // Sets the reported position directly; updates leave it alone until the next seek (judging
    // tests place every frame at a position of their own).
    void setPosition(int ms)
    {
        msPos = ms;
        positionSet = true;
    }
    bool positionSet = false;
    bool stemEnabled(int stem) const { return (enabledMask >> stem) & 1; }
};
