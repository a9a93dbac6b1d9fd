// A small song library for the play-flow tests: an empty game folder as the working directory
// with "./songs" in it, fresh song-tree caches, default settings (loaded, so nothing counts as
// changed), fresh player records and the scripted device with the headless display.
#pragma once
#include <string>
#include <vector>

#include "support/menu_harness.h"
#include "support/midi_writer.h"

class TFlowLibrary {
public:
    explicit TFlowLibrary(const char* gfxDir);
#ifdef CHORDVOLT_SOURCE_DIR
    TFlowLibrary() : TFlowLibrary(CHORDVOLT_SOURCE_DIR "/data/gfx") {}
#endif
    ~TFlowLibrary();
    TFlowLibrary(const TFlowLibrary&) = delete;
    TFlowLibrary& operator=(const TFlowLibrary&) = delete;

    TTempDir tmp;
    TScriptedBackend* device;

    // A song folder under ./songs (relative path) with a song.ini and a chart.
    void song(const std::string& relative, const std::string& ini, const TBytes& midi = TBytes());
    // A group folder under ./songs.
    void group(const std::string& relative);
    std::string path(const std::string& relative) const { return tmp.path() + "/" + relative; }

private:
    TChdir* into;
};

// A chart of `notes` notes per listed (difficulty, instrument) chart, 500 ms apart from
// firstMs on, lane cycling. Each pair is difficulty * 3 + instrument.
TBytes chartOf(const std::vector<int>& lists, int notes, int firstMs = 1000);

