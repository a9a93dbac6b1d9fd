// Placeholder until the audio output lands: effects are silent.
#include "audio/audio.h"

void initAudio() {}
void playStart() {}
void playIn() {}
void playOut() {}
void playCrunch() {}
void playSuck() {}
void playError() {}
