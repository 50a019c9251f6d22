// The table of the ten best games: for each its points, won or lost, the accelerator, the date
// and the file name of its recording. Plain text in and out, one game a line, so that a window
// host keeps it in a file (through runtime/file_service.h) and a page could keep it anywhere else.
//
//   # comment lines
//   1 10600 won 0 2026-12-25 13:05 brakmor-2026-12-25-130501.rec
//   2 2300 lost 3 2026-12-24 18:40 brakmor-2026-12-24-184012.rec
//
// The first number is the place, written for the reader and not trusted on reading: the table
// is ordered by points, and games with the same points stay in the order of their lines, which
// is the order they ended in (a clock set back, or the end of summer time, changes nothing).
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "game/game_state.h"

namespace brakmor {

inline constexpr size_t kBestGamesKept = 10;
// The largest table read; nothing larger is ever written.
inline constexpr size_t kMaxBestGamesBytes = 64 * 1024;

struct BestGame {
    int points = 0;
    bool won = false;
    int accelerator = 0;
    std::string date;       // "YYYY-MM-DD HH:MM", local time at the game's end
    std::string recording;  // a file name in the games folder, no folder part
    friend bool operator==(const BestGame&, const BestGame&) = default;
};

struct BestGamesTable {
    std::vector<BestGame> games;  // best first, at most kBestGamesKept
    // Lines to carry over when the table is written anew: damaged lines, as comments.
    std::vector<std::string> keptLines;
    // "FILE:LINE: what is wrong" for each line that was skipped.
    std::vector<std::string> problems;
};

BestGamesTable ParseBestGames(std::string_view text, std::string_view fileName);
// The table's text, at most kMaxBestGamesBytes so that it always reads back: kept lines that do
// not fit are left out, the last ones first, and counted in `leftOut` when it is given.
std::string FormatBestGames(const BestGamesTable& table, size_t* leftOut = nullptr);

// A finished game's line, won as the result screen says it.
BestGame BestGameOf(const GameState& game, std::string date, std::string recording);

// Where a game of `points` would place (1 is the best), or 0 when it does not make the table: a
// game of no points never does, nor one that ties with the last of a full table. A game that
// ties with one already there goes below it.
int PlaceFor(const BestGamesTable& table, int points);
// Puts `game` at its PlaceFor place and returns it (0: not put in). Games pushed out of the
// table go to `dropped`.
int InsertBestGame(BestGamesTable& table, const BestGame& game, std::vector<BestGame>& dropped);

// Every recording a line of the table names: its games', and those of the kept lines, so that a
// damaged line mended by hand still finds its recording.
std::set<std::string> NamedRecordings(const BestGamesTable& table);

// Whether a file name may be a recording of the table: a plain name, no folder in it, nothing
// hidden, ending in .rec.
bool IsBestGameFileName(std::string_view name);
// Whether the games folder made the name for a recording of its own: brakmor-DATE-TIME.rec (or
// game-DATE-TIME.rec, as it named them before), with a number after the time when that name was
// taken. Only such files are ever swept away.
bool IsOwnRecordingName(std::string_view name);

}  // namespace brakmor
