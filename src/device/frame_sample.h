// The frame sample: everything one frame may read of the outside world (the device clock, the
// button word, the touch screen, the guitar axes, the song position and whether the song has
// ended), taken once by updateInputs from the frame source. Every reader in the frame uses this
// one sample, so a frame is a pure function of its sample and the game's state: a recorded run of
// samples played back through another source gives the same frames again.
#pragma once
#include <cstdint>

#include "device/player_words.h"

const int FRAME_TYPED_SIZE = 32;

struct TFrameSample {
    int time = 0;           // the device clock (getTime), ms
    uint32_t buttons = 0;   // the device button word (bit n = button n held)
    TPlayerWords players;   // the band's other players, their devices and joins
    uint8_t touchRead = 0;  // 1 when the touch screen was read this frame
    int32_t touchX = 0, touchY = 0;
    uint8_t axes = 0;       // 1 when a guitar controller reported its axes
    float whammy = 0.0f;    // 0..1 as reported (clamped by the reader)
    int angle = 0;          // degrees as reported
    uint8_t song = 0;       // 1 when a song position was sampled (a play is running)
    int songPos = 0;        // the song position of the frame, ms
    uint8_t songEnded = 0;  // 1 once the music has ended
    // Text typed on a keyboard since the frame before (UTF-8, terminated; a longer burst goes on
    // in the next frames). Taken once by takeTypedText.
    char typed[FRAME_TYPED_SIZE] = {};
    // A key of the keyboard that went down in this frame, as a key code (0: none), for a screen
    // that asks for a key (the Controls screen).
    int keyDown = 0;
};

// The device's own reads, sampled by its source once a frame: the button word and the touch
// screen (x and y kept when it was not touched).
uint32_t GetButtonState();
int GetCursorPos(int& x, int& y);

// Where samples come from: the device itself, or a recording played back.
class TFrameSource {
public:
    virtual ~TFrameSource() {}
    // Fills the whole sample of the next frame.
    virtual void take(TFrameSample& sample) = 0;
};

// The device itself: buttons, touch and axes from the backend, then the clock, then the song
// position from the hook (the clock is read after the buttons, as a scripted device moves its
// clock on at each button read).
TFrameSource* liveFrameSource();
// The source updateInputs samples from; null puts the device itself back.
void setFrameSource(TFrameSource* source);
TFrameSource* frameSource();

// A layer above (the play clock) tells the device layer how to read the song position at a given
// device time; null when no play is running. The live source calls it once per frame.
typedef void (*TSongPositionHook)(int now, int* pos, int* ended);
void setSongPositionHook(TSongPositionHook hook);
// Fills the song fields of a sample from the hook (song = 0 without one).
void sampleSongPosition(TFrameSample& sample);

// The sample of the current frame (the one taken by the last updateInputs).
const TFrameSample& frameSample();
// Its clock: what every reader in the frame takes for "now".
int frameTime();
// The frame's typed text into buf (terminated); the text is then gone for the rest of the frame.
// Returns its length.
int takeFrameText(char* buf, int size);

// Called by updateInputs: takes the next sample from the source.
void takeFrameSample();
// A source calls this while it takes the first sample of a run it records or plays back (a
// journal): the input update then reads what that sample holds as held already, nothing as
// pressed, so the run's first frame means the same in the recording and in every replay of it,
// whatever was held in the frame before it.
void markRunStart();
// Whether the sample taken last was so marked.
bool frameStartsRun();
// Back to power-on: the device source, no hook, an empty sample.
void resetFrameSample();
