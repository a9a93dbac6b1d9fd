// Practice: the way into a song of quick play, without failing and without recording anything;
// after one song the results, then back to the main menu.
#include "app/flow.h"
#include "app/modes.h"
#include "app/play_modes.h"
#include "player/player.h"
#include "library/readdir.h"

int practicePlay(TMenu*, TDefaultMenuItem*)
{
    perPlayerQuality = 0;
    for (;;) {
        TDirEntry* song = selectSong(currentSongEntry);
        if (!song)
            return 0;
        loadSongData(song);
        int outcome = runSongScreens();
        if (outcome == SONG_BACK)
            continue;
        if (outcome == SONG_OVER)
            resultScreen();
        return 0;
    }
}
