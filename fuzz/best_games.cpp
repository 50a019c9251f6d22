// Files of any content as the table of best games. Every line skipped is named with the file
// and one of its lines; what is kept is at most ten games, best first, each naming a plain
// recording file in the folder, and the table written out reads back the same without a
// complaint, and writing that again changes nothing; nothing written is larger than it reads.
#include "hosts/user/best_games.h"

#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"

namespace {

constexpr std::string_view kFileName = "best.txt";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace brakmor;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const BestGamesTable table = ParseBestGames(text, kFileName);
    for (const std::string& problem : table.problems)
        FUZZ_CHECK(problem.starts_with(std::string(kFileName) + ":"));
    FUZZ_CHECK(table.games.size() <= kBestGamesKept);
    for (size_t i = 0; i < table.games.size(); ++i) {
        FUZZ_CHECK(IsBestGameFileName(table.games[i].recording));
        FUZZ_CHECK(i == 0 || table.games[i - 1].points >= table.games[i].points);
    }
    const std::string written = FormatBestGames(table);
    FUZZ_CHECK(written.size() <= kMaxBestGamesBytes);
    const BestGamesTable again = ParseBestGames(written, kFileName);
    FUZZ_CHECK(again.problems.empty());
    FUZZ_CHECK(again.games == table.games);
    FUZZ_CHECK(FormatBestGames(again) == written);
    return 0;
}
