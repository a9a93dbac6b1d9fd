// chordvolt-inspect play: one chart list played by the auto-player through the game's own play
// loop and judging, with a scripted clock instead of a display and a sound device, so a song
// author learns what a perfect play of the chart scores. The loop runs one millisecond of song
// time per frame; the stream is a silent one that ends a second after the list's last note, so
// the whole chart is played whether or not the folder has audio.
#include "chart_checker.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "app/flow.h"
#include "audio/audioProvider.h"
#include "chart/chart.h"
#include "device/input_wiz.h"
#include "device/platform_wiz.h"
#include "game/autoplay.h"
#include "game/game.h"
#include "player/player.h"
#include "game/stars.h"
#include "library/songinfo.h"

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
            if (stream) {
                held = autoPlayerButtons(0, stream->nextPosition());
                if (starPower)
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
    fputs("usage: chordvolt-inspect play SONGDIR --instrument I --difficulty D [--no-star-power]\n"
          "  I: guitar, bass, drum (or 0-2); D: easy, normal, hard, expert (or 0-3)\n",
          stderr);
    return 2;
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
    for (int k = 0; k < argc; k++) {
        if (strcmp(argv[k], "--no-star-power") == 0) {
            starPower = false;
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
    setDeviceBackend(&device);
    initPlatform();
    resetInputs();
    currentAudioProvider.store(&stream);

    perPlayerQuality = 1;
    for (TPlayer& record : player) {
        record = TPlayer();
        record.messageTime = -1;
    }
    TPlayer& pl = player[0];
    pl.playing = 1;
    pl.instrument = instrument;
    pl.difficulty = difficulty;
    playScreenDrawn = 0;
    resetAutoPlayer();
    int result = playWithRestarts();
    currentAudioProvider.store(nullAudioProvider);
    device.stream = nullptr;
    if (result != 2) {
        fprintf(stderr, "chordvolt-inspect: the play did not finish\n");
        track.reset();
        return 1;
    }

    int hits, notes;
    playerHits(0, &hits, &notes);
    printf("{\"notes\": %d, \"hit\": %d, \"score\": %d, \"bestStreak\": %d, \"starPhrases\": %d, "
           "\"starPhrasesHit\": %d, \"activations\": %d, \"stars\": %d, \"percentage\": %d}\n",
           notes, hits, pl.score, pl.bestStreak, pl.starPhrases, pl.starPhrasesHit, pl.activations,
           starsFor(pl.score, baseScore(head)), hitRate(hits, notes));
    track.reset();
    return 0;
}
