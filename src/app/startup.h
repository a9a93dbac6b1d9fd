// Start-up, the main menu and leaving the game. main() only strings these together, so tests
// can drive every step on their own.
#pragma once

class TMenu;
class TDefaultMenuItem;

// One start-up step. The steps run in table order, each finished before the next begins; a
// failing step prints its message and ends the process with status 255.
struct TStartupStep {
    const char* name;
    void (*run)();
};
const int STARTUP_STEPS = 5;
// Device layer, display (with the loading screen), audio, network clock, settings.
extern TStartupStep startupSteps[STARTUP_STEPS];

// Runs the start-up steps and makes closing the window save the settings.
void startGame();

// The main menu: "Play", "Practice", "Settings", "Quit". The caller owns it.
TMenu* createMainMenu();
// Runs the main menu until Quit, backing out leaves it open; then destroys it. Returns 0.
int runMainMenu();

// The Quit row: saves the settings (telling the player when that fails) and closes the menu.
int wizQuit(TMenu* menu, TDefaultMenuItem* item);
