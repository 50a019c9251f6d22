// The best games' table as text; see best_games.h.
#include "hosts/user/best_games.h"

#include <algorithm>
#include <optional>

#include "runtime/text_fields.h"

namespace brakmor {
namespace {

// Turns the best games' text into a ranked table and back, ranks and inserts a finished game, and
// tells which recordings the table still names. ParseBestGames checks the text line by line, sets
// aside what it cannot use in keptLines and sorts the rest by points; PlaceFor searches by that
// order and InsertBestGame keeps it, so the table must stay sorted between calls. FormatBestGames
// then numbers the games afresh and puts the kept lines after them. Nothing here touches the disk:
// callers pass in text and get back text, names and dropped games.
constexpr std::string_view kHeader =
    "# Brakmor's best games: place, points, won or lost, accelerator, date, recording";
// Starts with '#', so the next parse takes a marked line for a comment: it is kept as it stands,
// neither reported again nor marked twice.
constexpr std::string_view kKeptMark = "# damaged, kept: ";
constexpr NumberRules kSigned{.sign = true};

// The words are views into `line`, valid only as long as its text is. None is empty, even with
// blanks at either end, so a caller may take a word's front() unchecked.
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

// The caller makes sure that `from + count` lies within the text; nothing here checks it.
bool Digits(std::string_view text, size_t from, size_t count) {
    return std::all_of(text.begin() + static_cast<ptrdiff_t>(from),
                       text.begin() + static_cast<ptrdiff_t>(from + count),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// Checks the shape only, so 2027-99-99 99:99 passes. Each length is tested before the positions
// that depend on it.
bool IsDate(std::string_view day, std::string_view time) {
    return day.size() == 10 && Digits(day, 0, 4) && day[4] == '-' && Digits(day, 5, 2) &&
           day[7] == '-' && Digits(day, 8, 2) && time.size() == 5 && Digits(time, 0, 2) &&
           time[2] == ':' && Digits(time, 3, 2);
}

// More points first. Sorted stably, games with the same points keep their lines' order: the
// order they ended in, which no date can tell (clocks go back).
bool MorePoints(const BestGame& a, const BestGame& b) {
    return a.points > b.points;
}

// An empty text needs its own test, as all_of is true of an empty range.
bool AllDigits(std::string_view text) {
    return !text.empty() && Digits(text, 0, text.size());
}

}  // namespace

// At least one character must stand before ".rec". With no blank allowed the name stays one word
// of its line, and with no slash, backslash or colon it cannot lead into another directory.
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
            // The header is dropped because FormatBestGames writes it anew; other comments are
            // carried over.
            if (line != kHeader) {
                table.keptLines.emplace_back(line);
            }
            continue;
        }
        std::string fault;
        BestGame game;
        // The place must be a number from 1 to 1000 but is then thrown away: the points, and for
        // ties the order of the lines, decide the rank.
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
        // Counted in the order of the lines, before the sort: a sound line after the table is full
        // is kept as a damaged one is, whatever its points.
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
    std::stable_sort(table.games.begin(), table.games.end(), MorePoints);
    return table;
}

std::string FormatBestGames(const BestGamesTable& table, size_t* leftOut) {
    std::string text(kHeader);
    text += "\n";
    for (size_t i = 0; i < table.games.size(); ++i) {
        const BestGame& game = table.games[i];
        text += std::to_string(i + 1) + " " + std::to_string(game.points) + " " +
                (game.won ? "won" : "lost") + " " + std::to_string(game.accelerator) + " " +
                game.date + " " + game.recording + "\n";
    }
    // Ten games' lines are a few KiB; the kept lines take what room is left.
    const size_t fit = LinesThatFit(table.keptLines, kMaxBestGamesBytes - text.size());
    // Kept lines go in from the first on; those that do not fit are left off the end and counted
    // in `leftOut`, which may be null.
    for (size_t i = 0; i < fit; ++i) {
        text += table.keptLines[i] + "\n";
    }
    if (leftOut != nullptr) {
        *leftOut = table.keptLines.size() - fit;
    }
    return text;
}

BestGame BestGameOf(const GameState& game, std::string date, std::string recording) {
    return {game.score, Won(game), game.accelerator, std::move(date), std::move(recording)};
}

int PlaceFor(const BestGamesTable& table, int points) {
    if (points <= 0) {
        return 0;
    }
    // Below every game it does not beat, ties included.
    BestGame probe;
    probe.points = points;
    // With 50, 40, 40, 30 in the table, 40 points land at index 3, which is place 4. In a full
    // table an index past the last game gives 0, no place.
    const auto at = std::upper_bound(table.games.begin(), table.games.end(), probe, MorePoints);
    const auto place = static_cast<size_t>(at - table.games.begin());
    return place < kBestGamesKept ? static_cast<int>(place) + 1 : 0;
}

// Place 0 leaves both the table and `dropped` untouched. Otherwise the games pushed off the end
// are added to `dropped`, so the caller can still see their recordings; the new game is never
// among them, as its place lies within the limit.
int InsertBestGame(BestGamesTable& table, const BestGame& game, std::vector<BestGame>& dropped) {
    const int place = PlaceFor(table, game.points);
    if (place == 0) {
        return 0;
    }
    table.games.insert(table.games.begin() + (place - 1), game);
    while (table.games.size() > kBestGamesKept) {
        dropped.push_back(std::move(table.games.back()));
        table.games.pop_back();
    }
    return place;
}

std::set<std::string> NamedRecordings(const BestGamesTable& table) {
    std::set<std::string> names;
    for (const BestGame& game : table.games) {
        names.insert(game.recording);
    }
    // A damaged line may still name a recording, so its words are searched too; the words of the
    // mark itself do not pass for file names.
    for (const std::string& line : table.keptLines) {
        for (const std::string_view word : Words(line)) {
            if (IsBestGameFileName(word)) {
                names.emplace(word);
            }
        }
    }
    return names;
}

// Compares the lengths of the digit groups between dashes, not their values:
// brakmor-2027-01-02-103015-2.rec gives 4, 2, 2, 6, 1, and without the last group that is the
// stamp. An empty group, as a doubled or trailing dash leaves, is refused.
bool IsOwnRecordingName(std::string_view name) {
    // brakmor-2027-01-02-103015.rec, or game-20261225-130501.rec as named before; then -N.
    const bool now = name.starts_with("brakmor-");
    if ((!now && !name.starts_with("game-")) || !name.ends_with(".rec")) {
        return false;
    }
    std::string_view stem = name.substr(0, name.size() - 4);
    stem.remove_prefix(now ? 8 : 5);
    std::vector<size_t> sizes;
    for (;;) {
        const size_t dash = std::min(stem.find('-'), stem.size());
        if (!AllDigits(stem.substr(0, dash))) {
            return false;
        }
        sizes.push_back(dash);
        if (dash == stem.size()) {
            break;
        }
        stem.remove_prefix(dash + 1);
    }
    const std::vector<size_t> stamp =
        now ? std::vector<size_t>{4, 2, 2, 6} : std::vector<size_t>{8, 6};
    if (sizes.size() == stamp.size() + 1) {
        sizes.pop_back();  // the number of a name that was taken
    }
    return sizes == stamp;
}

}  // namespace brakmor
