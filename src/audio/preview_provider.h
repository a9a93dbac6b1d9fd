// The song list's preview: a song's music (or its preview stem) played from a chosen moment
// with a fade in and out, at its level in the game's mix times the menu volume, ending by itself after PREVIEW_LENGTH_MS. The
// fades follow the frames read, so they do not depend on when the audio thread runs.
#pragma once

#include <atomic>

#include "audio/audio_provider.h"

// How long a preview takes to fade away when the highlight moves on.
const int PREVIEW_STOP_FADE_MS = 300;

class TPreviewProvider : public TAudioProvider {
public:
    // Takes ownership of music, seeks it to startMs and unpauses it.
    TPreviewProvider(TAudioProvider* music, int startMs);
    ~TPreviewProvider() override;
    TPreviewProvider(const TPreviewProvider&) = delete;
    TPreviewProvider& operator=(const TPreviewProvider&) = delete;

    // Main thread: fades the preview out over PREVIEW_STOP_FADE_MS from where the mixer is,
    // after which it has ended.
    void fadeOut() { stopRequested.store(true, std::memory_order_relaxed); }

    int read(short* buffer, int frames) override;
    int reachedEnd() override;
    int position() override { return framesToMs(played.load(std::memory_order_relaxed)); }
    int preloadTotal() override { return music->preloadTotal(); }
    int preloadDone() override { return music->preloadDone(); }
    void doPreloadStep() override { music->doPreloadStep(); }

private:
    TAudioProvider* music;
    // Frames given to the mixer since the start; written by the audio thread, read by any.
    std::atomic<int> played{0};
    std::atomic<bool> stopRequested{false};
    // Where the fade-out began, -1 while none; set by the audio thread, read by any.
    std::atomic<int> stopFrame{-1};
    // The frame the preview ends at: its length, or the end of the fade-out.
    int endFrame() const;
};

// Opens the preview of songDir: its preview stem when it has one, else all its stems, from
// previewStartMs's moment (previewStartTime and songLengthMs as song.ini gives them). Null when
// the folder holds no audio.
TPreviewProvider* openSongPreview(const char* songDir, int previewStartTime, int songLengthMs);
