#include "support/flow_library.h"

#include "audio/audio_provider.h"
#include "chart/chart.h"
#include "device/input_wiz.h"
#include "player/player.h"
#include "library/readdir.h"
#include "settings/settings.h"

TFlowLibrary::TFlowLibrary(const char* gfxDir)
{
    device = startMenuTestWith(gfxDir);
    into = new TChdir(tmp.path());
    tmp.mkdir("songs");
    tmp.mkdir("stage");  // no stage to choose: the stage menu lets play go on at once
    resetBaseDirLists();
    track.reset();
    setNewAudioProvider(nullptr);
    resetSettingsToDefaults();
    loadSettings();  // no file: defaults, and the snapshot that says nothing changed
    for (TPlayer& p : player)
        p.playing = p.ready = 0;
    perPlayerQuality = 1;
}

TFlowLibrary::~TFlowLibrary()
{
    setNewAudioProvider(nullptr);
    track.reset();
    resetBaseDirLists();
    resetSettingsToDefaults();
    delete into;
}

void TFlowLibrary::song(const std::string& relative, const std::string& ini, const TBytes& midi)
{
    writeSong(tmp.path() + "/songs/" + relative, ini, midi);
}

void TFlowLibrary::group(const std::string& relative)
{
    tmp.mkdir("songs/" + relative);
}

TBytes chartOf(const std::vector<int>& lists, int notes, int firstMs)
{
    // 120 bpm at division 480: 960 ticks per second.
    TMidiTrackWriter tracks[4];
    tracks[0].tempo(0, 500000);
    static const int trackOf[3] = {1, 2, 3};  // guitar, bass, drum chunks
    for (int list : lists) {
        int d = list / 3, i = list % 3;
        for (int n = 0; n < notes; n++) {
            uint32_t tick = (uint32_t)((firstMs + 500 * n) * 96 / 100);
            tracks[trackOf[i]].note(tick, 96, 60 + 12 * d + n % 5);
        }
    }
    return midiFile(1, 480, {tracks[0], tracks[1], tracks[2], tracks[3]});
}
