// Until the stage menu exists there is nothing to choose: play goes on without a stage.
#include "stage/stage_select.h"

TStageItem* selectedStage = nullptr;

int selectStage()
{
    return 1;
}
