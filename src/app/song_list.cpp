// The song list: walks the song tree one folder at a time, or every song at once in a chosen
// order, narrowed by a search and filters; eight rows at once beside the highlighted song's
// details. Returns the song the player confirms (or a random one of those shown on the pause
// key); a song the game cannot play is refused with the reason.
#include "app/song_list.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/results.h"
#include "audio/audio.h"
#include "audio/preview_provider.h"
#include "audio/song_preview.h"
#include "device/frame_sample.h"
#include "device/input_wiz.h"
#include "device/strfunc.h"
#include "device/system_wiz.h"
#include "library/album_art.h"
#include "library/library_cache.h"
#include "library/library_scan.h"
#include "library/best_scores.h"
#include "library/readdir.h"
#include "library/song_check.h"
#include "library/song_view.h"
#include "menu/dialogs.h"
#include "menu/list.h"
#include "menu/menu.h"
#include "player/player.h"
#include "render/screen_loop.h"
#include "render/screen_name.h"
#include "render/video.h"
#include "settings/settings.h"

namespace {

// The list a folder's entries live in: its parent's contents, or the top level.
TDirList* listHolding(TDirEntry* entry)
{
    return entry->parent ? entry->parent->getDirList() : getBaseDirList();
}

int indexIn(TDirList* list, TDirEntry* entry)
{
    for (int i = 0; i < list->count; i++)
        if (list->entries[i] == entry)
            return i;
    return 0;
}

// The root a folder lies under decides its symbol: the main song folder or the second one.
int baseKindOf(TDirEntry* entry)
{
    while (entry->parent)
        entry = entry->parent;
    return entry->base ? entry->base->kind : 0;
}

// Rows lie ROW_STEP apart from y 0.6 down, leaving the foot of the screen to the button hints.
const float ROW_TOP = 0.6f;
const float ROW_STEP = 0.19f;

// The medal of the highest difficulty played: a small icon per difficulty, two back to back for
// Expert. It sits at the left edge, clear of the highlight's marker beside it (x -0.91 at the
// z = -1 plane).
void drawMedal(int difficulty, int row)
{
    static const int medalObject[4] = {5, 0, 1, 1};
    if (difficulty < 0 || difficulty > 3)
        return;
    float y = 1.5f * (ROW_TOP - ROW_STEP * row) - 0.01875f;  // at z = -1.5
    setDrawPos(-1.365f, y, -1.5f);
    drawMenuObject(medalObject[difficulty], 0.13f, 255);
    if (difficulty == 3) {
        setDrawPos(-1.365f, y, -1.5f, 0.0f, 0.0f, 0.0f, 0.0f, 180.0f, 0.0f, 0.0f);
        drawMenuObject(1, 0.13f, 255);
    }
}

// Text cut to at most `chars` bytes, ending in ".." when it was longer, never inside a UTF-8
// character: rows and detail lines have a fixed width on screen.
void fitText(char* out, int size, const char* text, int chars)
{
    int n = (int)strlen(text);
    if (n <= chars) {
        nprintf(out, size, "%s", text);
        return;
    }
    int keep = chars - 2;
    while (keep > 0 && (text[keep] & 0xC0) == 0x80)
        keep--;
    while (keep > 0 && text[keep - 1] == ' ')
        keep--;
    nprintf(out, size, "%.*s..", keep, text);
}

// Rows end left of the details column.
const int ROW_CHARS = 16;
const int DETAIL_CHARS = 17;
const float DETAILS_X = 0.32f;
// The line of button hints at the foot, under the "More..." mark.
const float HINT_Y = -0.985f;
const float HINT_SIZE = 0.75f;

void drawRow(TDirEntry* entry, int row)
{
    float y = ROW_TOP - ROW_STEP * row;
    char text[64];
    if (entry->kind == DIRENTRY_SONG && entry->songInfo) {
        TSongInfo* info = entry->songInfo;
        drawMedal(info->difficultyDone(), row);
        fitText(text, sizeof text, info->name, ROW_CHARS);
        drawText(text, -0.65f, y, 1.5f);
        if (info->artist) {
            fitText(text, sizeof text, info->artist, ROW_CHARS - 2);
            drawText(text, -0.55f, y - 0.09f, 1.5f);
        }
        if (info->unlock_id)
            drawTextRight(info->unlock_id, DETAILS_X - 0.02f, y - 0.09f, 1.0f);
        return;
    }
    fitText(text, sizeof text, entry->name, ROW_CHARS);
    drawText(text, -0.65f, y, 1.5f);
    char symbol[2] = {(char)(FONT_FOLDER + baseKindOf(entry)), 0};
    drawText(symbol, -0.55f, y - 0.09f, 1.5f);
}

// What the song list shows: one folder of the tree (sorted by folder, nothing filtered) or the
// flat view of every song that passes the filter, in the chosen order.
struct TSongListState {
    TDirList* list = nullptr;  // the folder shown in the tree
    TSongView view;
    bool flat = false;
    int selected = 0;
    int firstVisible = 0;
    bool searching = false;  // the search strip is open
    int stripPos = 0;        // the letter under the strip's cursor

    int count() const { return flat ? (int)view.shown().size() : list->count; }
    // The open search line takes the eighth row's place at the foot.
    int rows() const { return searching ? SONG_LIST_ROWS - 1 : SONG_LIST_ROWS; }
    TDirEntry* entry(int k) const { return flat ? view.shown()[k] : list->entries[k]; }
    TDirEntry* highlighted() const
    {
        return selected >= 0 && selected < count() ? entry(selected) : nullptr;
    }
};

// Letters a button pad picks from for the search.
const char searchStrip[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ";
const int STRIP_LENGTH = (int)sizeof searchStrip - 1;

// Shows the tree again when nothing asks for the flat view, else the flat view; the highlight
// stays on `keep` (what was highlighted before the view changed) when it is still shown, else
// it goes to the first entry. The caller takes `keep` before it re-sorts or re-filters the view:
// afterwards the old row holds another song.
void chooseLayout(TSongListState& s, TDirEntry* keep)
{
    s.flat = s.view.order() != SORT_FOLDER || s.view.filter().active();
    if (!s.flat && keep && keep->kind == DIRENTRY_SONG)
        s.list = listHolding(keep);
    s.selected = 0;
    for (int k = 0; keep && k < s.count(); k++)
        if (s.entry(k) == keep)
            s.selected = k;
    s.firstVisible = 0;
}

void setSearch(TSongListState& s, const std::string& text)
{
    TDirEntry* keep = s.highlighted();
    TSongFilter f = s.view.filter();
    f.search = text;
    s.view.setFilter(f);
    chooseLayout(s, keep);
}

// The search text less its last character (a whole UTF-8 character).
std::string withoutLastChar(const std::string& text)
{
    size_t n = text.size();
    while (n > 0 && (text[n - 1] & 0xC0) == 0x80)
        n--;
    return text.substr(0, n > 0 ? n - 1 : 0);
}

void cycleFilter(TSongListState& s, bool instrument)
{
    TDirEntry* keep = s.highlighted();
    TSongFilter f = s.view.filter();
    int& value = instrument ? f.instrument : f.difficulty;
    int count = instrument ? INSTRUMENT_COUNT : DIFFICULTY_COUNT;
    value = value + 1 < count ? value + 1 : -1;
    s.view.setFilter(f);
    chooseLayout(s, keep);
}

// Keys of the open search strip: typed text, yellow and blue move the cursor, orange adds its
// letter, back takes the last character away (and closes an empty search).
void searchKeys(TSongListState& s, uint32_t press, const char* typed)
{
    const std::string& text = s.view.filter().search;
    if (*typed) {
        if (text.size() + strlen(typed) < 60)
            setSearch(s, text + typed);
        return;
    }
    if (press & INPUT_FRET_YELLOW)
        s.stripPos = (s.stripPos + STRIP_LENGTH - 1) % STRIP_LENGTH;
    if (press & INPUT_FRET_BLUE)
        s.stripPos = (s.stripPos + 1) % STRIP_LENGTH;
    if ((press & INPUT_FRET_ORANGE) && text.size() < 60)
        setSearch(s, text + searchStrip[s.stripPos]);
}

void formatLength(char* out, int size, int32_t ms)
{
    if (ms < 0)
        nprintf(out, size, "-");
    else
        nprintf(out, size, "%d:%02d", ms / 60000, ms / 1000 % 60);
}

// The details of the highlighted song, in the column right of the rows: album, year, genre,
// charter, length, the rating of the player's instrument, the parts it has, the best score, and
// the best possible score of the player's part once it is known.
const int DETAIL_LINES = 9;
void songDetailLines(const TSongInfo& info, char lines[DETAIL_LINES][48])
{
    int instrument = player[0].instrument >= 0 && player[0].instrument < INSTRUMENT_COUNT
                         ? player[0].instrument : 0;
    const int32_t ratings[INSTRUMENT_COUNT] = {info.diff_guitar, info.diff_bass, info.diff_drums};
    char length[16];
    formatLength(length, sizeof length, info.lengthMs());
    nprintf(lines[0], 48, "Album: %s", info.album ? info.album : "-");
    nprintf(lines[1], 48, "Year: %s", info.year ? info.year : "-");
    nprintf(lines[2], 48, "Genre: %s", info.genre ? info.genre : "-");
    nprintf(lines[3], 48, "Charter: %s", info.charter ? info.charter : "-");
    nprintf(lines[4], 48, "Length: %s", length);
    if (ratings[instrument] >= 0)
        nprintf(lines[5], 48, "%s: %d", instrumentName[instrument], (int)ratings[instrument]);
    else
        nprintf(lines[5], 48, "%s: -", instrumentName[instrument]);
    int mask = info.instrumentMask();
    nprintf(lines[6], 48, "Parts:%s%s%s%s", mask & 1 ? " G" : "", mask & 2 ? " B" : "",
            mask & 4 ? " D" : "", mask ? "" : " none");
    int difficulty = player[0].difficulty >= 0 && player[0].difficulty < DIFFICULTY_COUNT
                         ? player[0].difficulty : 0;
    int possible = info.bestPossible[difficulty][instrument];
    // Under "Best", the best possible score of the part (the column holds 16 characters).
    if (possible >= 0)
        nprintf(lines[8], 48, "Possible: %d", possible);
    else
        nprintf(lines[8], 48, "Possible: -");
    int best = 0, bestDifficulty = -1;
    for (int d = 0; d < DIFFICULTY_COUNT; d++)
        if (info.highscore[instrument][d].score > best) {
            best = info.highscore[instrument][d].score;
            bestDifficulty = d;
        }
    if (best <= 0) {
        nprintf(lines[7], 48, "Best: -");
        return;
    }
    char stars[8];  // none for a score kept before stars were
    highscoreStars(&info, instrument, bestDifficulty, stars, sizeof stars);
    if (stars[0])
        nprintf(lines[7], 48, "Best: %d %s", best, stars);
    else
        nprintf(lines[7], 48, "Best: %d", best);
}

// The best possible scores of the song, once its search (when it was chosen) has finished: into
// its record, which the library cache keeps them with too.
void takeBestScores(TDirEntry* entry)
{
    char path[1024];
    entry->getFullPath(path, sizeof path);
    if (!bestScoresDone(path))
        return;
    for (int d = 0; d < DIFFICULTY_COUNT; d++)
        for (int i = 0; i < INSTRUMENT_COUNT; i++)
            entry->songInfo->bestPossible[d][i] = bestScoreOf(path, d, i);
}

void drawDetails(TDirEntry* entry)
{
    static const int panel[3] = {0, 0, 0};
    setDrawPos(0.665f, -0.12f, -1.0f);
    drawQuad(0.345f, 0.78f, panel, 160);
    if (!entry || entry->kind != DIRENTRY_SONG || !entry->songInfo)
        return;
    takeBestScores(entry);
    char lines[DETAIL_LINES][48];
    songDetailLines(*entry->songInfo, lines);
    char text[48];
    for (int k = 0; k < DETAIL_LINES; k++) {
        fitText(text, sizeof text, lines[k], DETAIL_CHARS);
        drawText(text, DETAILS_X, 0.36f - 0.09f * k, 1.0f);
    }
}

// The line over the list: sort order, filters and the count shown.
void drawStatus(const TSongListState& s)
{
    const TSongFilter& f = s.view.filter();
    char line[96];
    int shown = (int)s.view.shown().size();
    nprintf(line, sizeof line, "Sort: %s  Parts: %s%s%s  %d song%s", songSortName[s.view.order()],
            f.instrument >= 0 ? instrumentName[f.instrument] : "all",
            f.difficulty >= 0 ? " " : "", f.difficulty >= 0 ? difficultyName[f.difficulty] : "",
            shown, shown == 1 ? "" : "s");
    drawTextRight(line, 0.98f, 0.7f, 0.8f);
}

// The search line and, on a button pad, the strip of letters with its cursor.
void drawSearch(const TSongListState& s)
{
    char line[96];
    nprintf(line, sizeof line, "Search: %s_", s.view.filter().search.c_str());
    drawText(line, -0.95f, -0.9f, 1.0f);
    char strip[64];
    nprintf(strip, sizeof strip, "%s", searchStrip);
    drawText(strip, -0.95f, -0.99f, 0.9f);
    // The cursor: a bar under the letter, one pen step (0.04 per unit of size) per letter.
    setDrawPos(-0.95f + 0.036f * (s.stripPos + 0.5f) + 0.01f, -0.995f, -1.0f);
    drawQuad(0.018f, 0.006f, keyColor[0], 255);
}

// The highlighted song's album art: found and decoded by the loader's thread, uploaded here
// the frame it arrives, and shown only while it belongs to the highlighted song. The texture
// is dropped when the list closes.
struct TSongArt {
    TArtLoader loader;
    std::string songDir;
    bool uploaded = false;
    TArtImage* image = new TArtImage();

    TSongArt() = default;
    TSongArt(const TSongArt&) = delete;
    TSongArt& operator=(const TSongArt&) = delete;
    ~TSongArt()
    {
        setArtTexture(nullptr, 0);
        delete image;
    }

    // Follows the highlight; takes a picture that has arrived into the texture.
    void follow(TDirEntry* entry)
    {
        char path[1024] = "";
        const char* cover = nullptr;
        if (entry && entry->kind == DIRENTRY_SONG && entry->songInfo) {
            entry->getFullPath(path, sizeof path);
            cover = entry->songInfo->cover;
        }
        if (songDir != path) {
            songDir = path;
            uploaded = false;
            loader.want(path, cover);
        }
        if (songListWaitsForArt)
            loader.waitDone();
        if (loader.takeImage(*image)) {
            setArtTexture(image->pixels, ART_SIDE);
            uploaded = true;
        }
    }

    // Below the details, square on the 4:3 screen.
    void draw()
    {
        if (!uploaded || loader.state() != ART_STATE_READY)
            return;
        setDrawPos(DETAILS_X + 0.345f, -0.6f, -1.0f);
        drawArtTexture(0.165f, 0.22f, 255);
    }
};

// The keys of the list at the foot of the screen, each fret by its own colour.
void drawHints()
{
    char line[96];
    buildSongListHints(line, sizeof line);
    drawTextCenter(line, 0.0f, HINT_Y, HINT_SIZE);
}

// The highlight of a row: across the rows' column only, ending where the details panel starts.
void drawRowHighlight(int row)
{
    const float left = -1.0f, right = DETAILS_X - 0.005f;
    // The marker fills the gap between the medal and the text (x -0.82 to -0.66 at z = -1).
    // The bar lies at depth -4, where a length of 4 covers 1 of the screen at z = -1.
    drawHighlightBar(4.0f * (ROW_TOP - ROW_STEP * row) - 0.05f, 0.4f, -1.48f, 0.165f,
                     2.0f * (right - left),
                     2.0f * (left + right));
}

void drawSongList(const TSongListState& s, TSongArt& art)
{
    if (s.count() > 0)
        drawRowHighlight(s.selected - s.firstVisible);
    // The foot's "More..." sits above the hint line; the search line takes its place while the
    // search is open.
    drawListMore(s.firstVisible, s.rows(), s.count(), false);
    if (!s.searching && s.firstVisible + s.rows() < s.count())
        drawText("More...", -0.85f, -0.9f, 1.0f);
    for (int r = 0; r < s.rows() && s.firstVisible + r < s.count(); r++)
        drawRow(s.entry(s.firstVisible + r), r);
    drawDetails(s.highlighted());
    art.draw();
    drawStatus(s);
    if (s.count() > 0) {
        char where[40];
        formatListPosition(where, sizeof where, s.selected, s.count());
        drawText(where, DETAILS_X, 0.48f, 1.0f);
    } else if (s.flat) {
        drawText("No song matches", -0.65f, ROW_TOP, 1.5f);
    }
    if (s.searching)
        drawSearch(s);
    else
        drawHints();
}

// The highlighted song's music as a preview once the highlight has rested on it; moving on
// fades it away, leaving the list stops it.
struct TSongPreview {
    std::string songDir;
    int since = 0;               // frameTime() when the highlight arrived
    TPreviewProvider* playing = nullptr;  // the preview playing for the highlight, not owned
    TPreviewProvider* made = nullptr;     // the last preview made current, maybe fading away
    bool tried = false;

    TSongPreview() = default;
    TSongPreview(const TSongPreview&) = delete;
    TSongPreview& operator=(const TSongPreview&) = delete;
    ~TSongPreview() { stop(); }

    // Leaving the list ends the preview at once (what comes next brings its own music).
    void stop()
    {
        if (made && currentAudioProvider.load() == made)
            setNewAudioProvider(nullptr);
        playing = made = nullptr;
    }

    // Moving on fades the preview away; the next one replaces it.
    void fadeAway()
    {
        if (playing && currentAudioProvider.load() == playing)
            playing->fadeOut();
        playing = nullptr;
    }

    void follow(TDirEntry* entry)
    {
        char path[1024] = "";
        bool song = entry && entry->kind == DIRENTRY_SONG && entry->songInfo;
        if (song)
            entry->getFullPath(path, sizeof path);
        int now = frameTime();
        if (songDir != path) {
            fadeAway();
            songDir = path;
            since = now;
            tried = false;
        }
        if (!song || tried || !previewDue(now - since))
            return;
        tried = true;
        TPreviewProvider* preview = openSongPreview(path, entry->songInfo->preview_start_time,
                                                    entry->songInfo->lengthMs());
        if (preview) {
            setNewAudioProvider(preview);
            playing = made = preview;
        }
    }
};

// Frames between two refreshes of the flat view while the scan runs: each refresh sorts the
// whole view again.
const int SCAN_REFRESH_FRAMES = 30;

// A scan the main menu started, going on while the list is open: a few steps a frame, the
// flat view taking in the songs read now and then and at the end, the progress at the foot.
struct TListScan {
    TLibraryScan* scan = nullptr;
    int frames = 0;

    // True while the scan still runs.
    bool step(TSongListState& s)
    {
        if (!scan)
            return false;
        for (int k = 0; k < LIBRARY_SCAN_STEPS_PER_FRAME && scan->step(); k++) {
        }
        bool finished = scan->done();
        if (finished || ++frames % SCAN_REFRESH_FRAMES == 0) {
            TDirEntry* keep = s.highlighted();
            s.view.build(getBaseDirList(), s.view.order(), s.view.filter(), !finished);
            if (s.flat)
                chooseLayout(s, keep);
        }
        if (finished)
            scan = nullptr;
        return scan != nullptr;
    }

    void draw(const TSongListState& s) const
    {
        if (!scan || s.searching)
            return;
        char line[64];
        formatScanProgress(line, sizeof line, scan->songsRead(), scan->songsTotal());
        drawText(line, -0.95f, -0.9f, 1.0f);
    }
};

// A song the game cannot play is refused with the reason; true when it may be played.
bool acceptSong(TDirEntry* song)
{
    char path[1024], reason[64], message[96];
    song->getFullPath(path, sizeof path);
    if (songPlayable(path, *song->songInfo, reason, sizeof reason))
        return true;
    playError();
    nprintf(message, sizeof message, "Cannot play this song:\n%s", reason);
    showMessage(message);
    return false;
}

}  // namespace

bool songListWaitsForArt = false;

void buildSongListHints(char* out, int size)
{
    nprintf(out, size, "%c Sort  %c Search  %c Instrument  Star: Difficulty  Pause: Random",
            FONT_BUTTON_YELLOW, FONT_BUTTON_BLUE, FONT_BUTTON_ORANGE);
}

// Digits in groups of three, "2,075", so a long list's count reads at a glance.
static void groupedNumber(char* out, int size, int value)
{
    char digits[16];
    nprintf(digits, sizeof digits, "%d", value);
    int n = (int)strlen(digits), k = 0;
    for (int i = 0; i < n && k + 2 < size; i++) {
        if (i > 0 && (n - i) % 3 == 0 && digits[0] != '-')
            out[k++] = ',';
        out[k++] = digits[i];
    }
    out[k] = 0;
}

void formatListPosition(char* out, int size, int selected, int count)
{
    char at[16], of[16];
    groupedNumber(at, sizeof at, selected + 1);
    groupedNumber(of, sizeof of, count);
    nprintf(out, size, "%s / %s", at, of);
}

// "Songs" at the top of the library, "Songs: <folder>" inside a folder, "Songs: all" in the
// flat view.
static void nameSongList(TScreenName& screen, const TSongListState& s)
{
    TDirEntry* folder = !s.flat && s.list->count > 0 ? s.list->entries[0]->parent : nullptr;
    char name[48];
    if (s.flat)
        nprintf(name, sizeof name, "Songs: all");
    else if (folder)
        nprintf(name, sizeof name, "Songs: %s", folder->name);
    else
        nprintf(name, sizeof name, "Songs");
    screen.rename(name);
}

// Keys of the list outside the search: yellow changes the sort order (kept in the settings),
// blue opens the search strip, orange steps the instrument filter, star power the difficulty
// filter. A typed character that is no button starts the search with it.
static void listKeys(TSongListState& s, uint32_t press, const char* typed)
{
    if (*typed && !(press & INPUT_REPEAT_MASK)) {
        s.searching = true;
        setSearch(s, typed);
        return;
    }
    if (press & INPUT_FRET_YELLOW) {
        TDirEntry* keep = s.highlighted();
        songSortOrder = (s.view.order() + 1) % SORT_COUNT;
        s.view.sortBy(songSortOrder);
        chooseLayout(s, keep);
        playCrunch();
    }
    if (press & INPUT_FRET_BLUE) {
        s.searching = true;
        playIn();
    }
    if (press & INPUT_FRET_ORANGE) {
        cycleFilter(s, true);
        playCrunch();
    }
    if (press & INPUT_STAR_POWER) {
        cycleFilter(s, false);
        playCrunch();
    }
}

TDirEntry* selectSong(TDirEntry* current)
{
    TScreenName screen("Songs");
    // A part the last song played in place of a player's own choice was for that song only.
    for (int k = 0; k < MAX_PLAYERS; k++)
        putBackOwnPart(player[k]);
    // The main menu's scan, when it still runs, goes on here; otherwise the whole library is
    // listed first.
    TListScan listScan;
    if (runningLibraryScan && !runningLibraryScan->done())
        listScan.scan = runningLibraryScan;
    else
        scanGameLibrary();
    TSongListState s;
    s.list = getBaseDirList();
    if (current && current->parent)
        s.list = current->parent->getDirList();
    if (current)
        s.selected = indexIn(s.list, current);
    if (s.list->count == 0) {
        showMessage("No songs found...");
        return nullptr;
    }
    s.view.build(getBaseDirList(), songSortOrder, TSongFilter(), listScan.scan != nullptr);
    chooseLayout(s, s.highlighted());
    TSongArt art;
    TSongPreview preview;
    TDirEntry* chosen = nullptr;
    runScreen(1, [&] {
        drawFire();
        uint32_t press = getInputPress(-1);
        char typed[64];
        takeTypedText(typed, sizeof typed);
        if (s.searching) {
            // A key that typed a character is not also a button here ('p', digits, space).
            if (*typed)
                press = 0;
            searchKeys(s, press, typed);
            if (press & INPUT_MENU_BACK) {
                playOut();
                if (s.view.filter().search.empty())
                    s.searching = false;
                else
                    setSearch(s, withoutLastChar(s.view.filter().search));
                press &= ~INPUT_MENU_BACK;
            }
        } else {
            listKeys(s, press, typed);
            if (s.searching)
                press = 0;
        }
        s.selected = listMoveHighlight(s.selected, s.count(), press);
        if (press & INPUT_PAUSE) {
            // Random among what is shown: the whole library unless a search or filter narrows it.
            TDirEntry* song = randomAmong(s.view.shown());
            if (!song || acceptSong(song)) {
                chosen = song;
                return SCREEN_LEAVE;
            }
        }
        s.firstVisible = listFirstVisible(s.firstVisible, s.selected, s.rows());
        if (press & INPUT_MENU_CONFIRM) {
            playIn();
            TDirEntry* entry = s.highlighted();
            if (entry && entry->kind == DIRENTRY_SONG) {
                if (acceptSong(entry)) {
                    chosen = entry;
                    return SCREEN_LEAVE;
                }
            } else if (entry) {
                TDirList* inside = entry->getDirList();
                if (inside->count > 0) {
                    s.list = inside;
                    s.selected = 0;
                    s.firstVisible = 0;
                }
            }
        } else if (press & INPUT_MENU_BACK) {
            playOut();
            TDirEntry* folder = !s.flat && s.list->count > 0 ? s.list->entries[0]->parent : nullptr;
            if (!folder)
                return SCREEN_LEAVE;
            s.list = listHolding(folder);
            s.selected = indexIn(s.list, folder);
        }
        // A list just entered or left gets its window before it is drawn.
        s.firstVisible = listFirstVisible(s.firstVisible, s.selected, s.rows());
        nameSongList(screen, s);
        listScan.step(s);
        s.firstVisible = listFirstVisible(s.firstVisible, s.selected, s.rows());
        art.follow(s.highlighted());
        preview.follow(s.highlighted());
        drawSongList(s, art);
        listScan.draw(s);
        drawGameTitle();
        return SCREEN_STAY;
    });
    return chosen;
}
