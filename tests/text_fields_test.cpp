// The one reader of whole numbers, the one reader of lines and the one way of quoting them.
#include "runtime/text_fields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brakmor {
namespace {

// Feeds fixed inputs to the number reader, the quoting function and the line reader and compares
// the results exactly. ReadNumber is checked first against explicit limits and then against the
// limits of its own type; it yields a value or a fault, and NumberProblem words such a fault as a
// message. LineReader is driven by repeated calls of Next, after which its line number,
// completeness and error prefix are read. The tests share no state, so each can run alone.
TEST(TextFields, AWholeNumberIsItsDigitsAndNothingElse) {
    constexpr NumberRules kPlain{};
    constexpr NumberRules kSigned{.sign = true};
    // Blanks are allowed around the number only: " -5\t" gives -5, while "- 5", with a blank after
    // the sign, stays malformed.
    constexpr NumberRules kBlanks{.sign = true, .blanks = true};
    // The base brings no prefix with it: in "0x4f" the x is not a hex digit, so the text is not a
    // number.
    constexpr NumberRules kHex{.base = 16};
    const struct {
        const char* text;
        NumberRules rules;
        int64_t low, high;
        std::optional<int64_t> value;
        NumberFault fault;
    } cases[] = {
        {"16", kPlain, 0, 100, 16, NumberFault::kNone},
        {"007", kPlain, 0, 100, 7, NumberFault::kNone},
        {"0", kPlain, 0, 100, 0, NumberFault::kNone},
        {"100", kPlain, 0, 100, 100, NumberFault::kNone},
        {"101", kPlain, 0, 100, std::nullopt, NumberFault::kOutOfRange},
        {"16abc", kPlain, 0, 100, std::nullopt, NumberFault::kNotNumber},
        {"abc", kPlain, 0, 100, std::nullopt, NumberFault::kNotNumber},
        {"", kPlain, 0, 100, std::nullopt, NumberFault::kEmpty},
        {"0x10", kPlain, 0, 100, std::nullopt, NumberFault::kNotNumber},
        {"+5", kSigned, -9, 9, std::nullopt, NumberFault::kNotNumber},
        {" 5", kPlain, 0, 9, std::nullopt, NumberFault::kNotNumber},
        {"5 ", kPlain, 0, 9, std::nullopt, NumberFault::kNotNumber},
        {"-5", kPlain, -9, 9, std::nullopt, NumberFault::kNotNumber},
        {"-5", kSigned, -9, 9, -5, NumberFault::kNone},
        {"-", kSigned, -9, 9, std::nullopt, NumberFault::kNotNumber},
        {"--5", kSigned, -9, 9, std::nullopt, NumberFault::kNotNumber},
        {"-10", kSigned, -9, 9, std::nullopt, NumberFault::kOutOfRange},
        {" -5\t", kBlanks, -9, 9, -5, NumberFault::kNone},
        {"  ", kBlanks, -9, 9, std::nullopt, NumberFault::kEmpty},
        {"- 5", kBlanks, -9, 9, std::nullopt, NumberFault::kNotNumber},
        {"99999999999999999999999", kPlain, 0, 100, std::nullopt, NumberFault::kOutOfRange},
        {"4f0c2d1e", kHex, 0, INT64_MAX, 0x4f0c2d1e, NumberFault::kNone},
        {"0x4f", kHex, 0, INT64_MAX, std::nullopt, NumberFault::kNotNumber},
        {"4g", kHex, 0, INT64_MAX, std::nullopt, NumberFault::kNotNumber},
    };
    for (const auto& c : cases) {
        const NumberField<int64_t> field = ReadNumber<int64_t>(c.text, c.low, c.high, c.rules);
        // Value and fault are checked together, so a faulty text must also leave the value empty.
        // The 23 nines overflow int64_t and must still count as out of range, not as malformed.
        EXPECT_EQ(field.value, c.value) << "'" << c.text << "'";
        EXPECT_EQ(field.fault, c.fault) << "'" << c.text << "'";
    }
}

// These calls pass no limits, so the type sets them: 4294967295 is the last uint32_t and
// 4294967296 is out of range.
TEST(TextFields, TheTypeBoundsTheNumberAndANegativeUnsignedIsOutOfRange) {
    EXPECT_EQ(ReadNumber<uint32_t>("4294967295").value, 4294967295u);
    EXPECT_EQ(ReadNumber<uint32_t>("4294967296").fault, NumberFault::kOutOfRange);
    // With a sign allowed "-1" is well formed, so the fault is the range; it must not wrap round
    // to 4294967295. Without the rule, the same text is not a number at all.
    EXPECT_EQ(ReadNumber<uint32_t>("-1", {.sign = true}).fault, NumberFault::kOutOfRange);
    EXPECT_EQ(ReadNumber<uint32_t>("-1").fault, NumberFault::kNotNumber);
    // 32768 does not fit int16_t, so reading the digits into the type first and negating
    // afterwards would lose this lowest value.
    EXPECT_EQ(ReadNumber<int16_t>("-32768", {.sign = true}).value, int16_t{-32768});
    EXPECT_EQ(ReadNumber<int16_t>("32768").fault, NumberFault::kOutOfRange);
    // Sixteen f digits fill all 64 bits, which a reader working through int64_t could not hold.
    EXPECT_EQ(ReadNumber<uint64_t>("ffffffffffffffff", {.base = 16}).value, UINT64_MAX);
    EXPECT_EQ(ReadNumber<int32_t>("2147483647").value, INT32_MAX);
    EXPECT_EQ(ReadNumber<int32_t>("2147483648").fault, NumberFault::kOutOfRange);
    EXPECT_EQ(ReadNumber<int32_t>("-5").fault, NumberFault::kNotNumber);  // no sign unless asked
}

TEST(TextFields, ANumberProblemQuotesTheTextAndNamesTheRange) {
    // A malformed number and one out of range get the same wording; only empty text differs,
    // having nothing to quote.
    EXPECT_EQ(NumberProblem("16abc", NumberFault::kNotNumber, 1, 1000),
              "'16abc' is not a whole number from 1 to 1000");
    EXPECT_EQ(NumberProblem("0", NumberFault::kOutOfRange, 1, 1000),
              "'0' is not a whole number from 1 to 1000");
    EXPECT_EQ(NumberProblem("", NumberFault::kEmpty, 1, 1000),
              "expected a whole number from 1 to 1000, found nothing");
}

// Exactly 80 bytes are quoted without dots, and the 81st brings them. With 79 letters and a
// two-byte character the text is 81 bytes long, so the quote stops at 79. A backslash is escaped
// too, as \x5C, so that an escape in the quote cannot be mistaken for literal text.
TEST(TextFields, AQuoteShowsAtMostTheFirst80BytesWithControlsEscaped) {
    const std::string long80(80, 'k');
    const struct {
        std::string text;
        std::string quoted;
    } cases[] = {
        {"1:d", "'1:d'"},
        {"\xFF\x01\\\x7F", "'\\xFF\\x01\\x5C\\x7F'"},
        {"M\xC3\xBCller \xE2\x98\xBA", "'M\xC3\xBCller \xE2\x98\xBA'"},
        {"\xC2\x85", "'\\xC2\\x85'"},  // a C1 control
        {"\xC3", "'\\xC3'"},           // half a character
        {long80, "'" + long80 + "'"},
        {long80 + "k", "'" + long80 + "'..."},
        // A character that would not fit whole is left out rather than cut.
        {std::string(79, 'k') + "\xC3\xBC", "'" + std::string(79, 'k') + "'..."},
        {std::string(15'000'000, 'x'), "'" + std::string(80, 'x') + "'..."},
    };
    // One text is 15 million bytes long, so a failure message shows just its start.
    for (const auto& c : cases)
        EXPECT_EQ(Quoted(c.text), c.quoted) << c.text.substr(0, 100);
}

TEST(TextFields, LinesEndWithLfOrCrLfAndKnowTheirNumbers) {
    const struct {
        const char* what;
        std::string text;
        std::vector<std::string> lines;
        // Tells whether the last line had its line end. Empty text has no lines and counts as
        // incomplete.
        bool lastComplete;
    } cases[] = {
        {"LF", "a\nb\n", {"a", "b"}, true},
        {"CR LF", "a\r\nb\r\n", {"a", "b"}, true},
        {"carriage returns before the end", "a\r\r\nb", {"a", "b"}, false},
        {"no end after the last line", "a\nb", {"a", "b"}, false},
        {"empty lines count", "\n\nc\n", {"", "", "c"}, true},
        {"a byte order mark at the start", "\xEF\xBB\xBFvolume = 5\n", {"volume = 5"}, true},
        {"only at the start", "a\n\xEF\xBB\xBF\n", {"a", "\xEF\xBB\xBF"}, true},
        {"a carriage return inside stays", "a\rb\n", {"a\rb"}, true},
        {"nothing", "", {}, false},
    };
    for (const auto& c : cases) {
        LineReader reader(c.text, "f.txt");
        std::vector<std::string> lines;
        std::string_view line;
        while (reader.Next(line)) {
            // The line is a view, so its bytes are copied before the next call of Next changes it.
            lines.emplace_back(line);
            // Numbers start at 1 and empty lines count, so the number equals the lines read so
            // far.
            EXPECT_EQ(reader.lineNumber(), static_cast<int>(lines.size())) << c.what;
        }
        EXPECT_EQ(lines, c.lines) << c.what;
        EXPECT_EQ(reader.complete(), c.lastComplete) << c.what;
        EXPECT_TRUE(reader.atEnd()) << c.what;
    }
}

TEST(TextFields, ABadLineIsReportedAsFileColonLine) {
    LineReader reader("ok\nbad\n", "settings.conf");
    std::string_view line;
    reader.Next(line);
    reader.Next(line);
    EXPECT_EQ(reader.Problem("expected \"key = value\""),
              "settings.conf:2: expected \"key = value\"");
    EXPECT_EQ(LineProblem("best.txt", 7, "what"), "best.txt:7: what");
}

}  // namespace
}  // namespace brakmor
