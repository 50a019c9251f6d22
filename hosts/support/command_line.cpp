// The programs' command lines; see command_line.h.
#include "hosts/support/command_line.h"

#include <sstream>

#ifndef BRAKMOR_VERSION
#error "BRAKMOR_VERSION is set by the build"
#endif

namespace brakmor {
namespace {

// Gives a CLI11 app its name, version flag and help layout. SetUpCommandLine installs HelpLayout,
// whose overrides CLI11 calls when it prints help; make_option builds one entry from the name, the
// value's name and the description. Descriptions go through WrapText, which ends its lines with a
// line feed itself, so make_option adds none after it.
constexpr size_t kNameColumn = 26;  // where descriptions begin

class HelpLayout final : public CLI::Formatter {
public:
    std::string make_description(const CLI::App* app) const override {
        const std::string text = app->get_description();
        return text.empty() ? std::string() : WrapText(text, kHelpWidth, 0) + "\n";
    }

    std::string make_option_name(const CLI::Option* option, bool positional) const override {
        std::string name = CLI::Formatter::make_option_name(option, positional);
        for (size_t comma = name.find(','); comma != std::string::npos;
             comma = name.find(',', comma + 2)) {
            // The search resumes two past the comma, beyond the blank just put in: "-h,--help"
            // becomes "-h, --help".
            name.insert(comma + 1, " ");
        }
        return name;
    }

    // The value's name alone: what it excludes, needs or checks is left to the description.
    std::string make_option_opts(const CLI::Option* option) const override {
        if (!option->get_option_text().empty()) {
            return " " + option->get_option_text();
        }
        // A type size of 0 is a flag, which takes no value to name.
        if (option->get_type_size() == 0) {
            return {};
        }
        std::string type = option->get_type_name();
        // CLI11 appends the checks after a colon, so "INT:INT in [1 - 5]" is cut to "INT"; without
        // a colon the whole name stays.
        type = type.substr(0, type.find(':'));
        return type.empty() ? std::string() : " " + type;
    }

    std::string make_option(const CLI::Option* option, bool positional) const override {
        std::string name = "  " + make_option_name(option, positional);
        if (!positional) {
            name += make_option_opts(option);
        }
        std::string description = option->get_description();
        if (!option->get_default_str().empty() && option->get_option_text().empty()) {
            description += " (default: " + option->get_default_str() + ")";
        }
        if (description.empty()) {
            return name + "\n";
        }
        // At least two blanks must part name and description: 24 characters, the leading two
        // included, still fit beside it, 25 push the description under the name.
        const bool own = name.size() + 2 > kNameColumn;
        std::string text = own ? name + "\n" + std::string(kNameColumn, ' ')
                               : name + std::string(kNameColumn - name.size(), ' ');
        return text + WrapText(description, kHelpWidth, kNameColumn);
    }
};

}  // namespace

std::string WrapText(const std::string& text, size_t width, size_t indent) {
    // Keeps the unsigned subtraction from wrapping when the indent reaches the width; a room of 1
    // puts each word on its own line. Width 80 and indent 26 leave 54.
    const size_t room = width > indent + 1 ? width - indent : 1;
    std::string out;
    std::istringstream paragraphs(text);
    std::string paragraph;
    bool firstLine = true;
    while (std::getline(paragraphs, paragraph)) {
        std::istringstream words(paragraph);
        std::string word;
        std::string line;
        const auto flush = [&] {
            // Empty lines get no indent, so they carry no trailing blanks.
            out += (firstLine || line.empty() ? std::string() : std::string(indent, ' ')) + line +
                   "\n";
            firstLine = false;
            line.clear();
        };
        bool any = false;
        while (words >> word) {
            any = true;
            if (!line.empty() && line.size() + 1 + word.size() > room) {
                flush();
            }
            line += (line.empty() ? "" : " ") + word;
        }
        // Writes the last, unfilled line or keeps an empty one; a paragraph of blanks alone yields
        // nothing.
        if (any || paragraph.empty()) {
            flush();
        }
    }
    return out;
}

std::string VersionLine(const std::string& command) {
    // The literals are joined at compile time, so BRAKMOR_VERSION must be a quoted string.
    return command + " " BRAKMOR_VERSION;
}

void SetUpCommandLine(CLI::App& app, const std::string& command) {
    app.name(command);
    app.formatter(std::make_shared<HelpLayout>());
    app.set_help_flag("-h,--help", "Print this help and end");
    app.set_version_flag("--version", VersionLine(command), "Print the program's version and end");
}

}  // namespace brakmor
