/*
 * Holds the backend in use and the register window it mapped, and tells the backend about each
 * register access made through the functions here. initPlatform opens the memory, maps it, opens
 * the touch screen and starts the timer; exitPlatform releases all of that. The register functions
 * don't check for a null window, so they need a successful initPlatform first.
 */
#include "device/platform_wiz.h"
#include "device/default_backend.h"

#include <cstdio>
#include <cstdlib>

#include "device/fatal_error.h"

int S_MemFD = -1;
volatile uint32_t* MEMREGS32 = nullptr;
volatile uint16_t* MEMREGS16 = nullptr;
void* S_TouchScreenDevice = nullptr;

static TDeviceBackend* S_Backend = nullptr;

TDeviceBackend* deviceBackend()
{
    // Created on first use, so a backend installed earlier is kept.
    if (!S_Backend)
        S_Backend = createDefaultBackend();
    return S_Backend;
}

void setDeviceBackend(TDeviceBackend* backend)
{
    S_Backend = backend;
}

uint32_t regRead32(uint32_t offset)
{
    deviceBackend()->beforeRead(offset);
    // Offsets count bytes: 0x1980 >> 2 is element 0x660 of the 32-bit view.
    return MEMREGS32[offset >> 2];
}

uint16_t regRead16(uint32_t offset)
{
    deviceBackend()->beforeRead(offset);
    return MEMREGS16[offset >> 1];
}

void regWrite32(uint32_t offset, uint32_t value)
{
    MEMREGS32[offset >> 2] = value;
    deviceBackend()->afterWrite(offset);
}

void initPlatform()
{
    TDeviceBackend* backend = deviceBackend();
    S_MemFD = backend->openMemory();
    if (S_MemFD < 0) {
        fatalError("/dev/mem open failed.");
    }
    atexit(exitPlatform);

    void* window = backend->mapRegisters(S_MemFD);
    if (!window)
        fatalError("Mapping the register window failed.");
    MEMREGS32 = static_cast<volatile uint32_t*>(window);
    MEMREGS16 = static_cast<volatile uint16_t*>(window);

    int configured = 0;
    S_TouchScreenDevice = backend->openTouch(&configured);
    if (S_TouchScreenDevice && configured)
        fputs("TouchScreen ready.\n", stderr);

    // With these values the timer counts microseconds.
    regWrite32(REG_TIMER_CLKGEN, 0x922);
    regWrite32(REG_TIMER_CLKENB, 0x0C);
    regWrite32(REG_TIMER_CONTROL, 0x6B);
}

void exitPlatform()
{
    TDeviceBackend* backend = deviceBackend();
    if (S_MemFD >= 0) {
        if (MEMREGS32) {
            regWrite32(REG_TIMER_CLKENB, 0x0C);
            regWrite32(REG_TIMER_CONTROL, 0x23);
            regWrite32(REG_TIMER_COUNT, 0);
            regWrite32(REG_TIMER_CLKENB, 0);
            regWrite32(REG_TIMER_CLKGEN, 0);
            // Unmapped only after the timer writes above, which go through MEMREGS32.
            backend->unmapRegisters((void*)MEMREGS32);
            MEMREGS32 = nullptr;
            MEMREGS16 = nullptr;
        }
        backend->closeMemory(S_MemFD);
        // With the handle back at -1, a second call skips this block.
        S_MemFD = -1;
    }
    if (S_TouchScreenDevice) {
        backend->closeTouch(S_TouchScreenDevice);
        S_TouchScreenDevice = nullptr;
    }
}
