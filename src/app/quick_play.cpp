// Quick play: song list, stage, set-up, loading, the song, then the high scores, the score
// server and the results, and back to the song list on the song just played.
#include "app/flow.h"
#include "app/modes.h"
#include "app/play_modes.h"
#include "audio/audioProvider.h"
#include "chart/chart.h"
#include "device/input_wiz.h"
#include "device/strfunc.h"
#include "game/game.h"
#include "player/player.h"
#include "library/readdir.h"
#include "stage/stage_select.h"

void resetPlayerRecords()
{
    for (int i = 0; i < MAX_PLAYERS; i++) {
        TPlayer& p = player[i];
        p.score = p.streak = p.bestStreak = 0;
        p.multiplier = 1;
        p.quality = 0;
        p.playing = 0;
        p.firstNote = p.nextNote = p.heldNote = nullptr;
        p.messageTime = -1;
        if (getInputState(i) & (INPUT_GUITAR_CONTROLLER | INPUT_DRUM_CONTROLLER))
            p.playing = 1;
    }
}

int chartStartTime()
{
    int start = 2000;
    for (int d = 0; d < DIFFICULTY_COUNT; d++)
        for (int i = 0; i < INSTRUMENT_COUNT; i++) {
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
    return (int)(seconds * (float)AUDIO_FREQUENCY);
}

int playWithRestarts()
{
    forgetNewHighscores();  // until this play's results are recorded
    int result;
    do {
        currentAudioProvider.load()->seek(leadInFrame(chartStartTime()));
        result = playGame();
    } while (result == 1);
    return result;
}

int prepareSongScreens()
{
    for (;;) {
        if (!selectStage())
            return SONG_BACK;
        resetPlayerRecords();
        if (playerMenu(PLAYER_MENU_DIFFICULTY | PLAYER_MENU_INSTRUMENT))
            break;
    }
    loadingScreen();
    return 0;
}

int runSongScreens()
{
    if (prepareSongScreens() == SONG_BACK)
        return SONG_BACK;
    return playWithRestarts() == 2 ? SONG_OVER : SONG_QUIT;
}

int quickPlay(TMenu*, TDefaultMenuItem*)
{
    perPlayerQuality = 1;
    TDirEntry* song = selectSong(currentSongEntry);
    while (song) {
        loadSongData(song);
        int outcome = runSongScreens();
        // Retry plays the song again as it was set up, straight from the result screen.
        while (outcome == SONG_OVER) {
            recordResults();
            if (resultScreen() != RESULTS_RETRY)
                break;
            outcome = playWithRestarts() == 2 ? SONG_OVER : SONG_QUIT;
        }
        if (outcome == SONG_QUIT)
            return 0;
        song = selectSong(currentSongEntry);
    }
    return 0;
}
