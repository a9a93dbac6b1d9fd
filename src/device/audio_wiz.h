// The sound device: one stereo output stream at 44100 Hz, signed 16-bit little-endian, pulled in
// blocks of about 1024 frames by the audio thread, which calls the fill function the audio layer
// handed over (its mixer, audio/audio.h). The device layer knows nothing above it.
#pragma once

// Adds the sound of a block of len bytes (16-bit stereo) to the cleared block, on the audio
// thread. userdata is null.
typedef void (*TAudioFill)(void* userdata, unsigned char* stream, int len);
// Told the output latency in milliseconds whenever it changes: when the output opens, goes
// silent or closes (0 then: nothing is buffered).
typedef void (*TAudioLatencyReport)(int ms);

// Hands the output what it plays and whom it tells its latency; either may be null (silence,
// nobody told). Call before initAudio_sys, while no output runs.
void setAudioOutputClient(TAudioFill fill, TAudioLatencyReport reportLatency);

// Opens and starts the output. Without a sound device that plays 44100 Hz 16-bit stereo (none
// at all, or the backend says there is none) it prints one line,
// "No sound device: playing silently (<reason>)", and the game plays silently: no audio thread,
// and the play clock drives the fill function from the device timer instead (runSilentOutput).
void initAudio_sys();

// The notice the main menu shows while the game plays without sound.
extern const char* const noSoundDeviceNotice;  // "No sound device: playing silently"

// True after initAudio_sys found no sound device (until closeAudio_sys).
bool audioOutputSilent();

// Without a sound device: runs the mixer, on the calling thread, for the frames the device
// timer says have played since the last call, and throws the sound away. So a song's stream
// moves in real time and its position, the play clock and the song's end work as with sound.
// A gap of more than a tenth of a second (time spent outside play) counts as one block only.
// Does nothing while a real output runs.
void runSilentOutput();

// The output's callback: clears the block, lets the fill function add to it, then applies the
// master volume when the platform has no hardware mixer.
void audio_callback(void* userdata, unsigned char* stream, int len);

// The block asked for when the output opens: 1024 frames, as the handheld plays.
const int AUDIO_BLOCK_FRAMES = 1024;
// Another block size for the next initAudio_sys (64..4096 frames; benchmarks measure with it).
void setAudioOutputBlockRequest(int frames);

// Frames per block the output obtained (0 before it opened). Its length is also the output
// latency reported to the client (the play clock, audio/play_clock.h).
int audioOutputBlockFrames();

// True while the audio thread runs (from initAudio_sys until closeAudio_sys).
bool audioOutputRunning();

// The game never closes the output; tests do, to reopen it on another driver.
void closeAudio_sys();

// Scales samples by the master volume 0..100 (integer, truncating); 100 leaves them alone.
void applyMasterVolume(short* samples, int count, int volume);
