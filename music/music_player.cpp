// The music player; the sequencer itself is still to come, so a piece is not yet heard.
#include "music/music_player.h"

namespace brakmor {

void MusicPlayer::PlayMusic(std::string_view /*text*/) {
    (void)runtime_;
}

}  // namespace brakmor
