// Sound effects and the audio output's mixer.
#pragma once
#include <atomic>

void initAudio();  // loads the effects, then opens the output and starts the audio thread

// Fire-and-forget effects, main thread only.
void playStart();
void playIn();
void playOut();
void playCrunch();
void playSuck();
void playError();

// One sound effect ("voice"), decoded whole: interleaved stereo samples as the output takes
// them. The main thread starts it by storing 0 into playPos; the mixer advances it and sets it
// back to -1 (idle) at its end.
struct TSFX {
    short* sampleData = nullptr;  // null if the file failed to load
    int sampleCount = 0;          // samples (two per frame); 0 if the file failed to load
    std::atomic<int> playPos{-1};
};

// The voices by family, in the order the mixer adds them.
extern TSFX errorSound[6];   // "./sfx/fiba1.ogg" .. "fiba6.ogg"
extern TSFX crunchSound[3];  // "./sfx/crunch1.ogg" .. "crunch3.ogg"
extern TSFX suckSound[5];    // "./sfx/tobrin1.ogg" .. "tobrin5.ogg"
extern TSFX startSound[1];   // "./sfx/applause.ogg"
extern TSFX inSound[1];      // "./sfx/in.ogg"
extern TSFX outSound[1];     // "./sfx/out.ogg"

// Decodes one Ogg Vorbis file (44100 Hz stereo) into sfx. A missing or undecodable file leaves
// the voice empty and silent. Replaces what the voice held, so call it only while the output is
// closed.
void ReadSFX(const char* fileName, TSFX* sfx);

// The mixer: adds the playing voices and the current provider's music to the block of len
// bytes (16-bit stereo) on the audio thread. userdata is not read.
void audio_callback2(void* userdata, unsigned char* stream, int len);

// Hands the device's output the mixer to run and the play clock to tell its latency.
void connectAudioOutput();
// connectAudioOutput, then opens the output (initAudio_sys, device/audio_wiz.h).
void openAudioOutput();
