/*
 * Stateless arithmetic in milliseconds that decides where a preview starts, when it is due and how
 * loud it is.
 */
#include "audio/song_preview.h"

int32_t previewStartMs(int32_t previewStartTime, int32_t songLengthMs, bool hasPreviewStem)
{
    if (hasPreviewStem)
        return 0;
    // With an unknown length (0 or less), a positive start is taken unchecked.
    if (previewStartTime > 0 && (songLengthMs <= 0 || previewStartTime < songLengthMs))
        return previewStartTime;
    return songLengthMs > 0 ? songLengthMs / 3 : 0;
}

bool previewDue(int32_t restedMs)
{
    return restedMs >= PREVIEW_DELAY_MS;
}

float previewGain(int32_t playedMs)
{
    if (playedMs <= 0 || playedMs >= PREVIEW_LENGTH_MS)
        return 0.0f;
    if (playedMs < PREVIEW_FADE_IN_MS)
        return (float)playedMs / PREVIEW_FADE_IN_MS;
    // At 29000 ms played, 1000 of the 2000 ms fade are left: gain 0.5.
    int32_t left = PREVIEW_LENGTH_MS - playedMs;
    if (left < PREVIEW_FADE_OUT_MS)
        return (float)left / PREVIEW_FADE_OUT_MS;
    return 1.0f;
}
