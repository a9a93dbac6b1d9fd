#include "game/play_effects.h"

#include "audio/audio.h"
#include "audio/audio_provider.h"

// Per player of the play: the last note they played went unhit, so their stem is silent.
static bool missing[MAX_PLAYERS];

void resetPlayEffects()
{
    for (bool& m : missing)
        m = false;
}

// A stem plays while some player of its instrument is still in the song and no such player is
// missing: two guitarists share the guitar stem, and either one's miss silences it. A stem no
// player plays is left as it is.
static void updateStem(const TPlay& play, TAudioProvider* stream, int instrument)
{
    bool played = false, alive = false, silent = false;
    for (int n = 0; n < play.playerCount; n++) {
        const TPlayerPlay& pp = play.players[n];
        if (pp.setup.instrument != instrument)
            continue;
        played = true;
        if (play.qualityOn && pp.state.quality <= 0)
            continue;
        alive = true;
        silent = silent || missing[n];
    }
    if (played)
        stream->setEnabled(alive && !silent ? 1 : 0, instrument);
}

void playEventEffects(const TPlay& play, const TPlayEvents& events)
{
    TAudioProvider* stream = currentAudioProvider.load();
    // A sound is played once a frame however many players cause it.
    bool error = false, failed = false;
    for (const TPlayEvent& event : events) {
        const TPlayerPlay* pp = event.player >= 0 ? &play.players[event.player] : nullptr;
        switch (event.type) {
        case PLAY_EVENT_HIT:
        case PLAY_EVENT_MISS:
            missing[event.player] = event.type == PLAY_EVENT_MISS;
            updateStem(play, stream, pp->setup.instrument);
            break;
        case PLAY_EVENT_OVERSTRUM:
            error = true;
            break;
        case PLAY_EVENT_PLAYER_FAILED:
            failed = true;
            updateStem(play, stream, pp->setup.instrument);
            break;
        case PLAY_EVENT_SONG_OVER:
            if (event.value) {  // every player failed: the music stops
                stream->setPause(1);
                playOut();
            }
            break;
        default:
            break;
        }
    }
    if (error)
        playError();
    if (failed)
        playSuck();
}
