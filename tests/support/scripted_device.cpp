/*
 * Answers the platform's device calls from scripts: registers are a plain array, and the hooks
 * around reads and writes fill in buttons and timer. A read of the low button register marks a new
 * frame: it runs onFrame, takes the next queued words and moves the clock by frameMs. Mixer, key
 * map and typed text are answered from fields of the same object.
 */
#include "support/scripted_device.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "device/input_wiz.h"
#include "device/platform_wiz.h"

void* TScriptedBackend::mapRegisters(int)
{
    memset(window, 0, sizeof window);
    // Buttons are active low, so all ones mean that nothing is pressed.
    window[REG_BUTTONS_LOW >> 2] = 0xFFFFFFFFu;
    window[REG_BUTTONS_HIGH >> 2] = 0xFFFFFFFFu;
    return window;
}

void TScriptedBackend::unmapRegisters(void*) {}

void TScriptedBackend::beforeRead(uint32_t offset)
{
    if (offset == REG_BUTTONS_LOW) {
        if (onFrame)
            onFrame();
        if (!frames.empty()) {
            held = frames.front();
            frames.pop_front();
        }
        if (!playerFrames.empty()) {
            playerWords = playerFrames.front();
            playerFrames.pop_front();
        }
        timeMs += frameMs;
        framesRead++;
    }
    // A read of the high register does not advance the script, so it shows the other half of the
    // word taken at the last low read.
    if (offset == REG_BUTTONS_LOW || offset == REG_BUTTONS_HIGH) {
        // Inverted because a pressed button reads as 0: held = 0x100 gives 0xFEFF in the low half
        // and 0xFFFF in the high half.
        uint32_t word = ~held;
        MEMREGS16[REG_BUTTONS_LOW >> 1] = (uint16_t)(word & 0xFFFF);
        MEMREGS16[REG_BUTTONS_HIGH >> 1] = (uint16_t)(word >> 16);
    }
}

void TScriptedBackend::afterWrite(uint32_t offset)
{
    // The count is latched at this write and does not follow timeMs by itself. The product is
    // taken in 64 bits and then wraps to the register's 32.
    if (offset == REG_TIMER_CONTROL && MEMREGS32[REG_TIMER_CONTROL >> 2] == 0x4B)
        MEMREGS32[REG_TIMER_COUNT >> 2] = (uint32_t)((uint64_t)timeMs * 1000u);
}

int TScriptedBackend::mixerWrite(int word)
{
    if (!hasMixer)
        return -1;
    mixerWord = word;
    return 0;
}

int TScriptedBackend::mixerRead(int* word)
{
    if (!hasMixer || mixerWord < 0)
        return -1;
    *word = mixerWord;
    return 0;
}

void TScriptedBackend::setKey(int index, int key)
{
    if (index >= 0 && index < KEYMAP_ENTRIES)
        keymap[index] = key;
}

int TScriptedBackend::getKey(int index) const
{
    return index >= 0 && index < KEYMAP_ENTRIES ? keymap[index] : 0;
}

void TScriptedBackend::press(std::vector<uint32_t> words)
{
    for (uint32_t w : words)
        frames.push_back(w);
}

void TScriptedBackend::hold(uint32_t word, int count)
{
    for (int i = 0; i < count; i++)
        frames.push_back(word);
}

TScriptedBackend* installScriptedDevice()
{
    static TScriptedBackend* current = nullptr;
    // The old backend is still needed while the platform shuts down, so exitPlatform() comes
    // before the delete. Pointers from an earlier call are dead afterwards.
    if (current && MEMREGS32)
        exitPlatform();
    delete current;
    current = new TScriptedBackend();
    setDeviceBackend(current);
    initPlatform();
    resetInputs();
    return current;
}

int TScriptedBackend::takeTypedText(char* buf, int size)
{
    std::string text;
    if (!typing.empty()) {
        text = typing.front();
        typing.pop_front();
    }
    if (size <= 0)
        return 0;
    // Leaves room for the terminator: "hello" with size 4 copies 3 bytes and returns 3. The entry
    // is already off the queue, so the rest of it is dropped.
    int n = (int)text.size() < size - 1 ? (int)text.size() : size - 1;
    memcpy(buf, text.data(), n);
    buf[n] = 0;
    return n;
}

void TScriptedBackend::keyName(int key, char* buf, int size)
{
    // The desktop's names ("B", "F1", "Right Shift"), so screens show what players will see.
    if (size > 0)
        snprintf(buf, size, "%s", key > 0 ? SDL_GetKeyName(key) : "");
}
