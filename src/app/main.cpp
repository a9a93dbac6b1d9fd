#include "app/startup.h"

// Started from the game folder, without arguments. Returning runs the exit handlers that the
// start-up steps registered, in reverse order.
int main()
{
    startGame();
    return runMainMenu();
}
