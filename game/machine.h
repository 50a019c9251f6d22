// The machine the program runs on: one record per subsystem, all held here so that each run
// (and each test) starts from fresh, zeroed state and nothing leaks from one run to the next.
#pragma once

#include "display/crt.h"
#include "display/graph.h"
#include "game/game_state.h"
#include "game/random.h"
#include "music/music_player.h"
#include "runtime/host.h"
#include "runtime/runtime.h"
#include "runtime/video.h"

namespace brakmor {

struct Machine {
    explicit Machine(Host& host)
        : host(host),
          runtime(host),
          crt(runtime, video),
          graph(runtime, video, crt),
          music(runtime) {}
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    Host& host;
    Runtime runtime;
    Video video;
    Crt crt;
    Graph graph;
    MusicPlayer music;
    Random random;
    GameState game;
};

}  // namespace brakmor
