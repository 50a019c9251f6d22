// Files of any content as the player's settings file. Every line the reader cannot use is named
// with the file and one of its lines; what it makes of the rest is written out as a file that
// reads back the same without a complaint and no larger than it reads, and writing that again
// changes nothing.
#include "hosts/user/settings.h"

#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"

namespace {

constexpr std::string_view kFileName = "fuzz.conf";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace brakmor;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ParsedSettings parsed = ParseSettings(text, kFileName);
    int lines = 1;
    for (const char c : text)
        lines += c == '\n';
    for (const SettingsProblem& problem : parsed.problems) {
        FUZZ_CHECK(problem.line >= 1 && problem.line <= lines);
        FUZZ_CHECK(problem.message.starts_with(std::string(kFileName) + ":" +
                                               std::to_string(problem.line) + ": "));
    }
    const UserSettings& s = parsed.settings;
    FUZZ_CHECK(s.volume >= 0 && s.volume <= kMaxVolume);
    FUZZ_CHECK(s.display >= 0 && s.display <= kMaxSettingsDisplay);
    FUZZ_CHECK(s.ticksPerSecond >= 1 && s.ticksPerSecond <= 1000);
    FUZZ_CHECK(s.windowWidth.has_value() == s.windowHeight.has_value());
    const std::string written = FormatSettings(s, parsed.keptLines);
    FUZZ_CHECK(written.size() <= kMaxSettingsBytes);
    const ParsedSettings again = ParseSettings(written, kFileName);
    FUZZ_CHECK(again.problems.empty());
    FUZZ_CHECK(again.settings == s);
    FUZZ_CHECK(FormatSettings(again.settings, again.keptLines) == written);
    return 0;
}
