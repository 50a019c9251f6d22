// What the window keeps for the user from one run to the next: the settings file and the
// best games, through the file service (runtime/file_service.h). main() joins them to the
// host; messages go to standard error as "brakmor: ...".
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "game/game_state.h"
#include "game/recording.h"
#include "hosts/user/best_games.h"
#include "hosts/user/settings.h"

namespace brakmor {

// The settings file: read once at the start, written whole when the user changes something
// and at the end. A file that could not be read at all is never written over.
class SettingsStore {
public:
    explicit SettingsStore(std::optional<std::filesystem::path> path);

    // What the file says, defaults where it says nothing usable.
    const UserSettings& saved() const { return saved_; }
    // Makes `settings` what the file says, writing it if that changes it (or it is not there).
    void Save(const UserSettings& settings);

private:
    std::optional<std::filesystem::path> path_;
    UserSettings saved_;
    std::vector<std::string> keptLines_;
    bool exists_ = false;
    bool writable_ = true;
};

// The table of best games and the recordings it names, in one folder.
class BestGamesFolder {
public:
    explicit BestGamesFolder(std::optional<std::filesystem::path> folder);

    bool available() const { return folder_.has_value(); }
    const std::filesystem::path& folder() const { return *folder_; }
    std::filesystem::path tablePath() const { return *folder_ / "best.txt"; }

    // The table as the file has it; each damaged line and each game whose recording is gone is
    // reported and left out (and kept in the file as a comment when it is next written).
    BestGamesTable Load() const;

    // A new recording's path for the game about to be played, or nothing (said why).
    std::optional<std::filesystem::path> NewRecordingPath();
    // A finished game: into the table if it makes it. `recording` is its recording (a copy is
    // made when it lies outside the folder); games pushed out are deleted with their
    // recordings, and a game that does not make it leaves no file of its own behind. Returns
    // its place, 1 the best, or 0.
    int Finish(const GameState& game, const std::string& date,
               const std::filesystem::path& recording);
    // The game was broken off: its recording in the folder goes.
    void Abandon();

private:
    std::optional<std::filesystem::path> folder_;
    std::optional<std::filesystem::path> playing_;  // this run's recording in the folder
};

// "YYYY-MM-DD HH:MM" now, local time.
std::string LocalDateNow();

// The table as `brakmor --scores` prints it.
std::string ScoresText(const BestGamesTable& table, const std::filesystem::path& folder);

// The line the result screen shows for a place in the table, in code page 437.
std::string PlaceNote(int place);

}  // namespace brakmor
