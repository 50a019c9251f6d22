// The best games' table as text; see best_games.h.
#include "hosts/user/best_games.h"

#include <algorithm>
#include <optional>

#include "runtime/text_fields.h"

namespace brakmor {
namespace {

constexpr std::string_view kHeader =
    "# Brakmor's best games: place, points, won or lost, accelerator, date, recording";
constexpr std::string_view kKeptMark = "# damaged, kept: ";
constexpr NumberRules kSigned{.sign = true};

std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) {
            ++at;
        }
        const size_t start = at;
        while (at < line.size() && line[at] != ' ' && line[at] != '\t') {
            ++at;
        }
        if (at > start) {
            words.push_back(line.substr(start, at - start));
        }
    }
    return words;
}

bool Digits(std::string_view text, size_t from, size_t count) {
    return std::all_of(text.begin() + static_cast<ptrdiff_t>(from),
                       text.begin() + static_cast<ptrdiff_t>(from + count),
                       [](char c) { return c >= '0' && c <= '9'; });
}

bool IsDate(std::string_view day, std::string_view time) {
    return day.size() == 10 && Digits(day, 0, 4) && day[4] == '-' && Digits(day, 5, 2) &&
           day[7] == '-' && Digits(day, 8, 2) && time.size() == 5 && Digits(time, 0, 2) &&
           time[2] == ':' && Digits(time, 3, 2);
}

// Better first; the earlier of two with the same points first.
bool Better(const BestGame& a, const BestGame& b) {
    if (a.points != b.points) {
        return a.points > b.points;
    }
    return a.date < b.date;
}

}  // namespace

bool IsBestGameFileName(std::string_view name) {
    return name.size() > 4 && name.size() <= 200 && name.front() != '.' &&
           name.substr(name.size() - 4) == ".rec" &&
           std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                      c == '-' || c == '_' || c == '.';
           });
}

BestGamesTable ParseBestGames(std::string_view text, std::string_view fileName) {
    BestGamesTable table;
    LineReader lines(text, fileName);
    std::string_view line;
    while (lines.Next(line)) {
        const auto words = Words(line);
        if (words.empty()) {
            continue;
        }
        if (words.front().front() == '#') {
            if (line != kHeader) {
                table.keptLines.emplace_back(line);
            }
            continue;
        }
        std::string fault;
        BestGame game;
        if (words.size() != 7) {
            fault =
                "expected PLACE POINTS won|lost ACCELERATOR YYYY-MM-DD HH:MM RECORDING, "
                "found " +
                std::to_string(words.size()) + " words";
        } else if (!ReadNumber<int>(words[0], 1, 1000)) {
            fault = "'" + std::string(words[0]) + "' is no place";
        } else if (auto points = ReadNumber<int>(words[1], -32768, 32767, kSigned); !points) {
            fault = "'" + std::string(words[1]) + "' is no score from -32768 to 32767";
        } else if (words[2] != "won" && words[2] != "lost") {
            fault = "'" + std::string(words[2]) + "' is neither won nor lost";
        } else if (auto accelerator = ReadNumber<int>(words[3], -32768, 32767, kSigned);
                   !accelerator) {
            fault = "'" + std::string(words[3]) + "' is no accelerator from -32768 to 32767";
        } else if (!IsDate(words[4], words[5])) {
            fault = "'" + std::string(words[4]) + " " + std::string(words[5]) +
                    "' is no date YYYY-MM-DD HH:MM";
        } else if (!IsBestGameFileName(words[6])) {
            fault = "'" + std::string(words[6]) + "' is no recording's file name";
        } else {
            game = {*points, words[2] == "won", *accelerator,
                    std::string(words[4]) + " " + std::string(words[5]), std::string(words[6])};
        }
        if (fault.empty() && table.games.size() == kBestGamesKept) {
            fault = "more than " + std::to_string(kBestGamesKept) + " games";
        }
        if (!fault.empty()) {
            table.problems.push_back(lines.Problem(fault + "; the line is skipped"));
            table.keptLines.push_back(std::string(kKeptMark) + std::string(line));
            continue;
        }
        table.games.push_back(std::move(game));
    }
    std::stable_sort(table.games.begin(), table.games.end(), Better);
    return table;
}

std::string FormatBestGames(const BestGamesTable& table) {
    std::string text(kHeader);
    text += "\n";
    for (size_t i = 0; i < table.games.size(); ++i) {
        const BestGame& game = table.games[i];
        text += std::to_string(i + 1) + " " + std::to_string(game.points) + " " +
                (game.won ? "won" : "lost") + " " + std::to_string(game.accelerator) + " " +
                game.date + " " + game.recording + "\n";
    }
    for (const std::string& line : table.keptLines) {
        text += line + "\n";
    }
    return text;
}

int InsertBestGame(BestGamesTable& table, const BestGame& game, std::vector<BestGame>& dropped) {
    // Below every game it does not beat, ties included.
    const auto at =
        std::upper_bound(table.games.begin(), table.games.end(), game,
                         [](const BestGame& a, const BestGame& b) { return a.points > b.points; });
    const auto place = static_cast<size_t>(at - table.games.begin());
    if (place >= kBestGamesKept) {
        return 0;
    }
    table.games.insert(at, game);
    while (table.games.size() > kBestGamesKept) {
        dropped.push_back(std::move(table.games.back()));
        table.games.pop_back();
    }
    return static_cast<int>(place) + 1;
}

}  // namespace brakmor
