// Typed text: what the keyboard typed before this frame, from the frame's sample (so a replay
// types it again).
#include "device/frame_sample.h"
#include "device/input_wiz.h"

int takeTypedText(char* buf, int size)
{
    return takeFrameText(buf, size);
}
