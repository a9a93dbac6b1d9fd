#include "device/system_wiz.h"

#include <SDL.h>

#include "device/platform_wiz.h"

std::atomic<int> wizVolume(100);

uint32_t GetTimerMilliSeconds()
{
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
