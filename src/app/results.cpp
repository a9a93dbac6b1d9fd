// The result screen: score, best streak and hit rate of every player who took part.
#include "app/flow.h"
#include "device/input_wiz.h"
#include "device/strfunc.h"
#include "player/player.h"
#include "render/video.h"
#include "render/screen_name.h"

void resultLines(int p, char* scoreLine, int scoreSize, char* hitLine, int hitSize)
{
    const TPlayer& pl = player[p];
    // Only where players can fail does an empty meter mean the song was not finished.
    if (perPlayerQuality && pl.quality <= 0) {
        nprintf(scoreLine, (unsigned)scoreSize, "Did not finish.");
        nprintf(hitLine, (unsigned)hitSize, "%s", "");
        return;
    }
    int hits, notes;
    playerHits(p, &hits, &notes);
    // One decimal, rounded down: 97 of 113 shows 85.8.
    float shown = notes > 0 ? (float)((long long)hits * 1000 / notes) / 10.0f : 0.0f;
    nprintf(scoreLine, (unsigned)scoreSize, "Score:%6i Streak:%4i", pl.score, pl.bestStreak);
    nprintf(hitLine, (unsigned)hitSize, "Hit: %3.1f%% (%i/%i)", shown, hits, notes);
}

void resultScreen()
{
    TScreenName screen("Results");
    char scoreLine[MAX_PLAYERS][64], hitLine[MAX_PLAYERS][64];
    for (int p = 0; p < MAX_PLAYERS; p++)
        if (player[p].playing)
            resultLines(p, scoreLine[p], 64, hitLine[p], 64);
    for (;;) {
        updateInputs(1);
        if (getInputPress(-1) & INPUT_MENU_CONFIRM)
            return;
        float y = 0.62f;
        for (int p = 0; p < MAX_PLAYERS; p++) {
            if (!player[p].playing)
                continue;
            setDrawPos(0.0f, 2.0f * (y - 0.02f), -2.0f);
            drawQuad(2.0f, 0.3f, darkKeyColor[p], 255);
            drawText(scoreLine[p], -0.95f, y, 2.0f);
            drawText(hitLine[p], -0.95f, y - 0.12f, 2.0f);
            y -= 0.30f;
        }
        char hint[16];
        nprintf(hint, sizeof hint, "%ccontinue", FONT_BUTTON);
        drawTextCenter(hint, 0.0f, -0.9f, 1.5f);
        drawTextCenter("Chordvolt", 0.0f, 0.8f, 3.0f);
        flipBuffers();
    }
}
