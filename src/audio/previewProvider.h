// The song list's preview: a song's music (or its preview stem) played from a chosen moment
// with a fade in and out, at its level in the game's mix times the menu volume, ending by itself after PREVIEW_LENGTH_MS. The
// fades follow the frames read, so they do not depend on when the audio thread runs.
#pragma once

#include "audio/audioProvider.h"

class TPreviewProvider : public TAudioProvider {
public:
    // Takes ownership of music, seeks it to startMs and unpauses it.
    TPreviewProvider(TAudioProvider* music, int startMs);
    ~TPreviewProvider() override;
    TPreviewProvider(const TPreviewProvider&) = delete;
    TPreviewProvider& operator=(const TPreviewProvider&) = delete;

    int read(short* buffer, int frames) override;
    int reachedEnd() override;
    int position() override { return framesToMs(played); }
    int preloadTotal() override { return music->preloadTotal(); }
    int preloadDone() override { return music->preloadDone(); }
    void doPreloadStep() override { music->doPreloadStep(); }

private:
    TAudioProvider* music;
    int played = 0;  // frames given to the mixer since the start
};

// Opens the preview of songDir: its preview stem when it has one, else all its stems, from
// previewStartMs's moment (previewStartTime and songLengthMs as song.ini gives them). Null when
// the folder holds no audio.
TPreviewProvider* openSongPreview(const char* songDir, int previewStartTime, int songLengthMs);
