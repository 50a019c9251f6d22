// One run, the settings file and the best games; see session.h.
#include "hosts/user/session.h"

#include <algorithm>
#include <cstdio>

#include "game/recording_file.h"

namespace brakmor {
namespace {

// Keeps the settings and the best games on disk and joins them to one run of the game. Both stores
// work alike: take a lock beside the file, read it again, merge in what is new and replace it
// whole. Before the run, Replay, Record and KeepAmongBest fill options_ with pointers into the
// session; GameEnded then enters the game in the table, and Finish settles what is left and gives
// the exit status. Messages go to standard error, and a failure to save settings or a best game
// does not change that status.
void Say(std::string_view program, const std::string& message) {
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(program.size()), program.data(),
                 message.c_str());
}

// The settings and the best games belong to the window, whose messages these are.
void Say(const std::string& message) {
    Say("brakmor", message);
}

// The lock beside a file replaced whole: the file itself is renamed over while it is held.
std::filesystem::path LockBeside(const std::filesystem::path& file) {
    // A lock on the file itself would stay with the replaced one, and another program could lock
    // the new file at the same time.
    return file.parent_path() / (file.filename().string() + ".lock");
}

std::string LeftOutNote(const std::filesystem::path& path, size_t leftOut, size_t maxBytes) {
    return PathToUtf8(path) + ": " + std::to_string(leftOut) +
           " of the lines kept as comments no longer fit into the " + SizeText(maxBytes) +
           " the file may hold, and are dropped";
}

}  // namespace

// --- Settings --------------------------------------------------------------------------------

SettingsStore::SettingsStore(std::optional<std::filesystem::path> path) : path_(std::move(path)) {
    if (!path_) {
        writable_ = false;  // no home folder: nothing is kept
        return;
    }
    const FileContents file = ReadBoundedFile(*path_, kMaxSettingsBytes);
    // A missing file leaves the defaults and stays writable; with exists_ false, the first Save
    // creates it even if no setting changed.
    exists_ = !file.missing();
    if (exists_ && !file.read()) {
        Say(ReadProblem(*path_, file, "a settings file") +
            "; the settings are at their defaults and not saved this time");
        // Without this, Save would go on trying to write over a file whose contents were never
        // understood.
        writable_ = false;
        return;
    }
    const ParsedSettings parsed = ParseSettings(file.bytes, PathToUtf8(*path_));
    for (const SettingsProblem& problem : parsed.problems) {
        Say(problem.message);
    }
    saved_ = parsed.settings;
    // The base that Save compares with; it equals the file's settings until Opened replaces it.
    last_ = saved_;
}

void SettingsStore::Opened(const UserSettings& asOpened, bool placedAsSaved) {
    // The state the window really came up in becomes the base, so a difference that arose in
    // opening is not taken for a change by the user.
    last_ = asOpened;
    placedAsSaved_ = placedAsSaved;
}

void SettingsStore::Save(const UserSettings& now) {
    if (!writable_) {
        return;
    }
    std::vector<std::string_view> changed = ChangedSettings(last_, now);
    if (!placedAsSaved_) {
        // A window placed elsewhere for want of its display keeps the user's placement.
        std::erase_if(changed, [](std::string_view key) {
            return std::find(std::begin(kWindowPlacementKeys), std::end(kWindowPlacementKeys),
                             key) != std::end(kWindowPlacementKeys);
        });
    }
    last_ = now;
    // With a file already there and no key changed, neither the lock nor the file is touched.
    if (changed.empty() && exists_) {
        return;
    }
    // Another window may have changed the file since it was read: its changes stay, and only
    // the keys this run changed are written over.
    const HeldLock lock = TakeFileLock(LockBeside(*path_));
    if (!lock.lock) {
        Say(PathToUtf8(LockBeside(*path_)) + ": cannot be locked: " + lock.error.message() +
            "; the settings are not saved");
        return;
    }
    const FileContents file = ReadBoundedFile(*path_, kMaxSettingsBytes);
    if (!file.missing() && !file.read()) {
        Say(ReadProblem(*path_, file, "a settings file") + "; the settings are not saved");
        // An unreadable file ends saving for the rest of the run, while a lock that could not be
        // taken only skips the one save.
        writable_ = false;
        return;
    }
    const ParsedSettings there = ParseSettings(file.bytes, PathToUtf8(*path_));
    UserSettings merged = there.settings;
    // If this run changed one key and another window a different one, merged holds both changes;
    // where both changed the same key, this run's value wins.
    TakeSettings(merged, now, changed);
    exists_ = true;
    // A missing file is written even when the merged settings equal the defaults.
    if (!file.missing() && merged == there.settings) {
        return;  // what it says already
    }
    size_t leftOut = 0;
    const std::string text = FormatSettings(merged, there.keptLines, &leftOut);
    if (leftOut > 0) {
        Say(LeftOutNote(*path_, leftOut, kMaxSettingsBytes));
    }
    if (const auto failure = ReplaceWholeFile(*path_, text)) {
        Say(failure->Message());
        // If there was no file and writing failed, exists_ goes back to false, so the next Save
        // tries again even with nothing changed.
        exists_ = !file.missing();
    }
}

// --- Best games ------------------------------------------------------------------------------

BestGamesFolder::BestGamesFolder(std::optional<std::filesystem::path> folder)
    : folder_(std::move(folder)) {}

BestGamesFolder::~BestGamesFolder() = default;

// Gives the games whose recordings are still there. `say` only governs the messages on standard
// error; the problems are collected in the table either way. `unreadable` tells a caller that
// means to write the table apart from the harmless case of no file yet.
BestGamesTable BestGamesFolder::Read(bool say, bool* unreadable) const {
    BestGamesTable table;
    if (unreadable != nullptr) {
        *unreadable = false;
    }
    if (!folder_) {
        return table;
    }
    const auto report = [say](const std::string& problem) {
        if (say) {
            Say(problem);
        }
    };
    const FileContents file = ReadBoundedFile(tablePath(), kMaxBestGamesBytes);
    // No table yet is an empty one and not unreadable, so the first game can start it.
    if (file.missing()) {
        return table;
    }
    if (!file.read()) {
        const std::string problem = ReadProblem(tablePath(), file, "a table of best games");
        report(problem + "; the best games are left out");
        table.problems.push_back(problem);
        if (unreadable != nullptr) {
            *unreadable = true;
        }
        return table;
    }
    table = ParseBestGames(file.bytes, PathToUtf8(tablePath()));
    for (const std::string& problem : table.problems) {
        report(problem);
    }
    std::vector<BestGame> found;
    for (BestGame& game : table.games) {
        // Games are moved over in their order, so the table stays sorted, best first. A folder or
        // anything else that is not a regular file counts as gone.
        if (KindOf(*folder_ / PathFromUtf8(game.recording)) == PathKind::kRegular) {
            found.push_back(std::move(game));
            continue;
        }
        const std::string problem = PathToUtf8(tablePath()) + ": the recording " + game.recording +
                                    " is gone; the game of " + game.date + " is skipped";
        report(problem);
        table.problems.push_back(problem);
        // The line survives the next writing as a comment, such as "# recording gone, kept: 2300
        // lost 3 2026-12-24 18:40" and the file name. The name in it still counts among the named
        // recordings, so a file put back later is not swept away.
        table.keptLines.push_back("# recording gone, kept: " + std::to_string(game.points) + " " +
                                  (game.won ? "won" : "lost") + " " +
                                  std::to_string(game.accelerator) + " " + game.date + " " +
                                  game.recording);
    }
    table.games = std::move(found);
    return table;
}

std::optional<std::string> BestGamesFolder::UserRecordingProblem(
    const std::filesystem::path& path) const {
    // The folders are compared as text, with "." and ".." resolved but links not followed. A path
    // in a subfolder has another parent and is therefore accepted.
    if (!folder_ || std::filesystem::absolute(path).lexically_normal().parent_path() !=
                        folder_->lexically_normal()) {
        return std::nullopt;
    }
    const std::string name = PathToUtf8(path.filename());
    // Read quietly: this only asks a question, and the table's problems are reported when a game
    // is entered.
    if (NamedRecordings(Read(false, nullptr)).contains(name)) {
        return "the best games' table (" + PathToUtf8(tablePath()) +
               ") names it, and its recordings are the table's";
    }
    // Sweep deletes unnamed files of this pattern, so a user's recording under such a name could
    // vanish.
    if (IsOwnRecordingName(name)) {
        return "the best games' folder names its own recordings so";
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> BestGamesFolder::NewRecording() {
    if (!folder_) {
        return std::nullopt;
    }
    // Made and locked under the folder's lock, so that no sweep takes it in between.
    const HeldLock folderLock = TakeFileLock(lockPath());
    // Stays empty when the lock failed; without a failure of its own, the message below then
    // speaks of the lock.
    UniqueFiles made;
    if (folderLock.lock) {
        made = CreateUniqueFiles(*folder_, TimeStampName("brakmor", LocalTimeNow()), {".rec"});
    }
    if (!folderLock.lock || made.failure) {
        Say((made.failure
                 ? made.failure->Message()
                 : PathToUtf8(lockPath()) + ": cannot be locked: " + folderLock.error.message()) +
            "; this game is not kept among the best");
        // Gives up the folder for the rest of the run: later calls find none, and Finish returns
        // 0.
        folder_.reset();
        return std::nullopt;
    }
    // Only the name was needed: the empty file stays and reserves it for the recorder.
    made.files.front()->Close();
    // Marked while the game runs: another program's sweep passes over it.
    HeldLock playing = MarkInUse(made.paths.front());
    // Held as a member because the mark must last as long as the game does. It is taken before
    // folderLock goes out of scope, so a sweep that waited for the folder finds the file already
    // marked.
    playingLock_ = std::move(playing.lock);
    playing_ = made.paths.front();
    return playing_;
}

// Call with the folder's lock held and a table read under it. The order matters: the copy is made
// first, then the table that names it is written, and only then are pushed out recordings deleted.
// A failure on the way returns 0 and leaves the old table with all its recordings in place.
int BestGamesFolder::Keep(BestGamesTable& table, const GameState& game, const std::string& date,
                          const std::filesystem::path& recording, bool own) {
    // Asked first, so a game without a place costs no copy.
    if (PlaceFor(table, game.score) == 0) {
        return 0;
    }
    // The user's recording stays where the user put it; the table keeps a copy of its own.
    std::string name = PathToUtf8(recording.filename());
    std::optional<std::filesystem::path> copy;
    if (!own) {
        const FileContents bytes = ReadBoundedFile(recording, kMaxRecordingBytes);
        if (!bytes.read()) {
            Say(ReadProblem(recording, bytes, "a recording") +
                "; this game is not kept among the best");
            return 0;
        }
        UniqueFiles made =
            CreateUniqueFiles(*folder_, TimeStampName("brakmor", LocalTimeNow()), {".rec"});
        std::error_code error;
        // The comma stores the result of Write in error and then tests it, so Close runs only
        // after a complete write, and its own error meets the same check below.
        if (!made.failure && (error = made.files.front()->Write(bytes.bytes), !error)) {
            error = made.files.front()->Close();
        }
        if (made.failure || error) {
            // If creating failed there is no path to remove.
            if (!made.failure) {
                RemoveFile(made.paths.front());
            }
            Say((made.failure
                     ? made.failure->Message()
                     : PathToUtf8(made.paths.front()) + ": cannot be written: " + error.message()) +
                "; this game is not kept among the best");
            return 0;
        }
        copy = made.paths.front();
        // Taken from the file really made, whose stem may differ from the time stamp when that
        // name was in use.
        name = made.stem + ".rec";
    }
    std::vector<BestGame> dropped;
    const int place = InsertBestGame(table, BestGameOf(game, date, name), dropped);
    size_t leftOut = 0;
    const std::string text = FormatBestGames(table, &leftOut);
    if (leftOut > 0) {
        Say(LeftOutNote(tablePath(), leftOut, kMaxBestGamesBytes));
    }
    if (const auto failure = ReplaceWholeFile(tablePath(), text)) {
        Say(failure->Message() + "; this game is not kept among the best");
        if (copy) {
            RemoveFile(*copy);  // no table names it
        }
        return 0;
    }
    // A recording goes only when no line names it any more: a table may name one twice.
    const std::set<std::string> named = NamedRecordings(table);
    for (const BestGame& out : dropped) {
        if (!named.contains(out.recording)) {
            RemoveFile(*folder_ / PathFromUtf8(out.recording));
        }
    }
    return place;
}

// Call with the folder's lock held, after Keep, so that the names come from the table as it now
// stands.
void BestGamesFolder::Sweep(const BestGamesTable& table) {
    // The folder's own recordings that no line names and no running game writes (each holds
    // the lock of its own): left by a game whose end was never told, or a failed write.
    const std::set<std::string> named = NamedRecordings(table);
    for (const std::string& name : ListFiles(*folder_).names) {
        if (!IsOwnRecordingName(name) || named.contains(name)) {
            continue;
        }
        const std::filesystem::path path = *folder_ / PathFromUtf8(name);
        // This run's own recording is left to Finish, which deletes it if the game found no place.
        if (playing_ && path == *playing_) {
            continue;
        }
        // Getting the mark shows that no running game holds the file; it is kept until the file is
        // removed.
        if (const HeldLock unused = MarkInUse(path); unused.lock) {
            RemoveFile(path);
        }
    }
}

// Enters an ended game and returns its place, or 0 if it is not in the table. The recording is
// either the one NewRecording made or a file of the user's, which Keep copies.
int BestGamesFolder::Finish(const GameState& game, const std::string& date,
                            const std::filesystem::path& recording) {
    if (!folder_) {
        return 0;
    }
    const bool own = playing_ && recording == *playing_;
    int place = 0;
    // Read again and written under the lock: two games that end together both go in.
    if (const HeldLock folderLock = TakeFileLock(lockPath()); !folderLock.lock) {
        Say(PathToUtf8(lockPath()) + ": cannot be locked: " + folderLock.error.message() +
            "; this game is not kept among the best");
    } else {
        bool unreadable = false;
        // This reading, made under the lock, is the one that gets changed and written; a table
        // loaded earlier might lack a game entered since.
        BestGamesTable table = Read(true, &unreadable);
        // A table that could not be read at all is left as it is, and this game goes.
        if (!unreadable) {
            place = Keep(table, game, date, recording, own);
            Sweep(table);
        }
        // Only the folder's own file is deleted; a recording at the user's path stays whatever the
        // place.
        if (own && place == 0) {
            RemoveFile(recording);
        }
    }
    // Cleared last, so the mark covers the recording until the table names it or it is gone. A
    // later Abandon then finds nothing to remove.
    playing_.reset();
    playingLock_.reset();
    return place;
}

// For a run whose game was not entered: removes the recording NewRecording made. After Finish, or
// without such a recording, it does nothing.
void BestGamesFolder::Abandon() {
    if (playing_) {
        RemoveFile(*playing_);
        playing_.reset();
        playingLock_.reset();
    }
}

// --- The run ---------------------------------------------------------------------------------

RunSession::RunSession(std::string program) : program_(std::move(program)) {}

RunSession::~RunSession() = default;

void RunSession::Say(const std::string& message) const {
    brakmor::Say(program_, message);
}

bool RunSession::Replay(const std::filesystem::path& path, const std::string& name) {
    try {
        replay_ = ReadRecordingFile(PathToUtf8(path), name);
    } catch (const RecordingError& error) {
        Say(error.what());
        return false;
    }
    // Points into replay_, which must stay as it is while the options are in use.
    options_.replay = &*replay_;
    return true;
}

bool RunSession::ReplayBest(const BestGamesFolder& folder, int place) {
    const BestGamesTable table = folder.Load();
    // Places count from 1, so place 2 is games[1]; 0 and places past the table's end are refused.
    if (place < 1 || static_cast<size_t>(place) > table.games.size()) {
        Say("the best games' table has no game " + std::to_string(place) + " (it holds " +
            std::to_string(table.games.size()) + ")");
        return false;
    }
    return Replay(folder.folder() /
                  PathFromUtf8(table.games[static_cast<size_t>(place - 1)].recording));
}

// Call after Replay, since the recording's pace is known only then. Whichever source gives the
// pace, it is clamped to the range the game allows.
void RunSession::SetPace(std::optional<int64_t> chosen, int64_t usual) {
    // A recording is shown at the pace it was played at, unless the user chose one.
    const int64_t pace = chosen ? *chosen : replay_ ? replay_->ticksPerSecond : usual;
    options_.ticksPerSecond = std::clamp(pace, kMinGameTicksPerSecond, kMaxGameTicksPerSecond);
}

bool RunSession::Record(const std::filesystem::path& path, Owner owner) {
    // Checked before the run, so an unusable path stops the start and not a game already under
    // way.
    if (const auto problem = RecordingPathProblem(path)) {
        Say("cannot write the recording " + PathToUtf8(path) + ": " + *problem);
        return false;
    }
    recordPath_ = path;
    recordOwner_ = owner;
    // emplace drops an earlier recorder; the options point at the one held in recorder_.
    options_.recorder = &recorder_.emplace(path);
    return true;
}

// Call after Replay and Record, because it depends on both: a replay is not entered in the table,
// and a recording the user asked for serves the table as well. It returns false only when the
// user's path collides with the folder's own files.
bool RunSession::KeepAmongBest(BestGamesFolder& folder) {
    if (replay_ || !folder.available()) {
        return true;
    }
    if (recorder_) {
        if (const auto problem = folder.UserRecordingProblem(recordPath_)) {
            Say("cannot write the recording " + PathToUtf8(recordPath_) + ": " + *problem);
            return false;
        }
        bestGames_ = &folder;
        // Made absolute now, so that a later change of the current folder does not alter which
        // file is meant.
        bestRecording_ = std::filesystem::absolute(recordPath_);
        return true;
    }
    bestGames_ = &folder;
    bestRecording_ = folder.NewRecording();
    // Without a new recording the run still goes on; GameEnded then returns 0.
    if (bestRecording_) {
        recordPath_ = *bestRecording_;
        recordOwner_ = Owner::kProgram;
        options_.recorder = &recorder_.emplace(*bestRecording_);
    }
    return true;
}

int RunSession::GameEnded(const GameState& game, const std::string& date) {
    // A game whose recording was lost cannot be watched again: it is no best game.
    if (bestGames_ == nullptr || !bestRecording_ || keptAmongBest_ ||
        (recorder_ && recorder_->failed())) {
        return 0;
    }
    // Set before the outcome is known: a session enters one game at most, and one without a place
    // also counts as dealt with, so Finish does not abandon it.
    keptAmongBest_ = true;
    return bestGames_->Finish(game, date, *bestRecording_);
}

// Call once the run is over. It cleans up after a game that was not entered, reports on the
// recording and returns the exit status.
int RunSession::Finish(int status) {
    // True when the game was broken off, and also when GameEnded turned it away because its
    // recording had failed.
    if (bestGames_ != nullptr && !keptAmongBest_) {
        bestGames_->Abandon();
    }
    // Nothing was recorded, which is no failure; only a user who asked for the file is told.
    if (recorder_ && !recorder_->begun()) {
        if (recordOwner_ == Owner::kUser) {
            Say("nothing recorded to " + PathToUtf8(recordPath_) +
                ": the game ended before its first tick, and the path is as it was");
        }
    } else if (recorder_ && recorder_->failed()) {
        Say("writing the recording " + PathToUtf8(recordPath_) +
            " failed: " + recorder_->failure());
        // The program's own recording is no output the user asked for.
        if (recordOwner_ == Owner::kUser) {
            outputFailed_ = true;
        }
    }
    // A status other than 0 from the program wins; a lost recording shows only where the run would
    // otherwise count as a success.
    return status == 0 && outputFailed_ ? kOutputFailed : status;
}

// --- Words -----------------------------------------------------------------------------------

std::string LocalDateNow() {
    const std::tm local = LocalTimeNow();
    char date[32];
    // The result, such as "2026-12-25 13:05", takes 16 characters and fits well.
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M", &local);
    return date;
}

std::string ScoresText(const BestGamesTable& table, const std::filesystem::path& folder) {
    if (table.games.empty()) {
        return "No game finished yet: the best games are kept in " + PathToUtf8(folder) + "\n";
    }
    std::string text = "place  points  result  accelerator  date              recording\n";
    for (size_t i = 0; i < table.games.size(); ++i) {
        const BestGame& game = table.games[i];
        char fields[64];
        // The widths match the heading: 5, 6, 6 and 11 characters with two blanks after each, 36
        // in all, so the date begins under its title.
        std::snprintf(fields, sizeof fields, "%5zu  %6d  %-6s  %11d  ", i + 1, game.points,
                      game.won ? "won" : "lost", game.accelerator);
        // The date and the path as long as they are: a long home folder is no reason to cut.
        text +=
            fields + game.date + "  " + PathToUtf8(folder / PathFromUtf8(game.recording)) + "\n";
    }
    return text;
}

std::string PlaceNote(int place) {
    // Expects a place of 1 or more; place 2 gives "Platz 2 der zehn besten Spiele". The 0 of a
    // game that was not kept has no text of its own here.
    if (place == 1) {
        return "Neue Bestleistung!";
    }
    return "Platz " + std::to_string(place) + " der zehn besten Spiele";
}

}  // namespace brakmor
