// The journal: a run of frame samples (device/frame_sample.h) with what else a replay needs to
// come out the same (the random seeds, the settings that change play, the song and its chart's
// signature), in a small file. A recording source writes one while the game runs; a replaying
// source feeds it back, frame by frame, in place of the device.
//
// File layout, little-endian; "varint" is an unsigned LEB128 number (at most 10 bytes), "zigzag"
// a signed one mapped onto it; a text is a byte count (at most JOURNAL_TEXT_MAX) and its bytes:
//   "CVRJ", format version (1 byte, JOURNAL_FORMAT), then in formats 3 and 4:
//   game version text, kind (1 byte), flow seed and cosmetic seed (8 bytes each),
//   calibration offset (zigzag), song folder text (relative to the songs folder),
//   chart signature (8 bytes), chart hash (JOURNAL_HASH_SIZE bytes, all 0 when none was
//   recorded), player count (1 byte, 1..JOURNAL_PLAYERS_MAX) and for each player: record number,
//   instrument, difficulty, hyperspeed, precision, lefty (1 byte each), in format 4 the drum
//   options (1 byte, JOURNAL_EXPERT_PLUS | JOURNAL_DRUM_STAR_BUTTON), and name text;
//   then the frames, then JOURNAL_END.
// Formats 1 and 2 hold one player and no chart hash: game version text, kind, the two seeds,
//   hyperspeed, precision, lefty, calibration, song folder text, instrument, difficulty, chart
//   signature. They read as a header of player record 0 alone, named "", with a zero hash.
// A frame is a byte of flags saying which fields changed since the frame before, then the new
// values of those fields; the rest repeat (the clock and the song position move on by the
// previous frame's step). A JOURNAL_REPEAT byte and a varint n stand for n frames in which
// nothing changed. So only changes cost bytes: a steady frame of play costs nothing beyond its
// share of a repeat. A JOURNAL_TEXT byte and a text (shorter than FRAME_TYPED_SIZE) give the
// typed text of the frame that follows at once (format 2 on; format 1 has none).
//
// The sources over a journal mark its first frame as the start of a run (markRunStart): what it
// holds counts as held before it, so a button held into a recorded play from the screen before
// (the result screen's Pause that started a retry) is no press in its replay either.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "device/frame_sample.h"
#include "device/random_wiz.h"

const int JOURNAL_FORMAT = 4;  // reads 1 to 4
const size_t JOURNAL_TEXT_MAX = 255;
const size_t JOURNAL_FILE_MAX = 16u << 20;  // a longer file is refused before it is read
const uint32_t JOURNAL_FRAMES_MAX = 10000000u;  // about 46 hours at 60 frames a second

enum TJournalKind { JOURNAL_RUN = 0, JOURNAL_QUICK_PLAY = 1, JOURNAL_PRACTICE = 2 };

// The players a journal holds: the player records of the game (player/player.h), which this
// layer does not see; the game checks that they agree.
const int JOURNAL_PLAYERS_MAX = 5;
const size_t JOURNAL_NAME_MAX = 15;
const size_t JOURNAL_HASH_SIZE = 32;
// A player's drum options: Expert+ (the 2x kicks played) and star power by its button.
enum { JOURNAL_EXPERT_PLUS = 1, JOURNAL_DRUM_STAR_BUTTON = 2 };

// One player's choices that change how a play is judged, and who they are.
struct TJournalPlayer {
    int number = 0;  // the player record (and input) the player plays as, 0..4
    int instrument = 0, difficulty = 0;
    int hyperspeed = 0, precision = 0, lefty = 0;
    int drums = 0;  // JOURNAL_EXPERT_PLUS, JOURNAL_DRUM_STAR_BUTTON (0 before format 4)
    std::string name;  // at most JOURNAL_NAME_MAX bytes, no control bytes
};

struct TJournalHeader {
    std::string gameVersion;
    int kind = JOURNAL_RUN;
    TRandomSeeds seeds;
    int calibration = 0;
    std::string song;  // the song's folder below the songs folder, empty for a whole run
    uint64_t chartSignature = 0;
    uint8_t chartHash[JOURNAL_HASH_SIZE] = {};  // all 0: none recorded (formats 1 and 2)
    // Every player of the play, in record order, numbers distinct; at least one (a run's journal
    // keeps player record 0).
    std::vector<TJournalPlayer> players = std::vector<TJournalPlayer>(1);
};

// Whether the header holds a chart hash (a journal of format 3 on, recorded with one).
bool journalHasChartHash(const TJournalHeader& header);

// Builds a journal in memory: the header, then one sample per frame.
class TJournalWriter {
public:
    explicit TJournalWriter(const TJournalHeader& header);
    // Adds the frame; a field the journal holds less exactly (the whammy, in 256 steps) is first
    // set to what it holds, so the game plays the frame the replay will play.
    void add(TFrameSample& sample);
    // The finished file's bytes (the end marker appended); the writer takes no more frames.
    const std::vector<uint8_t>& finish();
    uint32_t frames() const { return frameCount; }

private:
    void flushRepeats();
    void writeFields(uint8_t flags, int timeStep, int posStep, const TFrameSample& sample);
    std::vector<uint8_t> bytes;
    TFrameSample last;
    int lastTimeStep = 0, lastPosStep = 0;
    uint32_t repeats = 0;
    uint32_t frameCount = 0;
    bool finished = false;
};

// Reads a journal from memory. open() checks the header; next() decodes one frame at a time and
// fails (with a message) on anything out of bounds; nothing is read past the buffer.
class TJournalReader {
public:
    // 0, or -1 with error() saying what is wrong.
    int open(const uint8_t* data, size_t size);
    // 1: sample filled; 0: the journal ended cleanly; -1: damaged (error() says how).
    int next(TFrameSample& sample);
    const TJournalHeader& header() const { return head; }
    const char* error() const { return message; }
    uint32_t frames() const { return frameCount; }

private:
    int fail(const char* what);
    bool readOnePlayer();
    bool readPlayers();
    const char* checkPlayers() const;
    void stepOn();
    bool readFrame(uint8_t flags);
    bool getByte(uint8_t* v);
    bool getVarint(uint64_t* v);
    bool getZigzag(int64_t* v);
    bool getInt(int* v);  // zigzag within int range
    bool getText(std::string* text);
    bool get64(uint64_t* v);
    const uint8_t* data = nullptr;
    size_t size = 0, at = 0;
    TJournalHeader head;
    TFrameSample last;
    int lastTimeStep = 0, lastPosStep = 0;
    uint64_t repeats = 0;
    uint32_t frameCount = 0;
    uint8_t format = 0;
    int playerCount = 1;  // as the header says, also when out of range
    bool done = false;
    const char* message = "";
};

// Reads and checks a whole journal file: 0 with data filled, or 1 with one clear line in
// message (the file unreadable, too long, not a journal, damaged, from a newer format).
int loadJournalFile(const char* path, std::vector<uint8_t>& data, char* message, size_t size);

// Whether a song folder text from a journal is a plain relative path (no "..", no leading "/",
// no empty part, no control bytes): a journal may name a song, never an arbitrary file.
bool safeJournalSongPath(const std::string& song);
