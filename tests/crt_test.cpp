// The text console: number input, line editing, output, wrapping and scrolling, keys, breaks.
#include "display/crt.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace brakmor {
namespace {

using testing::HeadlessMachine;

// ParseInteger takes an optional sign, then an optional $ for hexadecimal, then digits, and the
// whole text must fit. Decimal stops at the signed limits, while hexadecimal may fill all 32 bits
// and wraps, so $FFFFFFFF reads as -1 and -$10 as -16.
TEST(ParseInteger, AcceptsSignedDecimalAndHexadecimalIn32Bits) {
    const std::vector<std::pair<std::string, int32_t>> good = {
        {"5", 5},
        {"-3", -3},
        {"+4", 4},
        {"$0B", 11},
        {"$0b", 11},
        {"99", 99},
        {"0", 0},
        {"70000", 70000},
        {"$FFFF", 65535},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"$FFFFFFFF", -1},
        {"-$10", -16},
        {"007", 7},
    };
    for (const auto& [text, expected] : good) {
        // 12345 is none of the expected results, so a parse that returned true without storing a
        // value would fail here.
        int32_t value = 12345;
        EXPECT_TRUE(ParseInteger(text, value)) << text;
        EXPECT_EQ(value, expected) << text;
    }
    // The overflow cases sit one past each limit: 2147483648 and -2147483649 in decimal, and
    // $100000000, which needs 33 bits. The sign must come before the $, so $-1 is refused although
    // -$10 is good.
    const std::vector<std::string> bad = {"abc",
                                          "5abc",
                                          "1.5",
                                          "+",
                                          "-",
                                          "$",
                                          "$G",
                                          "2147483648",
                                          "-2147483649",
                                          "$100000000",
                                          "99999999999999999999",
                                          "1-",
                                          "--1",
                                          "$-1",
                                          ""};
    for (const std::string& text : bad) {
        int32_t value = 0;
        EXPECT_FALSE(ParseInteger(text, value)) << text;
    }
}

// Types `keys` and reads one integer the way the prompt does.
struct NumberRead {
    int status;
    // Stays at -999 when the run ends before ReadLnInteger returns a number.
    int32_t value;
    std::string stdoutText;
};

NumberRead ReadNumberFrom(const std::string& keys) {
    HeadlessMachine m;
    m.host.Type(keys);
    int32_t value = -999;
    const int status = m.Run([&] { value = m->crt.ReadLnInteger(); });
    return {status, value, m.host.stdoutText()};
}

TEST(ReadLnInteger, TakesTheFirstRunOfTheLineAndDiscardsTheRest) {
    // A blank or a Tab ends the run, and lines without a run are skipped, which is why the 8 is
    // found on the fourth line. Editing comes before the split: in "3\t\b4" the Backspace removes
    // the Tab and leaves 34, and Escape drops the 55 typed before the 6.
    const std::vector<std::pair<std::string, int32_t>> cases = {
        {"5\r", 5},
        {"   7 rest\r", 7},
        {"-3\r", -3},
        {"+4\r", 4},
        {"$0B\r", 11},
        {"99\r", 99},
        {"12 34\r", 12},
        {"\r\r  \r8\r", 8},
        {"\t9\r", 9},
        {"1\t2\r", 1},
        {"3\t\b4\r", 34},
        {"12\b3\r", 13},
        {"55\x1b"
         "6\r",
         6},
    };
    for (const auto& [keys, expected] : cases) {
        const NumberRead read = ReadNumberFrom(keys);
        EXPECT_EQ(read.status, 0) << keys;
        EXPECT_EQ(read.value, expected) << keys;
    }
}

// The first run must be a number as a whole; digits at its front do not save it, so "5abc" stops
// rather than reading 5. In "-\t5" the Tab cuts the run to a lone sign. The message goes to
// standard output.
TEST(ReadLnInteger, AnythingElseIsErrorStop106) {
    for (const std::string keys :
         {"abc\r", "5abc\r", "1.5\r", "+\r", "2147483648\r", "-$\r", "-\t5\r"}) {
        const NumberRead read = ReadNumberFrom(keys);
        EXPECT_EQ(read.status, 106) << keys;
        EXPECT_EQ(read.stdoutText, "Runtime error 106 at ReadLn, reading a number.\r\n") << keys;
    }
}

// Leading zeros do not change a value, so without the cut all 33 characters would read as 5.
TEST(ReadLnInteger, ARunLongerThan32CharactersIsCut) {
    // 32 zeros and then a 5: the run converted is the zeros alone.
    EXPECT_EQ(ReadNumberFrom(std::string(32, '0') + "5\r").value, 0);
}

// All three lines are queued before the program starts, and each ReadLn takes keys up to its own
// Enter. Backspace turns "ab" into "a" before the "c"; Escape empties the line, so "xyz" must be
// gone from the screen as well.
TEST(ReadLn, EchoesAndEditsTheLine) {
    HeadlessMachine m;
    m.host.Type("ab\bc\r");
    m.host.Type(
        "xyz\x1b"
        "q\r");
    m.host.Type("a\tb\r");
    ASSERT_EQ(m.Run([&] {
        m->crt.ReadLn();
        m->crt.ReadLn();
        m->crt.ReadLn();
    }),
              0);
    EXPECT_EQ(m.Row(1), "ac");
    EXPECT_EQ(m.Row(2), "q");
    EXPECT_EQ(m.Row(3), "a b");  // a Tab echoes as one blank
    EXPECT_EQ(m->video.text.cursorRow, 4);
    EXPECT_EQ(m->video.text.cursorColumn, 1);
}

TEST(ReadLn, TakesAtMost126Characters) {
    HeadlessMachine m;
    m.host.Type(std::string(130, '7') + "\r");
    int32_t value = 0;
    // 126 sevens are too many digits for 32 bits, but only the first 32 are a run: still 106.
    EXPECT_EQ(m.Run([&] { value = m->crt.ReadLnInteger(); }), 106);
    // The last four of the 130 sevens are neither kept nor echoed. The 126 others fill the 80
    // columns of row 1 and 46 of row 2, so the two rows joined give the line back.
    std::string echoed = m.Row(1) + m.Row(2);
    EXPECT_EQ(echoed, std::string(126, '7'));
}

// 85 characters fill row 1 and put five in row 2, leaving the cursor at column 6. The line end
// after "last" on row 25 then scrolls everything up by one, so "last" lands on row 24 and -42 is
// written on the freshly opened row 25.
TEST(Write, WrapsPastColumn80AndScrollsFromTheLastRow) {
    HeadlessMachine m;
    ASSERT_EQ(m.Run([&] {
        Crt& crt = m->crt;
        crt.ClrScr();
        crt.Write(std::string(85, 'x'));
        EXPECT_EQ(m->video.text.cursorRow, 2);
        EXPECT_EQ(m->video.text.cursorColumn, 6);
        crt.GotoXY(1, 25);
        crt.WriteLn("last");
        crt.Write(int32_t{-42});
    }),
              0);
    EXPECT_EQ(m.Row(1), std::string(5, 'x'));  // row 1 scrolled away, row 2 moved up
    EXPECT_EQ(m.Row(23), "");
    EXPECT_EQ(m.Row(24), "last");
    EXPECT_EQ(m.Row(25), "-42");
    EXPECT_EQ(m->video.text.At(1, 25).attribute, 0x07);
}

TEST(GotoXY, OffScreenPositionsLeaveTheCursor) {
    HeadlessMachine m;
    ASSERT_EQ(m.Run([&] {
        m->crt.GotoXY(10, 5);
        // One step outside each edge of the 80 by 25 screen, then both coordinates negative. The
        // cursor is first moved to (10, 5), so a jump to the home position would show as well.
        for (auto [column, row] : {std::pair{0, 1}, {81, 1}, {1, 0}, {1, 26}, {-1, -1}}) {
            m->crt.GotoXY(static_cast<int16_t>(column), static_cast<int16_t>(row));
        }
    }),
              0);
    EXPECT_EQ(m->video.text.cursorColumn, 10);
    EXPECT_EQ(m->video.text.cursorRow, 5);
}

// KeyPressed must stay true between the two halves: the zero has been read but the scan code still
// waits. It turns false once 72 is taken.
TEST(ReadKey, AnExtendedKeyIsZeroThenItsScanCode) {
    HeadlessMachine m;
    m.host.TypeExtended(72);
    std::vector<int> seen;
    ASSERT_EQ(m.Run([&] {
        seen.push_back(m->crt.KeyPressed());
        seen.push_back(m->crt.ReadKey());
        seen.push_back(m->crt.KeyPressed());
        seen.push_back(m->crt.ReadKey());
        seen.push_back(m->crt.KeyPressed());
    }),
              0);
    EXPECT_EQ(seen, (std::vector<int>{1, 0, 1, 72, 0}));
}

// The write that meets the break still puts its own text on the screen, then ^C and a line end,
// and does not return to the program. Unlike a runtime error, a break leaves standard output
// empty.
TEST(Break, EndsAtTheNextWriteWithCaretCAndStatus255) {
    HeadlessMachine m;
    m.host.Type("xyz");
    bool afterWrite = false;
    const int status = m.Run([&] {
        m->crt.Write("before");
        m.host.RequestBreak();
        m->crt.Write("!");
        afterWrite = true;
    });
    EXPECT_EQ(status, 255);
    EXPECT_FALSE(afterWrite);
    EXPECT_EQ(m.Row(1), "before!^C");
    EXPECT_EQ(m->video.text.cursorRow, 2);
    EXPECT_EQ(m.host.stdoutText(), "");
}

// No key ever arrives, so without the break this loop would spin for good.
TEST(Break, EndsAWaitThatOnlyPollsKeyPressed) {
    HeadlessMachine m;
    // Nothing is typed: the headless host requests a break when the program starves.
    int polls = 0;
    const int status = m.Run([&] {
        while (!m->crt.KeyPressed())
            ++polls;
        m->crt.ReadKey();
    });
    EXPECT_EQ(status, 255);
    EXPECT_EQ(m.Row(1), "^C");
}

// The headless clock starts at zero and moves by the waits themselves, so the times can be
// compared exactly.
TEST(Delay, WaitsTheGivenMillisecondsAndZeroNotAtAll) {
    HeadlessMachine m;
    ASSERT_EQ(m.Run([&] {
        m->crt.Delay(0);
        EXPECT_EQ(m.host.NowMicros(), 0);
        m->crt.Delay(130);
        EXPECT_EQ(m.host.NowMicros(), 130'000);
    }),
              0);
}

}  // namespace
}  // namespace brakmor
