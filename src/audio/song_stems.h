// A song folder's stems by the names the community uses: song, guitar, rhythm, bass, keys,
// drums or drums_1..drums_4, vocals or vocals_1..vocals_2, crowd and preview, in any case, each
// as .ogg, .opus, .mp3 or .wav (the first of these that exists wins).
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "audio/audio_provider.h"

// The file names' extensions in the order they are tried.
extern const char* const stemExtensions[4];

struct TSongStem {
    int role;         // EStemRole
    char path[1024];  // the folder path joined with the file name
    int sameFileAs;   // index of an earlier stem in the list that is this same file, -1 for none
};

// (stem name, path) pairs a chart names for its audio (relative to the song folder or
// absolute); used only for a role that has no file of its own name.
typedef std::vector<std::pair<std::string, std::string>> TStemFallbacks;

// Fills `stems` (room for ROLE_COUNT) with the song's stems in role order and returns how many.
// A plain "drums" is left out when numbered drum stems exist, "vocals" likewise. A chart may name
// a file of another role's name for a role (BassStream = "rhythm.ogg"): the file is then listed
// under both roles, the later one marked as the same file.
int findSongStems(const char* songDir, const TStemFallbacks& fallbacks, TSongStem* stems);

// The song's stems (all but the preview) opened and joined in a paused mix, each file once
// whatever roles it stands for; a folder without audio gives a mix that has ended at once. The
// caller owns the result.
TMixedAudioProvider* openSongAudio(const char* songDir, const TStemFallbacks& fallbacks);
