// The desktop's input devices and the players they belong to: the keyboard's key set and every
// controller SDL opens. Each device belongs to one player or to nobody; a player's word holds
// the buttons of the devices they own, and the devices of nobody feed one chosen player too (at
// start player 0, so anyone can use any controller in the menus). A controller that goes away
// from a player is kept as lost, by its SDL GUID, until one with the same GUID comes back and
// takes its place.
#pragma once
#include <cstdint>

#include "device/player_words.h"

typedef int32_t SDL_JoystickID;

// The keyboard's key sets as device numbers (controllers are their SDL instance ids, >= 0).
const int KEYBOARD_DEVICE = -1;
const int SECOND_KEYBOARD_DEVICE = -2;

// A controller was plugged in (opened) or went away; called by the event pump.
void padAdded(SDL_JoystickID id);
void padRemoved(SDL_JoystickID id);

// Once a frame: every device's buttons now (the key sets' words given; the second set is a
// device only while it is mapped), then each player's word
// (words[0] is player 0's, the handheld's pad), who has a device and who lost one, and the
// first device of nobody that had a button go down since the last frame.
void readPadPlayers(uint32_t keyboard, bool secondSet, uint32_t keyboard2, TPlayerWords& words);

void givePad(int device, int player);
void freePlayerPads(int player);
void setFreePadPlayer(int player);
void padName(int device, char* buf, int size);
// The profile of an open controller (device/pad_profiles.h), or null.
const struct TPadProfile* padProfile(SDL_JoystickID id);
// Back to start: every device of nobody, feeding player 0; no lost controllers.
void resetPadPlayers();
