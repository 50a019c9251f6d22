// The time of day as the console's clock gives it.
#include "hosts/support/time_of_day.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace brakmor {
namespace {

// Converts three instants of one day with TimeOfDayAt under the UTC zone, so that the expected
// hours do not depend on the machine's own zone. TZ is process-wide, so it is put back at the end.
TEST(TimeOfDay, HoursMinutesSecondsAndHundredthsCut) {
    const char* previous = std::getenv("TZ");
    // Copied now, because setenv may invalidate the pointer from getenv.
    const std::string saved = previous != nullptr ? previous : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    using std::chrono::milliseconds;
    const auto midnight = std::chrono::sys_days{std::chrono::year{2026} / 12 / 25};
    struct Case {
        milliseconds since;
        TimeOfDay expected;
    };
    // 987 ms gives 98 hundredths, not 99; rounding the last case up would leave the day.
    for (const Case& c : std::vector<Case>{
             {milliseconds(0), {0, 0, 0, 0}},
             {milliseconds(((13 * 60 + 45) * 60 + 7) * 1000 + 987), {13, 45, 7, 98}},
             {milliseconds(86'399'999), {23, 59, 59, 99}},
         }) {
        const TimeOfDay got = TimeOfDayAt(midnight + c.since);
        // EXPECT, unlike ASSERT, lets a failing case go on to restore TZ.
        EXPECT_EQ(got.hour, c.expected.hour) << c.since.count();
        EXPECT_EQ(got.minute, c.expected.minute) << c.since.count();
        EXPECT_EQ(got.second, c.expected.second) << c.since.count();
        EXPECT_EQ(got.hundredths, c.expected.hundredths) << c.since.count();
    }
    if (previous != nullptr)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

}  // namespace
}  // namespace brakmor
