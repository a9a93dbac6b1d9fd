/*
 * Marks players with a guitar or drum controller as joined, and runs a play by seeking the audio
 * ahead of the first note and calling playGame until it returns something other than 1.
 */
#include "app/play_start.h"

#include "app/loading.h"
#include "app/scores.h"
#include "audio/audio.h"
#include "audio/audio_provider.h"
#include "chart/chart.h"
#include "device/input_bits.h"
#include "device/input_wiz.h"
#include "game/game.h"
#include "player/player.h"

void resetPlayerRecords()
{
    for (int i = 0; i < MAX_PLAYERS; i++) {
        TPlayer& p = player[i];
        p.playing = 0;
        if (getInputState(i) & (INPUT_GUITAR_CONTROLLER | INPUT_DRUM_CONTROLLER))
            p.playing = 1;
    }
}

int chartStartTime()
{
    int start = 2000;
    for (int d = 0; d < DIFFICULTY_COUNT; d++)
        for (int i = 0; i < INSTRUMENT_COUNT; i++) {
            // Only the head of each list is read, so the lists must be in time order.
            const TNote* first = track.difficulty[d].notes[i];
            if (first && first->time < start)
                start = first->time;
        }
    return start;
}

int leadInFrame(int startTimeMs)
{
    // Single precision as the handheld computes it; exact for every millisecond that matters.
    float seconds = (float)(startTimeMs - 3000) / 1000.0f;
    // A first note at 500 ms gives -2.5 s of frames; the 2000 ms cap gives -1 s.
    return (int)(seconds * (float)AUDIO_FREQUENCY);
}

void seekToLeadIn()
{
    int frame = leadInFrame(chartStartTime());
    currentAudioProvider.load()->seek(frame);
    // The provider is fetched afresh after a reload, and sought again only if that returned 0.
    if (currentAudioProvider.load()->reachedEnd() && reloadSongAudio() == 0)
        currentAudioProvider.load()->seek(frame);
}

int playFromLeadIn()
{
    int result;
    do {
        seekToLeadIn();
        result = playGame();
    } while (result == 1);
    return result;
}

int playWithRestarts()
{
    // Stands outside the restart loop, so a restart does not repeat it.
    forgetNewHighscores();  // until this play's results are recorded
    return playFromLeadIn();
}
