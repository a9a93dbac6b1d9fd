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

void* createMutex();
void lockMutex(void* mutex);
void unlockMutex(void* mutex);
void destroyMutex(void* mutex);
