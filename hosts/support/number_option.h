// Whole-number options of the programs' command lines (CLI11), read by the one reader of whole
// numbers (runtime/text_fields.h): digits only, a '-' only where the range goes below 0, no
// blanks, no "0x", nothing empty. CLI11's own conversion also takes "0x10", "1e3" and "" (an
// unset number); this check runs first, so that it only ever sees plain digits. Header only:
// the programs that link CLI11 include it.
#pragma once

#include <CLI/CLI.hpp>
#include <concepts>
#include <string>

#include "runtime/text_fields.h"

namespace brakmor {

// The check of a whole-number option from `low` to `high`. Its refusal quotes the text and says
// `expected` ("a tick number of 1 or more"), or else the range.
template <std::integral Number>
CLI::Validator WholeNumberOption(Number low, Number high, std::string expected = {}) {
    return CLI::Validator(
        [low, high, expected](std::string& text) -> std::string {
            const NumberField<Number> field =
                ReadNumber<Number>(text, low, high, {.sign = low < 0});
            if (field)
                return {};
            if (!expected.empty())
                return Quoted(text) + " is not " + expected;
            return NumberProblem(text, field.fault, static_cast<std::intmax_t>(low),
                                 static_cast<std::intmax_t>(high));
        },
        "");
}

}  // namespace brakmor
