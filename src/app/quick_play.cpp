// Quick play: song list, stage, set-up, loading, the song, then the high scores, the score
// server and the results, and back to the song list on the song just played.
#include "app/quick_play.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/loading.h"
#include "app/play_start.h"
#include "app/player_setup.h"
#include "app/replay_watch.h"
#include "app/replays.h"
#include "app/results.h"
#include "app/scores.h"
#include "app/song_list.h"
#include "audio/audio_provider.h"
#include "chart/chart.h"
#include "device/input_wiz.h"
#include "device/journal_source.h"
#include "device/random_wiz.h"
#include "device/strfunc.h"
#include "game/game.h"
#include "game/replay.h"
#include "library/readdir.h"
#include "menu/dialogs.h"
#include "online/replay_upload.h"
#include "player/player.h"
#include "stage/stage_select.h"

int prepareSongScreens(bool offerReplay, bool band)
{
    int choices = PLAYER_MENU_DIFFICULTY | PLAYER_MENU_INSTRUMENT;
    if (offerReplay)
        choices |= PLAYER_MENU_REPLAY;
    if (band)
        choices |= PLAYER_MENU_BAND;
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
        // A journal holds one player's set-up and buttons: a band's play is not kept, as it
        // would replay as player 0 alone.
        if (result == 2 && song[0] && currentPlay().playerCount == 1)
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

// The replay of the last play on its way to the score server, after its scores.
static TReplayUpload replayUpload;

// A replay the server did not take is told like a score it did not take. Called once the
// player leaves the results, by when the upload has mostly ended; else it is waited for here.
static void reportReplayUpload()
{
    if (!replayUpload.pending())
        return;
    char reason[128];
    if (replayUpload.collect(reason, sizeof reason) != 0) {
        char text[192];
        nprintf(text, sizeof text, "Failed to send replay: %s", reason);
        showMessage(text);
    }
}

// Sends the finished play's replay after its scores, in the background, when a player's score
// was reported (a play in which everybody failed reports none).
static void sendReplay(const std::vector<uint8_t>& journal)
{
    if (playersAlive(currentPlay()) > 0)
        replayUpload.start(journal);
}

int quickPlay(TMenu*, TDefaultMenuItem*)
{
    perPlayerQuality = 1;
    TDirEntry* song = selectSong(currentSongEntry);
    std::vector<uint8_t> journal;
    while (song) {
        loadSongData(song);
        int outcome = SONG_BACK;
        if (prepareSongScreens(true, true) != SONG_BACK)
            outcome = recordedPlay(&journal) == 2 ? SONG_OVER : SONG_QUIT;
        // Retry plays the song again as it was set up, straight from the result screen.
        while (outcome == SONG_OVER) {
            recordResults();
            sendReplay(journal);
            int choice;
            while ((choice = resultScreen(!journal.empty())) == RESULTS_WATCH)
                watchReplay(journal);
            reportReplayUpload();
            if (choice != RESULTS_RETRY)
                break;
            outcome = recordedPlay(&journal) == 2 ? SONG_OVER : SONG_QUIT;
        }
        if (outcome == SONG_QUIT)
            break;
        song = selectSong(currentSongEntry);
    }
    return 0;
}
