// Clock, master volume and mutexes of the device layer.
#pragma once
#include <atomic>
#include <cstdint>

uint32_t GetTimerMilliSeconds();  // microsecond counter / 1000, wraps after 4294967 ms
int getTime();                    // the same with the top bit cleared, never negative

// The last master volume set, 0..100. The audio thread reads it for every block, so it is atomic.
extern std::atomic<int> wizVolume;
int GetVolume();
void SetVolume(int volume);

// Starts the platform library itself, no subsystem yet (the audio output starts its own and
// plays silently without a sound device), leaving SIGINT and SIGTERM to the process's default
// handling, and registers its shutdown as an exit handler. Ends the game (fatalError) when it
// cannot start.
void initSystemLibrary();
// Hides the mouse pointer over the game's window.
void hideMousePointer();

// Sleeps for at least ms milliseconds.
void sleepMs(int ms);

void* createMutex();
void lockMutex(void* mutex);
void unlockMutex(void* mutex);
void destroyMutex(void* mutex);
