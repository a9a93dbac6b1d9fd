// Until stage scripts run, no stage is ever loaded: the path stays empty and nothing is drawn.
#include "stage/stage.h"
#include "render/video.h"

lua_State* luaState = nullptr;
char luaErrorBuffer[1024];
char luaSavedPathBuffer[1024];

void loadStage(const char*) {}

const char* getStagePath()
{
    return luaSavedPathBuffer;
}

void drawStage()
{
    setDefaultFrustum();
}
