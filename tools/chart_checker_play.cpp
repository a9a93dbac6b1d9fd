// chordvolt-inspect play: one chart list played by the auto-player through the game's own play
// loop and judging, with a scripted clock instead of a display and a sound device, so a song
// author learns what a perfect play of the chart scores. The loop runs one millisecond of song
// time per frame; the stream is a silent one that ends a second after the list's last note, so
// the whole chart is played whether or not the folder has audio.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "app/play_start.h"
#include "app/scores.h"
#include "audio/audio_provider.h"
#include "chart/chart.h"
#include "chart_checker.h"
#include "device/input_wiz.h"
#include "device/journal_source.h"
#include "device/platform_wiz.h"
#include "device/safe_file.h"
#include "device/sha256.h"
#include "game/autoplay.h"
#include "game/game.h"
#include "game/play_input.h"
#include "game/replay.h"
#include "game/stars.h"
#include "library/songinfo.h"
#include "play/play_path.h"
#include "player/player.h"

namespace {

const int SILENCE_AFTER_LAST_NOTE_MS = 1000;

// Song time without audio: one millisecond per frame while running, ending where it is told.
class TInspectStream : public TAudioProvider {
public:
    int posMs = 0;
    int endMs = INT_MAX;
    int paused = 1;

    void seek(int frame) override { posMs = (int)((long long)frame * 1000 / AUDIO_FREQUENCY); }
    int reachedEnd() override { return posMs >= endMs; }
    int position() override { return posMs; }
    void updatePosition() override
    {
        if (!paused && posMs < INT_MAX)
            posMs++;
    }
    void setPause(int p) override { paused = p; }
    // The position the next updatePosition() will report.
    int nextPosition() const { return paused || posMs == INT_MAX ? posMs : posMs + 1; }
};

// The handheld's register window in memory: a timer that moves one millisecond per frame and
// button pads that hold what the auto-player chose for the frame.
class TInspectDevice : public TDeviceBackend {
public:
    TInspectStream* stream = nullptr;
    bool starPower = true;
    int letGoAt = INT_MAX;  // from this song time on nothing is pressed
    std::vector<int> activations;  // press star power at these times only (when not empty)
    size_t nextActivation = 0;
    bool activationPressed = false;
    uint32_t timeMs = 0;
    uint32_t held = 0;
    uint32_t window[REGISTER_WINDOW_SIZE / 4];

    const char* name() const override { return "inspect"; }
    int openMemory() override { return 3; }
    void* mapRegisters(int) override
    {
        memset(window, 0, sizeof window);
        return window;
    }
    void unmapRegisters(void*) override {}
    void closeMemory(int) override {}
    bool headless() const override { return true; }
    bool soundDevice() const override { return false; }

    void beforeRead(uint32_t offset) override
    {
        if (offset == REG_BUTTONS_LOW) {  // read once per frame, before the frame's position
            held = 0;
            if (stream && stream->nextPosition() < letGoAt) {
                int pos = stream->nextPosition();
                held = autoPlayerButtons(0, pos);
                if (!activations.empty())
                    held |= activationButton(pos);
                else if (starPower)
                    held |= autoPlayerStarPower(0);
            }
            timeMs++;
        }
        if (offset == REG_BUTTONS_LOW || offset == REG_BUTTONS_HIGH) {
            uint32_t word = ~held;  // the pads read 0 for a pressed button
            MEMREGS16[REG_BUTTONS_LOW >> 1] = (uint16_t)(word & 0xFFFF);
            MEMREGS16[REG_BUTTONS_HIGH >> 1] = (uint16_t)(word >> 16);
        }
    }
    // The star-power button in the first frame at or after each activation time; released in
    // the frame after a press, so two times in one frame still give one press each.
    uint32_t activationButton(int pos)
    {
        if (activationPressed || nextActivation >= activations.size() ||
            pos < activations[nextActivation]) {
            activationPressed = false;
            return 0;
        }
        nextActivation++;
        activationPressed = true;
        TPlayCommand command;
        command.starPower = true;
        return commandButtons(command);
    }
    void afterWrite(uint32_t offset) override
    {
        if (offset == REG_TIMER_CONTROL && MEMREGS32[REG_TIMER_CONTROL >> 2] == 0x4B)
            MEMREGS32[REG_TIMER_COUNT >> 2] = (uint32_t)((uint64_t)timeMs * 1000u);
    }
};

TInspectDevice device;

// A number in 0..count-1, or one of the names (any case; the tables' names and the usual
// others).
int parseChoice(const char* text, const char* const* names, int count)
{
    char* end = nullptr;
    long number = strtol(text, &end, 10);
    if (end != text && *end == 0)
        return number >= 0 && number < count ? (int)number : -1;
    for (int k = 0; names[k]; k++)
        if (strcasecmp(text, names[k]) == 0)
            return k % count;
    return -1;
}

// The game's names in number order, then the same numbers again by the names of the community
// formats' parts.
const char* const instrumentNames[] = {"guitar", "bass", "drum", "single", "doublebass", "drums",
                                       nullptr};
const char* const difficultyNames[] = {"easy", "normal", "hard", "expert", "easy", "medium",
                                       nullptr};

int playUsage()
{
    fputs("usage: chordvolt-inspect play SONGDIR --instrument I --difficulty D [--no-star-power]"
          " [--let-go-at MS] [--record FILE] [--activations T1,T2,...]\n"
          "  I: guitar, bass, drum (or 0-2); D: easy, normal, hard, expert (or 0-3)\n",
          stderr);
    return 2;
}

// The inspector's device and a silent stream in place of the game's, and player 0 alone joined
// with the given choice.
void startInspectPlay(TInspectStream& stream, int instrument, int difficulty)
{
    setDeviceBackend(&device);
    initPlatform();
    resetInputs();
    currentAudioProvider.store(&stream);

    perPlayerQuality = 1;
    for (TPlayer& record : player)
        record = TPlayer();
    TPlayer& pl = player[0];
    pl.playing = 1;
    pl.instrument = instrument;
    pl.difficulty = difficulty;
    playScreenDrawn = 0;
}

// The fields of "play" for player record p, without braces.
void printResultFields(int p)
{
    const TPlayerPlay& pp = playedBy(p);
    const TPlayerState& pl = pp.state;
    int hits, notes;
    playerHits(p, &hits, &notes);
    const TNote* head = pp.notes.empty() ? nullptr : pp.notes[0];
    printf("\"notes\": %d, \"hit\": %d, \"score\": %d, \"bestStreak\": %d, \"starPhrases\": %d, "
           "\"starPhrasesHit\": %d, \"activations\": %d, \"stars\": %d, \"percentage\": %d",
           notes, hits, pl.score, pl.bestStreak, pl.starPhrases, pl.starPhrasesHit, pl.activations,
           starsFor(pl.score, baseScore(head)), hitRate(hits, notes));
}

// The results of player record p as the JSON line of "play" and "replay".
void printResults(int p)
{
    printf("{");
    printResultFields(p);
    printf("}\n");
}

std::string hexHash(const uint8_t* hash)
{
    char hex[SHA256_HEX_SIZE];
    sha256Hex(hash, hex);
    return hex;
}

// Every player of a replay's header with the results of the play: "replay --all-players".
void printAllPlayers(const TJournalHeader& header)
{
    printf("{\"hash\": \"%s\", \"players\": [", hexHash(header.chartHash).c_str());
    for (size_t k = 0; k < header.players.size(); k++) {
        const TJournalPlayer& jp = header.players[k];
        const TPlayerState& state = playedBy(jp.number).state;
        printf("%s\n  {\"number\": %d, \"name\": %s, \"instrument\": %d, \"difficulty\": %d, ",
               k ? "," : "", jp.number, jsonString(jp.name.c_str()).c_str(),
               state.playInstrument, state.playDifficulty);
        printResultFields(jp.number);
        printf("}");
    }
    printf("\n]}\n");
}

// The last part of a folder path: the name a journal keeps for the song.
std::string folderName(const std::string& dir)
{
    size_t slash = dir.find_last_of('/');
    return slash == std::string::npos ? dir : dir.substr(slash + 1);
}

// "T1,T2,...": song times in ms, ascending. False for anything else.
bool parseTimes(const char* text, std::vector<int>& times)
{
    times.clear();
    const char* p = text;
    for (;;) {
        char* end = nullptr;
        long ms = strtol(p, &end, 10);
        if (end == p || ms < INT_MIN || ms > INT_MAX || (!times.empty() && ms < times.back()))
            return false;
        times.push_back((int)ms);
        if (*end == 0)
            return true;
        if (*end != ',')
            return false;
        p = end + 1;
    }
}

int lastNoteEnd(const TNote* head)
{
    long long end = INT_MIN;
    for (const TNote* note = head; note; note = note->next)
        if ((long long)note->time + note->length > end)
            end = (long long)note->time + note->length;
    end += SILENCE_AFTER_LAST_NOTE_MS;
    return end > INT_MAX ? INT_MAX : (int)end;
}

}  // namespace

int inspectPlay(const std::string& songDir, int argc, char** argv)
{
    int instrument = -1, difficulty = -1;
    bool starPower = true;
    const char* recordFile = nullptr;
    int letGoAt = INT_MAX;
    std::vector<int> activations;
    for (int k = 0; k < argc; k++) {
        if (strcmp(argv[k], "--no-star-power") == 0) {
            starPower = false;
        } else if (strcmp(argv[k], "--activations") == 0 && k + 1 < argc) {
            if (!parseTimes(argv[++k], activations))
                return playUsage();
        } else if (strcmp(argv[k], "--record") == 0 && k + 1 < argc) {
            recordFile = argv[++k];
        } else if (strcmp(argv[k], "--let-go-at") == 0 && k + 1 < argc) {
            char* end = nullptr;
            long ms = strtol(argv[++k], &end, 10);
            if (end == argv[k] || *end != 0 || ms < INT_MIN || ms > INT_MAX)
                return playUsage();
            letGoAt = (int)ms;
        } else if (strcmp(argv[k], "--instrument") == 0 && k + 1 < argc) {
            instrument = parseChoice(argv[++k], instrumentNames, INSTRUMENT_COUNT);
            if (instrument < 0)
                return playUsage();
        } else if (strcmp(argv[k], "--difficulty") == 0 && k + 1 < argc) {
            difficulty = parseChoice(argv[++k], difficultyNames, DIFFICULTY_COUNT);
            if (difficulty < 0)
                return playUsage();
        } else {
            return playUsage();
        }
    }
    if (instrument < 0 || difficulty < 0)
        return playUsage();

    loadChartQuietly(songDir);
    TNote* head = track.difficulty[difficulty].notes[instrument];
    if (!head) {
        fprintf(stderr, "chordvolt-inspect: no %s %s chart in %s\n", difficultyName[difficulty],
                instrumentName[instrument], songDir.c_str());
        track.reset();
        return 1;
    }

    TInspectStream stream;
    stream.endMs = lastNoteEnd(head);
    device.stream = &stream;
    device.starPower = starPower;
    device.letGoAt = letGoAt;
    device.activations = activations;
    device.nextActivation = 0;
    device.activationPressed = false;
    startInspectPlay(stream, instrument, difficulty);
    resetAutoPlayer();
    setRandomSeeds(TRandomSeeds());
    TRecordingSource recorder(playJournalHeader(JOURNAL_QUICK_PLAY, folderName(songDir).c_str()),
                              liveFrameSource());
    if (recordFile)
        setFrameSource(&recorder);
    int result = playWithRestarts();
    setFrameSource(nullptr);
    currentAudioProvider.store(nullAudioProvider);
    device.stream = nullptr;
    if (result != 2) {
        fprintf(stderr, "chordvolt-inspect: the play did not finish\n");
        track.reset();
        return 1;
    }
    if (recordFile) {
        const std::vector<uint8_t>& bytes = recorder.journal().finish();
        int error = saveFileSafely(recordFile, bytes.data(), bytes.size(), 0644);
        if (error) {
            fprintf(stderr, "chordvolt-inspect: cannot write %s: %s\n", recordFile, strerror(error));
            track.reset();
            return 1;
        }
    }
    printResults(0);
    track.reset();
    return 0;
}

int inspectPath(const std::string& songDir, int argc, char** argv)
{
    int instrument = -1, difficulty = -1;
    for (int k = 0; k + 1 < argc; k += 2) {
        if (strcmp(argv[k], "--instrument") == 0)
            instrument = parseChoice(argv[k + 1], instrumentNames, INSTRUMENT_COUNT);
        else if (strcmp(argv[k], "--difficulty") == 0)
            difficulty = parseChoice(argv[k + 1], difficultyNames, DIFFICULTY_COUNT);
        else
            break;
    }
    if (argc != 4 || instrument < 0 || difficulty < 0) {
        fputs("usage: chordvolt-inspect path SONGDIR --instrument I --difficulty D\n", stderr);
        return 2;
    }
    loadChartQuietly(songDir);
    TBestPath path;
    if (findBestPath(track, difficulty, instrument, path) != 0) {
        fprintf(stderr, "chordvolt-inspect: no %s %s chart in %s\n", difficultyName[difficulty],
                instrumentName[instrument], songDir.c_str());
        track.reset();
        return 1;
    }
    printf("{\"score\": %d, \"noStarPowerScore\": %d, \"activations\": [", path.score,
           path.noStarPowerScore);
    for (size_t k = 0; k < path.activations.size(); k++)
        printf("%s[%d, %d]", k ? ", " : "", path.activations[k].start, path.activations[k].end);
    printf("], \"phrasesUsed\": %d}\n", path.phrasesUsed);
    track.reset();
    return 0;
}

// Reads a replay file whole; REPLAY_DAMAGED with one line when it cannot be a replay.
int readReplay(const char* file, std::vector<uint8_t>& bytes)
{
    char message[512];
    if (loadJournalFile(file, bytes, message, sizeof message) != 0) {
        fprintf(stderr, "chordvolt-inspect: %s\n", message);
        return REPLAY_DAMAGED;
    }
    return 0;
}

int inspectReplay(const char* file, const TReplayPlace& place)
{
    std::vector<uint8_t> bytes;
    if (int status = readReplay(file, bytes))
        return status;
    TReplayingSource replay(std::move(bytes));
    TJournalHeader header = replay.header();
    if (replay.damaged()) {
        fprintf(stderr, "chordvolt-inspect: the replay file is damaged\n");
        return REPLAY_DAMAGED;
    }
    if (header.kind != JOURNAL_QUICK_PLAY || header.song.empty()) {
        fprintf(stderr, "chordvolt-inspect: %s holds no quick play of a song (play it with "
                        "chordvolt --replay)\n", file);
        return REPLAY_CANNOT_PLAY_HERE;
    }
    std::string songDir = place.songDir ? place.dir : place.dir + "/songs/" + header.song;
    struct stat info;
    if (stat(songDir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        if (place.songDir)
            fprintf(stderr, "chordvolt-inspect: no such song folder: %s\n", songDir.c_str());
        else
            fprintf(stderr, "chordvolt-inspect: the replay's song is not in %s/songs: %s\n",
                    place.dir.c_str(), header.song.c_str());
        return REPLAY_CANNOT_PLAY_HERE;
    }
    loadChartQuietly(songDir);
    if (!journalFitsChart(header)) {
        fprintf(stderr, "chordvolt-inspect: the chart of %s is not the one the replay was "
                        "recorded on (it has changed since)\n", header.song.c_str());
        track.reset();
        return REPLAY_CANNOT_PLAY_HERE;
    }

    TInspectStream stream;
    device.stream = nullptr;  // the buttons come from the replay
    startInspectPlay(stream, header.players[0].instrument, header.players[0].difficulty);
    applyJournalSettings(header);
    setFrameSource(&replay);
    int result = playWithRestarts();
    setFrameSource(nullptr);
    currentAudioProvider.store(nullAudioProvider);
    if (replay.damaged() || result != 2) {
        fprintf(stderr, "chordvolt-inspect: %s\n",
                replay.damaged() ? "the replay file is damaged" : "the replay did not finish the play");
        track.reset();
        return replay.damaged() ? REPLAY_DAMAGED : REPLAY_UNFINISHED;
    }
    if (header.gameVersion != PLAY_RULES_VERSION)
        fprintf(stderr, "chordvolt-inspect: the replay was recorded under other rules (%s)\n",
                header.gameVersion.c_str());
    if (place.allPlayers)
        printAllPlayers(header);
    else
        printResults(header.players[0].number);
    track.reset();
    return 0;
}

int inspectReplayHeader(const char* file)
{
    std::vector<uint8_t> bytes;
    if (int status = readReplay(file, bytes))
        return status;
    TJournalReader reader;
    if (reader.open(bytes.data(), bytes.size()) != 0) {
        fprintf(stderr, "chordvolt-inspect: %s\n", reader.error());
        return REPLAY_DAMAGED;
    }
    // Every frame is read too, so that a file damaged past its header is refused here.
    TFrameSample sample;
    int got;
    while ((got = reader.next(sample)) > 0) {
    }
    if (got < 0) {
        fprintf(stderr, "chordvolt-inspect: %s\n", reader.error());
        return REPLAY_DAMAGED;
    }
    const TJournalHeader& h = reader.header();
    std::string hash = journalHasChartHash(h) ? "\"" + hexHash(h.chartHash) + "\"" : "null";
    printf("{\"kind\": %d, \"rules\": %s, \"ownRules\": %s, \"song\": %s, \"hash\": %s, "
           "\"frames\": %u, \"players\": [",
           h.kind, jsonString(h.gameVersion.c_str()).c_str(),
           jsonString(PLAY_RULES_VERSION).c_str(), jsonString(h.song.c_str()).c_str(),
           hash.c_str(), reader.frames());
    for (size_t k = 0; k < h.players.size(); k++) {
        const TJournalPlayer& p = h.players[k];
        printf("%s{\"number\": %d, \"name\": %s, \"instrument\": %d, \"difficulty\": %d, "
               "\"hyperspeed\": %d, \"precision\": %d, \"lefty\": %d}",
               k ? ", " : "", p.number, jsonString(p.name.c_str()).c_str(), p.instrument,
               p.difficulty, p.hyperspeed, p.precision, p.lefty);
    }
    printf("]}\n");
    return 0;
}
