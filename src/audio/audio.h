// Sound effects: the voices the mixer adds, and the main thread's way to start them.
#pragma once
#include <atomic>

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
// Decodes every effect file into its voice (initAudio does this before opening the output).
void readSoundEffects();
