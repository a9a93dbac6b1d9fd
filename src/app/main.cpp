#include "app/game_folder.h"
#include "app/startup.h"

// Started without arguments, normally from the game folder; on the desktop a start from
// elsewhere moves to the program's own folder first. Returning runs the exit handlers that the
// start-up steps registered, in reverse order.
int main()
{
    if (enterGameFolder(runningProgramPath()) != 0)
        return 255;
    startGame();
    return runMainMenu();
}
