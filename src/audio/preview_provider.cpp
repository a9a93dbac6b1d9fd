/*
 * Plays a song's music for a limited time, scaling the samples of each block by the preview's
 * fades and the menu volume. read() turns a requested stop into a frame number, and endFrame()
 * derives from it the end that both read() and reachedEnd() go by. openSongPreview() picks the
 * music and its start.
 */
#include "audio/preview_provider.h"

#include "audio/song_preview.h"
#include "audio/song_stems.h"
#include "settings/settings.h"

TPreviewProvider::TPreviewProvider(TAudioProvider* music, int startMs) : music(music)
{
    music->seek(msToFrames(startMs));
    music->setPause(0);
}

TPreviewProvider::~TPreviewProvider()
{
    delete music;
}

int TPreviewProvider::endFrame() const
{
    int end = msToFrames(PREVIEW_LENGTH_MS);
    // A stop at 10 s moves the end to 10.3 s; one at 29.8 s leaves it at 30 s, so the fade never
    // lengthens the preview.
    int stop = stopFrame.load(std::memory_order_relaxed);
    if (stop >= 0 && stop + msToFrames(PREVIEW_STOP_FADE_MS) < end)
        end = stop + msToFrames(PREVIEW_STOP_FADE_MS);
    return end;
}

int TPreviewProvider::read(short* buffer, int frames)
{
    const int stopFrames = msToFrames(PREVIEW_STOP_FADE_MS);
    int at = played.load(std::memory_order_relaxed);
    // Latched once, before endFrame() is called, so this block is already faded and cut to the new
    // end.
    if (stopFrame.load(std::memory_order_relaxed) < 0 &&
        stopRequested.load(std::memory_order_relaxed))
        stopFrame.store(at, std::memory_order_relaxed);
    int stop = stopFrame.load(std::memory_order_relaxed);
    int end = endFrame();
    if (frames > end - at)
        frames = end - at;
    if (frames <= 0)
        return 0;
    int got = music->read(buffer, frames);
    if (got < 0)
        got = 0;
    int volume = effectVolume.load(std::memory_order_relaxed);
    for (int i = 0; i < got; i++) {
        float gain = previewGain(framesToMs(at + i)) * volume / 10.0f;
        // end is at most stop + stopFrames, so this factor falls from 1 towards 0 and never turns
        // negative.
        if (stop >= 0)
            gain *= 1.0f - (float)(at + i - stop) / stopFrames;
        buffer[2 * i] = (short)clampSample((int)(buffer[2 * i] * gain));
        buffer[2 * i + 1] = (short)clampSample((int)(buffer[2 * i + 1] * gain));
    }
    played.store(at + got, std::memory_order_relaxed);
    return got;
}

int TPreviewProvider::reachedEnd()
{
    return played.load(std::memory_order_relaxed) >= endFrame() || music->reachedEnd();
}

TPreviewProvider* openSongPreview(const char* songDir, int previewStartTime, int songLengthMs)
{
    TSongStem stems[ROLE_COUNT];
    int count = findSongStems(songDir, TStemFallbacks(), stems);
    if (count == 0)
        return nullptr;
    for (int k = 0; k < count; k++)
        if (stems[k].role == ROLE_PREVIEW) {
            TAudioProvider* own = openStemFile(stems[k].path);
            if (!own)
                return nullptr;
            int role = ROLE_SONG;
            // Alone in a mix, at the backing track's level as the song's own stems play.
            return new TPreviewProvider(new TMixedAudioProvider(&role, &own, 1), 0);
        }
    // A preview stem has returned above, hence false: an unset start in a 180000 ms song gives
    // 60000.
    int start = previewStartMs(previewStartTime, songLengthMs, false);
    return new TPreviewProvider(openSongAudio(songDir, TStemFallbacks()), start);
}
