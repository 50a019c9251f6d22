// Decimal numbers as the hosts read them.
#include "runtime/decimal_number.h"

#include <gtest/gtest.h>

#include <string>

namespace brakmor {
namespace {

// Each row is parsed on its own, and the two failures next to the limit, 4294967296 here and
// 2147483648 below, show that overflow is refused rather than wrapped.
TEST(ParseDecimal, DigitsThatFitAndNothingElse) {
    struct Case {
        const char* text;
        bool reads;
        uint32_t value;
    };
    for (const Case& c : std::vector<Case>{
             {"0", true, 0},
             {"007", true, 7},
             {"4294967295", true, 4294967295u},
             {"4294967296", false, 0},
             {"", false, 0},
             {"+1", false, 0},
             {"-1", false, 0},
             {" 1", false, 0},
             {"1 ", false, 0},
             {"0x10", false, 0},
             {"12a", false, 0},
         }) {
        // No row expects 99, so a failed parse that stored 0 or a partial result would show.
        uint32_t value = 99;
        EXPECT_EQ(ParseDecimal(c.text, value), c.reads) << c.text;
        EXPECT_EQ(value, c.reads ? c.value : 99) << c.text << ": left as it was on failure";
    }
    // The limit follows the output type: 2147483648 fits a uint32_t but not this int32_t. A minus
    // sign is refused even though the type could hold -5.
    int32_t tick = 0;
    EXPECT_FALSE(ParseDecimal("-5", tick));
    EXPECT_TRUE(ParseDecimal("2147483647", tick));
    EXPECT_FALSE(ParseDecimal("2147483648", tick));
}

}  // namespace
}  // namespace brakmor
