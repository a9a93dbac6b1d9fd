// Sound effects and the audio output.
#pragma once

void initAudio();  // loads the effects, then opens the output and starts the audio thread

// Fire-and-forget effects, main thread only.
void playStart();
void playIn();
void playOut();
void playCrunch();
void playSuck();
void playError();
