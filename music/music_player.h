// The music player: plays note texts on the PC speaker in the background, driven by the timer
// tick. The game reaches it through PlayMusic alone, which hands over a piece and returns.
#pragma once

#include <string_view>

#include "runtime/runtime.h"

namespace brakmor {

class MusicPlayer {
public:
    explicit MusicPlayer(Runtime& runtime) : runtime_(runtime) {}
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    // Starts `text` (cut to 255 characters) in the background; its first command is read at the
    // next timer tick.
    void PlayMusic(std::string_view text);

private:
    Runtime& runtime_;
};

}  // namespace brakmor
