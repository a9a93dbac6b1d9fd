#include "app/game_folder.h"
#include "app/run_journal.h"
#include "app/startup.h"

// Started normally from the game folder; on the desktop a start from elsewhere moves to the
// program's own folder first. "--record FILE" records the run, "--replay FILE" plays one back.
// Returning runs the exit handlers that the start-up steps registered, in reverse order.
int main(int argc, char** argv)
{
    if (parseRunJournalArgs(argc, argv) != 0)
        return 2;
    if (enterGameFolder(runningProgramPath()) != 0)
        return 255;
    startGame();
    if (startRunJournal() != 0)
        return 1;
    return runMainMenu();
}
