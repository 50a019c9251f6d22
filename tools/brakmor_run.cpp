// brakmor-run: the real program flow on the headless host, on virtual time, as fast as the
// machine allows. It types the prompt line, answers the mission text's key wait with a blank
// and the final line with Enter, feeds keys by tick, and reports what the run left behind.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "display/png_file.h"
#include "display/screen_image.h"
#include "game/program.h"
#include "hosts/headless/headless_host.h"
#include "runtime/cp437.h"

namespace {

using namespace brakmor;

// "120:d 300:Enter 900:Esc ext:72" style scripts: keys waiting before a tick's key step.
std::multimap<int32_t, std::string> ParseKeyScript(const std::string& script) {
    static const std::map<std::string, std::string> kNamedKeys = {
        {"Enter", "\r"}, {"Esc", "\x1b"}, {"Backspace", "\b"}, {"Tab", "\t"}, {"Space", " "}};
    std::multimap<int32_t, std::string> keys;
    std::istringstream words(script);
    std::string word;
    while (words >> word) {
        const size_t colon = word.find(':');
        if (colon == std::string::npos || colon == 0) {
            throw CLI::ValidationError("--keys", "'" + word + "' is not TICK:KEY");
        }
        int32_t tick = 0;
        try {
            size_t used = 0;
            tick = std::stoi(word.substr(0, colon), &used);
            if (used != colon || tick < 1)
                throw std::invalid_argument("tick");
        } catch (const std::exception&) {
            throw CLI::ValidationError("--keys", "'" + word + "' has no tick number of 1 or more");
        }
        const std::string name = word.substr(colon + 1);
        std::string codes;
        if (const auto named = kNamedKeys.find(name); named != kNamedKeys.end()) {
            codes = named->second;
        } else if (name.rfind("ext:", 0) == 0) {
            int scan = -1;
            try {
                scan = std::stoi(name.substr(4));
            } catch (const std::exception&) {
            }
            if (scan < 0 || scan > 255) {
                throw CLI::ValidationError("--keys", "'" + word + "' needs a scan code 0 to 255");
            }
            codes = std::string(1, '\0') + static_cast<char>(scan);
        } else {
            codes = Utf8ToCp437(name);
            if (codes.size() != 1) {
                throw CLI::ValidationError("--keys",
                                           "'" + name + "' is not a key name or one character");
            }
        }
        keys.emplace(tick, codes);
    }
    return keys;
}

bool WriteScreenPng(const Video& video, const std::string& path, std::string& error) {
    std::vector<Rgb> screen(kScreenPixels);
    DrawScreenImage(video, std::span<Rgb, kScreenPixels>(screen.data(), kScreenPixels));
    return WritePng(path, kScreenWidth, kScreenHeight, screen, error);
}

// The fields of GameState as JSON members, without the braces, for --state and --trace-state.
std::string StateFields(const GameState& g) {
    const int32_t whole = g.clock / 10;
    const int32_t tenth = g.clock % 10;
    std::ostringstream clock;
    if (g.clock < 0)
        clock << '-';
    clock << (whole < 0 ? -whole : whole) << '.' << (tenth < 0 ? -tenth : tenth);
    std::ostringstream out;
    out << "\"accelerator\":" << g.accelerator << ",\"bonusGiven\":" << g.bonusGiven
        << ",\"shipDirection\":" << g.shipDirection << ",\"shipX\":" << g.shipX
        << ",\"shipY\":" << g.shipY << ",\"playerX\":" << g.playerX << ",\"playerY\":" << g.playerY
        << ",\"torpedoX\":" << g.torpedoX << ",\"torpedoY\":" << g.torpedoY
        << ",\"shipKind\":" << g.shipKind << ",\"movingRight\":" << g.movingRight
        << ",\"movingLeft\":" << g.movingLeft << ",\"torpedoActive\":" << g.torpedoActive
        << ",\"score\":" << g.score << ",\"chargeActive\":" << g.chargeActive
        << ",\"chargeX\":" << g.chargeX << ",\"chargeY\":" << g.chargeY
        << ",\"clock\":" << clock.str();
    return out.str();
}

std::string StateJson(const GameState& g) {
    return "{" + StateFields(g) + "}";
}

std::string ScreenText(const Video& video) {
    std::string out;
    for (int row = 1; row <= kTextRows; ++row) {
        std::string line;
        for (int column = 1; column <= kTextColumns; ++column) {
            line += static_cast<char>(video.text.At(column, row).character);
        }
        line.erase(line.find_last_not_of(' ') + 1);
        out += Cp437ToUtf8(line) + "\n";
    }
    return out;
}

class Runner final : public TickObserver {
public:
    Runner(HeadlessHost& host, std::multimap<int32_t, std::string> keys, int32_t lastTick,
           std::map<int32_t, std::vector<std::string>> pictures, bool traceState)
        : host_(host),
          keys_(std::move(keys)),
          lastTick_(lastTick),
          pictures_(std::move(pictures)),
          traceState_(traceState) {}

    void BeforeTick(Machine& /*machine*/, int32_t tick) override {
        const auto [first, last] = keys_.equal_range(tick);
        for (auto it = first; it != last; ++it)
            host_.Type(it->second);
    }

    void AfterTick(Machine& machine, int32_t tick) override {
        if (traceState_) {
            std::cout << "{\"tick\":" << tick << "," << StateFields(machine.game) << "}\n";
        }
        if (const auto wanted = pictures_.find(tick); wanted != pictures_.end()) {
            for (const std::string& path : wanted->second) {
                std::string error;
                if (!WriteScreenPng(machine.video, path, error)) {
                    std::cerr << "brakmor-run: cannot write " << path << ": " << error << "\n";
                }
            }
        }
        if (tick == lastTick_) {
            machine.runtime.Halt(0);
        }
    }

private:
    HeadlessHost& host_;
    std::multimap<int32_t, std::string> keys_;
    int32_t lastTick_;
    std::map<int32_t, std::vector<std::string>> pictures_;
    bool traceState_;
};

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "Runs Brakmor's real program flow on a headless host with virtual time. The prompt line "
        "and Enter are typed first, the mission text is answered with a blank and the final line "
        "with Enter; tick 1 is the first game tick. Exits with the program's exit status."};
    std::string prompt = "0";
    std::optional<uint32_t> seed;
    std::string keyScript;
    int32_t lastTick = 0;
    bool printState = false;
    bool traceState = false;
    bool printScreen = false;
    bool traceSpeaker = false;
    std::vector<std::string> pngRequests;
    std::string dataDir = ".";
    app.add_option("--prompt", prompt, "The line typed at the accelerator prompt; \\t types a Tab")
        ->capture_default_str();
    app.add_option("--seed", seed, "The random seed, instead of one from the time of day");
    app.add_option("--keys", keyScript,
                   "Keys by tick, e.g. '120:d 300:Enter 900:Esc'; names Enter, Esc, Backspace, "
                   "Tab, Space, one character, or ext:N for an extended key with scan code N");
    app.add_option("--ticks", lastTick, "Stop after this tick instead of playing to the end")
        ->check(CLI::PositiveNumber);
    app.add_flag("--state", printState, "Print the final GameState as one JSON object");
    app.add_flag(
        "--trace-state", traceState,
        "Print the GameState after every tick, one JSON object a line with \"tick\" first");
    app.add_flag("--screen", printScreen, "Print the text screen as 25 lines of UTF-8");
    app.add_flag("--trace-speaker", traceSpeaker, "Print every speaker change with its time");
    app.add_option("--png", pngRequests,
                   "TICK:FILE, a PNG of the screen after that tick (repeatable)");
    app.add_option("--data", dataDir, "The folder of the data files")
        ->check(CLI::ExistingDirectory);
    std::multimap<int32_t, std::string> keys;
    std::map<int32_t, std::vector<std::string>> pictures;
    try {
        app.parse(argc, argv);
        keys = ParseKeyScript(keyScript);
        for (const std::string& request : pngRequests) {
            const size_t colon = request.find(':');
            int32_t tick = 0;
            try {
                tick = colon == std::string::npos ? 0 : std::stoi(request.substr(0, colon));
            } catch (const std::exception&) {
            }
            if (tick < 1 || colon + 1 >= request.size()) {
                throw CLI::ValidationError("--png", "'" + request + "' is not TICK:FILE");
            }
            pictures[tick].push_back(std::filesystem::absolute(request.substr(colon + 1)).string());
        }
    } catch (const CLI::ParseError& error) {
        return app.exit(error);
    }
    if (::chdir(dataDir.c_str()) != 0) {
        std::cerr << "brakmor-run: cannot change to " << dataDir << "\n";
        return 2;
    }

    HeadlessHost host;
    host.SetWhenStarved(HeadlessHost::WhenStarved::Enter);
    std::string promptKeys = Utf8ToCp437(prompt);
    for (size_t tab = promptKeys.find("\\t"); tab != std::string::npos;
         tab = promptKeys.find("\\t", tab))
        promptKeys.replace(tab, 2, "\t");
    host.Type(promptKeys + "\r ");
    Runner runner(host, std::move(keys), lastTick, std::move(pictures), traceState);
    auto machine = std::make_unique<Machine>(host);
    RunOptions options;
    options.observer = &runner;
    options.seed = seed;
    const int status = RunBrakmor(*machine, options);

    std::cout << host.stdoutText();
    std::cerr << host.stderrText();
    if (printState)
        std::cout << StateJson(machine->game) << "\n";
    if (printScreen)
        std::cout << ScreenText(machine->video);
    if (traceSpeaker) {
        for (const auto& change : host.speakerChanges()) {
            std::cout << "speaker " << change.micros << " "
                      << (change.divisor == 0 ? std::string("off") : std::to_string(change.divisor))
                      << "\n";
        }
    }
    return status;
}
