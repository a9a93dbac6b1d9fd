// The mixer and the sound output it fills, with the start-up of both.
#pragma once

void initAudio();  // loads the effects, then opens the output and starts the audio thread

// The mixer: adds the playing voices and the current provider's music to the block of len
// bytes (16-bit stereo) on the audio thread. userdata is not read.
void audio_callback2(void* userdata, unsigned char* stream, int len);

// Hands the device's output the mixer to run and the play clock to tell its latency.
void connectAudioOutput();
// connectAudioOutput, then opens the output (initAudio_sys, device/audio_wiz.h).
void openAudioOutput();
