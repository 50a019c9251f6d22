// The file service: bounded reads that refuse what is no file, whole replaces through links,
// exclusive creation under unique names, locks, and the user's folders.
#include "runtime/file_service.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "test_support.h"

namespace brakmor {
namespace {

namespace fs = std::filesystem;
using testing::ScratchFolder;

// Reads with a plain stream instead of ReadBoundedFile, so a check of written data does not lean
// on the service under test. A file that cannot be opened gives the same empty text as an empty
// file, so whether it exists needs a check of its own.
std::string Contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Cuts an existing file to the new text but makes no folders, so the parent must be there. The
// stream is a temporary that closes at the end of the statement, so the text is in the file before
// the next step looks at it.
void Put(const fs::path& path, std::string_view text) {
    std::ofstream(path, std::ios::binary) << text;
}

// stat follows links, so a link gives its target's mode. The mask drops the file type bits and
// keeps the permissions with the set-user, set-group and sticky bits, so the result compares
// directly with a value such as 0600.
mode_t ModeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

mode_t Umask() {
    // The mask can be read only by setting it, so it is put to 0 and restored at once. It belongs
    // to the whole process: a file made by another thread between the two calls would get its mode
    // unmasked.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Everything in a folder, hidden files too, to see that no temporary file stays behind.
std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory iterator promises no order, so the names are sorted to compare with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FileService, ABoundedReadTakesOnlyAWholeRegularFileWithinItsCap) {
    ScratchFolder scratch(false);
    Put("ten.txt", "0123456789");
    fs::create_directory("folder");
    ASSERT_EQ(::mkfifo("pipe", 0600), 0);  // no writer: an open that waited would hang here
    // The cap is inclusive: the ten bytes of ten.txt pass at 10 and are refused at 9. A path that
    // runs through a plain file is kFailed, not kMissing, so a caller that treats a missing file
    // as normal still hears of a broken path.
    const struct {
        const char* path;
        std::uintmax_t cap;
        ReadOutcome outcome;
        std::string problem;  // as ReadProblem says it, for "a recording"
    } cases[] = {
        {"ten.txt", 10, ReadOutcome::kRead, ""},
        {"ten.txt", 9, ReadOutcome::kTooLarge,
         "ten.txt: larger than 9 bytes, too large for a recording"},
        {"missing.txt", 10, ReadOutcome::kMissing,
         "missing.txt: cannot be read: No such file or directory"},
        {"ten.txt/below", 10, ReadOutcome::kFailed,
         "ten.txt/below: cannot be read: Not a directory"},
        {"folder", 10, ReadOutcome::kFolder, "folder: a folder, not a recording"},
        {"pipe", 10, ReadOutcome::kNotRegular, "pipe: not a regular file, so not a recording"},
        {"/dev/zero", 10, ReadOutcome::kNotRegular,
         "/dev/zero: not a regular file, so not a recording"},
    };
    for (const auto& c : cases) {
        // One result serves all three checks, because ReadProblem builds its words from the
        // outcome and error kept in it.
        const FileContents read = ReadBoundedFile(c.path, c.cap);
        EXPECT_EQ(read.outcome, c.outcome) << c.path;
        EXPECT_EQ(ReadProblem(c.path, read, "a recording"), c.problem) << c.path;
        // A refused read hands back no bytes, so a caller cannot take the start of a file for the
        // whole.
        EXPECT_EQ(read.bytes, c.outcome == ReadOutcome::kRead ? "0123456789" : "") << c.path;
    }
    EXPECT_EQ(ReadBoundedFile("missing.txt", 1).missing(), true);
}

TEST(FileService, AFileThatGrowsPastItsCapWhileReadIsRefused) {
    // /proc files say they are empty and then give more: the cap holds against the bytes read.
    const FileContents read = ReadBoundedFile("/proc/self/status", 16);
    // The size reported beforehand is 0, which passes the cap of 16, so the answer is kGrew and
    // not kTooLarge: the excess shows only once bytes are counted.
    EXPECT_EQ(read.outcome, ReadOutcome::kGrew);
    EXPECT_EQ(ReadProblem("/proc/self/status", read, "a table"),
              "/proc/self/status: grew past 16 bytes while it was read");
}

// A unit is used when the size divides by it without remainder: 16u << 20 is 16 * 1024 * 1024 and
// gives 16 MiB, while 1536 is one and a half KiB and so stays in bytes. A size of 1 takes the
// singular.
TEST(FileService, SizesAreWrittenInTheLargestWholeUnit) {
    EXPECT_EQ(SizeText(16u << 20), "16 MiB");
    EXPECT_EQ(SizeText(64 * 1024), "64 KiB");
    EXPECT_EQ(SizeText(1536), "1536 bytes");
    EXPECT_EQ(SizeText(1), "1 byte");
}

TEST(FileService, AReplaceWritesThroughLinksToTheirTargetAndKeepsItsMode) {
    ScratchFolder scratch(false);
    const fs::path dotfiles = scratch.path() / "d" / "dotfiles";
    const fs::path config = scratch.path() / "d" / "cfg" / "brakmor";
    fs::create_directories(dotfiles);
    fs::create_directories(config);
    Put(dotfiles / "settings.conf", "volume = 80\n");
    ::chmod((dotfiles / "settings.conf").c_str(), 0600);
    // A relative link, read from its own folder, and a chain: absolute link -> relative link.
    fs::create_symlink("../../dotfiles/settings.conf", config / "settings.conf");
    fs::create_symlink(config / "settings.conf", scratch.path() / "chain.conf");

    // The plain link goes first, then the chain that leads through it, so the second pass also
    // shows that the first left the link usable.
    for (const fs::path& through : {config / "settings.conf", scratch.path() / "chain.conf"}) {
        // The text carries the name of the link used, so the second pass cannot succeed on what
        // the first one wrote.
        const std::string text = "volume = 70 through " + through.filename().string() + "\n";
        EXPECT_EQ(ReplaceWholeFile(through, text), std::nullopt) << through;
        // symlink_status looks at the link itself, where status would look at its target. A new
        // file renamed over the link would fail here, even though reading through the path would
        // still give the right text.
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(config / "settings.conf")));
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(scratch.path() / "chain.conf")));
        EXPECT_EQ(Contents(dotfiles / "settings.conf"), text);
        // The mode must be carried over from the old target: a settings file closed to other users
        // would otherwise become readable to them after a save.
        EXPECT_EQ(ModeOf(dotfiles / "settings.conf"), 0600u);
    }
    // Both the link's folder and the target's folder are checked, since a temporary file could
    // have been left in either.
    EXPECT_EQ(Entries(dotfiles), std::vector<std::string>{"settings.conf"});
    EXPECT_EQ(Entries(config), std::vector<std::string>{"settings.conf"});

    // A link whose target is not there yet makes the target, folder and all.
    fs::create_symlink("elsewhere/best.txt", config / "best.txt");
    // The link's relative target counts from the link's folder, so the file lands in
    // config/elsewhere, a folder that does not exist before this call.
    EXPECT_EQ(ReplaceWholeFile(config / "best.txt", "1 100\n"), std::nullopt);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(config / "best.txt")));
    EXPECT_EQ(Contents(config / "elsewhere" / "best.txt"), "1 100\n");
}

TEST(FileService, ANewFileIsMadeWithItsFoldersAndTheUsualMode) {
    ScratchFolder scratch(false);
    const fs::path path = scratch.path() / "a" / "b" / "new.txt";
    // The first call has to make both a and b; the second meets a file that is already there and
    // replaces its text.
    EXPECT_EQ(ReplaceWholeFile(path, "one"), std::nullopt);
    EXPECT_EQ(ReplaceWholeFile(path, "two"), std::nullopt);
    EXPECT_EQ(Contents(path), "two");
    // A new file gets 0644 less the process's mask: 0644 under a mask of 022, 0600 under 077.
    // Computing it here lets the test pass under whichever mask it is started with.
    EXPECT_EQ(ModeOf(path), 0644u & ~Umask());
    EXPECT_EQ(Entries(path.parent_path()), std::vector<std::string>{"new.txt"});
    // A kept mode survives a replace of a plain file too.
    ::chmod(path.c_str(), 0640);
    EXPECT_EQ(ReplaceWholeFile(path, "three"), std::nullopt);
    EXPECT_EQ(ModeOf(path), 0640u);
}

TEST(FileService, AReplaceThatFailsSaysWhereAndLeavesWhatWasThere) {
    ScratchFolder scratch(false);
    Put("file", "kept");
    fs::create_directory("folder");
    // Two links that point at each other never reach a file, so following them has to end with an
    // error instead of going round for ever.
    fs::create_symlink("loop-b", "loop-a");
    fs::create_symlink("loop-a", "loop-b");
    // The cases fail at different stages: making the parent folder, replacing a folder, following
    // links, and writing the data. /dev/full opens normally and then refuses each write for lack
    // of space.
    const struct {
        fs::path path;
        std::string message;
    } cases[] = {
        {"file/below.txt", "file/below.txt: cannot be written: Not a directory"},
        {"folder", "folder: cannot be written: Is a directory"},
        {"loop-a", "loop-a: cannot be written: Too many levels of symbolic links"},
        {"/dev/full", "/dev/full: cannot be written: No space left on device"},
    };
    for (const auto& c : cases) {
        const auto failure = ReplaceWholeFile(c.path, "new");
        ASSERT_TRUE(failure.has_value()) << c.path;
        // The message starts with the path as the caller gave it, here still relative.
        EXPECT_EQ(failure->Message(), c.message) << c.path;
    }
    EXPECT_EQ(Contents("file"), "kept");
    // The full listing shows that the failures left no temporary file and that both looping links
    // are still there.
    EXPECT_EQ(Entries("."), (std::vector<std::string>{"file", "folder", "loop-a", "loop-b"}));
}

TEST(FileService, ADeviceOrAPipeIsWrittenInPlaceAndAPipeWithoutReaderFailsAtOnce) {
    ScratchFolder scratch(false);
    EXPECT_EQ(ReplaceWholeFile("/dev/null", "gone"), std::nullopt);
    // A device must be written, not replaced: a process with enough rights that renamed a new file
    // over /dev/null would leave a plain file there for the whole system.
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    ASSERT_EQ(::mkfifo("pipe", 0600), 0);
    // Opening a pipe for writing normally waits until a reader comes, which would hang the test
    // here. A non-blocking open fails instead with ENXIO, the no_such_device_or_address expected
    // below.
    const auto failure = ReplaceWholeFile("pipe", "nobody reads");
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->error, std::errc::no_such_device_or_address);
    // The direct writer keeps the same rule as the whole replace, and a failed open gives an error
    // with a null file, so callers must test the file before using it.
    const CreatedFile created = OpenForWriting("pipe", CreateMode::kOverwrite);
    EXPECT_EQ(created.error, std::errc::no_such_device_or_address);
    EXPECT_EQ(created.file, nullptr);
}

TEST(FileService, AWriterChecksEveryWriteAndItsClose) {
    ScratchFolder scratch(false);
    CreatedFile full = OpenForWriting("/dev/full", CreateMode::kOverwrite);
    ASSERT_NE(full.file, nullptr);
    // Opening /dev/full succeeds, so the lack of space can appear only from here on.
    EXPECT_EQ(full.file->Write("x"), std::errc::no_space_on_device);
    // An empty write has nothing to fail on by itself; the error it returns is the one remembered
    // from the write before. A caller may therefore write many pieces and look at the result of
    // Close.
    EXPECT_EQ(full.file->Write(""), std::errc::no_space_on_device);  // stays failed
    EXPECT_EQ(full.file->Close(), std::errc::no_space_on_device);

    CreatedFile made = OpenForWriting("made.txt", CreateMode::kNew);
    ASSERT_NE(made.file, nullptr);
    // These calls return an error, so false means that the write or close succeeded.
    EXPECT_FALSE(made.file->Write("line 1\n"));
    EXPECT_FALSE(made.file->Write("line 2\n"));
    EXPECT_FALSE(made.file->Close());
    EXPECT_EQ(Contents("made.txt"), "line 1\nline 2\n");
    // kNew refuses a name that exists and reports it through taken(), apart from other errors, so
    // a caller can go on to another name. The next check shows that the existing text was not cut.
    EXPECT_TRUE(OpenForWriting("made.txt", CreateMode::kNew).taken());
    EXPECT_EQ(Contents("made.txt"), "line 1\nline 2\n");
    // kOverwrite empties the file on opening: closing without a single write leaves it with no
    // text.
    CreatedFile again = OpenForWriting("made.txt", CreateMode::kOverwrite);
    ASSERT_NE(again.file, nullptr);
    EXPECT_FALSE(again.file->Close());
    EXPECT_EQ(Contents("made.txt"), "");
}

TEST(FileService, UniqueNamesTakeTheNextNumberForEveryFileOfAStem) {
    ScratchFolder scratch(false);
    const fs::path folder = scratch.path() / "Pictures" / "Brakmor";
    std::tm time{};
    // tm_year counts from 1900 and tm_mon from 0, so these values are 2 January 2027, and the
    // stamp below shows the month as 01.
    time.tm_year = 2027 - 1900;
    time.tm_mon = 0;
    time.tm_mday = 2;
    time.tm_hour = 10;
    time.tm_min = 30;
    time.tm_sec = 15;
    const std::string stem = TimeStampName("brakmor", time);
    EXPECT_EQ(stem, "brakmor-2027-01-02-103015");
    const std::vector<std::string> endings = {"-640x350.png", "-800x600.png"};

    // In an empty folder the stem is used without a number. The paths come in the order of the
    // endings, so the last one is the 800x600 picture.
    UniqueFiles first = CreateUniqueFiles(folder, stem, endings);
    ASSERT_EQ(first.failure, std::nullopt);
    EXPECT_EQ(first.stem, stem);
    EXPECT_EQ(first.paths.back(), folder / "brakmor-2027-01-02-103015-800x600.png");
    // Only the second name of -2 is taken: -2 is given up whole, and its first file goes again.
    Put(folder / "brakmor-2027-01-02-103015-2-800x600.png", "someone else's");
    // The bare stem is taken by the first call. For -2 the 640x350 file can be made but the
    // 800x600 one cannot, so the set moves on to -3, and both files of a set always share one
    // stem.
    UniqueFiles second = CreateUniqueFiles(folder, stem, endings);
    ASSERT_EQ(second.failure, std::nullopt);
    EXPECT_EQ(second.stem, stem + "-3");
    EXPECT_EQ(second.files.size(), 2u);
    EXPECT_FALSE(fs::exists(folder / "brakmor-2027-01-02-103015-2-640x350.png"));
    EXPECT_EQ(Contents(folder / "brakmor-2027-01-02-103015-2-800x600.png"), "someone else's");

    // The 3 limits the tries to the bare stem, -2 and -3. By now each has at least one file: the
    // first call's, the foreign one and the second call's. The call gives up and holds no files,
    // and the message names the first and last name tried.
    UniqueFiles none = CreateUniqueFiles(folder, stem, endings, 3);
    ASSERT_TRUE(none.failure.has_value());
    EXPECT_EQ(none.failure->Message(),
              (folder / "brakmor-2027-01-02-103015-640x350.png").string() +
                  ": cannot be made: every name from brakmor-2027-01-02-103015-640x350.png to "
                  "brakmor-2027-01-02-103015-3-640x350.png is taken");
    EXPECT_TRUE(none.files.empty());

    Put("file", "");
    // Here the folder itself cannot be made, because its parent is a plain file. The failure names
    // the folder and not a file in it, and no further numbers are of use.
    const UniqueFiles refused = CreateUniqueFiles(scratch.path() / "file" / "sub", stem, {".rec"});
    ASSERT_TRUE(refused.failure.has_value());
    EXPECT_EQ(refused.failure->Message(),
              (scratch.path() / "file" / "sub").string() + ": cannot be made: Not a directory");
}

TEST(FileService, FoldersAreListedMadeAndEmptiedOfFiles) {
    ScratchFolder scratch(false);
    EXPECT_FALSE(MakeFolders("games/deep"));
    // A folder that exists already counts as success, so callers can ask for it before each write
    // without checking first.
    EXPECT_FALSE(MakeFolders("games/deep"));  // there already
    Put("games/b.rec", "");
    Put("games/a.rec", "");
    fs::create_symlink("a.rec", "games/link.rec");
    fs::create_symlink("gone.rec", "games/dangling.rec");
    // Links are judged by their target: link.rec leads to a file and is listed, dangling.rec leads
    // nowhere and is left out, as is the folder deep. The names come sorted, although b.rec was
    // made before a.rec.
    const FolderListing listing = ListFiles("games");
    EXPECT_FALSE(listing.error);
    EXPECT_EQ(listing.names, (std::vector<std::string>{"a.rec", "b.rec", "link.rec"}));
    // A missing folder is an error here, not an empty list, so the caller decides whether that
    // matters.
    EXPECT_EQ(ListFiles("nowhere").error, std::errc::no_such_file_or_directory);

    EXPECT_FALSE(RemoveFile("games/a.rec"));
    // Removing a file that is already gone succeeds, since the wanted state is reached. A folder
    // is refused, so a wrong path cannot take a folder away.
    EXPECT_FALSE(RemoveFile("games/a.rec"));  // gone is gone
    EXPECT_EQ(RemoveFile("games/deep"), std::errc::is_a_directory);
    EXPECT_EQ(KindOf("games/b.rec"), PathKind::kRegular);
    EXPECT_EQ(KindOf("games/deep"), PathKind::kFolder);
    EXPECT_EQ(KindOf("/dev/null"), PathKind::kOther);
    EXPECT_EQ(KindOf("games/a.rec"), PathKind::kMissing);
    EXPECT_EQ(MakeFolders("games/b.rec/x"), std::errc::not_a_directory);
}

TEST(FileService, ALockIsHeldAgainstEveryOtherOpenOfItsFileUntilItGoes) {
    ScratchFolder scratch(false);
    const fs::path lockFile = scratch.path() / "games" / "best.txt.lock";
    // The probe asks without waiting and closes its descriptor, which gives up any lock it got, so
    // it can be called repeatedly. It opens without creating, so it also shows that the lock file
    // exists, even after the lock has gone.
    const auto othersCanLock = [&] {
        // flock belongs to an open file: a second open is another holder, as another process is.
        const int fd = ::open(lockFile.c_str(), O_RDWR);
        EXPECT_GE(fd, 0);
        const bool got = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        ::close(fd);
        return got;
    };
    {
        // Neither the folder games nor the lock file is there yet; taking the lock makes both.
        HeldLock held = TakeFileLock(lockFile);
        ASSERT_NE(held.lock, nullptr) << held.error.message();
        EXPECT_FALSE(othersCanLock());
    }
    // The lock ended with the object that held it, at the close of the block above. Code that
    // relies on the lock must keep that object alive for as long as it works on the guarded data.
    EXPECT_TRUE(othersCanLock());
}

TEST(FileService, AMarkTellsAFileInUseAndBarsNobodyFromIt) {
    ScratchFolder scratch(false);
    const fs::path file = scratch.path() / "game.rec";
    std::ofstream(file) << "brakmor-recording 1\n";
    {
        HeldLock playing = MarkInUse(file);
        ASSERT_NE(playing.lock, nullptr) << playing.error.message();
        // A second mark is refused at once instead of waiting, even within the same process. This
        // error means that the file is in use, in contrast to the missing file at the end of the
        // test.
        const HeldLock tried = MarkInUse(file);
        EXPECT_EQ(tried.lock, nullptr);
        EXPECT_EQ(tried.error, std::errc::resource_unavailable_try_again);
        // The game that marked it writes it on, and anyone reads it.
        CreatedFile writer = OpenForWriting(file, CreateMode::kOverwrite);
        ASSERT_NE(writer.file, nullptr) << writer.error.message();
        EXPECT_FALSE(writer.file->Write("brakmor-recording 1\nseed 3\n"));
        EXPECT_FALSE(writer.file->Close());
        // The mark is advisory: it stops another mark, not a read or a write. Whoever must leave a
        // file in use alone has to try to mark it first.
        EXPECT_EQ(ReadBoundedFile(file, 100).bytes, "brakmor-recording 1\nseed 3\n");
    }
    const HeldLock free = MarkInUse(file);
    EXPECT_NE(free.lock, nullptr) << free.error.message();
    // Unlike TakeFileLock, marking does not create its file, so asking about a recording that is
    // gone leaves no empty one behind.
    const HeldLock missing = MarkInUse(scratch.path() / "absent.rec");
    EXPECT_EQ(missing.lock, nullptr);
    EXPECT_EQ(missing.error, std::errc::no_such_file_or_directory);
    EXPECT_FALSE(fs::exists(scratch.path() / "absent.rec"));
}

// An environment of the given variables only, and an account database with the given home.
Environment Variables(std::map<std::string, std::string> values) {
    // The lambda keeps its own copy of the map, so the environment stays valid after the argument
    // is gone. An unlisted name gives nullopt, while a variable set to empty text gives an empty
    // string, which lets the cases below test the two apart.
    return [values](const char* name) -> std::optional<std::string> {
        const auto found = values.find(name);
        return found != values.end() ? std::optional(found->second) : std::nullopt;
    };
}

// An account without a home is nullopt; the tests pass it where a path must come from the
// variables alone.
AccountHome Account(std::optional<fs::path> home) {
    return [home] { return home; };
}

TEST(FileService, TheUserFoldersFollowTheEnvironmentAndFallBackToTheAccountsHome) {
    // The account's home is filled in even where HOME is good, to show that HOME goes first. Each
    // of the three paths is decided by itself: in the last case there is no settings path, yet the
    // games and screenshots have theirs.
    const struct {
        const char* what;
        std::map<std::string, std::string> variables;
        std::optional<fs::path> accountHome;
        std::optional<fs::path> settings, games, screenshots;
    } cases[] = {
        {"HOME",
         {{"HOME", "/h"}},
         "/account",
         "/h/.config/brakmor/settings.conf",
         "/h/.local/share/brakmor/games",
         "/h/Pictures/Brakmor"},
        {"the XDG variables",
         {{"HOME", "/h"},
          {"XDG_CONFIG_HOME", "/c"},
          {"XDG_DATA_HOME", "/d"},
          {"XDG_PICTURES_DIR", "/p"}},
         "/account",
         "/c/brakmor/settings.conf",
         "/d/brakmor/games",
         "/p/Brakmor"},
        {"relative XDG variables count as unset",
         {{"HOME", "/h"},
          {"XDG_CONFIG_HOME", "c"},
          {"XDG_DATA_HOME", "."},
          {"XDG_PICTURES_DIR", "p"}},
         "/account",
         "/h/.config/brakmor/settings.conf",
         "/h/.local/share/brakmor/games",
         "/h/Pictures/Brakmor"},
        {"HOME unset: the account's home",
         {},
         "/account",
         "/account/.config/brakmor/settings.conf",
         "/account/.local/share/brakmor/games",
         "/account/Pictures/Brakmor"},
        {"a relative HOME counts as unset",
         {{"HOME", "."}},
         "/account",
         "/account/.config/brakmor/settings.conf",
         "/account/.local/share/brakmor/games",
         "/account/Pictures/Brakmor"},
        {"an empty HOME counts as unset",
         {{"HOME", ""}},
         "/account",
         "/account/.config/brakmor/settings.conf",
         "/account/.local/share/brakmor/games",
         "/account/Pictures/Brakmor"},
        {"no home at all",
         {{"HOME", "rel"}},
         std::nullopt,
         std::nullopt,
         std::nullopt,
         std::nullopt},
        {"no home, but the XDG variables",
         {{"XDG_DATA_HOME", "/d"}, {"XDG_PICTURES_DIR", "/p"}},
         std::nullopt,
         std::nullopt,
         "/d/brakmor/games",
         "/p/Brakmor"},
    };
    for (const auto& c : cases) {
        const Environment environment = Variables(c.variables);
        const AccountHome account = Account(c.accountHome);
        EXPECT_EQ(SettingsFilePath(environment, account), c.settings) << c.what;
        EXPECT_EQ(GamesFolderPath(environment, account), c.games) << c.what;
        // The screenshot folder can also come from a user-dirs.dirs file, so the fallbacks to
        // Pictures hold only while the made-up folders, such as /h/.config, have no such file on
        // the machine running the test.
        EXPECT_EQ(ScreenshotFolderPath(environment, account), c.screenshots) << c.what;
    }
}

// The settings and the best games kept in a dotfiles folder through links, as many people keep
// them: the program's own paths, written whole, leave the links links and change the targets.
TEST(FileService, SettingsAndBestGamesLinkedIntoDotfilesAreWrittenThrough) {
    ScratchFolder scratch(false);
    const fs::path d = scratch.path() / "d";
    fs::create_directories(d / "dotfiles");
    fs::create_directories(d / "cfg" / "brakmor");
    fs::create_directories(d / "data" / "brakmor" / "games");
    Put(d / "dotfiles" / "settings.conf", "volume = 80\n");
    Put(d / "dotfiles" / "best.txt", "# table\n");
    ::chmod((d / "dotfiles" / "settings.conf").c_str(), 0600);
    // The targets count from each link's own folder: two steps up from cfg/brakmor and three up
    // from data/brakmor/games both end in d, where dotfiles lies.
    fs::create_symlink("../../dotfiles/settings.conf", d / "cfg" / "brakmor" / "settings.conf");
    fs::create_symlink("../../../dotfiles/best.txt", d / "data" / "brakmor" / "games" / "best.txt");
    const Environment environment = Variables(
        {{"XDG_CONFIG_HOME", (d / "cfg").string()}, {"XDG_DATA_HOME", (d / "data").string()}});
    // With no HOME and no account home, both paths can come only from the XDG variables, so the
    // test cannot touch the real settings of the user running it.
    const auto settings = SettingsFilePath(environment, Account(std::nullopt));
    const auto games = GamesFolderPath(environment, Account(std::nullopt));
    // These checks must stop the test on failure, because the optionals are dereferenced from here
    // on.
    ASSERT_EQ(settings, d / "cfg" / "brakmor" / "settings.conf");
    ASSERT_EQ(games, d / "data" / "brakmor" / "games");

    // The path goes to the service just as the lookup returned it; following the link is the work
    // of the replace, not of its caller.
    EXPECT_EQ(ReplaceWholeFile(*settings, "volume = 70\n"), std::nullopt);
    EXPECT_EQ(ReplaceWholeFile(*games / "best.txt", "1 100 lost 0 2027-01-02 10:30 a.rec\n"),
              std::nullopt);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(*settings)));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(*games / "best.txt")));
    // Read once through the link and once at the target, so both views are known to agree.
    EXPECT_EQ(ReadBoundedFile(*settings, 100).bytes, "volume = 70\n");
    EXPECT_EQ(Contents(d / "dotfiles" / "settings.conf"), "volume = 70\n");
    EXPECT_EQ(Contents(d / "dotfiles" / "best.txt"), "1 100 lost 0 2027-01-02 10:30 a.rec\n");
    EXPECT_EQ(ModeOf(d / "dotfiles" / "settings.conf"), 0600u);
}

// No HOME: the settings, the best games and the screenshots all go to the account's home.
TEST(FileService, WithoutHomeEveryFileGoesToTheAccountsHome) {
    ScratchFolder scratch(false);
    const AccountHome account = Account(scratch.path());
    for (const char* home : {"", ".", "rel"}) {
        // The empty text stands for no HOME variable at all here; a HOME that is set but empty has
        // its own case in the table of folders above.
        const Environment environment = *home == '\0' ? Variables({}) : Variables({{"HOME", home}});
        const auto settings = SettingsFilePath(environment, account);
        const auto games = GamesFolderPath(environment, account);
        const auto pictures = ScreenshotFolderPath(environment, account);
        // All three must have a value before they are dereferenced below, and a missing one ends
        // the test here.
        ASSERT_TRUE(settings && games && pictures) << home;
        EXPECT_EQ(*settings, scratch.path() / ".config/brakmor/settings.conf") << home;
        EXPECT_EQ(*games, scratch.path() / ".local/share/brakmor/games") << home;
        EXPECT_EQ(*pictures, scratch.path() / "Pictures/Brakmor") << home;
    }
    // And the files are made there, folders and all.
    const auto environment = Variables({});
    EXPECT_EQ(ReplaceWholeFile(*SettingsFilePath(environment, account), "volume = 5\n"),
              std::nullopt);
    // The folder has no recording yet, so the stem is used without a number.
    EXPECT_EQ(
        CreateUniqueFiles(*GamesFolderPath(environment, account), "brakmor-x", {".rec"}).paths,
        std::vector<fs::path>{scratch.path() / ".local/share/brakmor/games/brakmor-x.rec"});
    EXPECT_EQ(Contents(scratch.path() / ".config/brakmor/settings.conf"), "volume = 5\n");
}

TEST(FileService, ThePicturesFolderComesFromUserDirsWhenTheEnvironmentNamesNone) {
    ScratchFolder scratch(false);
    const fs::path home = scratch.path();
    fs::create_directories(home / ".config");
    // The desktop line comes before the pictures line, so the reader has to pick its key and
    // cannot just take the first folder named.
    Put(home / ".config" / "user-dirs.dirs",
        "# This file is written by xdg-user-dirs-update\n"
        "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
        "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    const auto env = Variables({{"HOME", home.string()}});
    EXPECT_EQ(ScreenshotFolderPath(env, Account(std::nullopt)), home / "Bilder" / "Brakmor");
    // The variable goes first, and XDG_CONFIG_HOME says where user-dirs.dirs is.
    EXPECT_EQ(ScreenshotFolderPath(Variables({{"HOME", home.string()}, {"XDG_PICTURES_DIR", "/p"}}),
                                   Account(std::nullopt)),
              fs::path("/p/Brakmor"));
    // The file under HOME/.config is still there and names Bilder, but XDG_CONFIG_HOME moves the
    // search to a folder that does not exist. The result is then the default Pictures, with no
    // second look in HOME/.config.
    EXPECT_EQ(ScreenshotFolderPath(
                  Variables({{"HOME", home.string()}, {"XDG_CONFIG_HOME", "/nonexistent"}}),
                  Account(std::nullopt)),
              home / "Pictures" / "Brakmor");
    // With HOME unset, $HOME in the file is the account's home.
    EXPECT_EQ(ScreenshotFolderPath(Variables({}), Account(home)), home / "Bilder" / "Brakmor");
}

TEST(FileService, UserDirsLinesAreReadAsTheirFormatWritesThem) {
    const fs::path home = "/home/anna";
    // A backslash protects the next character, so the text $HOME/a\"b\\c gives a"b\c. A byte order
    // mark, leading blanks and a carriage return at the line end are skipped, and of two lines for
    // the key the later wins. The slash after a bare $HOME must go, since a path with a trailing
    // slash compares unequal to one without.
    const struct {
        const char* text;
        std::optional<fs::path> pictures;
    } cases[] = {
        {"XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/anna/Bilder"},
        {"XDG_PICTURES_DIR=\"$HOME/Meine Bilder\"\r\n", "/home/anna/Meine Bilder"},
        {"  XDG_PICTURES_DIR=\"/srv/bilder\"", "/srv/bilder"},
        {"XDG_PICTURES_DIR=\"$HOME/a\\\"b\\\\c\"\n", "/home/anna/a\"b\\c"},
        {"XDG_PICTURES_DIR=\"$HOME\"\n", "/home/anna"},
        {"XDG_PICTURES_DIR=\"$HOME/\"\n", "/home/anna"},
        {"\xEF\xBB\xBFXDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/anna/Bilder"},
        {"XDG_PICTURES_DIR=\"$HOME/x\"\nXDG_PICTURES_DIR=\"$HOME/y\"\n", "/home/anna/y"},
        {"XDG_PICTURES_DIR=\"Bilder\"\n", std::nullopt},          // relative: no form of it
        {"XDG_PICTURES_DIR=\"$HOMEX/Bilder\"\n", std::nullopt},   // another variable
        {"XDG_PICTURES_DIR=$HOME/Bilder\n", std::nullopt},        // not quoted
        {"XDG_PICTURES_DIR=\"$HOME/Bilder\n", std::nullopt},      // not closed
        {"# XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", std::nullopt},  // a comment
        {"XDG_MUSIC_DIR=\"$HOME/Musik\"\n", std::nullopt},
        {"", std::nullopt},
    };
    // The parser gets the text and the home as arguments, so these cases need no files, and
    // nullopt leaves the choice of a default to the caller.
    for (const auto& c : cases)
        EXPECT_EQ(PicturesFolderFromUserDirs(c.text, home), c.pictures) << c.text;
}

TEST(FileService, PathsAreUtf8BothWays) {
    // The bytes C3 BC are one letter, u with two dots, in UTF-8. They are written as escapes so
    // that the test does not depend on the encoding of its source.
    const std::string name = "Bilder/M\xC3\xBCller.png";
    EXPECT_EQ(PathToUtf8(PathFromUtf8(name)), name);
    // Splitting at the slash must leave the two-byte letter whole, so the last part equals a path
    // made from that name alone.
    EXPECT_EQ(PathFromUtf8(name).filename(), PathFromUtf8("M\xC3\xBCller.png"));
}

}  // namespace
}  // namespace brakmor
