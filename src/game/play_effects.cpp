#include "game/play_effects.h"

#include "audio/audio.h"
#include "audio/audio_provider.h"

void playEventEffects(const TPlay& play, const TPlayEvents& events)
{
    TAudioProvider* stream = currentAudioProvider.load();
    for (const TPlayEvent& event : events) {
        const TPlayerPlay* pp = event.player >= 0 ? &play.players[event.player] : nullptr;
        switch (event.type) {
        case PLAY_EVENT_HIT:
            stream->setEnabled(1, pp->setup.instrument);
            break;
        case PLAY_EVENT_MISS:
            stream->setEnabled(0, pp->setup.instrument);
            break;
        case PLAY_EVENT_OVERSTRUM:
            playError();
            break;
        case PLAY_EVENT_PLAYER_FAILED:
            playSuck();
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
}
