// The player set-up screen: the players join (the first with GREEN, the others with any button
// of a controller or key set of nobody), each picks instrument, difficulty and options in a
// column of their own while the song's stems keep loading, and all see the song's high scores.
#include "app/player_setup.h"

#include <cstring>
#include <memory>

#include "app/loading.h"
#include "app/replay_watch.h"
#include "audio/audio_provider.h"
#include "chart/chart.h"
#include "device/input_wiz.h"
#include "device/places.h"
#include "device/strfunc.h"
#include "library/readdir.h"
#include "menu/dialogs.h"
#include "menu/list.h"
#include "player/player.h"
#include "render/screen_loop.h"
#include "render/screen_name.h"
#include "render/video.h"
#include "settings/settings.h"

const char* const gridHeading = "         Easy  Normal    Hard  Expert";

namespace {

const char FONT_CHECK_ON = FONT_BOX_TICKED;
const char FONT_CHECK_OFF = FONT_BOX_EMPTY;

// The four menus of the screen and the player-menu rows that show the current choices. The
// instrument and difficulty menus offer only the parts the song's chart has: offered[k] is the
// instrument or difficulty of row k.
struct TSetupMenus {
    TMenu main, options;
    std::unique_ptr<TMenu> instrument, difficulty;
    int instrumentOffered[INSTRUMENT_COUNT] = {};
    int difficultyOffered[DIFFICULTY_COUNT] = {};
    TDefaultMenuItem* instrumentItem = nullptr;
    TDefaultMenuItem* difficultyItem = nullptr;
};

bool chartHas(int instrument, int difficulty)
{
    return track.difficulty[difficulty].notes[instrument] != nullptr;
}

bool chartHasInstrument(int instrument)
{
    for (int d = 0; d < DIFFICULTY_COUNT; d++)
        if (chartHas(instrument, d))
            return true;
    return false;
}

bool chartHasAnyPart()
{
    for (int i = 0; i < INSTRUMENT_COUNT; i++)
        if (chartHasInstrument(i))
            return true;
    return false;
}

// Whether the set-up offers an instrument or difficulty: every one the chart has (all of them
// for a song without notes, where nothing can be matched).
bool offersInstrument(int instrument)
{
    return !chartHasAnyPart() || chartHasInstrument(instrument);
}

bool offersDifficulty(int instrument, int difficulty)
{
    return !chartHasAnyPart() || chartHas(instrument, difficulty);
}

void checkLabel(char* text, int size, const char* label, int on)
{
    nprintf(text, (unsigned)size, "%s%c", label, on == 1 ? FONT_CHECK_ON : FONT_CHECK_OFF);
}

// Names by a number read from the settings file, which may hold anything.
const char* nameAt(char names[][32], int count, int index)
{
    return names[index >= 0 && index < count ? index : 0];
}

void prepare(TMenu& menu, int number)
{
    menu.player = number;
    menu.showNetStatus = 0;
}

void add(TMenu& menu, const char* text, TMenuCallback callback, TDefaultMenuItem** keep = nullptr)
{
    TDefaultMenuItem* item = menu.addItem(new TPlayerMenuItem(text, callback));
    if (keep)
        *keep = item;
}

// The instrument menu: the instruments the song has, the played one highlighted.
void buildInstrumentMenu(TSetupMenus& m, const TPlayer& p, int number)
{
    m.instrument.reset(new TMenu());
    prepare(*m.instrument, number);
    int rows = 0;
    for (int i = 0; i < INSTRUMENT_COUNT; i++) {
        if (!offersInstrument(i))
            continue;
        if (i == p.instrument)
            m.instrument->selected = rows;
        m.instrumentOffered[rows++] = i;
        add(*m.instrument, instrumentName[i], nullptr);
    }
}

// The difficulty menu: the difficulties of the played instrument, the played one highlighted.
void buildDifficultyMenu(TSetupMenus& m, const TPlayer& p, int number)
{
    m.difficulty.reset(new TMenu());
    prepare(*m.difficulty, number);
    int rows = 0;
    for (int d = 0; d < DIFFICULTY_COUNT; d++) {
        if (p.instrument >= 0 && p.instrument < INSTRUMENT_COUNT && !offersDifficulty(p.instrument, d))
            continue;
        if (d == p.difficulty)
            m.difficulty->selected = rows;
        m.difficultyOffered[rows++] = d;
        add(*m.difficulty, difficultyName[d], nullptr);
    }
}

void buildMenus(TSetupMenus& m, int choices, int number)
{
    TPlayer& p = player[number];
    prepare(m.main, number);
    add(m.main, "Ready!", playerMenuMarkReady);
    if (choices & PLAYER_MENU_INSTRUMENT)
        add(m.main, nameAt(instrumentName, INSTRUMENT_COUNT, p.instrument), playerMenuOpenInstrument,
            &m.instrumentItem);
    if (choices & PLAYER_MENU_DIFFICULTY)
        add(m.main, nameAt(difficultyName, DIFFICULTY_COUNT, p.difficulty), playerMenuOpenDifficulty,
            &m.difficultyItem);
    add(m.main, "Options", playerMenuOpenOptions);
    if (choices & PLAYER_MENU_REPLAY)
        add(m.main, "Watch replay", playerMenuWatchReplay);

    buildInstrumentMenu(m, p, number);
    buildDifficultyMenu(m, p, number);

    prepare(m.options, number);
    char text[32];
    checkLabel(text, sizeof text, "Lefty ", p.leftyFlip);
    add(m.options, text, playerMenuOptionLefty);
    checkLabel(text, sizeof text, "Precision ", p.precisionMode);
    add(m.options, text, playerMenuOptionPrecision);
    nprintf(text, sizeof text, "Speed %i", p.hyperspeed);
    add(m.options, text, playerMenuOptionHyperspeed);
    add(m.options, "Change name", playerMenuOptionChangeName);
    checkLabel(text, sizeof text, "Expert+ ", p.expertPlus);
    add(m.options, text, playerMenuOptionExpertPlus);
    checkLabel(text, sizeof text, "SP button ", p.drumStarButton);
    add(m.options, text, playerMenuOptionDrumStarButton);
}

// The part of the current song nearest to a choice: the chosen instrument when the chart has
// it, else Guitar and Bass for each other, else the first other instrument the chart has; of
// that instrument's difficulties the one nearest to the chosen difficulty, the easier of two
// as near. A song without notes keeps the choice.
void nearestPart(int instrument, int difficulty, int* songInstrument, int* songDifficulty)
{
    *songInstrument = instrument;
    *songDifficulty = difficulty;
    if (!chartHasAnyPart() || instrument < 0 || instrument >= INSTRUMENT_COUNT || difficulty < 0 ||
        difficulty >= DIFFICULTY_COUNT)
        return;
    if (!chartHasInstrument(instrument)) {
        int partner = instrument == 0 ? 1 : instrument == 1 ? 0 : -1;
        if (partner >= 0 && chartHasInstrument(partner))
            *songInstrument = partner;
        else
            for (int i = INSTRUMENT_COUNT - 1; i >= 0; i--)
                if (chartHasInstrument(i))
                    *songInstrument = i;
    }
    for (int distance = 0; distance < DIFFICULTY_COUNT; distance++) {
        if (difficulty - distance >= 0 && chartHas(*songInstrument, difficulty - distance)) {
            *songDifficulty = difficulty - distance;
            return;
        }
        if (difficulty + distance < DIFFICULTY_COUNT && chartHas(*songInstrument, difficulty + distance)) {
            *songDifficulty = difficulty + distance;
            return;
        }
    }
}

// Puts the part of the current song nearest to the player's own choice in its place; the own
// choice is held aside for the settings and the next song.
void fitPartToSong(TPlayer& p)
{
    int instrument, difficulty;
    nearestPart(ownInstrument(p), ownDifficulty(p), &instrument, &difficulty);
    holdOwnPart(p, instrument, difficulty);
}

// The player's own instrument or difficulty changed from the menus: the song's part follows it,
// the player-menu rows show the part, and the difficulty menu offers the instrument's levels.
void chooseOwn(TSetupMenus& m, int number, int instrument, int difficulty)
{
    TPlayer& p = player[number];
    putBackOwnPart(p);
    p.instrument = instrument;
    p.difficulty = difficulty;
    fitPartToSong(p);
    if (m.instrumentItem)
        m.instrumentItem->changeText(nameAt(instrumentName, INSTRUMENT_COUNT, p.instrument));
    if (m.difficultyItem)
        m.difficultyItem->changeText(nameAt(difficultyName, DIFFICULTY_COUNT, p.difficulty));
    buildDifficultyMenu(m, p, number);
}

// A joined player's part of a frame: one frame of whichever menu is open. Backing out of the
// player menu un-joins the player, whose devices go back to nobody.
void runPlayerPart(TSetupMenus& m, int number)
{
    TPlayer& p = player[number];
    int& open = playerInMenu[number];
    int r;
    switch (open) {
    case 1:
        r = m.instrument->runNoLoop();
        if (r == 1)
            chooseOwn(m, number, m.instrumentOffered[m.instrument->selected], ownDifficulty(p));
        if (r != 0)
            open = 0;
        break;
    case 2:
        r = m.difficulty->runNoLoop();
        if (r == 1)
            chooseOwn(m, number, ownInstrument(p), m.difficultyOffered[m.difficulty->selected]);
        if (r != 0)
            open = 0;
        break;
    case 4:
        if (m.options.runNoLoop() == 2)
            open = 0;
        break;
    default:
        open = 0;
        if (m.main.runNoLoop() == 2) {
            p.playing = 0;
            freePlayerDevices(number);
        }
        break;
    }
}

void drawSongHeader()
{
    TSongInfo* info = currentSongEntry ? currentSongEntry->songInfo : nullptr;
    if (info && info->artist)
        drawTextCenterWidth(info->artist, 0.0f, 0.6f, 0.8f, 2.3f);
    if (info && info->name)
        drawTextCenterWidth(info->name, 0.0f, 0.45f, 1.0f, 2.5f);
}

// The song's audio still loading; gone once it has all loaded.
void drawLoadingProgress()
{
    int percent = preloadPercent();
    if (percent >= 100)
        return;
    char loading[32];
    nprintf(loading, sizeof loading, "Loading: %i%%", percent);
    drawText(loading, -0.8f, -0.9f, 1.5f);
}

// Under the grid: who holds the records of the chart the player has chosen.
void drawRecordHolders(const TPlayer& p)
{
    if (p.instrument < 0 || p.instrument >= INSTRUMENT_COUNT || p.difficulty < 0 ||
        p.difficulty >= DIFFICULTY_COUNT || !chartHas(p.instrument, p.difficulty))
        return;
    char line[96];
    buildRecordHolders(currentSongEntry ? currentSongEntry->songInfo : nullptr, p.instrument,
                       p.difficulty, line, sizeof line);
    drawTextCenterWidth(line, 0.0f, -0.78f, 1.8f, 1.1f);
}

// Over the menus, when the song lacks the player's own choice: what is played instead.
void drawPartNotice(const TPlayer& p)
{
    if (!p.partHeld)
        return;
    char line[96];
    buildPartNotice(p, line, sizeof line);
    drawTextCenterWidth(line, 0.0f, 0.3f, 1.15f, 1.1f);
}

}  // namespace

void buildPartNotice(const TPlayer& p, char* line, int size)
{
    line[0] = 0;
    if (!p.partHeld)
        return;
    int own = ownInstrument(p), ownLevel = ownDifficulty(p);
    nprintf(line, (unsigned)size, "No %s %s in this song: %s %s instead",
            nameAt(instrumentName, INSTRUMENT_COUNT, own), nameAt(difficultyName, DIFFICULTY_COUNT, ownLevel),
            nameAt(instrumentName, INSTRUMENT_COUNT, p.instrument),
            nameAt(difficultyName, DIFFICULTY_COUNT, p.difficulty));
}

void buildRecordHolders(const TSongInfo* info, int instrument, int difficulty, char* line,
                        int size)
{
    const THighscore* cell = nullptr;
    if (info && instrument >= 0 && instrument < INSTRUMENT_COUNT && difficulty >= 0 &&
        difficulty < DIFFICULTY_COUNT)
        cell = &info->highscore[instrument][difficulty];
    if (!cell || (cell->score <= 0 && cell->percentage <= 0)) {
        nprintf(line, (unsigned)size, "%s", "No high score yet");
        return;
    }
    // The names come from a file and may lack their terminator: at most 15 characters count.
    char scoreName[16], rateName[16];
    nprintf(scoreName, sizeof scoreName, "%.15s", cell->scoreName[0] ? cell->scoreName : "?");
    nprintf(rateName, sizeof rateName, "%.15s", cell->percentageName[0] ? cell->percentageName : "?");
    nprintf(line, (unsigned)size, "Best: %i %s, %.2f%% %s", cell->score, scoreName,
            cell->percentage / 100.0, rateName);
}

void TPlayerMenuItem::draw(TMenu*, int row)
{
    drawText(text, PLAYER_MENU_TEXT_X, -0.07f * row, 1.35f);
}

void TPlayerMenuItem::drawSelected(TMenu*, int row)
{
    // Only across the panel, without a marker. At z = -4 a half width of 4 w covers w of the
    // screen's half width.
    drawHighlightBar(4.0f * (0.027f - 0.07f * row), 0.135f, 0.0f, 0.0f,
                     4.0f * PLAYER_PANEL_HALF_WIDTH);
}

void buildHighscoreGrid(const TSongInfo* info, char lines[6][GRID_LINE_SIZE])
{
    for (int i = 0; i < INSTRUMENT_COUNT; i++) {
        char* scoreLine = lines[2 * i];
        char* rateLine = lines[2 * i + 1];
        scoreLine[0] = rateLine[0] = 0;
        if (!chartHasInstrument(i))
            continue;
        nprintf(scoreLine, GRID_LINE_SIZE, "%6s", instrumentName[i]);
        nprintf(rateLine, GRID_LINE_SIZE, "%6s", instrumentName[i]);
        for (int d = 0; d < DIFFICULTY_COUNT; d++) {
            const THighscore* cell = info ? &info->highscore[i][d] : nullptr;
            size_t s = strlen(scoreLine), r = strlen(rateLine);
            if (chartHas(i, d)) {
                int score = cell ? cell->score : 0;
                double rate = cell ? cell->percentage / 100.0 : 0.0;
                nprintf(scoreLine + s, GRID_LINE_SIZE - s, d == 0 ? " %6i" : "  %6i", score);
                nprintf(rateLine + r, GRID_LINE_SIZE - r, " %6.2f%%", rate);
            } else {
                nprintf(scoreLine + s, GRID_LINE_SIZE - s, "%s", d == 0 ? "       " : "        ");
                nprintf(rateLine + r, GRID_LINE_SIZE - r, "%s", "        ");
            }
        }
    }
}

// The player whose column a set-up menu is; a menu of no player's is the first player's.
static int menuPlayer(const TMenu* menu)
{
    return menu->player < 0 ? 0 : menu->player;
}

int playerMenuWatchReplay(TMenu*, TDefaultMenuItem*)
{
    watchKeptReplay();
    return 0;
}

int playerMenuMarkReady(TMenu* menu, TDefaultMenuItem*)
{
    player[menuPlayer(menu)].ready = 1;
    return 0;
}

static int openPlayerMenu(TMenu* menu, int which)
{
    playerInMenu[menuPlayer(menu)] = which;
    return 0;
}

int playerMenuOpenInstrument(TMenu* menu, TDefaultMenuItem*)
{
    return openPlayerMenu(menu, 1);
}

int playerMenuOpenDifficulty(TMenu* menu, TDefaultMenuItem*)
{
    return openPlayerMenu(menu, 2);
}

int playerMenuOpenOptions(TMenu* menu, TDefaultMenuItem*)
{
    return openPlayerMenu(menu, 4);
}

// On becomes off and off becomes on; anything else read from a damaged settings file is off.
static void toggle(int* option, TDefaultMenuItem* item, const char* label)
{
    *option = *option == 0 ? 1 : 0;
    char text[32];
    checkLabel(text, sizeof text, label, *option);
    item->changeText(text);
}

int playerMenuOptionLefty(TMenu* menu, TDefaultMenuItem* item)
{
    toggle(&player[menuPlayer(menu)].leftyFlip, item, "Lefty ");
    return 0;
}

int playerMenuOptionPrecision(TMenu* menu, TDefaultMenuItem* item)
{
    toggle(&player[menuPlayer(menu)].precisionMode, item, "Precision ");
    return 0;
}

int playerMenuOptionExpertPlus(TMenu* menu, TDefaultMenuItem* item)
{
    toggle(&player[menuPlayer(menu)].expertPlus, item, "Expert+ ");
    return 0;
}

int playerMenuOptionDrumStarButton(TMenu* menu, TDefaultMenuItem* item)
{
    toggle(&player[menuPlayer(menu)].drumStarButton, item, "SP button ");
    return 0;
}

int playerMenuOptionHyperspeed(TMenu* menu, TDefaultMenuItem* item)
{
    TPlayer& p = player[menuPlayer(menu)];
    // A damaged settings file may hold any number: it starts over at 0 like 5 does.
    p.hyperspeed = p.hyperspeed >= 0 && p.hyperspeed < 5 ? p.hyperspeed + 1 : 0;
    char text[32];
    nprintf(text, sizeof text, "Speed %i", p.hyperspeed);
    item->changeText(text);
    return 0;
}

int playerMenuOptionChangeName(TMenu* menu, TDefaultMenuItem*)
{
    int p = menuPlayer(menu);
    enterText(player[p].name, sizeof player[p].name, "Player name", p);
    return 0;
}

namespace {

// Players on one screen at most: four necks side by side.
const int MAX_BAND = 4;

// The players of the set-up screen: everyone who has joined, each with their own menus, and
// who else may join.
struct TSetupBand {
    int choices = 0;
    int seats = 1;  // players that can join on this machine
    TSetupMenus menus[MAX_BAND];
    bool built[MAX_BAND] = {};
};

void seatPlayer(TSetupBand& band, int number)
{
    TPlayer& p = player[number];
    putBackOwnPart(p);
    fitPartToSong(p);
    playerInMenu[number] = 0;
    p.ready = 0;
    if (!band.built[number]) {
        buildMenus(band.menus[number], band.choices, number);
        band.built[number] = true;
    }
}

int joinedCount(const TSetupBand& band)
{
    int count = 0;
    for (int n = 0; n < band.seats; n++)
        count += player[n].playing ? 1 : 0;
    return count;
}

// Every joined player is ready (and someone has joined).
bool bandReady(const TSetupBand& band)
{
    int joined = 0;
    for (int n = 0; n < band.seats; n++) {
        if (!player[n].playing)
            continue;
        if (!player[n].ready)
            return false;
        joined++;
    }
    return joined > 0;
}

// A device of nobody pressed while the first player is in: the next free player takes it. The
// first player joins with GREEN as on the handheld, and keeps the device that pressed it.
void takeJoiningDevice(TSetupBand& band, bool firstJoined)
{
    int device = joiningDevice();
    if (device == NO_DEVICE || band.seats <= 1)
        return;
    if (!firstJoined) {
        if (player[0].playing)
            giveDeviceToPlayer(device, 0);
        return;
    }
    for (int n = 1; n < band.seats; n++) {
        if (player[n].playing)
            continue;
        giveDeviceToPlayer(device, n);
        player[n].playing = 1;
        seatPlayer(band, n);
        return;
    }
}

// A player's column: the menus, or Ready with the part chosen, and the name on top.
void drawPlayerColumn(TSetupBand& band, int number, bool alone)
{
    TPlayer& p = player[number];
    setDrawPos(0.0f, -0.2f, -5.0f);
    drawQuad(5.0f * PLAYER_PANEL_HALF_WIDTH, 1.2f, darkKeyColor[number], 255);
    if (p.ready) {
        drawTextCenter("Ready!", 0.0f, 0.0f, 1.4f);
        drawTextCenter(nameAt(instrumentName, INSTRUMENT_COUNT, p.instrument), 0.0f, -0.1f, 1.4f);
        drawTextCenter(nameAt(difficultyName, DIFFICULTY_COUNT, p.difficulty), 0.0f, -0.2f, 1.4f);
        if (getInputPress(number) & INPUT_MENU_BACK)
            p.ready = 0;
    } else {
        runPlayerPart(band.menus[number], number);
    }
    drawTextCenterWidth(p.name, 0.0f, 0.07f, 0.2f, 1.9f);
    // A band's column is too narrow for the whole notice: what the song lacks, above the panel.
    if (alone) {
        drawPartNotice(p);
    } else if (p.partHeld) {
        char line[64];
        nprintf(line, sizeof line, "No %s %s here",
                nameAt(instrumentName, INSTRUMENT_COUNT, ownInstrument(p)),
                nameAt(difficultyName, DIFFICULTY_COUNT, ownDifficulty(p)));
        drawTextCenterWidth(line, 0.0f, 0.16f, 0.5f, 1.2f);
    }
}

// Where column c of count stands: side by side across the screen, each panel shrunk to fit.
TScreenArea columnArea(int c, int count)
{
    float scale = 0.42f * count;
    return TScreenArea{-1.0f + (2.0f * c + 1.0f) / count, 0.0f, scale < 1.0f ? 1.0f : scale};
}

void drawJoinRequest()
{
    drawTextCenter("Press", 0.0f, 0.0f, 1.2f);
    drawTextCenter("GREEN", 0.0f, -0.06f, 1.2f);
    drawTextCenter("button", 0.0f, -0.12f, 1.2f);
    drawTextCenter("to play", 0.0f, -0.18f, 1.2f);
}

}  // namespace

int playerMenu(int choices)
{
    TScreenName screen("Set-up");
    TSetupBand band;
    band.choices = choices;
    band.seats = localPlayersMax() < MAX_BAND ? localPlayersMax() : MAX_BAND;
    if (!(choices & PLAYER_MENU_BAND))
        band.seats = 1;
    for (int n = 0; n < MAX_PLAYERS; n++) {
        if (n >= band.seats) {
            player[n].playing = 0;
            if (n > 0 && (playerHasDevice(n) || playerLostDevice(n)))
                freePlayerDevices(n);  // a band's devices work for player 0 again
        }
        else if (n == 0 || player[n].playing)
            seatPlayer(band, n);  // the first player's menus wait for GREEN; a band stays joined
    }

    char grid[6][GRID_LINE_SIZE];
    buildHighscoreGrid(currentSongEntry ? currentSongEntry->songInfo : nullptr, grid);
    int page = 0;
    int outcome = -1;  // -1 going on, 0 leave, 1 ready
    runScreen(1, [&] {
        drawFire();
        drawText(gridHeading, -0.9f, -0.48f, 1.2f);
        for (int i = 0; i < INSTRUMENT_COUNT; i++)
            drawText(grid[2 * i + page], -0.9f, -0.55f - 0.07f * i, 1.2f);
        TPlayer& first = player[0];
        if (first.playing)
            drawRecordHolders(first);

        bool wasReady = bandReady(band);
        bool firstJoined = first.playing != 0;
        if (getInputPress(-1) & INPUT_FRET_YELLOW)
            page ^= 1;
        bool leave = false;
        int joined = joinedCount(band);
        if (!first.playing && joined == 0) {
            // One panel, as on the handheld, until someone joins.
            setDrawPos(0.0f, -0.2f, -5.0f);
            drawQuad(5.0f * PLAYER_PANEL_HALF_WIDTH, 1.2f, darkKeyColor[0], 255);
            drawJoinRequest();
            drawTextCenterWidth(first.name, 0.0f, 0.07f, 0.2f, 1.9f);
            uint32_t press = getInputPress(0);
            if (press & INPUT_MENU_CONFIRM) {
                first.playing = 1;
                seatPlayer(band, 0);
            } else if (press & INPUT_MENU_BACK) {
                leave = true;
            }
        } else {
            int column = 0;
            for (int n = 0; n < band.seats; n++) {
                if (!player[n].playing && n != 0)
                    continue;
                // The first player's column stays while others play, to join again with GREEN.
                setAreaFrustum(columnArea(column++, joined + (first.playing ? 0 : 1)), -1.0f,
                               1.0f, -1.0f, 1.0f);
                if (player[n].playing) {
                    drawPlayerColumn(band, n, joined == 1 && first.playing);
                } else {
                    setDrawPos(0.0f, -0.2f, -5.0f);
                    drawQuad(5.0f * PLAYER_PANEL_HALF_WIDTH, 1.2f, darkKeyColor[0], 255);
                    drawJoinRequest();
                    if (getInputPress(0) & INPUT_MENU_CONFIRM) {
                        first.playing = 1;
                        seatPlayer(band, 0);
                    }
                }
            }
            setDefaultFrustum();
        }
        takeJoiningDevice(band, firstJoined);
        // Devices of nobody drive the first player's menus until the first player is in.
        setFreeDevicePlayer(first.playing ? -1 : 0);
        if (band.seats > 1 && first.playing && joinedCount(band) < band.seats)
            drawTextCenter("More players: press a button on another controller", 0.0f, -0.97f,
                           1.0f);
        screen.rename(joinedCount(band) == 0 ? "Set-up"
                                             : (bandReady(band) ? "Set-up: ready"
                                                                : "Set-up: choosing"));

        currentAudioProvider.load()->doPreloadStep();
        drawSongHeader();
        drawLoadingProgress();
        drawGameTitle();

        if (wasReady)
            outcome = 1;
        else if (leave)
            outcome = 0;
        return outcome < 0 ? SCREEN_STAY : SCREEN_LAST_FRAME;
    });
    setFreeDevicePlayer(0);
    saveSettings();
    return outcome;
}
