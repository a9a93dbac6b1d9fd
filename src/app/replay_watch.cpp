// Watching a replay in the window: the journal's frames go through the game's own play loop at
// the speed they were recorded, whatever the speed of the display, and the viewer's own device
// is read beside them for a pause menu that can leave the replay.
#include "app/replay_watch.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "app/loading.h"
#include "app/play_start.h"
#include "app/replays.h"
#include "audio/audio_provider.h"
#include "audio/play_clock.h"
#include "chart/chart.h"
#include "device/input_wiz.h"
#include "device/journal_source.h"
#include "device/system_wiz.h"
#include "game/game.h"
#include "game/playscreen.h"
#include "game/replay.h"
#include "menu/dialogs.h"
#include "menu/menu.h"
#include "player/player.h"
#include "render/screen_name.h"
#include "render/video.h"

namespace {

// The longest sleep between two reads of the viewer's device while a recorded frame is not due.
const int LONGEST_WAIT_MS = 10;
// After "Leave replay" each frame moves the clock on this far, so the play loop's ending runs
// out within a few frames.
const int LEAVING_STEP_MS = 1000;

// Device clocks count 31 bits and start again at 0: the time from `from` to `to`.
int clockSince(int from, int to)
{
    return (int)(((uint32_t)to - (uint32_t)from) & 0x7FFFFFFFu);
}

// Hands the play loop the journal's frames paced by the viewer's clock: each time the viewer's
// device is read, every recorded frame whose time has come (counted from where the two clocks
// were matched) is handed on, and only the last of them is drawn (playScreenDrawn). When the
// next recorded frame is not due yet, it waits for it. The viewer's Pause or Back opens the
// replay's own pause menu; the journal stands still meanwhile.
class TWatchedReplay : public TFrameSource {
public:
    TWatchedReplay(TFrameSource& journalSource, TFrameSource& viewerSource)
        : journal(journalSource), viewer(viewerSource)
    {
    }
    void take(TFrameSample& sample) override;

private:
    void readViewer();
    uint32_t viewerPress() const;
    bool viewerOpensMenu() const;
    int notDueFor(const TFrameSample& frame) const;
    void waitForNextFrame();
    void pauseMenu();
    void matchClocks();
    void leavingFrame(TFrameSample& sample);

    TFrameSource& journal;
    TFrameSource& viewer;
    TFrameSample next;            // the journal's next frame, read ahead
    TFrameSample handed;          // the frame handed on last
    TFrameSample seen;            // the viewer's latest sample
    uint32_t seenBefore = 0;      // the viewer's buttons one read earlier
    bool started = false;         // `next` holds a frame
    bool handedAny = false;
    bool readViewerNext = true;   // the frame handed on last was drawn
    bool anchored = false;
    int viewerAnchor = 0, journalAnchor = 0;  // two times that match
    bool leaving = false;
};

void TWatchedReplay::readViewer()
{
    seenBefore = seen.buttons;
    viewer.take(seen);
}

uint32_t TWatchedReplay::viewerPress() const
{
    return buttonInputWord(seen.buttons) & ~buttonInputWord(seenBefore);
}

bool TWatchedReplay::viewerOpensMenu() const
{
    uint32_t mask = (1u << WIZ_BUTTON_PAUSE) | (1u << WIZ_BUTTON_BACK);
    return (seen.buttons & ~seenBefore & mask) != 0;
}

// How long the viewer still has to wait for a recorded frame (0 or less: it is due).
int TWatchedReplay::notDueFor(const TFrameSample& frame) const
{
    return clockSince(journalAnchor, frame.time) - clockSince(viewerAnchor, seen.time);
}

// The viewer's clock from now on matches the journal's at the frame the replay stands on.
void TWatchedReplay::matchClocks()
{
    viewerAnchor = seen.time;
    journalAnchor = handedAny ? handed.time : next.time;
    anchored = true;
}

// Reads the viewer's device at least once, opens the pause menu when asked, and returns once the
// journal's next frame is due (or the viewer chose to leave).
void TWatchedReplay::waitForNextFrame()
{
    for (bool slept = false;; slept = true) {
        int before = seen.time;
        readViewer();
        if (!anchored)
            matchClocks();
        if (viewerOpensMenu()) {
            pauseMenu();
            if (leaving)
                return;
        }
        int wait = notDueFor(next);
        // (A clock that stood still through a sleep would never let the frame come.)
        if (wait <= 0 || (slept && seen.time == before))
            return;
        sleepMs(std::min(wait, LONGEST_WAIT_MS));
    }
}

// "Resume" and "Leave replay" over the frame the replay stopped on, run on the viewer's device
// alone. The music stops with the replay and goes on with it, unless the recorded play had
// stopped it itself (its own pause menu, or the ending after a fail).
void TWatchedReplay::pauseMenu()
{
    TScreenName screen("Replay paused");
    const TPlayFrame& frame = lastPlayFrame();
    bool musicRan = !handedAny || (frame.pauseCursor < 0 && !frame.ending);
    TAudioProvider* stream = currentAudioProvider.load();
    stream->setPause(1);
    static const char* const entries[] = {"Resume", "Leave replay"};
    int cursor = 0;
    for (;;) {
        if (handedAny)
            drawPlayScene(currentPlay(), lastPlayFrame());
        drawPauseMenu("REPLAY", entries, 2, cursor);
        flipBuffers();
        readViewer();
        uint32_t press = viewerPress();
        if (press & (INPUT_MENU_UP | INPUT_MENU_DOWN))
            cursor = 1 - cursor;
        if (press & INPUT_MENU_CONFIRM) {
            leaving = cursor == 1;
            break;
        }
        if (viewerOpensMenu() || (press & INPUT_MENU_BACK))
            break;
    }
    if (!leaving && musicRan)
        stream->setPause(0);
    matchClocks();
}

// After "Leave replay": nothing held, the song ended and the clock a second on, each frame, so
// the play loop judges nothing more and ends within a few frames; none of them is drawn.
void TWatchedReplay::leavingFrame(TFrameSample& sample)
{
    TFrameSample frame = handedAny ? handed : next;
    frame.time = (int)(((uint32_t)frame.time + LEAVING_STEP_MS) & 0x7FFFFFFFu);
    frame.buttons = 0;
    frame.touchRead = 0;
    frame.axes = 0;
    frame.whammy = 0.0f;
    frame.typed[0] = 0;
    frame.song = 1;
    frame.songEnded = 1;
    handed = frame;
    handedAny = true;
    sample = frame;
    playScreenDrawn = 0;
}

void TWatchedReplay::take(TFrameSample& sample)
{
    if (!started) {
        journal.take(next);
        started = true;
    }
    if (!leaving && readViewerNext)
        waitForNextFrame();
    if (leaving) {
        leavingFrame(sample);
        return;
    }
    sample = next;
    handed = next;
    handedAny = true;
    journal.take(next);
    // Drawn only when the frame after it is not due yet.
    readViewerNext = notDueFor(next) > 0;
    playScreenDrawn = readViewerNext ? 1 : 0;
}

// What watching changes of the play on the result screen: every player record and the play.
struct TPlayState {
    TPlayer players[MAX_PLAYERS];
    TPlay play;
};

void savePlayState(TPlayState& state)
{
    std::copy(player, player + MAX_PLAYERS, state.players);
    state.play = currentPlay();
}

void restorePlayState(const TPlayState& state)
{
    std::copy(state.players, state.players + MAX_PLAYERS, player);
    stagedCurrentPlay() = state.play;
}

}  // namespace

void watchReplay(const std::vector<uint8_t>& journal)
{
    TReplayingSource replay(journal);
    if (replay.damaged()) {
        showMessage("This replay cannot be played");
        return;
    }
    if (!journalFitsChart(replay.header())) {
        showMessage("The song's chart has changed since this replay was recorded");
        return;
    }
    TPlayState before;
    savePlayState(before);
    int offset = calibrationOffset();
    int drawn = playScreenDrawn;
    // Music that played to its end is opened again and read in before the replay starts.
    seekToLeadIn();
    loadingScreen();
    applyJournalSettings(replay.header());
    // The journal holds player 0's play alone: a band joined meanwhile sits it out (the records
    // come back with the rest after watching).
    for (int p = 0; p < MAX_PLAYERS; p++)
        player[p].playing = p == 0 ? 1 : 0;
    TFrameSource* outer = frameSource();
    TWatchedReplay watched(replay, *outer);
    setFrameSource(&watched);
    playFromLeadIn();
    setFrameSource(outer);
    playScreenDrawn = drawn;
    setCalibrationOffset(offset);
    restorePlayState(before);
}

void watchKeptReplay()
{
    char song[256];
    currentSongName(song, sizeof song);
    std::vector<std::string> kept;
    if (song[0])
        kept = replaysOf(song, player[0].instrument, player[0].difficulty);
    if (kept.empty()) {
        showMessage("No replay of this part yet");
        return;
    }
    std::vector<uint8_t> journal;
    char message[512];
    if (loadJournalFile(kept[0].c_str(), journal, message, sizeof message) != 0) {
        fprintf(stderr, "chordvolt: %s\n", message);
        showMessage("This replay cannot be played");
        return;
    }
    loadingScreen();
    watchReplay(journal);
}
