// The play clock: the song position every frame of play is judged and drawn against.
//
// The stream's own position() moves once per audio block (about 23 ms), and it counts what was
// handed to the output, not what the speakers play. The play clock follows the stream between
// blocks with the time elapsed since the audio thread consumed the last one, and subtracts the
// output's latency and the player's calibration offset:
//
//   clock = position at the last block + min(elapsed since that block, that block's length)
//           - output latency - calibration offset
//
// It never goes backwards within a play and stands still while the stream does (paused, ended).
// Time comes from the device timer (getTime), so a scripted device drives it in tests.
#pragma once

// Audio thread, around the music of one block: blockStart before the current provider is read,
// blockDone after it, with the frames of the block. The main thread pairs a position with a
// block's time only when no block was in progress while it read them.
void playClockBlockStart();
void playClockBlockDone(int frames);

// Main thread. Starts a play: forgets the previous play's anchor and the no-backwards floor and
// takes the output latency and the calibration offset in force from now on. Call it after the
// stream has been sought to the lead-in, and again on a restart.
void resetPlayClock();

// Main thread, once per frame of play: updatePosition() on the current provider, then the clock
// in milliseconds. Every decision of the frame uses this one value (also playClockPosition()).
int updatePlayClock();
// The same at a given device time (the frame sample's).
int updatePlayClockAt(int now);
// While on, every frame sample (device/frame_sample.h) takes its song position from the play
// clock (updatePlayClockAt at the sample's time) and the current stream's reachedEnd: the play
// loop turns it on for the length of a play.
void playClockFollowsFrames(bool on);
int playClockPosition();  // the value fixed by the last updatePlayClock()

// The output latency subtracted from the clock, in ms. The audio output sets it when it opens
// (its obtained block plus the device's own delay); it applies from the next resetPlayClock().
void setPlayClockLatency(int ms);
int playClockLatency();

// The song's speed in percent, 100 unless practice slows the song down (50..100). The stream
// then moves through song time at that rate: the clock follows it between blocks at that rate,
// and the output latency and calibration offset, which are real time, count that much less song
// time. It applies from the next resetPlayClock(); playSpeed() is the speed in force.
void setPlaySpeed(int percent);
int playSpeed();

// The player's calibration offset in ms (positive: the player hears late), kept within
// -CALIBRATION_LIMIT..CALIBRATION_LIMIT. It applies from the next resetPlayClock().
const int CALIBRATION_LIMIT = 500;
void setCalibrationOffset(int ms);
int calibrationOffset();
