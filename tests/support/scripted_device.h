// A device backend driven by the test: the clock is whatever the test sets, and the button word
// comes from a script of frames, one word per input update. Menus and screens then run frame by
// frame without a window, a keyboard or real time.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "device/input_wiz.h"
#include "device/platform_wiz.h"

class TScriptedBackend : public TDeviceBackend {
public:
    const char* name() const override { return "scripted"; }
    int openMemory() override { return memoryFails ? -1 : 3; }
    void* mapRegisters(int fd) override;
    void unmapRegisters(void* window) override;
    void closeMemory(int) override {}
    void beforeRead(uint32_t offset) override;
    void afterWrite(uint32_t offset) override;
    int mixerWrite(int word) override;
    int mixerRead(int* word) override;
    void setKey(int index, int key) override;
    int getKey(int index) const override;
    bool headless() const override { return true; }
    bool soundDevice() const override { return hasSoundDevice; }
    bool guitarAxes(float* w, int* a) override
    {
        *w = whammy;
        *a = angle;
        return hasGuitar;
    }

    // Test controls.
    // The clock; the timer reads timeMs * 1000 microseconds. Atomic: the audio thread stamps
    // its blocks with it while the test moves it.
    std::atomic<uint32_t> timeMs{0};
    int frameMs = 0;              // added to timeMs at every button read (one per frame)
    std::deque<uint32_t> frames;  // button words still to come; the last one stays held
    uint32_t held = 0;            // the word read when the script has run out
    int framesRead = 0;
    bool memoryFails = false;
    bool hasMixer = false;
    bool hasSoundDevice = true;  // false: a machine without a sound device
    int mixerWord = -1;  // last word written to the mixer
    bool hasGuitar = false;  // a guitar controller with these axes is attached
    float whammy = 0.0f;
    int angle = 0;
    int keymap[KEYMAP_ENTRIES] = {};  // both key sets
    // Called at every frame's button read before the next word is taken: a test can queue the
    // word of the coming frame from what the game has done so far, or look at its state.
    std::function<void()> onFrame;
    uint32_t window[0x20000 / 4];
    // Typed text: each takeTypedText call (one per frame on a screen that reads text) takes the
    // next entry; none once the queue is empty.
    std::deque<std::string> typing;
    int takeTypedText(char* buf, int size) override;

    // Band play: the words of players 1..4 (entry 0 unused), whether they have a device, lost
    // one, and a device of nobody pressed. playerFrames gives one frame each, like `frames`;
    // once it has run out, playerWords stays. The devices given to players are logged.
    std::deque<TPlayerWords> playerFrames;
    TPlayerWords playerWords;
    void readPlayers(TPlayerWords& out) override { out = playerWords; }
    struct TGiven {
        int device, player;
    };
    std::vector<TGiven> given;
    std::vector<int> freed;
    int freeDevicePlayer = 0;
    void giveDevice(int device, int player) override { given.push_back({device, player}); }
    void freePlayerDevices(int player) override { freed.push_back(player); }
    void setFreeDevicePlayer(int player) override { freeDevicePlayer = player; }

    // Keys that go down, one a frame while the queue lasts (key codes), named as SDL names them.
    std::deque<int> keysDown;
    int takeKeyDown() override
    {
        if (keysDown.empty())
            return 0;
        int key = keysDown.front();
        keysDown.pop_front();
        return key;
    }
    void keyName(int key, char* buf, int size) override;

    // Queue one frame of each word, or count frames of the same word.
    void press(std::vector<uint32_t> words);
    void hold(uint32_t word, int count);
};

// Installs a fresh scripted backend, brings the platform up on it and resets the input state.
// Each test that drives input or time starts with this.
TScriptedBackend* installScriptedDevice();

// The device button word for one button (bit n).
inline uint32_t button(int bit) { return 1u << bit; }
