// One run of the program, whichever front end starts it (the window, the runner, the page): the
// recording it plays back or writes, its pace, the best games it finishes and what it says at
// the end about the outputs it was asked for. The front ends keep their options and their
// hosts and hand both to a RunSession. Beside it, what the window keeps for the user from one
// run to the next: the settings file and the best games, their files through
// runtime/file_service.h. Messages go to standard error as "PROGRAM: ...".
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/game_state.h"
#include "game/program.h"
#include "game/recording.h"
#include "hosts/user/best_games.h"
#include "hosts/user/settings.h"
#include "runtime/file_service.h"

namespace brakmor {

// The settings file: read once at the start; afterwards only what the user changes is
// written, merged into the file as it is then. A file that could not be read at all is never
// written over.
class SettingsStore {
public:
    explicit SettingsStore(std::optional<std::filesystem::path> path);

    // What the file says, defaults where it says nothing usable.
    const UserSettings& saved() const { return saved_; }
    // The run's settings as the window has them once it is open (with an option's volume, say):
    // what later changes are counted from. `placedAsSaved` is false when the window could not
    // open where the file says (its display is gone); then the file's size, place and display
    // stay as the user wrote them, whatever the window does in this run.
    void Opened(const UserSettings& asOpened, bool placedAsSaved);
    // The run's settings now. The keys that changed since the last call (or Opened) go into the
    // file, read again and merged under its lock, so that a change another window made
    // meanwhile stays. When nothing changed nothing is written, but a file not there is made.
    void Save(const UserSettings& now);

private:
    std::optional<std::filesystem::path> path_;
    UserSettings saved_;
    UserSettings last_;  // the run's settings as last counted
    bool placedAsSaved_ = true;
    bool exists_ = false;
    bool writable_ = true;
};

// The table of best games and the recordings it names, in one folder.
class BestGamesFolder {
public:
    explicit BestGamesFolder(std::optional<std::filesystem::path> folder);
    ~BestGamesFolder();
    BestGamesFolder(const BestGamesFolder&) = delete;
    BestGamesFolder& operator=(const BestGamesFolder&) = delete;

    bool available() const { return folder_.has_value(); }
    const std::filesystem::path& folder() const { return *folder_; }
    std::filesystem::path tablePath() const { return *folder_ / "best.txt"; }

    // The table as the file has it; each damaged line and each game whose recording is gone is
    // reported and left out (and kept in the file as a comment when it is next written).
    // `unreadable` (when given) tells a table that could not be read at all.
    BestGamesTable Load(bool* unreadable = nullptr) const { return Read(true, unreadable); }

    // Why the user's recording may not be written at `path`, or nothing: inside the folder,
    // a name the table gives a game, or one the folder makes for its own, is refused.
    std::optional<std::string> UserRecordingProblem(const std::filesystem::path& path) const;

    // A new recording, made in the folder under a name of its own, for the game about to be
    // played; nothing (said why) if none can be made. The folder deletes it again when the game
    // does not make the table or is broken off.
    std::optional<std::filesystem::path> NewRecording();
    // A finished game: into the table if it makes it. `recording` is its recording: this
    // folder's own (NewRecording), or the user's, which stays where it is and is copied under
    // a name of the folder's own should the game make the table. Games pushed out are deleted
    // with their recordings, unless another line names one. Returns its place, 1 the best, or 0.
    int Finish(const GameState& game, const std::string& date,
               const std::filesystem::path& recording);
    // The game was broken off: the folder's own recording of it goes.
    void Abandon();

private:
    std::filesystem::path lockPath() const { return *folder_ / "best.txt.lock"; }
    BestGamesTable Read(bool say, bool* unreadable) const;
    int Keep(BestGamesTable& table, const GameState& game, const std::string& date,
             const std::filesystem::path& recording, bool own);
    void Sweep(const BestGamesTable& table);

    std::optional<std::filesystem::path> folder_;
    std::optional<std::filesystem::path> playing_;  // this run's recording in the folder
    // Held on `playing_` while the game runs, so that another program's sweep passes over it.
    std::unique_ptr<FileLock> playingLock_;
};

// What a run ended with when an output asked for failed, or when it was refused before it
// began (the message said why).
inline constexpr int kRunRefused = 2;
inline constexpr int kOutputFailed = 2;

class RunSession {
public:
    // `program` names the program in messages ("brakmor", "brakmor-run").
    explicit RunSession(std::string program);
    ~RunSession();
    RunSession(const RunSession&) = delete;
    RunSession& operator=(const RunSession&) = delete;

    // Plays back the recording at `path`, named `name` in messages (the path when empty). False:
    // refused, and said why.
    bool Replay(const std::filesystem::path& path, const std::string& name = {});
    // Plays back the `place`-th game of the best games' table (1 the best). False: refused.
    bool ReplayBest(const BestGamesFolder& folder, int place);
    // The pace: `chosen`, else that of the recording played back, else `usual`.
    void SetPace(std::optional<int64_t> chosen, int64_t usual = kGameTicksPerSecond);
    void SetSeed(std::optional<uint32_t> seed) { options_.seed = seed; }

    // Whose a recording is: the user's is an output asked for (a failure ends with
    // kOutputFailed); the program's own is said when it fails, and nothing more.
    enum class Owner { kUser, kProgram };
    // Records the game to `path`, named from the current folder now. False: refused, said why.
    bool Record(const std::filesystem::path& path, Owner owner = Owner::kUser);
    // A game played (not one watched) is kept among the best of `folder` when it makes them:
    // from the user's recording if there is one, else from a recording of the folder's own.
    // False: refused (a recording of the user's that would write over one of the table's).
    bool KeepAmongBest(BestGamesFolder& folder);

    RunOptions& options() { return options_; }
    const Recording* replay() const { return replay_ ? &*replay_ : nullptr; }
    const RecordingWriter* recorder() const { return recorder_ ? &*recorder_ : nullptr; }

    // The game reached its result: into the best games if it makes them. Returns its place, 1
    // the best, or 0.
    int GameEnded(const GameState& game, const std::string& date);
    // An output the front end writes itself (a picture, the standard output) failed; it said so.
    void OutputFailed() { outputFailed_ = true; }
    // After RunBrakmor returned `status`: a game broken off leaves nothing among the best, and
    // the recording's fate is said. Returns the status to end with: `status`, or kOutputFailed
    // when it was 0 and an output asked for was not written.
    int Finish(int status);

private:
    void Say(const std::string& message) const;

    std::string program_;
    RunOptions options_;
    std::optional<Recording> replay_;
    std::optional<RecordingWriter> recorder_;
    std::filesystem::path recordPath_;  // as the user named it, for messages
    Owner recordOwner_ = Owner::kUser;
    BestGamesFolder* bestGames_ = nullptr;
    std::optional<std::filesystem::path> bestRecording_;
    bool keptAmongBest_ = false;
    bool outputFailed_ = false;
};

// "YYYY-MM-DD HH:MM" now, local time.
std::string LocalDateNow();

// The table as `brakmor --scores` prints it.
std::string ScoresText(const BestGamesTable& table, const std::filesystem::path& folder);

// The line the result screen shows for a place in the table, in code page 437.
std::string PlaceNote(int place);

}  // namespace brakmor
