#include "device/system_wiz.h"

#include <SDL.h>

#include <cstdlib>
#include <mutex>

#include "device/fatal_error.h"
#include "device/platform_wiz.h"

std::atomic<int> wizVolume(100);

// The audio thread reads the clock too (the play clock stamps every block), and a read is a
// latch write followed by a read of the count: the pair must not interleave with another's.
static std::mutex S_TimerMutex;

uint32_t GetTimerMilliSeconds()
{
    std::lock_guard<std::mutex> lock(S_TimerMutex);
    if (!MEMREGS32)
        return 0;
    regWrite32(REG_TIMER_CONTROL, 0x4B);
    return regRead32(REG_TIMER_COUNT) / 1000;
}

int getTime()
{
    return (int)(GetTimerMilliSeconds() & 0x7FFFFFFFu);
}

static int clampVolume(int volume)
{
    return volume < 0 ? 0 : (volume > 100 ? 100 : volume);
}

void SetVolume(int volume)
{
    volume = clampVolume(volume);
    deviceBackend()->mixerWrite(volume | (volume << 8));
    wizVolume = volume;
}

int GetVolume()
{
    int word = 0;
    if (deviceBackend()->mixerRead(&word) == 0) {
        int left = word & 0xFF;
        return left > 100 ? 100 : left;
    }
    return wizVolume;
}

void* createMutex()
{
    return SDL_CreateMutex();
}

void lockMutex(void* mutex)
{
    SDL_LockMutex(static_cast<SDL_mutex*>(mutex));
}

void unlockMutex(void* mutex)
{
    SDL_UnlockMutex(static_cast<SDL_mutex*>(mutex));
}

void destroyMutex(void* mutex)
{
    SDL_DestroyMutex(static_cast<SDL_mutex*>(mutex));
}

void initSystemLibrary()
{
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(0) != 0)
        fatalError("SDL initialization failed: %s", SDL_GetError());
    atexit(SDL_Quit);
}

void hideMousePointer()
{
    SDL_ShowCursor(SDL_DISABLE);
}

void sleepMs(int ms)
{
    SDL_Delay(ms > 0 ? (Uint32)ms : 0);
}
