// The table of the ten best games: for each its points, won or lost, the accelerator, the date
// and the file name of its recording. Plain text in and out, one game a line, so that a window
// host keeps it in a file (through runtime/file_service.h) and a page could keep it anywhere else.
//
//   # comment lines
//   1 10600 won 0 2026-12-25 13:05 game-20261225-130501.rec
//   2 2300 lost 3 2026-12-24 18:40 game-20261224-184012.rec
//
// The first number is the place, written for the reader and not trusted on reading: the table
// is ordered by points, an earlier game before a later one with the same points.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brakmor {

inline constexpr size_t kBestGamesKept = 10;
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
std::string FormatBestGames(const BestGamesTable& table);

// Where `game` places in the table (1 is the best), or 0 when it does not make it. A game that
// ties with one already there goes below it. Games pushed out of the table go to `dropped`.
int InsertBestGame(BestGamesTable& table, const BestGame& game, std::vector<BestGame>& dropped);

// Whether a file name may be a recording of the table: a plain name, no folder in it, nothing
// hidden, ending in .rec.
bool IsBestGameFileName(std::string_view name);

}  // namespace brakmor
