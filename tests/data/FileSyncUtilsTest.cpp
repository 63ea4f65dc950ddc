/*
 * Tests how FileSyncUtils names, renames and moves folders, using real files below a temporary
 * home. The fixture records log lines and swaps in a manual clock, so a test can count messages
 * and read the requested sleeps without waiting for them. Injected file faults force the refusals,
 * and a child process supplies a file that is really held open. The cases go from archived names
 * through renames with their single retry to moves that fall back to copy and delete, and end with
 * pure name conversion.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "data/DataTestSupport.h"
#include "data/FileSyncUtils.h"
#include "data/FileSyncUtilsTestSupport.h"
#include "host/TestEnvironment.h"
#include "platform/FileFaults.h"
#include "platform/ManualClock.h"
#include "platform/Platform.h"
#include "support/TestSeams.h"
#include "utils/StringUtils.h"

namespace fs = std::filesystem;

namespace {

using foldertest::readText;
using foldertest::wide;
using foldertest::writeFile;

// Another program that holds a file open: a shell that opens it and then
// becomes "sleep".
class HoldingChild {
  public:
    // The second "sh" becomes $0 of the script, which makes the path $1. The shell opens the file
    // as descriptor 3 and reports "ready" through the pipe, and the descriptor stays open across
    // the exec into sleep.
    explicit HoldingChild(const fs::path& file) {
        std::string script = "exec 3<\"$1\"; echo ready; exec sleep 60";
        std::string path = file.string();
        char* argv[] = {const_cast<char*>("sh"),
                        const_cast<char*>("-c"),
                        script.data(),
                        const_cast<char*>("sh"),
                        path.data(),
                        nullptr};
        int ends[2];
        // Close-on-exec keeps the child from inheriting the pipe ends themselves. The copy that
        // dup2 places on descriptor 1 does not carry the flag, so the child's output still
        // arrives.
        if (pipe2(ends, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
        const int failed = posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent must drop its own write end, or the read loop would never see the end of the
        // pipe if the child died early.
        close(ends[1]);
        std::string line;
        char c;
        while (failed == 0 && read(ends[0], &c, 1) == 1 && c != '\n') line.push_back(c);
        close(ends[0]);
        ready = line == "ready";
        // "ready" is printed before the shell turns into sleep, so this waits up to about two
        // seconds for the new image. A test that expects the process name "sleep" could otherwise
        // still see the shell.
        for (int i = 0; ready && i < 2000 && imageName() != "sleep"; ++i) usleep(1000);
    }
    // The guard matters because kill with -1 would signal every process the user may signal.
    // waitpid collects the killed child, which would otherwise remain as a zombie.
    ~HoldingChild() {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        int status;
        waitpid(pid, &status, 0);
    }
    // If the link cannot be read the result is an empty name, which the waiting loop treats as not
    // there yet.
    std::string imageName() const {
        std::error_code error;
        return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error).filename().string();
    }

    pid_t pid = -1;
    // Stays false if the pipe, the spawn or the open failed, so a test has to check it before
    // relying on the held file.
    bool ready = false;
};

class FileSyncUtilsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = fs::path(std::getenv("HOME"));
        // The log record is shared between tests, so lines from an earlier one must go before
        // anything is counted.
        datatest::clearLog();
        seams.setHostLog(&datatest::recordLog);
        seams.setClock(&clock);
    }
    // The seams point at the clock member, so they are reset here, before the fixture's members
    // are destroyed.
    void TearDown() override { seams.reset(); }

    // Counts one exact level and ignores lines from other components, so logging elsewhere does
    // not disturb the totals.
    int fileSyncUtilsLines(int level) {
        int n = 0;
        for (const auto& line : datatest::logSnapshot()) {
            if (line.component == L"FileSyncUtils" && line.level == level) ++n;
        }
        return n;
    }
    // Both ends are included: 1 and 2 create "(archived) (1)" and "(archived) (2)". Folders that
    // already exist are left as they are.
    void makeArchived(const fs::path& path, int from, int to) {
        for (int n = from; n <= to; ++n) {
            fs::create_directories(path.string() + " (archived) (" + std::to_string(n) + ")");
        }
    }

    hub::TemporaryHome home;
    platform::ManualClock clock;
    fs::path root;
    test_support::TestSeams seams;
};

TEST_F(FileSyncUtilsTest, ArchivedNameIsTheFirstFreeNumber) {
    const fs::path folder = root / "Tessaly Files";
    EXPECT_EQ(FileSyncUtils::makeArchivedName(wide(folder)), wide(folder) + L" (archived) (1)");
    makeArchived(folder, 1, 2);
    EXPECT_EQ(FileSyncUtils::makeArchivedName(wide(folder)), wide(folder) + L" (archived) (3)");
    // With 1 to 100 all taken the function still returns number 100, so a caller cannot assume
    // that the returned name is free.
    makeArchived(folder, 3, 100);
    EXPECT_EQ(FileSyncUtils::makeArchivedName(wide(folder)), wide(folder) + L" (archived) (100)");
}

TEST_F(FileSyncUtilsTest, RenameToArchivedNameSkipsTakenAndRefusedNames) {
    const fs::path folder = root / "Tessaly Files";
    writeFile(folder / "a.txt");
    makeArchived(folder, 1, 2);
    const std::wstring third = wide(folder) + L" (archived) (3)";
    // A refusal that the permission repair cannot lift either.
    seams.injectFileFault(platform::FileOperation::kRename, third, platform::kErrorAccessDenied, 2);
    ASSERT_TRUE(FileSyncUtils::renameToArchivedName(wide(folder)));
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_FALSE(fs::exists(fs::path(folder.string() + " (archived) (3)")));
    EXPECT_EQ(readText(folder.string() + " (archived) (4)/a.txt"), "data");

    // Number 4 is left from the first half, so adding 3 and 5 to 100 takes all hundred names. The
    // rename must then fail and leave the folder in place.
    fs::create_directories(folder);
    makeArchived(folder, 3, 3);
    makeArchived(folder, 5, 100);
    EXPECT_FALSE(FileSyncUtils::renameToArchivedName(wide(folder)));
    EXPECT_TRUE(fs::exists(folder));
}

TEST_F(FileSyncUtilsTest, RenameThatWorksAtOnceLogsNothing) {
    writeFile(root / "old" / "a.txt");
    std::wstring out = L"untouched";
    ASSERT_TRUE(FileSyncUtils::renamePathToPath(wide(root / "old"), wide(root / "new"), out));
    EXPECT_EQ(out, wide(root / "new"));
    EXPECT_EQ(readText(root / "new" / "a.txt"), "data");
    EXPECT_EQ(fileSyncUtilsLines(kLogError) + fileSyncUtilsLines(kLogInfo), 0);
    EXPECT_TRUE(clock.sleeps().empty());
}

TEST_F(FileSyncUtilsTest, TakenDestinationGivesTheSourceAnArchivedName) {
    writeFile(root / "old" / "a.txt");
    writeFile(root / "new" / "keep.txt");
    // The destination and numbers 1 and 2 are taken, so the source becomes "new (archived) (3)"
    // while the existing folder keeps its content.
    makeArchived(root / "new", 1, 2);
    std::wstring out;
    ASSERT_TRUE(FileSyncUtils::renamePathToPath(wide(root / "old"), wide(root / "new"), out));
    EXPECT_EQ(out, wide(root / "new") + L" (archived) (3)");
    EXPECT_EQ(readText((root / "new").string() + " (archived) (3)/a.txt"), "data");
    EXPECT_EQ(readText(root / "new" / "keep.txt"), "data");
    EXPECT_EQ(fileSyncUtilsLines(kLogError), 2);
    // A taken name is not a refusal that may pass, so the half-second delay is not used.
    EXPECT_TRUE(clock.sleeps().empty());

    // With all one hundred archived names taken nothing moves.
    writeFile(root / "other" / "b.txt");
    makeArchived(root / "new", 3, 100);
    // The marker text shows that a failed rename does not write to the output argument.
    out = L"untouched";
    EXPECT_FALSE(FileSyncUtils::renamePathToPath(wide(root / "other"), wide(root / "new"), out));
    EXPECT_EQ(out, L"untouched");
    EXPECT_TRUE(fs::exists(root / "other" / "b.txt"));
}

TEST_F(FileSyncUtilsTest, RefusedRenameIsTriedOnceMoreAfterHalfASecond) {
    writeFile(root / "old" / "a.txt");
    // The count of 1 refuses the first attempt only, so the second one goes through.
    seams.injectFileFault(platform::FileOperation::kRename, wide(root / "old"),
                          platform::kErrorSharingViolation, 1);
    std::wstring out;
    ASSERT_TRUE(FileSyncUtils::renamePathToPath(wide(root / "old"), wide(root / "new"), out));
    EXPECT_EQ(out, wide(root / "new"));
    EXPECT_EQ(clock.sleeps(), std::vector<std::int64_t>{500});
    EXPECT_EQ(fileSyncUtilsLines(kLogError), 1);
    EXPECT_TRUE(datatest::hasLog(
        kLogError,
        L"Our renamePathToPath api failed. We should try one more time after 500 millisecods"));
}

TEST_F(FileSyncUtilsTest, SecondRefusalNamesTheProcessesThatHoldFiles) {
    writeFile(root / "old" / "held.txt");
    HoldingChild child(root / "old" / "held.txt");
    ASSERT_TRUE(child.ready);
    // Two refusals use up the first attempt and the retry, and only then does the search for the
    // holding process begin.
    seams.injectFileFault(platform::FileOperation::kRename, wide(root / "old"),
                          platform::kErrorSharingViolation, 2);
    // Time moves only when this thread moves it: first the retry delay, then
    // slowly, so that the process scan's waits see its worker answer.
    platform::ManualClock manual(false);
    seams.setClock(&manual);
    // Written by the test thread and read by the time keeper, hence atomic.
    std::atomic<bool> finished{false};
    // Waits until the retry has asked for its sleep, so the 500 cannot be spent too early. After
    // that it moves the clock 10 ms for about every 20 ms of real time.
    std::thread timeKeeper([&] {
        while (manual.sleeps().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        manual.advance(500);
        while (!finished) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            manual.advance(10);
        }
    });
    std::wstring out = L"untouched";
    EXPECT_FALSE(FileSyncUtils::renamePathToPath(wide(root / "old"), wide(root / "new"), out));
    // Must be set before the join, because the time keeper loops until it sees it.
    finished = true;
    timeKeeper.join();
    // The local clock dies with this function, before TearDown resets the seams, so the fixture's
    // clock is put back first.
    seams.setClock(&clock);
    EXPECT_EQ(out, L"untouched");
    EXPECT_EQ(manual.sleeps(), std::vector<std::int64_t>{500});
    int lockedLines = 0;
    for (const auto& line : datatest::logSnapshot()) {
        if (line.component == L"FileSyncUtils" && line.level == kLogError &&
            line.text.find(L"held.txt is locked by the process : sleep") != std::wstring::npos) {
            ++lockedLines;
        }
    }
    EXPECT_EQ(lockedLines, 1);
    EXPECT_EQ(fileSyncUtilsLines(kLogInfo), 1);
    EXPECT_TRUE(fs::exists(root / "old" / "held.txt"));
}

TEST_F(FileSyncUtilsTest, MoveAcrossFileSystemsCopiesAndDeletes) {
    writeFile(root / "old" / "a.txt", "one");
    writeFile(root / "old" / "sub" / "b.txt", "two");
    // The link must arrive as a link. A copy or delete that followed it would reach into /etc,
    // which the last check looks at.
    fs::create_symlink("/etc", root / "old" / "link");
    // A rename within one file system would simply succeed; this error makes moveFolder take the
    // copy and delete path.
    seams.injectFileFault(platform::FileOperation::kRename, wide(root / "old"),
                          platform::kErrorNotSameDevice);
    bool cleanUpFailed = false;
    ASSERT_TRUE(
        FileSyncUtils::moveFolder(wide(root / "old"), wide(root / "D" / "new"), cleanUpFailed));
    EXPECT_FALSE(cleanUpFailed);
    EXPECT_FALSE(fs::exists(root / "old"));
    EXPECT_EQ(readText(root / "D" / "new" / "a.txt"), "one");
    EXPECT_EQ(readText(root / "D" / "new" / "sub" / "b.txt"), "two");
    EXPECT_TRUE(fs::is_symlink(root / "D" / "new" / "link"));
    EXPECT_TRUE(fs::exists("/etc/passwd"));
}

TEST_F(FileSyncUtilsTest, MoveWhoseOldFolderCannotBeRemovedSetsTheFlag) {
    writeFile(root / "old" / "a.txt", "one");
    writeFile(root / "old" / "stuck.txt", "two");
    seams.injectFileFault(platform::FileOperation::kRename, wide(root / "old"),
                          platform::kErrorNotSameDevice);
    // One file cannot be deleted after the copy. The move still counts as done, the other file is
    // removed, and the flag reports the remains.
    seams.injectFileFault(platform::FileOperation::kDelete, wide(root / "old" / "stuck.txt"),
                          platform::kErrorAccessDenied, 10);
    bool cleanUpFailed = false;
    ASSERT_TRUE(FileSyncUtils::moveFolder(wide(root / "old"), wide(root / "new"), cleanUpFailed));
    EXPECT_TRUE(cleanUpFailed);
    EXPECT_EQ(readText(root / "new" / "a.txt"), "one");
    EXPECT_EQ(readText(root / "new" / "stuck.txt"), "two");
    EXPECT_TRUE(fs::exists(root / "old" / "stuck.txt"));
    EXPECT_FALSE(fs::exists(root / "old" / "a.txt"));
}

TEST_F(FileSyncUtilsTest, MoveIntoAnExistingFolderMergesAndOverwrites) {
    writeFile(root / "old" / "a.txt", "new text");
    writeFile(root / "new" / "a.txt", "old text");
    writeFile(root / "new" / "other.txt", "kept");
    bool cleanUpFailed = false;
    // No fault is injected here: the destination already exists, so its files are overwritten by
    // name and the others stay.
    ASSERT_TRUE(FileSyncUtils::moveFolder(wide(root / "old"), wide(root / "new"), cleanUpFailed));
    EXPECT_EQ(readText(root / "new" / "a.txt"), "new text");
    EXPECT_EQ(readText(root / "new" / "other.txt"), "kept");
    EXPECT_FALSE(fs::exists(root / "old"));
}

TEST_F(FileSyncUtilsTest, FailedCopyRemovesOnlyTheFolderItMade) {
    writeFile(root / "old" / "a.txt");
    writeFile(root / "old" / "b.txt");
    // The counts are large enough to cover both moveFolder calls below.
    seams.injectFileFault(platform::FileOperation::kRename, wide(root / "old"),
                          platform::kErrorNotSameDevice, 2);
    seams.injectFileFault(platform::FileOperation::kCopy, wide(root / "old" / "b.txt"),
                          platform::kErrorDiskFull, 4);
    bool cleanUpFailed = false;
    EXPECT_FALSE(FileSyncUtils::moveFolder(wide(root / "old"), wide(root / "made"), cleanUpFailed));
    EXPECT_FALSE(fs::exists(root / "made"));
    EXPECT_TRUE(fs::exists(root / "old" / "a.txt"));
    EXPECT_TRUE(fs::exists(root / "old" / "b.txt"));

    // This destination was there before the move, so the clean-up after the failed copy must not
    // remove it. In the first half the move had created the folder itself and had to take it away
    // again.
    writeFile(root / "existing" / "mine.txt");
    EXPECT_FALSE(
        FileSyncUtils::moveFolder(wide(root / "old"), wide(root / "existing"), cleanUpFailed));
    EXPECT_TRUE(fs::exists(root / "existing" / "mine.txt"));
    EXPECT_TRUE(fs::exists(root / "old" / "b.txt"));
    // The flag concerns an old folder left over after a finished move, so a failed move does not
    // set it.
    EXPECT_FALSE(cleanUpFailed);
}

TEST_F(FileSyncUtilsTest, MoveOfAMissingSourceOrAFileChangesNothing) {
    bool cleanUpFailed = false;
    EXPECT_FALSE(
        FileSyncUtils::moveFolder(wide(root / "missing"), wide(root / "new"), cleanUpFailed));
    EXPECT_FALSE(fs::exists(root / "new"));
    writeFile(root / "file.txt");
    // A rename of a file would succeed, so it is refused to make the copy path run.
    seams.injectFileFault(platform::FileOperation::kRename, wide(root / "file.txt"),
                          platform::kErrorNotSameDevice);
    EXPECT_FALSE(
        FileSyncUtils::moveFolder(wide(root / "file.txt"), wide(root / "new"), cleanUpFailed));
    EXPECT_FALSE(fs::exists(root / "new"));
    EXPECT_TRUE(fs::exists(root / "file.txt"));
}

TEST(FileSyncFolderNamesTest, CloudNamesBecomeOneFolderNameEach) {
    struct Case {
        std::wstring cloudId, name, defaultName, storedName;
    };
    const std::wstring pub = L"00000000-0000-0000-0000-000000000000";
    // Slash, backslash and the NUL character each become an underscore. The NUL row passes a
    // length of 3, because the literal would otherwise end after the "a". An empty name gives
    // empty parentheses from defaultFolderName but an empty string from folderNameForCloudName.
    for (const Case& c : std::vector<Case>{
             {pub, L"Tessaly", L"Tessaly Files", L"Tessaly Files"},
             {L"c1", L"Design Team", L"Tessaly Files (Design Team)",
              L"Tessaly Files (Design Team)"},
             {L"c1", L"../x", L"Tessaly Files (.._x)", L"Tessaly Files (.._x)"},
             {L"c1", L"a\\b", L"Tessaly Files (a_b)", L"Tessaly Files (a_b)"},
             {L"c1", std::wstring(L"a\0b", 3), L"Tessaly Files (a_b)", L"Tessaly Files (a_b)"},
             {L"c1", L"", L"Tessaly Files ()", L""},
         }) {
        EXPECT_EQ(FileSyncUtils::defaultFolderName(c.cloudId, c.name), c.defaultName);
        EXPECT_EQ(FileSyncUtils::folderNameForCloudName(c.name), c.storedName);
    }
    // Dots are kept inside a longer name, as in ".._x", but a part that is only ".." would mean
    // the parent folder, so both dots are replaced.
    EXPECT_EQ(FileSyncUtils::safeFolderNamePart(L".."), L"__");
}

}  // namespace
