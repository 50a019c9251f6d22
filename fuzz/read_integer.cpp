// Typed lines into the integer ReadLn, and text of any kind into the number reader. A model of
// the line editor and a number reader built on std::from_chars say what the console must
// answer: the number, error 106, or a break once the typing runs out before a number is read.
#include <charconv>
#include <optional>
#include <string>
#include <string_view>

#include "display/crt.h"
#include "fuzz/fuzz_support.h"

namespace brakmor::fuzz {
namespace {

std::optional<int32_t> ModelNumber(std::string_view run) {
    size_t i = 0;
    bool negative = false;
    if (i < run.size() && (run[i] == '+' || run[i] == '-')) {
        negative = run[i] == '-';
        ++i;
    }
    const bool hexadecimal = i < run.size() && run[i] == '$';
    if (hexadecimal)
        ++i;
    const std::string_view digits = run.substr(i);
    if (digits.empty())
        return std::nullopt;
    uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(),
                                              magnitude, hexadecimal ? 16 : 10);
    if (error != std::errc{} || end != digits.data() + digits.size())
        return std::nullopt;
    if (hexadecimal) {
        if (magnitude > 0xFFFF'FFFFu)
            return std::nullopt;
        const auto pattern = static_cast<uint32_t>(magnitude);
        return static_cast<int32_t>(negative ? 0u - pattern : pattern);
    }
    if (magnitude > (negative ? 2'147'483'648u : 2'147'483'647u))
        return std::nullopt;
    return static_cast<int32_t>(negative ? -static_cast<int64_t>(magnitude)
                                         : static_cast<int64_t>(magnitude));
}

struct Expected {
    int status = 0;
    int32_t value = 0;
};

// The editor keeps printable characters and Tab, up to 126; Backspace erases one, Esc the line,
// Enter ends it; an extended key (0 and a scan code) and other control codes are dropped.
Expected ModelReadLn(std::string_view keys) {
    std::string line;
    for (size_t i = 0; i < keys.size(); ++i) {
        const auto code = static_cast<uint8_t>(keys[i]);
        if (code == 0) {
            ++i;
        } else if (code == 8) {
            if (!line.empty())
                line.pop_back();
        } else if (code == 27) {
            line.clear();
        } else if (code == 13) {
            const auto isBlank = [](char c) { return static_cast<uint8_t>(c) <= ' '; };
            size_t start = 0;
            while (start < line.size() && isBlank(line[start]))
                ++start;
            if (start < line.size()) {
                size_t end = start;
                while (end < line.size() && !isBlank(line[end]) && end - start < kMaxNumberRun)
                    ++end;
                const auto value = ModelNumber(std::string_view(line).substr(start, end - start));
                return value ? Expected{0, *value} : Expected{kInvalidNumericFormat, 0};
            }
            line.clear();
        } else if ((code >= ' ' || code == '\t') && line.size() < kMaxInputLine) {
            line += static_cast<char>(code);
        }
    }
    return {255, 0};  // the typing ran out: the headless host breaks
}

}  // namespace
}  // namespace brakmor::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace brakmor;
    const std::string keys(reinterpret_cast<const char*>(data), size);

    int32_t parsed = 0;
    const auto model = fuzz::ModelNumber(keys);
    FUZZ_CHECK(ParseInteger(keys, parsed) == model.has_value());
    FUZZ_CHECK(!model || parsed == *model);

    fuzz::Display display;
    display.host.Type(keys);
    int32_t value = 0;
    const int status = display.Run([&] { value = display.crt.ReadLnInteger(); });
    const fuzz::Expected expected = fuzz::ModelReadLn(keys);
    FUZZ_CHECK(status == expected.status);
    FUZZ_CHECK(status != 0 || value == expected.value);
    return 0;
}
