// The file service on Windows, run under Wine by scripts/windows-test: the same refusals of
// folders, pipes and devices as on POSIX, names in UTF-8 that reach the disk as the characters
// they are, a replace that a reader never sees half done and that leaves the old file when it
// cannot finish, exclusive creation, the lock, and the known folders.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "runtime/file_service.h"

namespace brakmor {
namespace {

namespace fs = std::filesystem;

// A fresh folder under the temporary folder, the current folder while it lives.
class ScratchFolder {
public:
    // Tries numbered names until one is really created: create_directory returns false for a
    // folder that already exists, so leftovers of an earlier process with the same id are passed
    // over, and any other failure throws.
    ScratchFolder() {
        const fs::path temporary = fs::temp_directory_path();
        for (int attempt = 0; path_.empty(); ++attempt) {
            const fs::path candidate =
                temporary / ("brakmor-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(attempt));
            if (fs::create_directory(candidate))
                path_ = candidate;
        }
        // Must be read before the change below, since the destructor goes back to it. From then on
        // the bare names in the tests, such as "ten.txt", resolve inside the scratch folder.
        previous_ = fs::current_path();
        fs::current_path(path_);
    }
    ~ScratchFolder() {
        // Step out first: Windows does not remove a folder that is a process's current one. Files
        // opened by locals declared after the scratch folder are already closed here, as locals
        // are destroyed in reverse order.
        fs::current_path(previous_);
        std::error_code ignored;
        // The overload with an error code is used because a destructor must not throw.
        fs::remove_all(path_, ignored);
    }
    // A copy would remove the folder and reset the current folder a second time.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const fs::path& path() const { return path_; }

private:
    fs::path path_;
    fs::path previous_;
};

// Reads with the standard library, so that the file service is not checked against itself. A file
// that cannot be opened gives an empty string, the same as an empty file.
std::string Contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void Put(const fs::path& path, std::string_view text) {
    // The unnamed stream is destroyed at the end of this statement, so the file is complete and no
    // longer held open when the caller goes on.
    std::ofstream(path, std::ios::binary) << text;
}

// Every entry of a folder as Windows names it, to see what reached the disk.
std::vector<std::wstring> WideEntries(const fs::path& folder) {
    std::vector<std::wstring> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().wstring());
    // The order of a directory_iterator is unspecified; sorted, the names can be compared with a
    // fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(WindowsFileService, ABoundedReadTakesOnlyAWholeRegularFileWithinItsCap) {
    ScratchFolder scratch;
    // Ten bytes, to meet the cap from both sides: a cap of 10 takes the file, a cap of 9 refuses
    // it.
    Put("ten.txt", "0123456789");
    fs::create_directory("folder");
    // A pipe with a server but no one writing: an open or a read that waited would hang here.
    const HANDLE pipe = CreateNamedPipeW(L"\\\\.\\pipe\\brakmor-read-test", PIPE_ACCESS_OUTBOUND,
                                         PIPE_TYPE_BYTE, 4, 0, 0, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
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
        {"no-folder\\missing.txt", 10, ReadOutcome::kMissing,
         "no-folder\\missing.txt: cannot be read: No such file or directory"},
        {"folder", 10, ReadOutcome::kFolder, "folder: a folder, not a recording"},
        {"NUL", 10, ReadOutcome::kNotRegular, "NUL: not a regular file, so not a recording"},
        {"\\\\.\\pipe\\brakmor-read-test", 10, ReadOutcome::kNotRegular,
         "\\\\.\\pipe\\brakmor-read-test: not a regular file, so not a recording"},
    };
    for (const auto& c : cases) {
        const FileContents read = ReadBoundedFile(PathFromUtf8(c.path), c.cap);
        EXPECT_EQ(read.outcome, c.outcome) << c.path;
        EXPECT_EQ(ReadProblem(PathFromUtf8(c.path), read, "a recording"), c.problem) << c.path;
        // A refusal must hand back no bytes at all: with the cap of 9 the result is empty, not the
        // first nine digits.
        EXPECT_EQ(read.bytes, c.outcome == ReadOutcome::kRead ? "0123456789" : "") << c.path;
    }
    // Closed only after the loop, because the pipe's name exists only while its server handle is
    // open; without it the last case would find nothing there.
    CloseHandle(pipe);
}

TEST(WindowsFileService, NamesInUtf8ReachTheDiskAsTheirCharacters) {
    ScratchFolder scratch;
    const std::string name = "Spielstände ÄÖÜß \xe6\xbd\x9c\xe6\xb0\xb4\xe8\x89\xa6.rec";  // 潜水艦
    // The same name spelled by code points: the nine escaped bytes above are the three characters
    // at its end. It is the expected value for the disk, made without PathFromUtf8.
    const std::wstring wide = L"Spielst\u00e4nde \u00c4\u00d6\u00dc\u00df \u6f5c\u6c34\u8266.rec";
    CreatedFile made =
        OpenForWriting(PathFromUtf8("Ordner ü") / PathFromUtf8(name), CreateMode::kNew);
    EXPECT_TRUE(made.taken() || made.file == nullptr);  // the folder is not there yet
    // The error is false on success, so ASSERT_FALSE here means the folder was made.
    ASSERT_FALSE(MakeFolders(PathFromUtf8("Ordner ü")));
    made = OpenForWriting(PathFromUtf8("Ordner ü") / PathFromUtf8(name), CreateMode::kNew);
    ASSERT_NE(made.file, nullptr) << made.error.message();
    EXPECT_FALSE(made.file->Write("prompt 0\n"));
    EXPECT_FALSE(made.file->Close());

    // Looks at the disk past the service first: a wrong conversion that ListFiles undid on the way
    // back would not show in the listing below.
    EXPECT_EQ(WideEntries(L"Ordner \u00fc"), std::vector<std::wstring>{wide});
    const FolderListing listing = ListFiles(PathFromUtf8("Ordner ü"));
    EXPECT_FALSE(listing.error);
    EXPECT_EQ(listing.names, std::vector<std::string>{name});
    const FileContents read = ReadBoundedFile(PathFromUtf8("Ordner ü") / PathFromUtf8(name), 100);
    EXPECT_EQ(read.bytes, "prompt 0\n");
    EXPECT_EQ(PathToUtf8(PathFromUtf8(name)), name);
}

TEST(WindowsFileService, AReplaceWaitsOutAReaderThatHoldsTheFileAMoment) {
    ScratchFolder scratch;
    const fs::path path = scratch.path() / "Brakmor" / "settings.conf";
    // An empty optional means the replace succeeded.
    ASSERT_EQ(ReplaceWholeFile(path, "volume = 50\n"), std::nullopt);  // its folder is made
    EXPECT_EQ(Contents(path), "volume = 50\n");

    // A reader (a scanner of the desktop's, another copy of the game) holds the old file while
    // the new one is put in place; once it lets go the replace goes through, whole.
    OpenedFile reader = OpenRegularFile(path);
    ASSERT_EQ(reader.outcome, OpenOutcome::kOpened);
    // The replace starts while this thread sleeps with the file open. The old text is read through
    // the open handle before it is closed, so all 12 bytes of it must still be there, whatever the
    // replace has tried by then.
    std::thread letGo([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        char old[32] = {};
        size_t got = 0;
        EXPECT_FALSE(reader.file->ReadAt(0, old, sizeof old, got));
        EXPECT_EQ(std::string(old, got), "volume = 50\n");
        EXPECT_FALSE(reader.file->Close());
    });
    const std::optional<FileFailure> replaced = ReplaceWholeFile(path, "volume = 70\nmute = yes\n");
    // Joined before the checks: a std::thread destroyed while still joinable would end the
    // program.
    letGo.join();
    // The message is only evaluated when the check fails, and then `replaced` holds a failure, so
    // the dereference is never reached with an empty optional.
    EXPECT_EQ(replaced, std::nullopt) << replaced->Message();
    EXPECT_EQ(Contents(path), "volume = 70\nmute = yes\n");
    // The settings file must be alone in its folder: nothing used on the way to the replace may
    // stay behind.
    EXPECT_EQ(WideEntries(path.parent_path()), std::vector<std::wstring>{L"settings.conf"});
}

TEST(WindowsFileService, AReplaceThatCannotFinishLeavesWhatWasThereAndNothingBeside) {
    ScratchFolder scratch;
    Put("best.txt", "1 10600 won\n");
    // Another program holds the file without letting it be replaced or removed.
    const HANDLE holder = CreateFileW(L"best.txt", GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // FILE_SHARE_READ alone lets others read but refuses them writing, deleting and renaming over
    // the file. Unlike the reader in the test before, this handle stays open for the whole call,
    // so waiting cannot help.
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    const std::optional<FileFailure> held = ReplaceWholeFile("best.txt", "1 2300 lost\n");
    // Closed before the first ASSERT, which returns from the test when it fails and would leave
    // the handle open, keeping the scratch folder from being removed.
    CloseHandle(holder);
    ASSERT_NE(held, std::nullopt);
    EXPECT_EQ(held->doing, "cannot be written");
    EXPECT_EQ(held->error, std::errc::permission_denied) << held->Message();
    EXPECT_EQ(Contents("best.txt"), "1 10600 won\n");
    // Has to come before "folder" is created below, which would be a second entry.
    EXPECT_EQ(WideEntries(scratch.path()), std::vector<std::wstring>{L"best.txt"});

    fs::create_directory("folder");
    const std::optional<FileFailure> folder = ReplaceWholeFile("folder", "text");
    ASSERT_NE(folder, std::nullopt);
    EXPECT_EQ(folder->error, std::errc::is_a_directory);
    EXPECT_TRUE(fs::is_directory("folder"));

    // A file where its folder should be.
    const std::optional<FileFailure> below = ReplaceWholeFile("best.txt\\games\\x.rec", "x");
    ASSERT_NE(below, std::nullopt);
    // The failure names the step that failed: making the folder best.txt\games, not writing x.rec,
    // hence "made" here and "written" above.
    EXPECT_EQ(below->doing, "cannot be made");
    EXPECT_EQ(Contents("best.txt"), "1 10600 won\n");
}

TEST(WindowsFileService, DevicesAndPipesAreWrittenInPlaceAndAPipeWithoutServerFailsAtOnce) {
    ScratchFolder scratch;
    // A device cannot have a new file put in its place, so success here means the text went to NUL
    // itself.
    EXPECT_EQ(ReplaceWholeFile("NUL", "gone"), std::nullopt);
    const CreatedFile none = OpenForWriting("\\\\.\\pipe\\brakmor-nobody", CreateMode::kOverwrite);
    EXPECT_EQ(none.file, nullptr);
    EXPECT_EQ(none.error, std::errc::no_such_file_or_directory) << none.error.message();
}

TEST(WindowsFileService, NewFilesAreExclusiveAndUniqueNamesTakeTheNextNumber) {
    ScratchFolder scratch;
    Put("brakmor-2027-01-02-103015-640x350.png", "taken");
    CreatedFile again = OpenForWriting("brakmor-2027-01-02-103015-640x350.png", CreateMode::kNew);
    // kNew must refuse the existing name and tell that it was taken; the next check shows that the
    // old contents were not cut.
    EXPECT_TRUE(again.taken()) << again.error.message();
    EXPECT_EQ(Contents("brakmor-2027-01-02-103015-640x350.png"), "taken");

    // The name taken above lies in the scratch folder itself, not in its Brakmor folder, so this
    // first set still gets the plain stem.
    UniqueFiles made = CreateUniqueFiles(scratch.path() / "Brakmor", "brakmor-2027-01-02-103015",
                                         {"-640x350.png", "-960x720.png"});
    ASSERT_FALSE(made.failure);
    EXPECT_EQ(made.stem, "brakmor-2027-01-02-103015");
    UniqueFiles second = CreateUniqueFiles(scratch.path() / "Brakmor", "brakmor-2027-01-02-103015",
                                           {"-640x350.png", "-960x720.png"});
    ASSERT_FALSE(second.failure);
    // Both names of the set are taken now, and the number goes into the stem, so the two pictures
    // of one set keep a common stem.
    EXPECT_EQ(second.stem, "brakmor-2027-01-02-103015-2");
    made.files.clear();
    second.files.clear();
    // The names come sorted: after the common "103015-" the numbered pair goes on with "2", before
    // "6" and "9". All four files outlast the objects cleared above.
    EXPECT_EQ(
        ListFiles(scratch.path() / "Brakmor").names,
        (std::vector<std::string>{
            "brakmor-2027-01-02-103015-2-640x350.png", "brakmor-2027-01-02-103015-2-960x720.png",
            "brakmor-2027-01-02-103015-640x350.png", "brakmor-2027-01-02-103015-960x720.png"}));
}

TEST(WindowsFileService, FilesAreRemovedReadOnlyOrNotAndFoldersAreNotListed) {
    ScratchFolder scratch;
    Put("a.rec", "a");
    Put("b.rec", "b");
    // A folder with the ending of a recording, so that only its kind, not its name, can keep it
    // out of the listing.
    fs::create_directory("sub.rec");
    // Windows refuses to delete a file with this attribute set, so RemoveFile has to get past it.
    SetFileAttributesW(L"b.rec", FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(ListFiles(scratch.path()).names, (std::vector<std::string>{"a.rec", "b.rec"}));
    EXPECT_EQ(KindOf("a.rec"), PathKind::kRegular);
    EXPECT_EQ(KindOf("sub.rec"), PathKind::kFolder);
    EXPECT_EQ(KindOf("NUL"), PathKind::kOther);
    EXPECT_EQ(KindOf("gone.rec"), PathKind::kMissing);
    EXPECT_FALSE(RemoveFile("b.rec"));
    // Removing a file that is not there counts as success.
    EXPECT_FALSE(RemoveFile("gone.rec"));
    EXPECT_EQ(ListFiles(scratch.path()).names, std::vector<std::string>{"a.rec"});
    EXPECT_FALSE(CheckWritable(scratch.path()));
    // Checking that the folder can be written must leave no trial file in it, and the folder
    // sub.rec is still there.
    EXPECT_EQ(WideEntries(scratch.path()), (std::vector<std::wstring>{L"a.rec", L"sub.rec"}));
    EXPECT_EQ(ListFiles("missing-folder").error, std::errc::no_such_file_or_directory);
}

TEST(WindowsFileService, ALockIsHeldAgainstEveryOtherOpenOfItsFileUntilItGoes) {
    ScratchFolder scratch;
    // The games folder does not exist yet; taking the lock has to make it.
    const fs::path lockFile = scratch.path() / "games" / "best.txt.lock";
    std::atomic<bool> secondHeld{false};
    // Declared outside the block so that it can be joined after `held` is gone.
    std::thread second;
    {
        HeldLock held = TakeFileLock(lockFile);
        ASSERT_NE(held.lock, nullptr) << held.error.message();
        // Another open of the lock file, as another program's, waits for this one.
        second = std::thread([&] {
            HeldLock other = TakeFileLock(lockFile);
            EXPECT_NE(other.lock, nullptr) << other.error.message();
            secondHeld = true;
        });
        // Gives the second thread time to start and reach the lock; if the lock did not hold it
        // back, it would have set the flag by now.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_FALSE(secondHeld);
    }
    // Joining inside the block would never return, since the second thread waits for the lock that
    // `held` gives up at the closing brace.
    second.join();
    EXPECT_TRUE(secondHeld);
}

TEST(WindowsFileService, AMarkTellsAFileInUseAndBarsNobodyFromIt) {
    ScratchFolder scratch;
    const fs::path file = scratch.path() / "brakmor-2027-01-02-103015.rec";
    Put(file, "brakmor-recording 1\n");
    {
        HeldLock playing = MarkInUse(file);
        ASSERT_NE(playing.lock, nullptr) << playing.error.message();
        // A second mark is refused at once instead of waiting, unlike TakeFileLock, even within
        // the same process.
        EXPECT_EQ(MarkInUse(file).error, std::errc::resource_unavailable_try_again);
        // Windows' locks bar other handles from the bytes they cover: the game's own writer and
        // any reader must not meet this one.
        CreatedFile writer = OpenForWriting(file, CreateMode::kOverwrite);
        ASSERT_NE(writer.file, nullptr) << writer.error.message();
        EXPECT_FALSE(writer.file->Write("brakmor-recording 1\nseed 3\n"));
        EXPECT_FALSE(writer.file->Close());
        EXPECT_EQ(ReadBoundedFile(file, 100).bytes, "brakmor-recording 1\nseed 3\n");
    }
    // The mark goes with its object, so the file can be marked again; a file that is absent gives
    // an error instead of a mark.
    EXPECT_NE(MarkInUse(file).lock, nullptr);
    EXPECT_EQ(MarkInUse(scratch.path() / "absent.rec").error, std::errc::no_such_file_or_directory);
}

TEST(WindowsFileService, ThePlayersFilesLiveInTheRoamingAppDataAndThePicturesFolder) {
    // Wine, like Windows, names the roaming application data in APPDATA too.
    const std::optional<std::string> appData = ProcessEnvironment()("APPDATA");
    ASSERT_TRUE(appData);
    // With no variable set in it, the paths below must come from the system itself; APPDATA only
    // supplies the expected value.
    const Environment none = [](const char*) { return std::nullopt; };
    EXPECT_EQ(SettingsFilePath(none), PathFromUtf8(*appData) / "Brakmor" / "settings.conf");
    EXPECT_EQ(GamesFolderPath(none), PathFromUtf8(*appData) / "Brakmor" / "games");
    const std::optional<fs::path> pictures = ScreenshotFolderPath(none);
    ASSERT_TRUE(pictures);
    // Only the last part of the path is compared, as where the pictures folder lies depends on the
    // user and the machine.
    EXPECT_EQ(pictures->filename(), "Brakmor");
    EXPECT_TRUE(pictures->is_absolute());
}

}  // namespace
}  // namespace brakmor
