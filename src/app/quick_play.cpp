// Quick play: song list, stage, set-up, loading, the song, then the high scores, the score
// server and the results, and back to the song list on the song just played.
#include "app/flow.h"
#include "app/modes.h"
#include "app/play_modes.h"
#include "app/replays.h"
#include "audio/audioProvider.h"
#include "chart/chart.h"
#include "device/input_wiz.h"
#include "device/journal_source.h"
#include "device/random_wiz.h"
#include "device/strfunc.h"
#include "game/game.h"
#include "game/replay.h"
#include "player/player.h"
#include "library/readdir.h"
#include "stage/stage_select.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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

void seekToLeadIn()
{
    int frame = leadInFrame(chartStartTime());
    currentAudioProvider.load()->seek(frame);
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
    forgetNewHighscores();  // until this play's results are recorded
    return playFromLeadIn();
}

int prepareSongScreens(bool offerReplay)
{
    int choices = PLAYER_MENU_DIFFICULTY | PLAYER_MENU_INSTRUMENT;
    if (offerReplay)
        choices |= PLAYER_MENU_REPLAY;
    for (;;) {
        if (!selectStage())
            return SONG_BACK;
        resetPlayerRecords();
        if (playerMenu(choices))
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

// The current song's folder below ./songs, empty for a song elsewhere (the second song folder):
// what a replay names its song by.
static void currentSongName(char* name, int size)
{
    name[0] = 0;
    if (!currentSongEntry)
        return;
    char path[1024];
    currentSongEntry->getFullPath(path, sizeof path);
    const char* root = "./songs/";
    if (strncmp(path, root, strlen(root)) == 0)
        nprintf(name, size, "%s", path + strlen(root));
}

// playWithRestarts, recorded: each pass from the lead-in (the first and every restart) goes to
// a journal of its own, so the one kept in replays/ and handed back holds the play that was
// played to its end, from its own start. Music opened again for a pass is read in before its
// recording starts.
static int recordedPlay(std::vector<uint8_t>* journal)
{
    journal->clear();
    char song[256];
    currentSongName(song, sizeof song);
    forgetNewHighscores();  // until this play's results are recorded
    TFrameSource* outer = frameSource();
    int result;
    do {
        seekToLeadIn();
        loadingScreen();
        newRandomSeeds();
        TRecordingSource recorder(playJournalHeader(JOURNAL_QUICK_PLAY, song), outer);
        setFrameSource(&recorder);
        result = playGame();
        setFrameSource(outer);
        if (result == 2 && song[0])
            *journal = recorder.journal().finish();
    } while (result == 1);
    if (!journal->empty()) {
        int error = keepQuickPlayReplay(*journal, playedBy(0).state.score);
        if (error)
            fprintf(stderr, "chordvolt: cannot keep the replay in %s: %s\n", REPLAY_FOLDER,
                    strerror(error));
    }
    return result;
}

void watchKeptReplay()
{
    char song[256];
    currentSongName(song, sizeof song);
    std::vector<std::string> kept;
    if (song[0])
        kept = replaysOf(song, player[0].instrument, player[0].difficulty);
    if (kept.empty()) {
        showMessage("No replay of this part yet");
        return;
    }
    std::vector<uint8_t> journal;
    char message[512];
    if (loadJournalFile(kept[0].c_str(), journal, message, sizeof message) != 0) {
        fprintf(stderr, "chordvolt: %s\n", message);
        showMessage("This replay cannot be played");
        return;
    }
    loadingScreen();
    watchReplay(journal);
}

int quickPlay(TMenu*, TDefaultMenuItem*)
{
    perPlayerQuality = 1;
    TDirEntry* song = selectSong(currentSongEntry);
    std::vector<uint8_t> journal;
    while (song) {
        loadSongData(song);
        int outcome = SONG_BACK;
        if (prepareSongScreens(true) != SONG_BACK)
            outcome = recordedPlay(&journal) == 2 ? SONG_OVER : SONG_QUIT;
        // Retry plays the song again as it was set up, straight from the result screen.
        while (outcome == SONG_OVER) {
            recordResults();
            int choice;
            while ((choice = resultScreen(!journal.empty())) == RESULTS_WATCH)
                watchReplay(journal);
            if (choice != RESULTS_RETRY)
                break;
            outcome = recordedPlay(&journal) == 2 ? SONG_OVER : SONG_QUIT;
        }
        if (outcome == SONG_QUIT)
            return 0;
        song = selectSong(currentSongEntry);
    }
    return 0;
}
