// The program flow from the prompt to the exit status, on the headless host.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "display/driver_file.h"
#include "display/graph.h"
#include "game/program_texts.h"
#include "test_support.h"

namespace brakmor {
namespace {

using testing::GameRun;
using testing::HeadlessMachine;
using testing::ScratchFolder;

// With this seed no depth charge strikes a player who never moves, so the clock runs out.
constexpr uint32_t kSeedThatRunsOut = 2;

// The prompt's row as the screen shows it: the blank the line ends in is an empty cell there.
const std::string kPromptRow = std::string(kPromptLine).substr(0, std::size(kPromptLine) - 2);

// The order is the order of loading, and an index into this table is also the index LoadedImage
// takes. Reordering the names breaks both the check of which images are filled and the text of the
// expected message.
constexpr const char* kImageNames[] = {"tanker.dat", "Sub.dat",    "pt.dat",
                                       "panzja.dat", "Panzer.dat", "Bang.dat"};

// Maps a position in kImageNames to the place its image ends up: 0 to 3 are the ships, 4 the
// player, and any other index gives the explosion, so callers must stay within 0 to 5. The
// reference points into the machine and is valid only as long as that lives.
const Image& LoadedImage(const Machine& machine, int index) {
    if (index < 4)
        return machine.game.shipImages[static_cast<size_t>(index)];
    return index == 4 ? machine.game.playerImage : machine.game.explosionImage;
}

TEST(Prompt, KeepsTheLow16BitsOfTheNumberTyped) {
    // 70000 becomes 4464 because 70000 - 65536 = 4464, and $FFFF, 65535, becomes -1 as a signed
    // 16-bit value. A blank ends the number, so the rest of the line is ignored, and empty or
    // blank lines before the number are skipped.
    const std::vector<std::pair<std::string, int16_t>> cases = {
        {"5", 5},   {"   7 rest", 7}, {"-3", -3},      {"+4", 4},     {"$0B", 11},
        {"99", 99}, {"12 34", 12},    {"70000", 4464}, {"$FFFF", -1}, {"\r\r  \r6", 6},
    };
    for (const auto& [line, expected] : cases) {
        SCOPED_TRACE(line);
        ScratchFolder folder;
        HeadlessMachine m;
        GameRun run;
        run.lastTick = 1;
        EXPECT_EQ(run.Play(m, line), 0);
        EXPECT_EQ(m->game.accelerator, expected);
    }
}

TEST(Prompt, ANumberThatIsNoneStopsWith106BeforeAnyFileIsOpened) {
    // The last two lie one beyond each end of the signed 32-bit range, while 70000 in the test
    // above lies within it and is merely cut to 16 bits. "5abc" fails where "7 rest" passes, since
    // no blank separates the letters from the digit.
    for (const std::string line : {"abc", "5abc", "1.5", "+", "2147483648", "-2147483649"}) {
        SCOPED_TRACE(line);
        ScratchFolder emptyFolder(false);  // loading would stop with 002
        HeadlessMachine m;
        GameRun run;
        EXPECT_EQ(run.Play(m, line), 106);
        EXPECT_EQ(m.host.stdoutText(), "Runtime error 106 at ReadLn, reading a number.\r\n");
        // The prompt and the typed line stay on the screen, while the error message goes to
        // standard output.
        EXPECT_EQ(m.Row(1), kPromptRow);
        EXPECT_EQ(m.Row(2), line);
        EXPECT_TRUE(m->game.playerImage.empty());
    }
}

TEST(LoadImages, AMissingFileStopsWith002AfterTheFilesBeforeIt) {
    for (int missing = 0; missing < 6; ++missing) {
        SCOPED_TRACE(kImageNames[missing]);
        ScratchFolder folder;
        std::filesystem::remove(kImageNames[missing]);
        HeadlessMachine m;
        GameRun run;
        EXPECT_EQ(run.Play(m), 2);
        EXPECT_EQ(m.host.stdoutText(), std::string("Runtime error 002 at LoadImages, opening ") +
                                           kImageNames[missing] + ".\r\n");
        for (int i = 0; i < 6; ++i) {
            // With index 2 missing, images 0 and 1 must be filled and 2 to 5 still empty, which
            // pins both the loading order and the stop at the first failure.
            EXPECT_EQ(LoadedImage(*m, i).empty(), i >= missing) << kImageNames[i];
        }
        EXPECT_EQ(m.Row(1), kPromptRow) << "no mission text";
        EXPECT_EQ(m->video.mode, VideoMode::Text);
    }
}

TEST(LoadImages, ReadOnlyAndEmptyFilesLoadAsTheyAre) {
    ScratchFolder folder;
    for (const char* name : kImageNames)
        ::chmod(name, 0444);
    // The loop above made this file read-only, so opening it for writing could fail. Removing it
    // first needs only write permission on the folder.
    std::filesystem::remove("tanker.dat");
    std::ofstream("tanker.dat", std::ios::binary);  // 0 bytes
    const auto playerBytes = std::filesystem::file_size("Panzer.dat");
    HeadlessMachine m;
    GameRun run;
    run.lastTick = 1;
    EXPECT_EQ(run.Play(m), 0);
    EXPECT_TRUE(m->game.shipImages[0].empty());
    EXPECT_EQ(m->game.playerImage.size(), playerBytes);
}

// The name exists, so the failure must be told apart from a missing file: status 5 instead of 2.
TEST(LoadImages, AFolderInPlaceOfAFileIsAccessDenied) {
    ScratchFolder folder;
    std::filesystem::remove("pt.dat");
    std::filesystem::create_directory("pt.dat");
    HeadlessMachine m;
    GameRun run;
    EXPECT_EQ(run.Play(m), 5);
    EXPECT_EQ(m.host.stdoutText(), "Runtime error 005 at LoadImages, opening pt.dat.\r\n");
}

TEST(ShowIntro, WritesTheMissionTextInCodePage437AndWaitsForAKey) {
    ScratchFolder folder;
    HeadlessMachine m;
    GameRun run;
    run.lastTick = 1;
    run.beforeTick = [&](Machine& machine, int32_t) {
        for (size_t i = 0; i < std::size(kMissionText); ++i) {
            std::string row;
            for (int column = 1; column <= kTextColumns; ++column) {
                // Screen columns and rows count from 1 but kMissionText from 0, hence the + 1. The
                // cast keeps the byte value, so the comparison is made in code page 437 bytes.
                row += static_cast<char>(
                    machine.video.text.At(column, static_cast<int>(i) + 1).character);
            }
            const std::string line = kMissionText[i];
            // The rest of each row must be blank. No mission line may exceed 80 characters, or the
            // unsigned subtraction would wrap to a huge count.
            EXPECT_EQ(row, line + std::string(80 - line.size(), ' ')) << "line " << i + 1;
        }
        EXPECT_EQ(machine.video.text.cursorRow, 21);
    };
    EXPECT_EQ(run.Play(m), 0);
}

TEST(ShowIntro, AnExtendedKeyEndsTheWaitAndItsSecondCodeIsTheFirstKeyOfTheGame) {
    ScratchFolder folder;
    HeadlessMachine m;
    GameRun run;
    run.lastTick = 2;
    // The length is given because a plain C string would end at the leading zero byte.
    run.missionKey = std::string("\0d", 2);  // an extended key whose scan code reads as d
    EXPECT_EQ(run.Play(m), 0);
    EXPECT_EQ(m->game.playerX, 310);
}

TEST(OpenGraphics, WithoutTheDriverFileTheFirstFillStops) {
    ScratchFolder folder;
    std::filesystem::remove(kDriverFileName);
    HeadlessMachine m;
    GameRun run;
    EXPECT_EQ(run.Play(m), 1);
    EXPECT_EQ(m.host.stderrText(), std::string(kNotInitializedMessage) + "\n");
    EXPECT_EQ(m.host.stdoutText(), "");
    EXPECT_EQ(run.ticksPlayed, 0);
}

// The status line's clock field as drawn: the pixels of columns 40 to 95, rows 1 to 8.
std::vector<uint8_t> ClockField(const Video& video) {
    // The pixels are stored row by row, 8 rows of 56, so two fields are equal only if every pixel
    // matches.
    std::vector<uint8_t> field;
    for (int y = 1; y <= 8; ++y)
        for (int x = 40; x <= 95; ++x)
            field.push_back(video.graphics.At(x, y));
    return field;
}

// Draws the figure on a fresh machine over a fill of colour 1 in colour 15, giving a reference
// picture. Pixels left over from an earlier, longer figure in the game's field would make the
// comparison fail.
std::vector<uint8_t> ExpectedClockField(const std::string& figure) {
    ScratchFolder folder;
    HeadlessMachine m;
    EXPECT_EQ(m.Run([&] {
        int16_t driver = kEgaVgaDriver, mode = kEgaHiMode;
        m->graph.InitGraph(driver, mode, "");
        m->graph.SetFillStyle(kSolidFill, 1);
        m->graph.Bar(0, 0, 639, 349);
        m->graph.SetColor(15);
        m->graph.OutTextXY(40, 1, figure);
    }),
              0);
    return ClockField(m->video);
}

TEST(GameLoop, AGameWithoutBonusRunsDownInTicks9993) {
    ScratchFolder folder;
    HeadlessMachine m;
    GameRun run;
    run.seed = kSeedThatRunsOut;
    std::map<int32_t, std::string> consoleFigures;
    std::map<int32_t, std::vector<uint8_t>> drawnFigures;
    const std::set<int32_t> watched = {1, 5, 6, 9985, 9986, 9993};
    run.afterTick = [&](Machine& machine, int32_t tick) {
        if (!watched.contains(tick))
            return;
        std::string console;
        for (int column = 9; column <= 12; ++column)
            console += static_cast<char>(machine.video.text.At(column, 1).character);
        consoleFigures[tick] = console;
        drawnFigures[tick] = ClockField(machine.video);
    };
    EXPECT_EQ(run.Play(m), 0);
    EXPECT_EQ(run.ticksPlayed, 9993);
    EXPECT_EQ(m->game.clock, 7);
    // The figures fit a clock that starts at 10000, loses one each tick and is shown in tenths,
    // rounded. After tick 6 it is 9994, shown as 999; after tick 9985 it is 15, shown as 2; at the
    // end 7 is shown as 1.
    const std::map<int32_t, std::string> figures = {{1, "1000"}, {5, "1000"}, {6, "999"},
                                                    {9985, "2"}, {9986, "1"}, {9993, "1"}};
    for (const auto& [tick, figure] : figures) {
        SCOPED_TRACE(tick);
        // The padding checks that going from 1000 to 999 also blanks the fourth column.
        EXPECT_EQ(consoleFigures[tick], figure + std::string(4 - figure.size(), ' '));
        EXPECT_EQ(drawnFigures[tick], ExpectedClockField(figure));
    }
    EXPECT_EQ(m.Row(1), "Du hast verloren");
    EXPECT_EQ(m.Row(2), "Punkte : 0");
    EXPECT_EQ(m->video.mode, VideoMode::Text);
}

TEST(GameLoop, EscEndsTheGameAfterItsTickWithTheFigureZero) {
    ScratchFolder folder;
    HeadlessMachine m;
    GameRun run;
    run.keys = {{3, "\x1b"}};
    std::vector<uint8_t> lastField;
    // Each tick overwrites the field, so what remains is the picture after the last one.
    run.afterTick = [&](Machine& machine, int32_t) { lastField = ClockField(machine.video); };
    EXPECT_EQ(run.Play(m), 0);
    EXPECT_EQ(run.ticksPlayed, 3);
    EXPECT_EQ(lastField, ExpectedClockField("0"));
    EXPECT_EQ(m.Row(1), "Du hast verloren");
    EXPECT_EQ(m.Row(2), "Punkte : 0");
    EXPECT_EQ(m.host.stdoutText(), "");
}

TEST(GameLoop, TheResultCountsTenThousandAsAWinButPlaysOnUntilAbove) {
    struct Case {
        int16_t score;
        int32_t setAtTick;
        int32_t ticks;
        const char* result;
    };
    // The first two scores are set just before the tick on which the clock runs out, so only the
    // result text tells 10000 from 9900. The last two are above 10000 and end the game in the very
    // tick they are set.
    const Case cases[] = {
        {10000, 9993, 9993, "Du hast gewonnen !"},
        {9900, 9993, 9993, "Du hast verloren"},
        {10600, 5, 5, "Du hast gewonnen !"},
        {10001, 7, 7, "Du hast gewonnen !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        ScratchFolder folder;
        HeadlessMachine m;
        GameRun run;
        run.seed = kSeedThatRunsOut;
        run.beforeTick = [&](Machine& machine, int32_t tick) {
            if (tick == c.setAtTick)
                machine.game.score = c.score;
        };
        EXPECT_EQ(run.Play(m), 0);
        EXPECT_EQ(run.ticksPlayed, c.ticks);
        EXPECT_EQ(m.Row(1), c.result);
        EXPECT_EQ(m.Row(2), "Punkte : " + std::to_string(c.score));
    }
}

TEST(GameLoop, KeysStillWaitingAtTheEndAreReadByTheFinalLine) {
    ScratchFolder folder;
    HeadlessMachine m;
    GameRun run;
    // The literal is split because the hex escape would otherwise take the a and b as further
    // digits.
    run.keys = {{2,
                 "\x1b"
                 "ab\r"}};
    run.whenStarved = HeadlessHost::WhenStarved::Break;
    EXPECT_EQ(run.Play(m), 0);
    // The a and b left over after Esc are echoed behind the score, and the carriage return
    // completes the line.
    EXPECT_EQ(m.Row(2), "Punkte : 0ab");
    EXPECT_EQ(m.host.starvedCount(), 0);
}

TEST(GameLoop, IsPacedAtItsTicksPerSecondOfHostTimeWithoutDrift) {
    // The default, the fastest and slowest a player may choose, and rates whose period is no
    // whole number of microseconds: the game is the same, only its pace differs.
    for (const int64_t rate :
         {int64_t{100}, int64_t{120}, int64_t{1}, int64_t{1000}, int64_t{144}}) {
        SCOPED_TRACE(rate);
        ScratchFolder folder;
        HeadlessMachine m;
        GameRun run;
        run.seed = kSeedThatRunsOut;
        run.ticksPerSecond = rate;
        int64_t firstTickMicros = 0;
        int64_t longestGap = 0;
        int64_t previous = 0;
        run.afterTick = [&](Machine& machine, int32_t tick) {
            const int64_t now = machine.host.NowMicros();
            // The first tick has no predecessor, so it only sets the start of the measurement.
            if (tick == 1)
                firstTickMicros = now;
            else
                longestGap = std::max(longestGap, now - previous);
            previous = now;
        };
        EXPECT_EQ(run.Play(m), 0);
        EXPECT_EQ(run.ticksPlayed, 9993);
        // 9,992 tick periods lie between the first tick and the last, to the microsecond.
        EXPECT_EQ(m.host.NowMicros() - firstTickMicros, int64_t{9992} * 1'000'000 / rate);
        // A gap may be at most the period rounded up, 8334 microseconds at rate 120. Using 8333
        // for every period would meet this limit but finish 3330 microseconds early, which the
        // total above catches.
        EXPECT_LE(longestGap, (1'000'000 + rate - 1) / rate);
    }
}

TEST(Break, DuringPlayEndsWithStatus255) {
    ScratchFolder folder;
    HeadlessMachine m;
    GameRun run;
    run.beforeTick = [&](Machine&, int32_t tick) {
        if (tick == 50)
            m.host.RequestBreak();
    };
    EXPECT_EQ(run.Play(m), 255);
    // The break is requested before tick 50, so that tick no longer counts as played.
    EXPECT_EQ(run.ticksPlayed, 49);
    EXPECT_EQ(m.host.stdoutText(), "");
}

}  // namespace
}  // namespace brakmor
