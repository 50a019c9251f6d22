// The table of best games: the order (ties go below the earlier game, and stay so whatever the
// dates say), the eleventh game, a game of no points, the games pushed out and the recordings
// still named, a damaged file read line by line, and the text written back within its cap.
#include "hosts/user/best_games.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace brakmor {
namespace {

// The tests build tables in memory with InsertBestGame, or from text with ParseBestGames, and
// compare places, recording names, problem messages and the text FormatBestGames returns. Game
// makes entries that differ in points and recording name, and Names turns a table back into those
// short names, so an expected order reads as a plain list. Within a test the calls build on one
// another through the same table and dropped list, so their order matters.
BestGame Game(int points, const std::string& name) {
    return {points, points >= 10000, 0, "2026-12-25 13:00", name + ".rec"};
}

// Cuts the last four characters, the ".rec" that Game appends, so "g1.rec" becomes "g1".
// Recordings listed here need that four-character ending.
std::vector<std::string> Names(const BestGamesTable& table) {
    std::vector<std::string> names;
    for (const BestGame& game : table.games) {
        names.push_back(game.recording.substr(0, game.recording.size() - 4));
    }
    return names;
}

TEST(BestGames, GamesFindTheirPlacesAndTiesGoBelow) {
    BestGamesTable table;
    std::vector<BestGame> dropped;
    EXPECT_EQ(InsertBestGame(table, Game(500, "a"), dropped), 1);
    EXPECT_EQ(InsertBestGame(table, Game(900, "b"), dropped), 1);
    EXPECT_EQ(InsertBestGame(table, Game(500, "c"), dropped), 3);  // after a, with the same
    EXPECT_EQ(InsertBestGame(table, Game(1, "d"), dropped), 4);
    EXPECT_EQ(InsertBestGame(table, Game(700, "e"), dropped), 2);
    // A game of no points is no best game, even in an empty table.
    EXPECT_EQ(InsertBestGame(table, Game(0, "zero"), dropped), 0);
    EXPECT_EQ(InsertBestGame(table, Game(-20, "minus"), dropped), 0);
    EXPECT_EQ(PlaceFor(BestGamesTable{}, 0), 0);
    EXPECT_EQ(PlaceFor(BestGamesTable{}, 1), 1);
    EXPECT_EQ(Names(table), (std::vector<std::string>{"b", "e", "a", "c", "d"}));
    EXPECT_TRUE(dropped.empty());
}

TEST(BestGames, TiesKeepTheOrderTheyEndedInWhateverTheirDatesSay) {
    // The second game ended after the first though its clock said an earlier date (set back,
    // or the end of summer time): the file's order is the order they ended in.
    const std::string text =
        "1 100 lost 0 2030-01-01 10:00 first.rec\n"
        "2 100 lost 0 2026-06-01 09:00 second.rec\n"
        "3 900 won 0 2026-06-01 09:00 best.rec\n";
    BestGamesTable table = ParseBestGames(text, "best.txt");
    EXPECT_EQ(Names(table), (std::vector<std::string>{"best", "first", "second"}));
    std::vector<BestGame> dropped;
    BestGame third = Game(100, "third");
    third.date = "2020-01-01 00:00";
    EXPECT_EQ(InsertBestGame(table, third, dropped), 4);
    // Written and read again, the places are those the result screen said.
    const BestGamesTable again = ParseBestGames(FormatBestGames(table), "best.txt");
    EXPECT_EQ(Names(again), (std::vector<std::string>{"best", "first", "second", "third"}));
}

TEST(BestGames, ARecordingNamedByAnotherLineIsNoLongerDropped) {
    BestGamesTable table = ParseBestGames(
        "1 900 lost 0 2026-12-25 13:00 same.rec\n"
        "2 100 lost 0 2026-12-25 13:00 same.rec\n"
        "3 zwei lost 0 2026-12-25 13:00 mended.rec\n",
        "best.txt");
    EXPECT_EQ(NamedRecordings(table), (std::set<std::string>{"mended.rec", "same.rec"}));
    std::vector<BestGame> dropped;
    for (int i = 0; i < 9; ++i) {
        InsertBestGame(table, Game(500 + i, "g" + std::to_string(i)), dropped);
    }
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0].recording, "same.rec");
    // Place 1 still names it, and a damaged line names mended.rec: neither may go.
    EXPECT_TRUE(NamedRecordings(table).contains("same.rec"));
    EXPECT_TRUE(NamedRecordings(table).contains("mended.rec"));
}

TEST(BestGames, OnlyTheFoldersOwnNamesAreItsOwn) {
    const std::pair<const char*, bool> cases[] = {
        {"brakmor-2027-01-02-103015.rec", true},
        {"brakmor-2027-01-02-103015-2.rec", true},
        {"game-20261225-130501.rec", true},  // as named before
        {"game-20261225-130501-17.rec", true},
        {"mine.rec", false},
        {"my game.rec", false},
        {"brakmor-2027-01-02.rec", false},
        {"brakmor-2027-01-02-103015.rec.bak", false},
        {"brakmor-2027-01-02-1030x5.rec", false},
        {"brakmor-2027-01-02-103015-.rec", false},
        {"brakmor-2027-01-02-103015-2-3.rec", false},
        {"brakmor-20261225-130501.rec", false},
        {"game-2027-01-02-103015.rec", false},
        {"brakmor-2027-01-02-103015-2.png", false},
        {"best.txt", false},
        {"best.txt.lock", false},
    };
    for (const auto& [name, own] : cases) {
        EXPECT_EQ(IsOwnRecordingName(name), own) << name;
    }
}

TEST(BestGames, TheTableWrittenNeverOutgrowsItsReader) {
    // One game and lines of rubbish, each kept as a comment longer than itself.
    std::string text = "1 300 lost 0 2026-12-25 13:05 a.rec\n";
    while (text.size() < kMaxBestGamesBytes - 2) {
        text += "x\n";
    }
    const BestGamesTable table = ParseBestGames(text, "best.txt");
    ASSERT_EQ(table.games.size(), 1u);
    size_t leftOut = 0;
    const std::string written = FormatBestGames(table, &leftOut);
    EXPECT_LE(written.size(), kMaxBestGamesBytes);
    EXPECT_GT(leftOut, 0u);
    EXPECT_EQ(leftOut + static_cast<size_t>(std::count(written.begin(), written.end(), '\n')),
              table.keptLines.size() + 2);  // the header and the game
    // Read again it loses nothing more, and no kept line is marked twice.
    const BestGamesTable again = ParseBestGames(written, "best.txt");
    EXPECT_TRUE(again.problems.empty());
    EXPECT_EQ(again.games, table.games);
    size_t none = 1;
    EXPECT_EQ(FormatBestGames(again, &none), written);
    EXPECT_EQ(none, 0u);
    EXPECT_EQ(again.keptLines.back(), "# damaged, kept: x");
}

TEST(BestGames, TheEleventhGamePushesOutTheLastOrStaysOut) {
    BestGamesTable table;
    std::vector<BestGame> dropped;
    // Scores rise from 100 to 1000, so g1 ends up last, in place ten. A return of 0 means the game
    // got no place.
    for (int i = 1; i <= 10; ++i) {
        ASSERT_NE(InsertBestGame(table, Game(i * 100, "g" + std::to_string(i)), dropped), 0);
    }
    // Below the last, and level with it: neither makes the table.
    EXPECT_EQ(InsertBestGame(table, Game(50, "low"), dropped), 0);
    EXPECT_EQ(InsertBestGame(table, Game(100, "level"), dropped), 0);
    // Only games that had a place are reported as dropped; a newcomer turned away is not.
    EXPECT_TRUE(dropped.empty());
    // 150 beats g1 (100) but not g2 (200), so it takes place ten and g1 leaves.
    EXPECT_EQ(InsertBestGame(table, Game(150, "in"), dropped), 10);
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0].recording, "g1.rec");
    EXPECT_EQ(InsertBestGame(table, Game(12000, "top"), dropped), 1);
    // The list is appended to, not replaced: g1 stays at index 0 and "in", last since its own
    // insertion, follows at index 1.
    ASSERT_EQ(dropped.size(), 2u);
    EXPECT_EQ(dropped[1].recording, "in.rec");
    EXPECT_EQ(table.games.size(), 10u);
}

TEST(BestGames, TheTableReadsBackAsWritten) {
    BestGamesTable table;
    std::vector<BestGame> dropped;
    // Written out in full because Game fixes the accelerator and the date, and here both must vary
    // to show up in the text.
    InsertBestGame(table, {10600, true, 0, "2026-12-25 13:05", "game-20261225-130501.rec"},
                   dropped);
    InsertBestGame(table, {2300, false, -3, "2026-12-24 18:40", "game-20261224-184012.rec"},
                   dropped);
    const std::string text = FormatBestGames(table);
    EXPECT_EQ(text,
              "# Brakmor's best games: place, points, won or lost, accelerator, date, recording\n"
              "1 10600 won 0 2026-12-25 13:05 game-20261225-130501.rec\n"
              "2 2300 lost -3 2026-12-24 18:40 game-20261224-184012.rec\n");
    // The heading line starts with # and must not count as a problem.
    const BestGamesTable again = ParseBestGames(text, "best.txt");
    EXPECT_TRUE(again.problems.empty());
    EXPECT_EQ(again.games, table.games);
    EXPECT_EQ(FormatBestGames(again), text);
}

TEST(BestGames, AByteOrderMarkAtTheStartIsPassedOver) {
    const BestGamesTable table = ParseBestGames(
        "\xEF\xBB\xBF"
        "1 300 lost 0 2027-01-02 10:30 a.rec\n",
        "best.txt");
    EXPECT_TRUE(table.problems.empty());
    ASSERT_EQ(table.games.size(), 1u);
    EXPECT_EQ(table.games[0].points, 300);
}

TEST(BestGames, DamagedLinesAreSkippedReportedAndKept) {
    // Sound lines stand first and last, so reading must go on after the damage. The place in the
    // file does not decide the order: c is listed as 8 but leads with 900 points.
    const std::string text =
        "1 300 lost 0 2026-12-25 13:05 a.rec\n"
        "2 200 lost 0 2026-12-25 13:05\n"
        "3 zwei lost 0 2026-12-25 13:05 b.rec\n"
        "4 200 draw 0 2026-12-25 13:05 b.rec\n"
        "5 200 lost 0 25.12.2026 13:05 b.rec\n"
        "6 200 lost 0 2026-12-25 13:05 ../etc.rec\n"
        "7 200 lost x 2026-12-25 13:05 b.rec\n"
        "x 200 lost 0 2026-12-25 13:05 b.rec\n"
        "\xff\xfe garbage\n"
        "8 900 won 0 2026-12-25 13:06 c.rec\n";
    const BestGamesTable table = ParseBestGames(text, "best.txt");
    EXPECT_EQ(Names(table), (std::vector<std::string>{"c", "a"}));  // sorted by points
    const std::vector<std::string> expected = {
        "best.txt:2: expected PLACE POINTS won|lost ACCELERATOR YYYY-MM-DD HH:MM RECORDING, "
        "found 6 words; the line is skipped",
        "best.txt:3: 'zwei' is no score from -32768 to 32767; the line is skipped",
        "best.txt:4: 'draw' is neither won nor lost; the line is skipped",
        "best.txt:5: '25.12.2026 13:05' is no date YYYY-MM-DD HH:MM; the line is skipped",
        "best.txt:6: '../etc.rec' is no recording's file name; the line is skipped",
        "best.txt:7: 'x' is no accelerator from -32768 to 32767; the line is skipped",
        "best.txt:8: 'x' is no place; the line is skipped",
        "best.txt:9: expected PLACE POINTS won|lost ACCELERATOR YYYY-MM-DD HH:MM RECORDING, "
        "found 2 words; the line is skipped",
    };
    // Comparing the whole list also pins its order and the line numbers, which count from 1.
    EXPECT_EQ(table.problems, expected);
    ASSERT_EQ(table.keptLines.size(), 8u);
    EXPECT_EQ(table.keptLines[0], "# damaged, kept: 2 200 lost 0 2026-12-25 13:05");
    // Written anew, the damaged lines stay as comments and are read as comments.
    const BestGamesTable again = ParseBestGames(FormatBestGames(table), "best.txt");
    EXPECT_TRUE(again.problems.empty());
    EXPECT_EQ(again.games, table.games);
    // Equal lists mean the "damaged, kept" mark is not added a second time, so repeated saving
    // does not lengthen the lines.
    EXPECT_EQ(again.keptLines, table.keptLines);
}

TEST(BestGames, MoreThanTenLinesKeepTheFirstTen) {
    std::string text;
    for (int i = 0; i < 12; ++i) {
        text += "1 " + std::to_string(1000 - i) + " lost 0 2026-12-25 13:05 g" + std::to_string(i) +
                ".rec\n";
    }
    const BestGamesTable table = ParseBestGames(text, "best.txt");
    EXPECT_EQ(table.games.size(), 10u);
    EXPECT_EQ(table.problems.size(), 2u);
    EXPECT_EQ(table.problems[0], "best.txt:11: more than 10 games; the line is skipped");
}

}  // namespace
}  // namespace brakmor
