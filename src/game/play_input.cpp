// Input words to play commands: lane k is input bit 4 + k, either strum direction strums; a
// drum kit's inputs are the eight drum bits, and a fret pressed strikes a drum too (green the
// kick, red, yellow and blue their pads, orange the green pad), so five buttons play drums.
#include "game/play_input.h"

#include "device/frame_sample.h"
#include "device/input_axes.h"
#include "device/input_bits.h"
#include "device/input_wiz.h"

TPlayCommand commandFromInput(int number, int index)
{
    uint32_t held = getInputState(number);
    uint32_t press = getInputPress(number);
    TPlayCommand command;
    command.player = index;
    for (int k = 0; k < PLAY_LANES; k++)
        if (held & (INPUT_FRET_GREEN << k))
            command.frets |= 1 << k;
    command.strum = (press & (INPUT_STRUM_UP | INPUT_STRUM_DOWN)) != 0;
    command.drumHits = (int)((press >> INPUT_DRUM_SHIFT) & 0xFFu);
    static const int fretDrum[PLAY_LANES] = {DRUM_IN_KICK, DRUM_IN_RED, DRUM_IN_YELLOW_PAD,
                                             DRUM_IN_BLUE_PAD, DRUM_IN_GREEN_PAD};
    for (int k = 0; k < PLAY_LANES; k++)
        if (press & (INPUT_FRET_GREEN << k))
            command.drumHits |= fretDrum[k];
    command.starPower = (press & INPUT_STAR_POWER) != 0;
    command.pause = (press & INPUT_PAUSE) != 0;
    command.whammy = getInputWhammy(number);
    return command;
}

void readPlayInput(const TPlay& play, TPlayInput& input)
{
    const TFrameSample& sample = frameSample();
    input.time = sample.time;
    input.songPos = sample.songPos;
    input.songEnded = sample.songEnded != 0;
    input.commandCount = play.playerCount;
    for (int n = 0; n < play.playerCount; n++)
        input.command[n] = commandFromInput(play.players[n].number, n);
}

uint32_t fretButtons(int frets)
{
    static const int laneButton[PLAY_LANES] = {WIZ_BUTTON_GREEN, WIZ_BUTTON_RED,
                                               WIZ_BUTTON_YELLOW, WIZ_BUTTON_BLUE,
                                               WIZ_BUTTON_ORANGE};
    uint32_t word = 0;
    for (int k = 0; k < PLAY_LANES; k++)
        if (frets & (1 << k))
            word |= 1u << laneButton[k];
    return word;
}

uint32_t commandButtons(const TPlayCommand& command)
{
    uint32_t word = fretButtons(command.frets);
    if (command.strum)
        word |= 1u << WIZ_BUTTON_STRUM_DOWN;
    if (command.starPower)
        word |= 1u << WIZ_BUTTON_STAR_POWER;
    word |= (uint32_t)(command.drumHits & 0xFF) << WIZ_BUTTON_DRUM_FIRST;
    return word;
}
