// The sound device: one stereo output stream at 44100 Hz, signed 16-bit little-endian, pulled in
// blocks of about 1024 frames by the audio thread, which calls the mixer (audio/audio.h).
#pragma once

// Opens and starts the output. If the device cannot be opened it prints
// "Failed to open audio: ..." and ends the process with status 255; a device that does not give
// exactly 44100 Hz, 16-bit little-endian stereo ends it with status 255 and no message.
void initAudio_sys();

// The callback handed to the audio layer: clears the block, mixes into it, then applies the
// master volume when the platform has no hardware mixer.
void audio_callback(void* userdata, unsigned char* stream, int len);

// The block asked for when the output opens: 1024 frames, as the handheld plays.
const int AUDIO_BLOCK_FRAMES = 1024;
// Another block size for the next initAudio_sys (64..4096 frames; benchmarks measure with it).
void setAudioOutputBlockRequest(int frames);

// Frames per block the output obtained (0 before it opened). Its length is also the output
// latency handed to the play clock (audio/playClock.h).
int audioOutputBlockFrames();

// True while the audio thread runs (from initAudio_sys until closeAudio_sys).
bool audioOutputRunning();

// The game never closes the output; tests do, to reopen it on another driver.
void closeAudio_sys();

// Scales samples by the master volume 0..100 (integer, truncating); 100 leaves them alone.
void applyMasterVolume(short* samples, int count, int volume);
