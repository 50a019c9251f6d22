// Brakmor to play: opens the game window on the SDL host, builds the machine on it and runs
// the program; its exit status is the program's. At the end the window stays and offers another
// game (hosts/support/end_screen.h), unless --exit-at-end or a replay ends with the game. --help
// prints the options and the controls and ends with 0, --version the version. Options record a game
// or play one back; a recording that cannot be read or written is reported before the window opens,
// and so is a pace it cannot use; both end with 2. Every other argument is ignored. The window
// opens as the user's settings file says, and every finished game is kept in the recordings of
// the best games when it makes their table (session.h); --scores prints that table, --replay-best N
// plays one of its games.

// SDL's own entry point where the system has one (SDL2main on Windows): main is renamed
// SDL_main there and gets the command line in UTF-8.
#include <SDL_main.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "game/machine.h"
#include "game/program.h"
#include "game/recording.h"
#include "game/recording_file.h"
#include "game/state_json.h"
#include "hosts/sdl/sdl_host.h"
#include "hosts/sdl/sdl_x11.h"
#include "hosts/support/command_line.h"
#include "hosts/support/number_option.h"
#include "hosts/user/end_report.h"
#include "hosts/user/session.h"
#include "runtime/file_service.h"

namespace {

constexpr const char* kControls =
    "Type the accelerator at the prompt (0 is the standard speed) and Enter, read the mission,\n"
    "press a key. The clock runs down from 1000; 10000 points win.\n"
    "\n"
    "Keys:\n"
    "  a / d             steer left / right\n"
    "  w                 stop\n"
    "  Enter             fire\n"
    "  Esc               give up\n"
    "  in play also: left / right arrow steer, down arrow stops, Space fires, and A, D, W\n"
    "                    (Shift or Caps Lock) count as a, d, w (extra-keys = no turns these off)\n"
    "  F9 / F10          volume a step (10 %) down / up\n"
    "  F11               sound off and on (the music goes on silently)\n"
    "  P, F1, Pause      pause; any key or a click resumes (the key is not typed)\n"
    "  Alt+Enter         fullscreen on and off\n"
    "  PrintScreen, F12  screenshot\n"
    "  Ctrl+C, Ctrl+Break, closing the window: end at once, also while paused\n"
    "  at the end        Enter: a new game in the same window; Esc or closing the window:\n"
    "                    end, with the last game's status (not after a replay or with\n"
    "                    --exit-at-end, which end with their game)\n"
    "\n"
    "The game also pauses when its window loses the focus or is minimised, and when the\n"
    "gamepad in use is unplugged; coming back to the window alone does not resume.\n"
    "\n"
    "Gamepad (any number; the first one that moves is used):\n"
    "  D-pad or left stick left / right   steer (a / d); letting go stops (w)\n"
    "  B                                  stop (w)\n"
    "  A                                  fire (Enter)\n"
    "  Back / Select                      give up (Esc)\n"
    "  Start                              pause; any button resumes\n"
    "  at the prompt: A or Start          standard speed (0 and Enter)\n"
    "  mission text and result: any button goes on (Enter)\n"
    "  at the end: A a new game (Enter), Back / Select end (Esc)\n"
    "\n"
    "Settings: $XDG_CONFIG_HOME/brakmor/settings.conf (else ~/.config/brakmor/settings.conf)\n"
    "keeps the window's size, place and display, fullscreen, the volume, mute, the pace and the\n"
    "extra keys; an option given here counts for this run only. Best games: the ten best\n"
    "finished games with their recordings in $XDG_DATA_HOME/brakmor/games (else\n"
    "~/.local/share/brakmor/games).\n";

constexpr int kUsageError = 2;

// The end of a run that only prints (the help, the table): 0 if all of it got to the standard
// output, else said, and 2.
int Printed() {
    if (brakmor::FlushStandardOutput()) {
        std::fprintf(stderr, "brakmor: cannot write to the standard output\n");
        return 2;
    }
    return 0;
}

// --scores: the table, or why it cannot be read (not an empty table: the games are there).
int PrintScores(const brakmor::BestGamesFolder& bestGames) {
    bool unreadable = false;
    const brakmor::BestGamesTable table = bestGames.Load(&unreadable);
    if (unreadable) {
        return 2;
    }
    std::fputs(brakmor::ScoresText(table, bestGames.folder()).c_str(), stdout);
    return Printed();
}

// The game's end told beyond its own report: under it, on standard error, the German line that
// says what helps, and the report itself there too when no terminal shows standard output (a
// session log keeps standard error).
brakmor::EndReport TellEnd(const brakmor::Machine& machine) {
    const auto& ending = machine.runtime.ending();
    if (!ending) {
        return {};
    }
    std::error_code error;
    const brakmor::EndReport told =
        brakmor::ExplainEnd(*ending, std::filesystem::current_path(error).string());
    // The graphics library's message went to standard error already.
    if (ending->errorLocation && ::isatty(STDOUT_FILENO) == 0) {
        std::fprintf(stderr, "brakmor: %s\n", told.report.c_str());
    }
    if (!told.advice.empty()) {
        std::fprintf(stderr, "brakmor: %s\n", told.advice.c_str());
    }
    return told;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Brakmor: stop the invasion fleet from your submarine."};
    brakmor::SetUpCommandLine(app, "brakmor");
    app.footer(kControls);
    app.allow_extras();
    std::string recordPath;
    std::string replayPath;
    auto* recordOption = app.add_option("--record", recordPath,
                                        "Write a recording of the first game to FILE as it is "
                                        "played")
                             ->option_text("FILE");
    app.add_option(
           "--replay", replayPath,
           "Play the recording FILE back, then end; until the result the keyboard gives only "
           "Esc (give up), Ctrl+C, Alt+Enter, pause and screenshot. Not with --record")
        ->option_text("FILE")
        ->excludes(recordOption);
    std::optional<uint32_t> seed;
    app.add_option("--seed", seed,
                   "Play the fleet of the random seed N (0 to 4294967295, the number a "
                   "recording's seed line holds) instead of one from the time of day, in every "
                   "game of the window. Not with --replay")
        ->type_name("N")
        ->check(brakmor::WholeNumberOption<uint32_t>(0, UINT32_MAX))
        ->excludes("--replay");
    bool exitAtEnd = false;
    app.add_flag("--exit-at-end", exitAtEnd,
                 "End the program when the game ends, as a replay does, instead of offering "
                 "another game in the same window (for scripts and tests)");
    bool printState = false;
    app.add_flag("--state", printState,
                 "At the end print the final game state as one line of JSON, to compare a game "
                 "with its replay");
    int64_t ticksPerSecond = brakmor::kGameTicksPerSecond;
    app.add_option("--ticks-per-second", ticksPerSecond,
                   "The game's pace, " + std::to_string(brakmor::kMinGameTicksPerSecond) + " to " +
                       std::to_string(brakmor::kMaxGameTicksPerSecond) +
                       " game ticks a second; twice the display's refresh rate (120 on a 60 Hz "
                       "screen) moves everything evenly, and the whole game, clock included, "
                       "runs faster or slower with it")
        ->capture_default_str()
        ->check(brakmor::WholeNumberOption(brakmor::kMinGameTicksPerSecond,
                                           brakmor::kMaxGameTicksPerSecond))
        ->type_name("N");
    std::optional<int> volume;
    app.add_option("--volume", volume, "The speaker's volume for this run, 0 to 100 per cent")
        ->check(brakmor::WholeNumberOption(0, 100))
        ->type_name("N");
    bool mute = false;
    app.add_flag("--mute", mute, "Start with the sound off (F11 turns it on)");
    bool printScores = false;
    auto* scoresOption =
        app.add_flag("--scores", printScores, "Print the table of the ten best games and end");
    std::optional<int> replayBest;
    app.add_option("--replay-best", replayBest,
                   "Play back the N-th game of the best games' table (1 is the best, up to 10), "
                   "then end. Not with --record, --replay or --scores")
        ->check(brakmor::WholeNumberOption(1, static_cast<int>(brakmor::kBestGamesKept)))
        ->type_name("N")
        ->excludes(scoresOption)
        ->excludes("--replay")
        ->excludes(recordOption);
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& done) {  // --help, --version
        app.exit(done);
        return Printed();
    } catch (const CLI::ParseError& error) {
        std::fprintf(stderr, "brakmor: %s\nRun brakmor --help for the options.\n", error.what());
        return kUsageError;
    }
    // The game itself takes no arguments, so one it does not know is passed over; said aloud,
    // a mistyped option is not taken for a game that ignored it.
    for (const std::string& extra : app.remaining()) {
        std::fprintf(stderr, "brakmor: ignoring '%s' (brakmor --help lists the options)\n",
                     extra.c_str());
    }
    const brakmor::Environment environment = brakmor::ProcessEnvironment();
    brakmor::BestGamesFolder bestGames(brakmor::GamesFolderPath(environment));
    if (printScores || replayBest) {
        if (!bestGames.available()) {
            std::fprintf(stderr, "brakmor: no home folder (HOME) to keep the best games in\n");
            return 2;
        }
    }
    if (printScores) {
        return PrintScores(bestGames);
    }
    // Each game of the window is a session of its own; --record holds the first.
    auto session = std::make_unique<brakmor::RunSession>("brakmor");
    if ((replayBest && !session->ReplayBest(bestGames, *replayBest)) ||
        (!replayPath.empty() && !session->Replay(brakmor::PathFromUtf8(replayPath)))) {
        return brakmor::kRunRefused;
    }
    if (!recordPath.empty() && !session->Record(brakmor::PathFromUtf8(recordPath))) {
        return brakmor::kRunRefused;
    }
    // Every game played (not one watched) is recorded for the best games' table, where it has
    // no recording of the user's to be copied from.
    if (!session->KeepAmongBest(bestGames)) {
        return brakmor::kRunRefused;
    }
    const bool endScreen = !exitAtEnd && session->replay() == nullptr;
    // The settings as the file has them; an option on the command line counts for this run.
    brakmor::SettingsStore settingsStore(brakmor::SettingsFilePath(environment));
    brakmor::UserSettings runSettings = settingsStore.saved();
    if (volume) {
        runSettings.volume = *volume;
    }
    if (mute) {
        runSettings.muted = true;
    }
    const std::optional<int64_t> chosenPace =
        app.count("--ticks-per-second") != 0 ? std::optional(ticksPerSecond) : std::nullopt;
    const auto prepare = [&](brakmor::RunSession& game) {
        game.SetSeed(seed);
        game.SetPace(chosenPace, runSettings.ticksPerSecond);
    };
    prepare(*session);

    // Every path given has been read or made absolute by now.
    brakmor::EnterDataFolder();
    std::unique_ptr<brakmor::SdlHost> host;
    try {
        host = std::make_unique<brakmor::SdlHost>(runSettings);
    } catch (const brakmor::SdlHostError& error) {
        std::fprintf(stderr, "brakmor: %s\n%s", error.what(), brakmor::DisplayAdvice().c_str());
        // Started from a menu, nobody reads standard error: where a display answers at all, a
        // box says it.
        if (::isatty(STDERR_FILENO) == 0 && brakmor::XDisplayAnswers()) {
            brakmor::ShowReportBox(nullptr,
                                   "Brakmor kann kein Fenster \xC3\xB6"
                                   "ffnen.\n\n" +
                                       std::string(error.what()));
        }
        return 1;
    }
    // What the user changes is saved at once; what an option chose for the run is not.
    const auto hostSettings = [&] {
        brakmor::UserSettings now = runSettings;
        host->SaveCurrent(now);
        return now;
    };
    settingsStore.Opened(hostSettings(), host->placedAsSaved());
    host->onSettingsChange = [&] { settingsStore.Save(hostSettings()); };
    try {
        std::unique_ptr<brakmor::Machine> machine;
        for (;;) {
            // The machine is large and lives on the heap; it goes before the host it runs on.
            // The window shows the last game until the next one's screen is attached.
            auto next = std::make_unique<brakmor::Machine>(*host);
            host->AttachVideo(next->video);
            machine = std::move(next);
            host->onGraphicsClosed = [&] {
                const int place = session->GameEnded(machine->game, brakmor::LocalDateNow());
                if (place != 0) {
                    host->KeepResultNote(brakmor::PlaceNote(place));
                }
            };
            const int status = brakmor::RunBrakmor(*machine, session->options());
            settingsStore.Save(hostSettings());
            if (printState &&
                (std::printf("%s\n", brakmor::GameStateJson(machine->game).c_str()) < 0 ||
                 brakmor::FlushStandardOutput())) {
                std::fprintf(stderr, "brakmor: cannot write the state to the standard output\n");
                session->OutputFailed();
            }
            const int ending = session->Finish(status);
            constexpr int kBreakStatus = 255;
            if (status == kBreakStatus) {
                return ending;  // broken off: at once
            }
            const brakmor::EndReport told = TellEnd(*machine);
            if (!endScreen) {
                // An error report on standard output is lost on a desktop that started the game
                // from its menu: shown in a box too, unless a terminal shows it already.
                if (!told.report.empty() && ::isatty(STDOUT_FILENO) == 0) {
                    host->ShowReport(told.report + "\n\n" + told.advice);
                }
                return ending;
            }
            switch (host->AwaitEndChoice(told.report, told.advice)) {
                case brakmor::EndChoice::Break:
                    return kBreakStatus;
                case brakmor::EndChoice::Quit:
                case brakmor::EndChoice::None:
                    return ending;
                case brakmor::EndChoice::PlayAgain:
                    break;
            }
            // A new game: the same settings, a recording of the best games' own.
            host->PrepareNextGame();
            session = std::make_unique<brakmor::RunSession>("brakmor");
            session->KeepAmongBest(bestGames);
            prepare(*session);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "brakmor: %s\n", error.what());
        return 1;
    }
}
