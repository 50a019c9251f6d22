// GameState as one line of JSON, the record's scalar fields by name (the clock in its decimal
// form, "999.9"): what the runner prints with --state and what the web page reports, so that
// two runs of the same game can be compared field by field.
#pragma once

#include <string>

#include "game/game_state.h"

namespace brakmor {

std::string GameStateJson(const GameState& game);

}  // namespace brakmor
