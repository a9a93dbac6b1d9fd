/*
 * Builds the solo line from the player's state, where a running percentage takes precedence over
 * the bonus of an ended solo.
 */
#include "game/solo.h"

#include "device/strfunc.h"
#include "play/play_solo.h"

bool soloText(const TPlayerState& s, int now, char* text, int size)
{
    int percent = soloPercent(s);
    if (percent >= 0) {
        nprintf(text, (unsigned)size, "Solo: %i %%", percent);
        return true;
    }
    // A bonus set at 10000 shows from 10000 through 12499; a clock behind the bonus time hides it.
    if (s.soloBonusTime == -1 || now - s.soloBonusTime >= SOLO_BONUS_SHOW_MS ||
        now - s.soloBonusTime < 0)
        return false;
    if (s.soloBonusPercent == 100)
        nprintf(text, (unsigned)size, "Perfect solo! +%i", s.soloBonus);
    else
        nprintf(text, (unsigned)size, "Solo bonus +%i", s.soloBonus);
    return true;
}
