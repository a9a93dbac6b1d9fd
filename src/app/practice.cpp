// Practice: the way into a song of quick play, without failing and without recording any high
// score. The player picks a stretch of sections and a speed; the stretch then plays again and
// again, slowed with its pitch kept, each pass after a measure of count-in clicks, until the
// player leaves to the song list. After each pass its hit rate is shown; the step-up, when on,
// raises the speed by 5 % after a pass of 90 % or better.
#include "app/practice.h"

#include <cstring>
#include <vector>

#include "app/loading.h"
#include "app/practice_plan.h"
#include "app/practice_record.h"
#include "app/quick_play.h"
#include "app/scores.h"
#include "app/song_list.h"
#include "audio/audio_provider.h"
#include "audio/play_clock.h"
#include "audio/practice_provider.h"
#include "device/input_wiz.h"
#include "device/strfunc.h"
#include "game/game.h"
#include "game/playscreen.h"
#include "library/best_scores.h"
#include "library/readdir.h"
#include "library/songinfo.h"
#include "menu/list.h"
#include "menu/menu.h"
#include "play/play.h"
#include "player/player.h"
#include "render/screen_loop.h"
#include "render/screen_name.h"
#include "render/video.h"

namespace {


// The practice stream around the current song's mix, installed on first use.
TPracticeAudioProvider* practiceStream()
{
    TAudioProvider* current = currentAudioProvider.load();
    if (TPracticeAudioProvider* stream = dynamic_cast<TPracticeAudioProvider*>(current))
        return stream;
    TPracticeAudioProvider* stream = new TPracticeAudioProvider(current);
    wrapCurrentAudioProvider(stream);
    return stream;
}

// A practice menu row: smaller and closer together than a main-menu row and starting further
// left, so that a section's time, name and best pass fit on one line.
const float ROW_X = -0.7f;
const float ROW_TOP = 0.36f;
const float ROW_STEP = 0.13f;
const float ROW_SCALE = 1.4f;
const int PRACTICE_ROWS = 7;

class TPracticeMenuItem : public TDefaultMenuItem {
public:
    explicit TPracticeMenuItem(const char* text) : TDefaultMenuItem(text, nullptr) {}
    void draw(TMenu*, int row) override { drawText(text, ROW_X, ROW_TOP - ROW_STEP * row, ROW_SCALE); }
    void drawSelected(TMenu*, int row) override
    {
        float d = ROW_TOP - ROW_STEP * row + 0.028f;
        drawHighlightBar(4 * d, ROW_STEP, 2 * (ROW_X - 0.1f), 0.3f);
    }
};

// Runs a practice menu under a heading: the chosen row, or -1 when the player backs out.
int runPracticeMenu(TMenu& menu, const char* heading)
{
    TScreenName screen("Practice");
    menu.visibleRows = PRACTICE_ROWS;
    int r = 0;
    runScreen(1, [&] {
        drawFire();
        r = menu.runNoLoop();
        drawGameTitle();
        if (heading)
            drawTextCenter(heading, 0.0f, 0.55f, 1.5f);
        return r == 0 ? SCREEN_STAY : SCREEN_LAST_FRAME;
    });
    return r == 1 ? menu.selected : -1;
}

// The best path's marks on the neck for player 0's part, when the option is on and the search
// has finished (it runs from the moment the song was chosen); none otherwise.
void showPathOfPlayer(bool on)
{
    TBestPath path;
    int d, i;
    chooseChartList(track, player[0].difficulty, player[0].instrument, &d, &i);
    if (on && bestPathFor(d, i, path))
        showBestPath(path.activations);
    else
        showBestPath(std::vector<TPathActivation>());
}

// The current song's practice record and its file.
TPracticeRecord songRecord;
char recordPath[1024] = "";

// One row of the section list: "0:12 Verse 1", and the best pass kept for the section at the
// highest speed played, " 92%@75".
void sectionRow(char* out, int size, const TPracticeSection& section)
{
    char time[16], best[16] = "";
    formatSongTime(time, sizeof time, section.time);
    int speed, rate;
    if (bestPracticeRate(songRecord, section.time, &speed, &rate))
        nprintf(best, sizeof best, " %d%%@%d", rate / 100, speed);
    int room = size - (int)strlen(best);
    nprintf(out, room > 1 ? room : 1, "%s %s", time, section.name);
    nprintf(out + strlen(out), size - (int)strlen(out), "%s", best);
}

// Keeps the pass's rate of every section of the stretch at the speed played, and saves the
// record when one improved. A record that cannot be saved stays in memory until the song
// changes.
void recordPass(const std::vector<TPracticeSection>& sections, const TPracticeChoice& choice,
                int speed, int songEnd)
{
    bool changed = false;
    for (int k = choice.first; k <= choice.last && k < (int)sections.size(); k++) {
        TTimeRange range = practiceStretch(sections, k, k, songEnd);
        int hits, notes;
        stretchHits(0, range, &hits, &notes);
        if (notes > 0 && notePracticeRate(songRecord, sections[k].time, speed, hitRate(hits, notes)))
            changed = true;
    }
    if (changed && recordPath[0])
        savePracticeRecord(recordPath, songRecord);
}

// The section list; the chosen index, or `current` when the player backs out.
int pickSection(const std::vector<TPracticeSection>& sections, int current, const char* notice)
{
    TMenu menu;
    for (const TPracticeSection& section : sections) {
        char row[32];
        sectionRow(row, sizeof row, section);
        menu.addItem(new TPracticeMenuItem(row));
    }
    menu.selected = current;
    int chosen = runPracticeMenu(menu, notice);
    return chosen < 0 ? current : chosen;
}

int pickSpeed(int current)
{
    TMenu menu;
    int count = 0;
    for (int speed = PRACTICE_SPEED_MAX; speed >= PRACTICE_SPEED_MIN; speed -= PRACTICE_SPEED_STEP) {
        char row[32];
        nprintf(row, sizeof row, "%d%%", speed);
        menu.addItem(new TPracticeMenuItem(row));
        if (speed == current)
            menu.selected = count;
        count++;
    }
    int chosen = runPracticeMenu(menu, "Speed");
    return chosen < 0 ? current : PRACTICE_SPEED_MAX - chosen * PRACTICE_SPEED_STEP;
}

// The set-up rows as they read for a choice.
void setupRows(const std::vector<TPracticeSection>& sections, const TPracticeChoice& choice,
               char rows[SETUP_ROWS][32])
{
    char section[32];
    sectionRow(section, sizeof section, sections[choice.first]);
    nprintf(rows[0], 32, "From %s", section);
    sectionRow(section, sizeof section, sections[choice.last]);
    nprintf(rows[1], 32, "To %s", section);
    nprintf(rows[2], 32, "Speed %d%%", choice.speed);
    nprintf(rows[3], 32, "Step-up %s", choice.stepUp ? "on" : "off");
    nprintf(rows[4], 32, "Loop: %s", choice.loop ? "on" : "off");
    nprintf(rows[5], 32, "Start");
    nprintf(rows[6], 32, "Show the best path: %s", choice.showPath ? "on" : "off");
}

}  // namespace

int practiceSetup(const std::vector<TPracticeSection>& sections, TPracticeChoice& choice)
{
    int selected = SETUP_START_ROW;
    for (;;) {
        char rows[SETUP_ROWS][32];
        setupRows(sections, choice, rows);
        TMenu menu;
        for (int k = 0; k < SETUP_ROWS; k++)
            menu.addItem(new TPracticeMenuItem(rows[k]));
        menu.selected = selected;
        int chosen = runPracticeMenu(menu, "Practice");
        if (chosen < 0)
            return SETUP_BACK;
        selected = chosen;
        if (chosen == 0) {
            choice.first = pickSection(sections, choice.first, "Start with section");
            if (choice.last < choice.first)
                choice.last = choice.first;
        } else if (chosen == 1) {
            choice.last = pickSection(sections, choice.last, "End with section");
            if (choice.last < choice.first)
                choice.first = choice.last;
        } else if (chosen == 2) {
            choice.speed = pickSpeed(choice.speed);
        } else if (chosen == 3) {
            choice.stepUp = !choice.stepUp;
        } else if (chosen == 4) {
            choice.loop = !choice.loop;
        } else if (chosen == 6) {
            choice.showPath = !choice.showPath;
        } else {
            return SETUP_START;
        }
    }
}

int afterPassMenu(const char* notice)
{
    TMenu menu;
    menu.addItem(new TPracticeMenuItem("Play again"));
    menu.addItem(new TPracticeMenuItem("Change section or speed"));
    menu.addItem(new TPracticeMenuItem("Song list"));
    int chosen = runPracticeMenu(menu, notice ? notice : "Practice");
    return chosen < 0 ? AFTER_CHANGE : chosen;
}

int practiceLoop(const std::vector<TPracticeSection>& sections, TPracticeChoice& choice)
{
    int songEnd = practiceSongEnd(track);
    for (int pass = 1;; pass++) {
        TTimeRange stretch = practiceStretch(sections, choice.first, choice.last, songEnd);
        int speed = choice.speed;
        int rate, hits, notes;
        int result = practicePass(choice, stretch, &rate, &hits, &notes);
        char notice[64] = "";
        if (result == 2) {
            recordPass(sections, choice, speed, songEnd);
            nprintf(notice, sizeof notice, "Pass %d at %d%%: %d.%d%% (%d/%d)", pass, speed,
                    rate / 100, rate % 100 / 10, hits, notes);
            // With the loop on, a finished pass starts the next at once; only a quit from the
            // pause menu stops it.
            if (choice.loop)
                continue;
        }
        int next = afterPassMenu(notice[0] ? notice : nullptr);
        if (next == AFTER_CHANGE)
            return 0;
        if (next == AFTER_LEAVE)
            return 1;
    }
}

int practicePass(TPracticeChoice& choice, const TTimeRange& stretch, int* rate, int* hits,
                 int* notes)
{
    TPracticeAudioProvider* stream = practiceStream();
    std::vector<int> clicks;
    int countIn = practiceCountIn(track, stretch.start, clicks);
    stream->setSpeed(choice.speed);
    stream->setCountIn(clicks.data(), (int)clicks.size());
    setPlaySpeed(choice.speed);
    playRange = stretch;
    showPathOfPlayer(choice.showPath);
    int result;
    do {
        stream->seek(msToFrames(countIn));
        result = playGame();
    } while (result == 1);
    stream->setPause(1);
    showBestPath(std::vector<TPathActivation>());
    playRange = WHOLE_SONG;
    setPlaySpeed(100);
    resetPlayClock();
    stretchHits(0, stretch, hits, notes);
    *rate = hitRate(*hits, *notes);
    if (result == 2 && choice.stepUp)
        choice.speed = steppedUpSpeed(choice.speed, *rate);
    return result;
}

int practicePlay(TMenu*, TDefaultMenuItem*)
{
    perPlayerQuality = 0;
    for (;;) {
        TDirEntry* song = selectSong(currentSongEntry);
        if (!song)
            return 0;
        loadSongData(song);
        if (prepareSongScreens() == SONG_BACK)
            continue;
        std::vector<TPracticeSection> sections = practiceSections(track);
        practiceRecordPath(currentSongEntry ? currentSongEntry->songInfo : nullptr, recordPath,
                           sizeof recordPath);
        loadPracticeRecord(recordPath, songRecord);
        TPracticeChoice choice;
        choice.last = (int)sections.size() - 1;
        while (practiceSetup(sections, choice) == SETUP_START)
            if (practiceLoop(sections, choice))
                break;
        // Back from the set-up or out of the loop: the song list.
    }
}
