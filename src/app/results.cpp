// The result screen: the song, the part played, score and stars, hit rate, longest streak, star
// phrases, the mean timing of the hits and a scrolling list of hit rates per section; Continue
// or Retry. A player who failed sees all of it, marked "Did not finish".
#include "app/results.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/scores.h"
#include "chart/chart.h"
#include "device/input_wiz.h"
#include "device/strfunc.h"
#include "game/game.h"
#include "game/stars.h"
#include "library/best_scores.h"
#include "library/readdir.h"
#include "player/player.h"
#include "render/screen_loop.h"
#include "render/video.h"
#include "render/screen_name.h"
#include "render/video.h"

void playResult(int p, TPlayResult* result)
{
    const TPlayerPlay& pp = playedBy(p);
    const TPlayerState& pl = pp.state;
    *result = TPlayResult();
    playerHits(p, &result->hits, &result->notes);
    result->rate = hitRate(result->hits, result->notes);
    result->score = pl.score;
    int d = pl.playDifficulty, i = pl.playInstrument;
    bool known = !pp.notes.empty() && d >= 0 && d < DIFFICULTY_COUNT && i >= 0 &&
                 i < INSTRUMENT_COUNT;
    result->stars = known ? starsFor(pl.score, baseScore(track.difficulty[d].notes[i])) : 0;
    result->bestStreak = pl.bestStreak;
    result->starPhrases = pl.starPhrases;
    result->starPhrasesHit = pl.starPhrasesHit;
    result->timedHits = pl.timedHits;
    result->meanOffset =
        pl.timedHits > 0 ? (int)std::lround((double)pl.hitOffsetSum / pl.timedHits) : 0;
    // Only where players can fail does an empty meter mean the song was not finished.
    result->finished = !(perPlayerQuality && pl.quality <= 0);
    result->newHighscore = isNewHighscore(p);
    result->musicEndedEarly = chartOutlastsMusic(currentPlay(), pp);
    result->bestPossible = known ? currentBestScore(d, i) : -1;
}

int currentBestScore(int difficulty, int instrument)
{
    if (!currentSongEntry)
        return -1;
    char path[1024];
    currentSongEntry->getFullPath(path, sizeof path);
    return bestScoreOf(path, difficulty, instrument);
}

void formatRate(int hundredths, char* text, int size)
{
    nprintf(text, (unsigned)size, "%i.%02i%%", hundredths / 100, hundredths % 100);
}

void highscoreStars(const TSongInfo* info, int instrument, int difficulty, char* text, int size)
{
    if (size <= 0)
        return;
    text[0] = 0;
    if (!info || instrument < 0 || instrument >= INSTRUMENT_COUNT || difficulty < 0 ||
        difficulty >= DIFFICULTY_COUNT)
        return;
    int stars = info->highscore[instrument][difficulty].stars;
    int k = 0;
    for (; k < stars && k < STAR_COUNT && k < size - 1; k++)
        text[k] = FONT_STAR;
    text[k] = 0;
}

void resultText(const TPlayResult& result, TResultText* text)
{
    nprintf(text->score, sizeof text->score, "Score %i", result.score);
    if (!result.finished)
        nprintf(text->status, sizeof text->status, "Did not finish");
    else if (result.musicEndedEarly)
        nprintf(text->status, sizeof text->status, "Music ended before the chart");
    else if (result.newHighscore)
        nprintf(text->status, sizeof text->status, "New high score!");
    else
        text->status[0] = 0;
    char rate[16];
    formatRate(result.rate, rate, sizeof rate);
    nprintf(text->hit, sizeof text->hit, "Hit %s", rate);
    nprintf(text->notes, sizeof text->notes, "%i of %i notes", result.hits, result.notes);
    nprintf(text->streak, sizeof text->streak, "Longest streak %i", result.bestStreak);
    nprintf(text->phrases, sizeof text->phrases, "Star phrases %i/%i", result.starPhrasesHit,
            result.starPhrases);
    if (result.bestPossible > 0)
        nprintf(text->best, sizeof text->best, "Best possible: %i (you: %i %%)",
                result.bestPossible, (int)((long long)result.score * 100 / result.bestPossible));
    else if (result.bestPossible == 0)
        nprintf(text->best, sizeof text->best, "Best possible: 0");
    else
        nprintf(text->best, sizeof text->best, "Best possible: ...");
    if (result.timedHits == 0)
        text->timing[0] = 0;
    else if (result.meanOffset < 0)
        nprintf(text->timing, sizeof text->timing, "Timing: early %i ms", -result.meanOffset);
    else if (result.meanOffset > 0)
        nprintf(text->timing, sizeof text->timing, "Timing: late %i ms", result.meanOffset);
    else
        nprintf(text->timing, sizeof text->timing, "Timing: on time");
}

void sectionResults(int p, std::vector<TSectionResult>& out)
{
    out.clear();
    const TPlayerPlay& pp = playedBy(p);
    const std::vector<TSection>& sections = track.sections;
    size_t n = 0;
    // Notes before the player's next note were judged; with none left, every one was.
    int unjudged = pp.state.nextNote;
    // Both lists are in time order: one walk through the notes; notes before the first section
    // belong to none.
    for (size_t k = 0; k < sections.size(); k++) {
        long long end = k + 1 < sections.size() ? sections[k + 1].time : LLONG_MAX;
        TSectionResult section = {sections[k].name.c_str(), 0, 0, false};
        for (; n < pp.notes.size() && pp.notes[n]->time < end; n++) {
            if (pp.notes[n]->time < sections[k].time)
                continue;
            section.notes++;
            section.reached = section.reached || (int)n < unjudged;
            if (pp.progress[n])
                section.hits++;
        }
        if (section.notes > 0)
            out.push_back(section);
    }
}

namespace {

const int SECTION_ROWS = 10;
const int SECTION_NAME_CHARS = 13;
const float SECTION_SIZE = 1.0f;
const int starGold[3] = {255, 210, 60};
const int starDim[3] = {90, 90, 100};

// The star glyph of the font (code 0x80), lit ones gold and the rest dim, left to right.
void drawStars(int stars, float x, float y, float size)
{
    const float unit = 0.05f * size;
    for (int k = 0; k < STAR_COUNT; k++) {
        setDrawPos(x + 0.3f * unit + 0.9f * unit * k, y + 0.5f * unit, -1.0f);
        // The glyph's cell in the font's 16 x 8 grid, as drawText finds it.
        float u = ((FONT_STAR & 0xFF) - 32) % 16 * 0.0625f, v = ((FONT_STAR & 0xFF) - 32) / 16 * 0.125f;
        drawTexturedQuad(TEXTURE_MENU, fontTexture, u, v, 0.0625f, 0.125f, 0.5f * unit,
                         unit, k < stars ? starGold : starDim, 255);
    }
}

// A dark panel behind a block of text, given in the coordinates of the text plane.
void drawPanel(float x0, float y0, float x1, float y1, const int* color)
{
    setDrawPos(x0 + x1, y0 + y1, -2.0f);  // twice as far: the same spot at twice the size
    drawQuad(x1 - x0, y1 - y0, color, 200);
}

struct TResultPage {
    char title[64];
    char artist[64];
    char part[64];
    TPlayResult result;
    TResultText text;
    std::vector<TSectionResult> sections;
    std::vector<std::string> sectionNames;  // cut to fit beside the rate
    std::vector<std::string> sectionRates;
};

void buildPage(int p, TResultPage& page)
{
    const TSongInfo* info = currentSongEntry ? currentSongEntry->songInfo : nullptr;
    nprintf(page.title, sizeof page.title, "%s", info && info->name ? info->name : "");
    nprintf(page.artist, sizeof page.artist, "%s", info && info->artist ? info->artist : "");
    const TPlayerState& pl = playedBy(p).state;
    bool known = !playedBy(p).notes.empty() && pl.playDifficulty >= 0 && pl.playDifficulty < DIFFICULTY_COUNT &&
                 pl.playInstrument >= 0 && pl.playInstrument < INSTRUMENT_COUNT;
    if (known)
        nprintf(page.part, sizeof page.part, "%s - %s", instrumentName[pl.playInstrument],
                difficultyName[pl.playDifficulty]);
    else
        page.part[0] = 0;
    playResult(p, &page.result);
    resultText(page.result, &page.text);
    sectionResults(p, page.sections);
    for (const TSectionResult& s : page.sections) {
        char rate[16], name[SECTION_NAME_CHARS + 1];
        // "not reached" is wider than a rate: the name beside it is cut shorter.
        int nameChars = SECTION_NAME_CHARS;
        if (s.reached) {
            formatRate(hitRate(s.hits, s.notes), rate, sizeof rate);
        } else {
            nprintf(rate, sizeof rate, "not reached");
            nameChars = SECTION_NAME_CHARS - 3;
        }
        nprintf(name, (unsigned)nameChars + 1, "%s", s.name);
        page.sectionNames.push_back(name);
        page.sectionRates.push_back(rate);
    }
}

void drawSections(const TResultPage& page, int first)
{
    drawText("Sections", 0.08f, 0.50f, 1.5f);
    int count = (int)page.sectionNames.size();
    if (count == 0) {
        drawText("none", 0.08f, 0.38f, SECTION_SIZE);
        return;
    }
    for (int r = 0; r < SECTION_ROWS && first + r < count; r++) {
        float y = 0.38f - 0.09f * r;
        drawText(page.sectionNames[first + r].c_str(), 0.08f, y, SECTION_SIZE);
        drawTextRight(page.sectionRates[first + r].c_str(), 0.94f, y, SECTION_SIZE);
    }
    // Where the window is in a longer list, with arrows where more rows lie.
    char where[32];
    nprintf(where, sizeof where, "%s%i-%i of %i%s", first > 0 ? "\x82 " : "", first + 1,
            std::min(first + SECTION_ROWS, count), count,
            first + SECTION_ROWS < count ? " \x83" : "");
    if (count > SECTION_ROWS)
        drawTextRight(where, 0.94f, 0.38f - 0.09f * SECTION_ROWS - 0.02f, SECTION_SIZE);
}

void drawPage(const TResultPage& page, int first, int p, bool offerReplay)
{
    drawTextCenterWidth(page.title, 0.0f, 0.86f, 1.15f, 2.4f);
    drawTextCenter(page.artist, 0.0f, 0.75f, 1.4f);
    drawTextCenter(page.part, 0.0f, 0.66f, 1.4f);

    drawPanel(-0.98f, -0.64f, -0.02f, 0.60f, darkKeyColor[p]);
    drawPanel(0.02f, -0.64f, 0.98f, 0.60f, darkKeyColor[p]);
    drawText(page.text.score, -0.94f, 0.50f, 2.0f);
    drawStars(page.result.stars, -0.94f, 0.37f, 2.0f);
    // A long status is drawn smaller, so that it stays inside its panel.
    int statusLength = (int)strlen(page.text.status);
    float statusSize = statusLength > 15 ? 1.5f * 15 / statusLength : 1.5f;
    drawText(page.text.status, -0.94f, 0.24f, statusSize);
    drawText(page.text.hit, -0.94f, 0.10f, 1.5f);
    drawText(page.text.notes, -0.94f, 0.00f, 1.1f);
    drawText(page.text.streak, -0.94f, -0.11f, 1.1f);
    drawText(page.text.phrases, -0.94f, -0.21f, 1.1f);
    drawText(page.text.timing, -0.94f, -0.31f, 1.1f);
    drawSections(page, first);
    drawTextCenter(page.text.best, 0.0f, -0.73f, 1.2f);

    char hint[64];
    if (offerReplay) {
        // A longer line, a little smaller so that it fits.
        nprintf(hint, sizeof hint, "%ccontinue  Pause: retry  Star: Watch replay", FONT_BUTTON);
        drawTextCenter(hint, 0.0f, -0.84f, 1.1f);
    } else {
        nprintf(hint, sizeof hint, "%ccontinue   Pause: retry", FONT_BUTTON);
        drawTextCenter(hint, 0.0f, -0.84f, 1.5f);
    }
}

}  // namespace

int resultScreen(bool offerReplay)
{
    TScreenName screen("Results");
    int shown = -1;
    for (int p = 0; p < MAX_PLAYERS && shown < 0; p++)
        if (player[p].playing)
            shown = p;
    TResultPage page;
    if (shown >= 0)
        buildPage(shown, page);
    int first = 0;
    int lastFirst = std::max(0, (int)page.sectionNames.size() - SECTION_ROWS);
    int outcome = RESULTS_CONTINUE;
    runScreen(1, [&] {
        uint32_t press = getInputPress(-1);
        if (press & (INPUT_MENU_CONFIRM | INPUT_PAUSE)) {
            outcome = (press & INPUT_MENU_CONFIRM) ? RESULTS_CONTINUE : RESULTS_RETRY;
            return SCREEN_LEAVE;
        }
        if (offerReplay && (press & INPUT_STAR_POWER)) {
            outcome = RESULTS_WATCH;
            return SCREEN_LEAVE;
        }
        if (press & INPUT_MENU_UP)
            first = std::max(0, first - 1);
        if (press & INPUT_MENU_DOWN)
            first = std::min(lastFirst, first + 1);
        // The best possible score may still be worked out when the screen opens.
        if (shown >= 0 && page.result.bestPossible < 0 && page.part[0]) {
            const TPlayerState& pl = playedBy(shown).state;
            page.result.bestPossible = currentBestScore(pl.playDifficulty, pl.playInstrument);
            if (page.result.bestPossible >= 0)
                resultText(page.result, &page.text);
        }
        if (shown >= 0)
            drawPage(page, first, shown, offerReplay);
        return SCREEN_STAY;
    });
    return outcome;
}
