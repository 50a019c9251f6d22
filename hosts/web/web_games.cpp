// The page's best games, kept as the desktop keeps them: the table's own text (best_games.h),
// stored by the page in localStorage, read and written here with the desktop's code, so that
// the page's table, its damaged lines and its places are the window's.
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/user/best_games.h"

namespace {

// The table read last, and what the page asks of it afterwards.
brakmor::BestGamesTable table;
bool tableTooLarge = false;
std::string answer;
std::string droppedNames;  // what the last keep pushed out
// Where the page writes the texts it passes in, one place for each argument of a call.
constexpr int kTextsIn = 3;
std::string textsIn[kTextsIn];

const char* Lines(const std::vector<std::string>& lines) {
    answer.clear();
    for (const std::string& line : lines) {
        answer += line + "\n";
    }
    return answer.c_str();
}

}  // namespace

extern "C" {

// Room for `bytes` of UTF-8 and a terminating zero, in place `slot`, for the page to write an
// argument into; null for a slot or size out of range.
EMSCRIPTEN_KEEPALIVE char* brakmor_web_text_in(int slot, int bytes) {
    if (slot < 0 || slot >= kTextsIn || bytes < 0 || bytes > (1 << 24)) {
        return nullptr;
    }
    textsIn[slot].assign(static_cast<size_t>(bytes) + 1, '\0');
    return textsIn[slot].data();
}

// Reads the stored table (`name` goes into the messages); returns the number of games in it.
// A table larger than the desktop reads is left out whole, and is not written over.
EMSCRIPTEN_KEEPALIVE int brakmor_web_best_read(const char* stored, const char* name) {
    const std::string_view text = stored != nullptr ? stored : "";
    const std::string_view where = name != nullptr ? name : "";
    tableTooLarge = text.size() > brakmor::kMaxBestGamesBytes;
    if (tableTooLarge) {
        table = {};
        table.problems.push_back(std::string(where) + ": larger than " +
                                 std::to_string(brakmor::kMaxBestGamesBytes / 1024) +
                                 " KiB; the best games are left out");
    } else {
        table = brakmor::ParseBestGames(text, where);
    }
    return static_cast<int>(table.games.size());
}

// What was wrong with the table read last, one message a line.
EMSCRIPTEN_KEEPALIVE const char* brakmor_web_best_problems() {
    return Lines(table.problems);
}

// Its games, best first, one a line: points, won (1) or lost (0), accelerator, date and
// recording, separated by tabs (none of them holds one).
EMSCRIPTEN_KEEPALIVE const char* brakmor_web_best_rows() {
    std::vector<std::string> rows;
    for (const brakmor::BestGame& game : table.games) {
        rows.push_back(std::to_string(game.points) + "\t" + (game.won ? "1" : "0") + "\t" +
                       std::to_string(game.accelerator) + "\t" + game.date + "\t" + game.recording);
    }
    return Lines(rows);
}

// Puts a finished game into the table read last. Returns its place (1 the best), or 0 when it
// does not make the table or the table is not to be written; then the page stores
// brakmor_web_best_text() and forgets the recordings of brakmor_web_best_dropped().
EMSCRIPTEN_KEEPALIVE int brakmor_web_best_keep(int score, int accelerator, const char* date,
                                               const char* recording) {
    droppedNames.clear();
    if (tableTooLarge || date == nullptr || recording == nullptr ||
        !brakmor::IsBestGameFileName(recording)) {
        return 0;
    }
    brakmor::GameState finished;
    finished.score = static_cast<int16_t>(score);
    finished.accelerator = static_cast<int16_t>(accelerator);
    std::vector<brakmor::BestGame> out;
    const int place =
        brakmor::InsertBestGame(table, brakmor::BestGameOf(finished, date, recording), out);
    // A recording goes only when no line names it any more: a table may name one twice.
    const std::set<std::string> named = brakmor::NamedRecordings(table);
    for (const brakmor::BestGame& gone : out) {
        if (!named.contains(gone.recording)) {
            droppedNames += gone.recording + "\n";
        }
    }
    return place;
}

// The recordings pushed out of the table by the last brakmor_web_best_keep, one a line.
EMSCRIPTEN_KEEPALIVE const char* brakmor_web_best_dropped() {
    return droppedNames.c_str();
}

// The table as it is to be stored: the desktop's text, damaged lines kept as comments as far
// as they fit into what the page reads back (the rest dropped, and said).
EMSCRIPTEN_KEEPALIVE const char* brakmor_web_best_text() {
    size_t leftOut = 0;
    answer = brakmor::FormatBestGames(table, &leftOut);
    if (leftOut > 0) {
        std::fprintf(stderr,
                     "brakmor: %zu of the best games' lines kept as comments no longer fit into "
                     "the %zu KiB the page reads back, and are dropped\n",
                     leftOut, brakmor::kMaxBestGamesBytes / 1024);
    }
    return answer.c_str();
}

// Of the recordings `stored` names (one a line), those no line of the table read last names:
// left by a game whose table was never stored. The page removes them.
EMSCRIPTEN_KEEPALIVE const char* brakmor_web_best_unnamed(const char* stored) {
    if (tableTooLarge) {
        return "";  // what it names is not known
    }
    const std::set<std::string> named = brakmor::NamedRecordings(table);
    std::vector<std::string> unnamed;
    std::string_view rest = stored != nullptr ? stored : "";
    while (!rest.empty()) {
        const size_t end = std::min(rest.find('\n'), rest.size());
        const std::string name(rest.substr(0, end));
        rest.remove_prefix(std::min(end + 1, rest.size()));
        if (!name.empty() && !named.contains(name)) {
            unnamed.push_back(name);
        }
    }
    return Lines(unnamed);
}

}  // extern "C"
