// The run's session on real files: the best games' folder (exclusive recordings, the user's
// own recording left alone, ties, recordings named twice or by nobody, a game of no points, the
// size cap), the settings file (kept as written until something changes, the cap), and two
// processes finishing games and changing settings at once.
#include "hosts/user/session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/processes.h"
#include "test_support.h"

namespace brakmor {
namespace {

namespace fs = std::filesystem;
using testing::Put;
using testing::ScratchFolder;
using testing::Slurp;

GameState Scored(int points) {
    GameState game;
    game.score = static_cast<int16_t>(points);
    return game;
}

std::vector<std::string> Names(const BestGamesTable& table) {
    std::vector<std::string> names;
    for (const BestGame& game : table.games) {
        names.push_back(game.recording);
    }
    return names;
}

std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A table of ten games of 100 points, g1.rec to g10.rec, each with its recording.
void TenGamesOf100(const fs::path& folder) {
    std::string table;
    for (int place = 1; place <= 10; ++place) {
        const std::string name = "g" + std::to_string(place) + ".rec";
        table += std::to_string(place) + " 100 lost 0 2026-12-25 13:00 " + name + "\n";
        Put(folder / name, "recording of " + name + "\n");
    }
    Put(folder / "best.txt", table);
}

TEST(Session, ANewRecordingIsMadeExclusivelyAndHeldWhileItsGameRuns) {
    ScratchFolder scratch(false);
    const fs::path games = scratch.path() / "games";
    // Two windows started in the same second.
    BestGamesFolder first(games);
    BestGamesFolder second(games);
    const auto one = first.NewRecording();
    const auto two = second.NewRecording();
    ASSERT_TRUE(one && two);
    EXPECT_NE(*one, *two);
    EXPECT_TRUE(IsOwnRecordingName(one->filename().string())) << *one;
    EXPECT_TRUE(IsOwnRecordingName(two->filename().string())) << *two;
    EXPECT_EQ(MarkInUse(*one).error, std::errc::resource_unavailable_try_again);
    // The second is broken off: only its own file goes, and its lock with it.
    second.Abandon();
    EXPECT_FALSE(fs::exists(*two));
    EXPECT_TRUE(fs::exists(*one));
    first.Abandon();
    EXPECT_FALSE(fs::exists(*one));
}

TEST(Session, TheUsersOwnRecordingStaysWhereTheUserPutIt) {
    ScratchFolder scratch(false);
    const fs::path games = scratch.path() / "games";
    struct Case {
        fs::path recording;
        int points;
        int place;
    };
    const std::vector<Case> cases = {
        {games / "mine.rec", 3, 0},             // does not make the table
        {games / "my game.rec", 200, 1},        // a name the table could not hold
        {scratch.path() / "else.rec", 200, 1},  // outside the folder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recording.string());
        fs::remove_all(games);
        TenGamesOf100(games);
        const std::string bytes = "brakmor-recording 1\nprompt 0\nseed 3\npace 100\nend 5\n";
        Put(c.recording, bytes);
        BestGamesFolder folder(games);
        EXPECT_EQ(folder.UserRecordingProblem(c.recording), std::nullopt);
        EXPECT_EQ(folder.Finish(Scored(c.points), "2027-01-02 10:30", c.recording), c.place);
        EXPECT_EQ(Slurp(c.recording), bytes) << "the user's file, untouched";
        bool unreadable = true;
        const BestGamesTable table = folder.Load(&unreadable);
        EXPECT_FALSE(unreadable);
        EXPECT_TRUE(table.problems.empty());
        ASSERT_EQ(table.games.size(), 10u);
        if (c.place == 0) {
            EXPECT_EQ(table.games.back().recording, "g10.rec");
            continue;
        }
        // The table's own copy, under a name of its own; the game pushed out goes with its file.
        const std::string copy = table.games.front().recording;
        EXPECT_TRUE(IsOwnRecordingName(copy)) << copy;
        EXPECT_EQ(Slurp(games / copy), bytes);
        EXPECT_EQ(table.games.back().recording, "g9.rec");
        EXPECT_FALSE(fs::exists(games / "g10.rec"));
    }
    // Recording into the folder under a name the table gives or would give is refused.
    fs::remove_all(games);
    TenGamesOf100(games);
    const BestGamesFolder folder(games);
    for (const char* name : {"g1.rec", "brakmor-2027-01-02-103000.rec"}) {
        EXPECT_NE(folder.UserRecordingProblem(games / name), std::nullopt) << name;
        EXPECT_NE(folder.UserRecordingProblem(games / "sub" / ".." / name), std::nullopt);
        EXPECT_EQ(folder.UserRecordingProblem(scratch.path() / name), std::nullopt);
    }
    EXPECT_EQ(Slurp(games / "g1.rec"), "recording of g1.rec\n");
}

TEST(Session, GamesThatTieStayInTheOrderTheyEnded) {
    ScratchFolder scratch(false);
    const fs::path games = scratch.path() / "games";
    // A game dated later than now, as after a clock set back.
    Put(games / "best.txt", "1 100 lost 0 2030-01-01 10:00 g1.rec\n");
    Put(games / "g1.rec", "");
    BestGamesFolder folder(games);
    const auto recording = folder.NewRecording();
    ASSERT_TRUE(recording);
    EXPECT_EQ(folder.Finish(Scored(100), LocalDateNow(), *recording), 2);
    const BestGamesTable table = folder.Load();
    EXPECT_EQ(Names(table), (std::vector<std::string>{"g1.rec", recording->filename().string()}));
    const std::string scores = ScoresText(table, games);
    EXPECT_LT(scores.find("g1.rec"), scores.find(recording->filename().string())) << scores;
}

TEST(Session, ARecordingGoesOnlyWhenNoLineNamesItAndStrayOnesAreSwept) {
    ScratchFolder scratch(false);
    const fs::path games = scratch.path() / "games";
    // Place 10 names place 1's recording, as a forged table (or two windows of old) may.
    std::string table = "1 900 lost 0 2026-12-25 13:00 same.rec\n";
    for (int place = 2; place <= 9; ++place) {
        const std::string name = "g" + std::to_string(place) + ".rec";
        table += std::to_string(place) + " " + std::to_string(1000 - place * 100) +
                 " lost 0 2026-12-25 13:00 " + name + "\n";
        Put(games / name, "");
    }
    table += "10 100 lost 0 2026-12-25 13:00 same.rec\n";
    Put(games / "best.txt", table);
    Put(games / "same.rec", "place 1\n");
    // Left behind: a failed write's empty recording, and the user's own file.
    Put(games / "brakmor-2026-01-01-000000.rec", "");
    Put(games / "mine.rec", "the user's\n");
    // Another window's game, still running.
    BestGamesFolder running(games);
    const auto runningRecording = running.NewRecording();
    ASSERT_TRUE(runningRecording);

    BestGamesFolder folder(games);
    const auto recording = folder.NewRecording();
    ASSERT_TRUE(recording);
    EXPECT_EQ(folder.Finish(Scored(150), LocalDateNow(), *recording), 9);
    EXPECT_EQ(Slurp(games / "same.rec"), "place 1\n") << "place 1 still names it";
    EXPECT_FALSE(fs::exists(games / "brakmor-2026-01-01-000000.rec")) << "named by no line";
    EXPECT_TRUE(fs::exists(*runningRecording)) << "its game still writes it";
    EXPECT_EQ(Slurp(games / "mine.rec"), "the user's\n") << "not a name of the folder's own";
    EXPECT_EQ(folder.Load().games.front().recording, "same.rec");
    running.Abandon();
}

TEST(Session, AGameOfNoPointsIsNoBestGame) {
    ScratchFolder scratch(false);
    const fs::path games = scratch.path() / "games";
    BestGamesFolder folder(games);
    const auto recording = folder.NewRecording();
    ASSERT_TRUE(recording);
    EXPECT_EQ(folder.Finish(Scored(0), LocalDateNow(), *recording), 0);
    EXPECT_FALSE(fs::exists(*recording));
    EXPECT_FALSE(fs::exists(games / "best.txt"));
}

TEST(Session, FilesNearTheirCapAreWrittenBackReadable) {
    ScratchFolder scratch(false);
    const fs::path games = scratch.path() / "games";
    std::string rubbish;
    for (int i = 0; i < 25000; ++i) {
        rubbish += "x\n";
    }
    Put(games / "best.txt", "1 100 lost 0 2026-12-25 13:00 g1.rec\n" + rubbish);
    Put(games / "g1.rec", "");
    BestGamesFolder folder(games);
    const auto recording = folder.NewRecording();
    ASSERT_TRUE(recording);
    EXPECT_EQ(folder.Finish(Scored(200), LocalDateNow(), *recording), 1);
    EXPECT_LE(fs::file_size(games / "best.txt"), kMaxBestGamesBytes);
    bool unreadable = true;
    EXPECT_EQ(folder.Load(&unreadable).games.size(), 2u);
    EXPECT_FALSE(unreadable);

    const fs::path settings = scratch.path() / "settings.conf";
    Put(settings, "volume = 50\n" + rubbish + rubbish.substr(0, 10000));
    ASSERT_GT(fs::file_size(settings), 59000u);
    {
        SettingsStore store(settings);
        store.Opened(store.saved(), true);
        UserSettings quieter = store.saved();
        quieter.volume = 40;
        store.Save(quieter);
    }
    EXPECT_LE(fs::file_size(settings), kMaxSettingsBytes);
    const SettingsStore again(settings);
    EXPECT_EQ(again.saved().volume, 40);
    // Again a change: still within the cap.
    {
        SettingsStore store(settings);
        store.Opened(store.saved(), true);
        UserSettings muted = store.saved();
        muted.muted = true;
        store.Save(muted);
    }
    EXPECT_EQ(SettingsStore(settings).saved().muted, true);
    EXPECT_LE(fs::file_size(settings), kMaxSettingsBytes);
}

TEST(Session, TheSettingsStayAsTheUserWroteThemUntilASettingChanges) {
    ScratchFolder scratch(false);
    const fs::path path = scratch.path() / "settings.conf";
    const std::string written = "window-size = 800x600\nwindow-position = 2000,100\ndisplay = 1\n";
    struct Case {
        const char* what;
        bool placedAsSaved;
        void (*play)(UserSettings&);  // what the window reports at the end
        std::string expect;           // a line the file holds afterwards ("": as written)
    };
    const auto fallback = [](UserSettings& s) {
        s.display = 0;
        s.windowPosition = WindowPosition{241, 232};
    };
    const std::vector<Case> cases = {
        {"started and ended", true, [](UserSettings&) {}, ""},
        {"placed elsewhere, the display gone", false, fallback, ""},
        {"placed elsewhere, then a sound key", false,
         [](UserSettings& s) {
             s.display = 0;
             s.windowPosition = WindowPosition{241, 232};
             s.volume = 70;
         },
         "volume = 70\n"},
        {"moved by the user", true,
         [](UserSettings& s) {
             s.windowPosition = WindowPosition{5, 6};
         },
         "window-position = 5,6\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Put(path, written);
        SettingsStore store(path);
        UserSettings opened = store.saved();
        if (!c.placedAsSaved) {
            opened.display = 0;
            opened.windowPosition.reset();
        }
        store.Opened(opened, c.placedAsSaved);
        UserSettings now = opened;
        c.play(now);
        store.Save(now);
        const std::string file = Slurp(path);
        if (c.expect.empty()) {
            EXPECT_EQ(file, written);
            continue;
        }
        EXPECT_NE(file.find(c.expect), std::string::npos) << file;
        // What the user wrote of the window stays unless the user changed it.
        EXPECT_NE(file.find("window-size = 800x600\n"), std::string::npos) << file;
        if (!c.placedAsSaved) {
            EXPECT_NE(file.find("window-position = 2000,100\n"), std::string::npos) << file;
            EXPECT_NE(file.find("display = 1\n"), std::string::npos) << file;
        }
    }
    // No file yet: made at the end, and an option's volume for the run is not in it.
    fs::remove(path);
    SettingsStore fresh(path);
    UserSettings quiet = fresh.saved();
    quiet.volume = 30;
    fresh.Opened(quiet, true);
    fresh.Save(quiet);
    EXPECT_EQ(SettingsStore(path).saved(), UserSettings{});
    EXPECT_TRUE(fs::exists(path));
}

// --- Two processes at once ---------------------------------------------------------------------

int RunBoth(const std::vector<std::string>& first, const std::vector<std::string>& second) {
    const fs::path here = fs::current_path();
    const pid_t one =
        testing::StartProgram(BRAKMOR_SESSION_RACE, first, here / "one.out", here / "one.err");
    const pid_t two =
        testing::StartProgram(BRAKMOR_SESSION_RACE, second, here / "two.out", here / "two.err");
    const int a = testing::ExitStatusOf(one);
    const int b = testing::ExitStatusOf(two);
    return a == 0 && b == 0 ? 0 : std::max(a, b) > 0 ? std::max(a, b) : -1;
}

TEST(Session, GamesFinishingTogetherInTwoProcessesAllEnterTheTable) {
    ScratchFolder scratch(false);
    const fs::path games = scratch.path() / "games";
    // Odd points in one, even in the other, 40 games each, finished as fast as they go.
    ASSERT_EQ(RunBoth({"best", games.string(), "101", "2", "40"},
                      {"best", games.string(), "100", "2", "40"}),
              0)
        << Slurp("one.err") << Slurp("two.err");
    const BestGamesTable table = BestGamesFolder(games).Load();
    EXPECT_TRUE(table.problems.empty());
    std::vector<int> points;
    for (const BestGame& game : table.games) {
        points.push_back(game.points);
        // Each game's own recording, not the other process's.
        EXPECT_EQ(Slurp(games / game.recording), "points " + std::to_string(game.points) + "\n");
    }
    EXPECT_EQ(points, (std::vector<int>{179, 178, 177, 176, 175, 174, 173, 172, 171, 170}));
    // Every game that fell out went with its recording; no stray file stays.
    std::vector<std::string> expected = Names(table);
    expected.push_back("best.txt");
    expected.push_back("best.txt.lock");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FilesIn(games), expected);
}

TEST(Session, TwoWindowsChangingSettingsAtOnceKeepBothChanges) {
    ScratchFolder scratch(false);
    const fs::path path = scratch.path() / "config" / "settings.conf";
    std::vector<std::string> volumes = {"settings", path.string(), "volume"};
    std::vector<std::string> screens = {"settings", path.string(), "fullscreen"};
    for (int i = 1; i <= 300; ++i) {
        volumes.push_back(i % 2 == 0 ? "30" : "70");
        screens.push_back(i % 2 == 0 ? "yes" : "no");
    }
    ASSERT_EQ(RunBoth(volumes, screens), 0) << Slurp("one.err") << Slurp("two.err");
    const UserSettings settings = SettingsStore(path).saved();
    EXPECT_EQ(settings.volume, 30);
    EXPECT_TRUE(settings.fullscreen);
}

}  // namespace
}  // namespace brakmor
