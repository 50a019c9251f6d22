// The status line across the top of the graphics screen: "Zeit" and the clock figure, "Punkte"
// and the score, all at row 1 in the 8x8 font. Only the two figures are redrawn during play.
#pragma once

#include <cstdint>
#include <string>

#include "display/graph.h"
#include "game/colours.h"

namespace brakmor {

inline constexpr int16_t kStatusRow = 1;
inline constexpr int16_t kStatusLineBottom = 8;  // rows 0 to 8 hold the status line
inline constexpr int16_t kClockColumn = 40;
inline constexpr int16_t kScoreColumn = 160;

// Paints over the figure at `column` with seven full blocks (code 219) in sea colour, which
// cover up to seven digits, and writes `value` there in white.
inline void RedrawStatusFigure(Graph& graph, int16_t column, int32_t value) {
    graph.SetColor(kSea);
    graph.OutTextXY(column, kStatusRow, "\xDB\xDB\xDB\xDB\xDB\xDB\xDB");
    graph.SetColor(kWhite);
    graph.OutTextXY(column, kStatusRow, std::to_string(value));
}

}  // namespace brakmor
