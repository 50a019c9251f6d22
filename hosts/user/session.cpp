// The user's files on the desktop; see session.h.
#include "hosts/user/session.h"

#include <ctime>

#include "game/recording_file.h"
#include "runtime/file_service.h"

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
    const FileContents file = ReadBoundedFile(*path_, kMaxSettingsBytes);
    exists_ = !file.missing();
    if (exists_ && !file.read()) {
        Say(ReadProblem(*path_, file, "a settings file") +
            "; the settings are at their defaults and not saved this time");
        writable_ = false;
        return;
    }
    ParsedSettings parsed = ParseSettings(file.bytes, path_->string());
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
    if (const auto failure = ReplaceWholeFile(*path_, FormatSettings(settings, keptLines_))) {
        Say(failure->Message());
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
    const FileContents file = ReadBoundedFile(tablePath(), kMaxBestGamesBytes);
    if (!file.read() && !file.missing()) {
        const std::string problem = ReadProblem(tablePath(), file, "a best games' table");
        Say(problem + "; the best games are left out");
        table.problems.push_back(problem);
        return table;
    }
    table = ParseBestGames(file.bytes, tablePath().string());
    for (const std::string& problem : table.problems) {
        Say(problem);
    }
    std::vector<BestGame> found;
    for (BestGame& game : table.games) {
        if (KindOf(*folder_ / game.recording) == PathKind::kRegular) {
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
    // Made new, under a name nobody else has: two games started in the same second never share
    // one file.
    UniqueFiles made =
        CreateUniqueFiles(*folder_, TimeStampName("brakmor", LocalTimeNow()), {".rec"});
    if (made.failure) {
        Say(made.failure->Message() + "; this game is not kept among the best");
        return std::nullopt;
    }
    made.files.front()->Close();
    playing_ = made.paths.front();
    return playing_;
}

int BestGamesFolder::Finish(const GameState& game, const std::string& date,
                            const std::filesystem::path& recording) {
    if (!folder_) {
        return 0;
    }
    const bool inFolder = recording.parent_path() == *folder_;
    BestGamesTable table = Load();
    if (!table.problems.empty() && table.games.empty() && table.keptLines.empty()) {
        // The table could not be read at all: it is left as it is, and this game goes.
        if (inFolder) {
            RemoveFile(recording);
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
        RemoveFile(kept);  // the game's own recording, or the name made for its copy
        playing_.reset();
        return 0;
    }
    if (!inFolder) {
        const FileContents copy = ReadBoundedFile(recording, kMaxRecordingBytes);
        const auto failure = copy.read() ? ReplaceWholeFile(kept, copy.bytes) : std::nullopt;
        if (!copy.read() || failure) {
            Say((copy.read() ? failure->Message() : ReadProblem(recording, copy, "a recording")) +
                "; this game is not kept among the best");
            RemoveFile(kept);
            playing_.reset();
            return 0;
        }
    }
    if (const auto failure = ReplaceWholeFile(tablePath(), FormatBestGames(table))) {
        Say(failure->Message());
        RemoveFile(kept);  // no table names it
        playing_.reset();
        return 0;
    }
    for (const BestGame& out : dropped) {
        RemoveFile(*folder_ / out.recording);
    }
    playing_.reset();
    return place;
}

void BestGamesFolder::Abandon() {
    if (playing_) {
        RemoveFile(*playing_);
        playing_.reset();
    }
}

std::string LocalDateNow() {
    const std::tm local = LocalTimeNow();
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
