// Loading a chosen song: its stems as one paused provider and its chart, then the loading
// screen that reads the stems into memory before play may start.
#include "app/loading.h"

#include <cstdlib>
#include <cstring>

#include "audio/audio_provider.h"
#include "audio/song_stems.h"
#include "chart/chart.h"
#include "chart/chart_load.h"
#include "chart/chart_source.h"
#include "device/input_wiz.h"
#include "device/random_wiz.h"
#include "device/strfunc.h"
#include "library/best_scores.h"
#include "library/readdir.h"
#include "menu/menu.h"
#include "render/screen_loop.h"
#include "render/screen_name.h"
#include "render/video.h"

// The song's stems in one paused provider: by their file names, and a `.chart` file's own list
// of audio files fills in the stems that have no file of their name.
static TAudioProvider* openAudioOf(const char* path)
{
    return openSongAudio(path, chartAudioStreams(path));
}

int loadSongData(TDirEntry* song)
{
    char path[1024];
    song->getFullPath(path, sizeof path);
    TAudioProvider* mixed = openAudioOf(path);
    currentSongEntry = song;
    // The chart is read with the song's song.ini values (its delay among them).
    loadChart(track, path, song->songInfo ? song->songInfo->rules : TChartRules());
    // The best possible scores and paths, on a thread of their own while the player sets up.
    startBestScores(path, track);
    setNewAudioProvider(mixed);
    return 0;
}

int reloadSongAudio()
{
    if (!currentSongEntry)
        return -1;
    char path[1024];
    currentSongEntry->getFullPath(path, sizeof path);
    setNewAudioProvider(openAudioOf(path));
    return 0;
}

int preloadPercent()
{
    TAudioProvider* provider = currentAudioProvider.load();
    int total = provider->preloadTotal();
    if (total <= 0)
        return 100;
    return (int)((float)provider->preloadDone() * 100.0f / (float)total);
}

void loadingScreen()
{
    TScreenName screen("Loading");
    // Now and then one cell of the progress row shows another icon.
    int marked = randomBelow(RANDOM_COSMETIC, 50);
    auto loaded = [] {
        TAudioProvider* provider = currentAudioProvider.load();
        return provider->preloadDone() >= provider->preloadTotal();
    };
    if (loaded())
        return;
    runScreen(1, [&] {
        drawFire();
        TAudioProvider* provider = currentAudioProvider.load();
        for (int step = 0; step < 5; step++)
            provider->doPreloadStep();
        int percent = preloadPercent();
        char text[32];
        nprintf(text, sizeof text, "Loading: %i%%", percent);
        drawTextCenter(text, 0.0f, 0.0f, 3.0f);
        for (int k = 0; k <= percent / 10; k++) {
            setDrawPos((float)(k - 5), -5.0f, -8.0f);
            drawMenuObject(k == marked ? 5 : 0, 1.0f, 255);
        }
        return loaded() ? SCREEN_LAST_FRAME : SCREEN_STAY;
    });
}

// The current song's folder below ./songs, empty for a song elsewhere (the second song folder):
// what a replay names its song by.
void currentSongName(char* name, int size)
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
