// The user's files on the desktop; see session.h.
#include "hosts/user/session.h"

#include <chrono>
#include <ctime>
#include <system_error>

#include "hosts/user/player_files.h"

namespace brakmor {
namespace {

void Say(const std::string& message) {
    std::fprintf(stderr, "brakmor: %s\n", message.c_str());
}

}  // namespace

SettingsStore::SettingsStore(std::optional<std::filesystem::path> path) : path_(std::move(path)) {
    if (!path_) {
        writable_ = false;  // no home folder: nothing is kept
        return;
    }
    const FileText file = ReadWholeFile(*path_, kMaxSettingsBytes);
    exists_ = file.exists;
    if (!file.problem.empty()) {
        Say(file.problem + "; the settings are at their defaults and not saved this time");
        writable_ = false;
        return;
    }
    ParsedSettings parsed = ParseSettings(file.text, path_->string());
    for (const SettingsProblem& problem : parsed.problems) {
        Say(problem.message);
    }
    saved_ = parsed.settings;
    keptLines_ = std::move(parsed.keptLines);
}

void SettingsStore::Save(const UserSettings& settings) {
    if (!writable_ || (exists_ && settings == saved_)) {
        return;
    }
    if (auto problem = ReplaceFile(*path_, FormatSettings(settings, keptLines_))) {
        Say(*problem);
        return;
    }
    saved_ = settings;
    exists_ = true;
}

BestGamesFolder::BestGamesFolder(std::optional<std::filesystem::path> folder)
    : folder_(std::move(folder)) {}

BestGamesTable BestGamesFolder::Load() const {
    BestGamesTable table;
    if (!folder_) {
        return table;
    }
    const FileText file = ReadWholeFile(tablePath(), kMaxBestGamesBytes);
    if (!file.problem.empty()) {
        Say(file.problem + "; the best games are left out");
        table.problems.push_back(file.problem);
        return table;
    }
    table = ParseBestGames(file.text, tablePath().string());
    for (const std::string& problem : table.problems) {
        Say(problem);
    }
    std::vector<BestGame> found;
    for (BestGame& game : table.games) {
        std::error_code error;
        if (std::filesystem::is_regular_file(*folder_ / game.recording, error)) {
            found.push_back(std::move(game));
            continue;
        }
        const std::string problem = tablePath().string() + ": the recording " + game.recording +
                                    " is gone; the game of " + game.date + " is skipped";
        Say(problem);
        table.problems.push_back(problem);
        table.keptLines.push_back("# recording gone, kept: " + std::to_string(game.points) + " " +
                                  (game.won ? "won" : "lost") + " " +
                                  std::to_string(game.accelerator) + " " + game.date + " " +
                                  game.recording);
    }
    table.games = std::move(found);
    return table;
}

std::optional<std::filesystem::path> BestGamesFolder::NewRecordingPath() {
    if (!folder_) {
        return std::nullopt;
    }
    std::error_code error;
    std::filesystem::create_directories(*folder_, error);
    if (error) {
        Say(folder_->string() + ": cannot be made (" + error.message() +
            "); this game is not kept among the best");
        folder_.reset();
        return std::nullopt;
    }
    const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char stem[32];
    std::strftime(stem, sizeof stem, "game-%Y%m%d-%H%M%S", &local);
    for (int attempt = 1; attempt < 100; ++attempt) {
        const std::string name =
            std::string(stem) + (attempt == 1 ? "" : "-" + std::to_string(attempt)) + ".rec";
        if (!std::filesystem::exists(*folder_ / name, error)) {
            playing_ = *folder_ / name;
            return playing_;
        }
    }
    return std::nullopt;
}

int BestGamesFolder::Finish(const GameState& game, const std::string& date,
                            const std::filesystem::path& recording) {
    if (!folder_) {
        return 0;
    }
    std::error_code error;
    const bool inFolder = recording.parent_path() == *folder_;
    BestGamesTable table = Load();
    if (!table.problems.empty() && table.games.empty() && table.keptLines.empty()) {
        // The table could not be read at all: it is left as it is, and this game goes.
        if (inFolder) {
            std::filesystem::remove(recording, error);
        }
        return 0;
    }
    // A game recorded elsewhere (--record) is copied under a name of the folder's own, should
    // it make the table.
    std::filesystem::path kept = recording;
    if (!inFolder) {
        const auto fresh = NewRecordingPath();
        if (!fresh) {
            return 0;
        }
        kept = *fresh;
    }
    // Won as the result screen says it: 10000 points or more.
    BestGame entry{game.score, game.score >= 10000, game.accelerator, date,
                   kept.filename().string()};
    std::vector<BestGame> dropped;
    const int place = InsertBestGame(table, entry, dropped);
    if (place == 0) {
        if (inFolder) {
            std::filesystem::remove(recording, error);
        }
        playing_.reset();
        return 0;
    }
    if (!inFolder && !std::filesystem::copy_file(recording, kept, error)) {
        Say(recording.string() + ": cannot be copied into " + folder_->string() + " (" +
            error.message() + "); this game is not kept among the best");
        return 0;
    }
    if (auto problem = ReplaceFile(tablePath(), FormatBestGames(table))) {
        Say(*problem);
        std::filesystem::remove(kept, error);  // no table names it
        playing_.reset();
        return 0;
    }
    for (const BestGame& out : dropped) {
        std::filesystem::remove(*folder_ / out.recording, error);
    }
    playing_.reset();
    return place;
}

void BestGamesFolder::Abandon() {
    if (playing_) {
        std::error_code error;
        std::filesystem::remove(*playing_, error);
        playing_.reset();
    }
}

std::string LocalDateNow() {
    const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M", &local);
    return date;
}

std::string ScoresText(const BestGamesTable& table, const std::filesystem::path& folder) {
    if (table.games.empty()) {
        return "No game finished yet: the best games are kept in " + folder.string() + "\n";
    }
    std::string text = "place  points  result  accelerator  date              recording\n";
    char line[512];
    for (size_t i = 0; i < table.games.size(); ++i) {
        const BestGame& game = table.games[i];
        std::snprintf(line, sizeof line, "%5zu  %6d  %-6s  %11d  %s  %s\n", i + 1, game.points,
                      game.won ? "won" : "lost", game.accelerator, game.date.c_str(),
                      (folder / game.recording).string().c_str());
        text += line;
    }
    return text;
}

std::string PlaceNote(int place) {
    if (place == 1) {
        return "Neue Bestleistung!";
    }
    return "Platz " + std::to_string(place) + " der zehn besten Spiele";
}

}  // namespace brakmor
