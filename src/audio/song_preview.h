// When and how the song list plays a song's music as a preview: the highlight must rest on the
// song for a moment first (scrolling past songs starts nothing), the music starts at the song's
// chosen moment and fades in, plays for a while and fades out.
#pragma once

#include <cstdint>

// How long the highlight rests on a song before its preview starts.
const int PREVIEW_DELAY_MS = 500;
// How long a preview plays, fades included, and the length of each fade.
const int PREVIEW_LENGTH_MS = 30000;
const int PREVIEW_FADE_IN_MS = 1000;
const int PREVIEW_FADE_OUT_MS = 2000;

// Where the preview starts in the song's music, in milliseconds: 0 for a preview stem of its
// own (it is the preview), else preview_start_time when it lies inside the song (an unset,
// zero or negative value, or one past the song's end, is not a choice), else a third of the
// way into the song; 0 when the length is unknown too.
int32_t previewStartMs(int32_t previewStartTime, int32_t songLengthMs, bool hasPreviewStem);

// Whether a preview is due after the highlight rested restedMs on the song.
bool previewDue(int32_t restedMs);

// The preview's volume (0..1, times the menu volume) playedMs after it started: rising
// linearly over the fade-in, full, then falling linearly to 0 at PREVIEW_LENGTH_MS; 0 before
// the start and after the end.
float previewGain(int32_t playedMs);
