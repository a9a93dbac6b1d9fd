// chordvolt-inspect's parts that live in files of their own.
#pragma once
#include <string>
#include <vector>

// "check SONGDIR": one plain-language line for each thing in the song folder that the game
// silently drops, bends or cannot use. Returns 1 when the game could not play the song at all,
// else 0. A folder that holds songs rather than being one is named as such in one line (status
// 1: it is no song to play).
int checkSong(const std::string& songDir);

// Loads the song's chart into `track` as song loading does. The readers' own messages go to
// standard error, so they never mix with the JSON or the findings a command prints.
void loadChartQuietly(const std::string& songDir);

// "audio SONGDIR": the stems the game finds, as JSON: file, role, codec, rate, channels and
// lengthMs of each (or an error), and the song's length. Returns 0.
int inspectAudio(const std::string& songDir);

// "mix SONGDIR OUT.wav [--from MS] [--to MS] [--speed F]": writes what the game plays, every
// stem audible at the default volumes, as a 16-bit stereo 44100 Hz WAV. argv as main has it.
// Returns 0, 1 when the folder has no audio the game can play or OUT cannot be written, 2 for
// wrong arguments.
int inspectMix(int argc, char** argv);

// "play SONGDIR --instrument I --difficulty D [--no-star-power]": the list played perfectly by
// the auto-player through the game's play loop, as JSON: notes, hit, score, bestStreak,
// starPhrases, starPhrasesHit, activations, stars and percentage (hundredths). args are the
// arguments after SONGDIR. Returns 0, 1 when the list does not exist, 2 for wrong arguments.
// With --let-go-at MS the auto-player presses nothing from song time MS on (a failed play);
// with --record FILE the play's frames are also written to FILE as a replay; with
// --activations T1,T2,... star power is pressed in the first frame at or after each of those
// song times (ms, ascending) and at no other.
int inspectPlay(const std::string& songDir, int argc, char** argv);

// "path SONGDIR --instrument I --difficulty D": the best path of the list as JSON: score,
// noStarPowerScore, activations ([[startMs, endMs], ...]) and phrasesUsed. Returns 0, 1 when
// the list does not exist, 2 for wrong arguments.
int inspectPath(const std::string& songDir, int argc, char** argv);

// Where "replay" finds the song and what it prints.
struct TReplayPlace {
    std::string dir = ".";     // the game folder (the song is dir/songs/<its song>), or
    bool songDir = false;      // with songDir, the song folder itself
    bool allPlayers = false;   // print every player of the play, not the first alone
};

// Exit statuses of "replay" beside 0 and 2 (wrong arguments).
enum {
    REPLAY_CANNOT_PLAY_HERE = 1,  // not a quick play, the song missing, its chart not the one
    REPLAY_DAMAGED = 3,           // not a replay, cut short, damaged or hostile
    REPLAY_UNFINISHED = 4,        // its frames end before the play does
};

// "replay FILE [--game DIR | --song SONGDIR] [--all-players]": a replay of a quick play played
// back through the game's play loop as fast as it runs, without drawing, on the song of that
// name in DIR/songs (DIR defaults to the working directory) or on SONGDIR; prints the JSON line
// of "play" for its first player, or with --all-players {"hash": H, "players": [...]} with each
// player's record number, name, the instrument and difficulty of the list played and the
// fields of "play". Returns 0, or a REPLAY_* status with one line on standard error.
int inspectReplay(const char* file, const TReplayPlace& place);

// "header FILE": the replay's header as JSON: kind, the rules it was recorded under and the
// rules of this build, the song folder, the chart's hash (null when it has none) and every
// player's choices. Returns 0, or REPLAY_DAMAGED with one line on standard error.
int inspectReplayHeader(const char* file);

// A JSON string. Bytes that are not UTF-8 (names in a legacy encoding) are shown as the
// characters of the same code, so the output is always valid JSON.
std::string jsonString(const char* text);

// The stem lines of "check": stems that cannot be decoded (with their codec when it is known),
// files named like a stem in a codec the game does not play, and stems whose lengths differ by
// more than a second; sets unplayable when no stem plays. Returns the length of the music in
// milliseconds (its longest stem, where the song ends), or -1 when no stem plays.
long long checkAudio(const std::string& songDir, std::vector<std::string>& lines, bool& unplayable);
