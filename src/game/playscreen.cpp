// Stand-in until the play screen is built: globals of the play-screen art and an empty frame.
#include "game/game.h"
#include "render/video.h"

TDisplayLoc displayLoc = {-2.0f, -2.5f, -1.0f, 1.0f, -1.0f, 1.0f, 45.0f, -1.0f, 1.0f};
int neckTexture = -1;
int effectTexture = -1;
T3DModel* noteModel = nullptr;
T3DModel* notePullModel = nullptr;
T3DModel* noteBgModel = nullptr;
const float noteModelType[4] = {0.2f, 7.0f, 0.4f, 0.5f};

void drawPlayFrame(const TPlayFrame&)
{
    flipBuffers();
}

void drawEffect(int, float, int) {}
void drawEffect(int, float, int const*, int) {}
