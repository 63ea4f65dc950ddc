/*
 * Exercises the file and folder helpers of FileUtils and compares the return value, the state left
 * on disk and often the exact log text. The path-text tests need no fixture; the disk tests share
 * a scratch-folder fixture that supplies root, home beneath it, the captured log and the seams
 * object. Refusals that a disk would not give on demand are planted with seams.injectFileFault,
 * keyed by operation and path and used up after a count of attempts. A planted count therefore
 * also shows how many attempts a helper makes. Log lines pile up within a test, so clearLogs() has
 * to run before a step whose complete output is compared.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <list>

#include "platform/FilesTestSupport.h"
#include "platform/Platform.h"
#include "utils/FileUtils.h"

namespace {

using files_test::LogLine;
using files_test::wide;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Path text

struct PathCase {
    // The helpers edit their argument in place, so a case holds the text before the call, the text
    // expected after it and the return value. In the cases that return false the text stays as it
    // was.
    std::wstring in;
    std::wstring out;
    bool result;
};

// The result tells whether there was text to work on, not whether something was trimmed:
// L"/home/a/Files" comes back unchanged with true. The root is not spared, so L"///" ends as an
// empty string, also with true, and a caller that may pass the root must be ready for that.
TEST(FileUtilsPathTest, NormalizePathDropsTrailingSeparators) {
    const PathCase cases[] = {
        {L"/home/a/Files/", L"/home/a/Files", true},
        {L"/home/a/Files///", L"/home/a/Files", true},
        {L"/home/a/Files", L"/home/a/Files", true},
        {L"///", L"", true},
        {L"", L"", false},
        // A backslash is an ordinary name character here.
        {L"/home/a\\b", L"/home/a\\b", true},
    };
    for (const PathCase& c : cases) {
        // A fresh copy, since the call overwrites its argument and the case is still needed for
        // the failure message.
        std::wstring path = c.in;
        EXPECT_EQ(FileUtils::normalizePath(path), c.result) << c.in;
        EXPECT_EQ(path, c.out) << c.in;
    }
}

// Trailing separators go first, then the last component, then the separators before it: L"/a/b/"
// and L"/a//b" both give L"/a". The first component under the root leaves L"/" rather than an
// empty string. A bare name has an empty parent and still returns true, while the root has none
// and returns false.
TEST(FileUtilsPathTest, GetParentDirectoryRemovesLastComponent) {
    const PathCase cases[] = {
        {L"/a/b/", L"/a", true}, {L"/a/b", L"/a", true}, {L"/a//b", L"/a", true},
        {L"/a", L"/", true},     {L"/", L"/", false},    {L"//", L"//", false},
        {L"name", L"", true},    {L"", L"", false},      {L"a/b/c", L"a/b", true},
    };
    for (const PathCase& c : cases) {
        std::wstring path = c.in;
        EXPECT_EQ(FileUtils::getParentDirectory(path), c.result) << c.in;
        EXPECT_EQ(path, c.out) << c.in;
    }
}

// Separators at the joint collapse to one from both sides, so L"/a//" with L"/b" gives L"/a/b",
// while those inside the component stay. An empty part on either side is refused: joining L"" and
// L"b" with a separator would otherwise turn a relative name into a path under the root.
TEST(FileUtilsPathTest, AppendPathJoinsWithOneSeparator) {
    struct Case {
        std::wstring path, component, out;
        bool result;
    };
    const Case cases[] = {
        {L"/a", L"b", L"/a/b", true},     {L"/a/", L"b", L"/a/b", true},
        {L"/a//", L"/b", L"/a/b", true},  {L"/", L"b", L"/b", true},
        {L"/a", L"b/c", L"/a/b/c", true}, {L"", L"b", L"", false},
        {L"/a", L"", L"/a", false},
    };
    for (const Case& c : cases) {
        std::wstring path = c.path;
        EXPECT_EQ(FileUtils::appendPath(path, c.component), c.result)
            << c.path << " + " << c.component;
        EXPECT_EQ(path, c.out) << c.path << " + " << c.component;
    }
}

TEST(FileUtilsPathTest, VolumeRootIsOnlyTheRoot) {
    // Repeated separators still name the root, so the check cannot be a plain comparison with
    // L"/".
    EXPECT_TRUE(isVolumeRoot(L"/"));
    EXPECT_TRUE(isVolumeRoot(L"//"));
    EXPECT_FALSE(isVolumeRoot(L"/home"));
    EXPECT_FALSE(isVolumeRoot(L"/home/"));
    EXPECT_FALSE(isVolumeRoot(L"relative"));
}

// ---------------------------------------------------------------------------
// Operations on disk

class FileUtilsTest : public files_test::ScratchFolder {};

// The numbers select the folder: 40 answers with the home folder, 28 with the data folder, 26 with
// the configuration folder and 44 with the shared data folder. The first round expects places that
// differ from the fallbacks, which shows that the XDG variables are read at all.
TEST_F(FileUtilsTest, SpecialFoldersFollowHomeAndXdg) {
    std::wstring path;
    ASSERT_TRUE(FileUtils::getSpecialFolderPath(40, path));
    EXPECT_EQ(path, wide(home));
    ASSERT_TRUE(FileUtils::getSpecialFolderPath(28, path));
    EXPECT_EQ(path, wide(home / "data"));
    ASSERT_TRUE(FileUtils::getSpecialFolderPath(26, path));
    EXPECT_EQ(path, wide(home / "config"));
    ASSERT_TRUE(FileUtils::getSpecialFolderPath(44, path));
    EXPECT_EQ(path, wide(root / "shared"));

    // Unset, empty or relative XDG values fall back to the places under HOME.
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("XDG_CONFIG_HOME", "relative/config", 1);
    ::setenv("XDG_DATA_DIRS", ":relative:/first:/second", 1);
    ASSERT_TRUE(FileUtils::getSpecialFolderPath(28, path));
    EXPECT_EQ(path, wide(home / ".local/share"));
    ASSERT_TRUE(FileUtils::getSpecialFolderPath(26, path));
    EXPECT_EQ(path, wide(home / ".config"));
    // The list is searched from the left: the empty entry and "relative" are skipped, L"/first" is
    // taken and L"/second" is not looked at.
    ASSERT_TRUE(FileUtils::getSpecialFolderPath(44, path));
    EXPECT_EQ(path, L"/first");
    ::unsetenv("XDG_DATA_DIRS");
    ASSERT_TRUE(FileUtils::getSpecialFolderPath(44, path));
    EXPECT_EQ(path, L"/usr/local/share");

    // One trailing separator goes; the root stays the root.
    ::setenv("HOME", (home.string() + "/").c_str(), 1);
    ASSERT_TRUE(FileUtils::getSpecialFolderPath(40, path));
    EXPECT_EQ(path, wide(home));
    // HOME now ends in a separator. If it were not trimmed before joining, the fallback would read
    // "//.local/share" after the home folder and no longer compare equal.
    ASSERT_TRUE(FileUtils::getSpecialFolderPath(28, path));
    EXPECT_EQ(path, wide(home / ".local/share"));

    path = L"unchanged";
    // A number without a folder returns false and leaves the output alone, so a caller keeps the
    // value it had.
    EXPECT_FALSE(FileUtils::getSpecialFolderPath(5, path));
    EXPECT_EQ(path, L"unchanged");
}

// The check judges where a path leads, not how it is spelled: trailing separators, ".." steps and
// links are resolved first. Folders above the home folder count as special too, since deleting one
// would take the home folder with it.
TEST_F(FileUtilsTest, SpecialPathsAreRefusedByWhatTheyResolveTo) {
    // The folder is real so that "sub/.." can be resolved on disk; "missing/.." covers the same
    // step through a name that does not exist.
    fs::create_directories(home / "sub");
    fs::create_symlink(home, root / "link-to-home");
    const std::wstring h = wide(home);
    struct Case {
        std::wstring path;
        bool special;
        const wchar_t* reason;
    };
    // The third case climbs three levels from the home folder and expects to arrive at the root,
    // so it holds only while the scratch home lies at most three levels deep.
    const Case cases[] = {
        {L"/", true, L"Volume Root"},
        {L"//", true, L"Volume Root"},
        {wide(home / "..") + L"/../..", true, L"Volume Root"},
        {L"/usr", true, L"system folder"},
        {L"/etc/", true, L"system folder"},
        {L"/usr/lib", true, L"system folder"},
        {L"/tmp", true, L"system folder"},
        {h, true, L"user home folder"},
        {h + L"/", true, L"user home folder"},
        {h + L"/sub/..", true, L"user home folder"},
        {h + L"/missing/..", true, L"user home folder"},
        {wide(root / "link-to-home"), true, L"user home folder"},
        {wide(root), true, L"user home folder"},  // holds the home folder
        {h + L"/sub", false, nullptr},
        {h + L"/missing", false, nullptr},
        {wide(root / "elsewhere"), false, nullptr},
    };
    for (const Case& c : cases) {
        clearLogs();
        EXPECT_EQ(isSpecialPath(c.path), c.special) << c.path;
        if (c.special) {
            const std::vector<LogLine> lines = logs();
            // ASSERT stops here on an empty log, because the checks below index the first line.
            ASSERT_EQ(lines.size(), 1u) << c.path;
            EXPECT_EQ(lines[0].level, 40);
            EXPECT_EQ(lines[0].component, L"FileUtils");
            // The message quotes the path as the caller passed it, including a trailing separator
            // or "..", and not the place it resolved to.
            EXPECT_EQ(lines[0].text, L"Path " + c.path + L" is a special path: " + c.reason);
        } else {
            EXPECT_THAT(logs(), IsEmpty()) << c.path;
        }
    }
}

// Deletion runs behind the special-path check, here with the recursive flag set, when a miss would
// cost the most. The list repeats the home folder in several spellings and ends with the folder
// that holds it.
TEST_F(FileUtilsTest, DeleteRefusesRootAndHomeAndKeepsThem) {
    writeFile(home / "keep.txt", "x");
    std::list<std::wstring> failures;
    for (const std::wstring& path :
         {std::wstring(L"/"), wide(home), wide(home) + L"/", wide(home) + L"/x/..", wide(root)}) {
        clearLogs();
        EXPECT_FALSE(FileUtils::DeleteDirectoryAtPath(path, failures, true, true, true)) << path;
        // Only the last line is compared, as the special-path check can log its own line with the
        // reason first.
        EXPECT_EQ(logTexts().back(),
                  L"Directory to delete: " + path + L" is a special path, skipping.");
    }
    EXPECT_TRUE(fs::exists(home / "keep.txt"));
    // A refusal shows in the result and the log only. The list is for entries that a deletion,
    // once begun, could not remove.
    EXPECT_THAT(failures, IsEmpty());

    clearLogs();
    EXPECT_FALSE(FileUtils::DeleteDirectoryAtPath(L"", failures, true, true, true));
    EXPECT_THAT(logTexts(), ElementsAre(L"DeleteDirectoryAtPath: Path should not be empty."));
    clearLogs();
    // A missing folder is a failure with a log line, unlike a missing file, which deleteFileAtPath
    // reports as deleted.
    EXPECT_FALSE(FileUtils::DeleteDirectoryAtPath(wide(home / "none"), failures, true, true, true));
    EXPECT_THAT(logTexts(), ElementsAre(L"Directory to delete not present at location '" +
                                        wide(home / "none") + L"'"));
}

TEST_F(FileUtilsTest, RecursiveDeleteRemovesLinksNotTheirTargets) {
    const fs::path outside = root / "outside";
    writeFile(outside / "precious.txt", "keep me");
    const fs::path tree = home / "Tessaly Files";
    writeFile(tree / "a.txt", "a");
    writeFile(tree / "deep/er/b.txt", "b");
    // Three links that a walk could get wrong: following the first would empty a folder outside
    // the tree, following the second would hit a file there, and the third has no target, so a
    // test for existence that follows links would overlook it and the parent folder could not be
    // removed.
    fs::create_directory_symlink(outside, tree / "deep/link-to-dir");
    fs::create_symlink(outside / "precious.txt", tree / "link-to-file");
    fs::create_symlink(root / "nowhere", tree / "dangling");

    std::list<std::wstring> failures;
    EXPECT_TRUE(FileUtils::DeleteDirectoryAtPath(wide(tree), failures, true, true, true));
    EXPECT_THAT(failures, IsEmpty());
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
    EXPECT_EQ(readBytes(outside / "precious.txt"), "keep me");
    // The success line is the sole output, and its "Recursive: 1" repeats the first of the three
    // flags.
    EXPECT_THAT(logTexts(), ElementsAre(L"Successfully deleted directory from path: " + wide(tree) +
                                        L". Recursive: 1"));
}

TEST_F(FileUtilsTest, DeletingALinkToAFolderRemovesOnlyTheLink) {
    const fs::path outside = root / "outside";
    // The file is written before the folder turns read-only, since a folder without write
    // permission takes no new entries. The read-only mode is bait: a helper that followed the link
    // would want to restore write access on the target, and the mode check at the end of the loop
    // would show it.
    writeFile(outside / "precious.txt", "keep me");
    ::chmod(outside.c_str(), 0555);
    // A trailing separator still names the link, not the folder it leads to.
    for (const std::wstring suffix : {L"", L"/", L"//"}) {
        // Each round needs the link anew, as the round before has deleted it. If one were left
        // over, this call would throw.
        fs::create_directory_symlink(outside, home / "link");
        std::list<std::wstring> failures;
        EXPECT_TRUE(FileUtils::DeleteDirectoryAtPath(wide(home / "link") + suffix, failures, true,
                                                     true, false))
            << suffix;
        EXPECT_THAT(failures, IsEmpty()) << suffix;
        // symlink_status looks at the link itself. Plain fs::exists follows it, so a link left
        // dangling would pass as gone.
        EXPECT_FALSE(fs::exists(fs::symlink_status(home / "link"))) << suffix;
        EXPECT_EQ(readBytes(outside / "precious.txt"), "keep me") << suffix;
        EXPECT_EQ(modeOf(outside), 0555u) << suffix;
    }
}

// One refused file does not end the walk: the other file still goes, and then the folder cannot be
// removed because it is not empty. The list thus gets the file first and the folder after it, the
// latter marked with a prefix that tells it from a file.
TEST_F(FileUtilsTest, DeleteCollectsWhatStaysBehind) {
    const fs::path tree = home / "tree";
    writeFile(tree / "held.txt", "x");
    writeFile(tree / "free.txt", "y");
    seams.injectFileFault(platform::FileOperation::kDelete, wide(tree / "held.txt"),
                          platform::kErrorSharingViolation);

    std::list<std::wstring> failures;
    EXPECT_FALSE(FileUtils::DeleteDirectoryAtPath(wide(tree), failures, true, false, true));
    EXPECT_THAT(failures,
                ElementsAre(wide(tree / "held.txt"), L"RemoveDirectoryFailed:" + wide(tree)));
    EXPECT_TRUE(fs::exists(tree / "held.txt"));
    EXPECT_FALSE(fs::exists(tree / "free.txt"));
    // Error 32 is the planted sharing violation; 145 is the system's refusal to remove a folder
    // that still holds held.txt.
    EXPECT_THAT(
        logTexts(),
        ElementsAre(L"Failed to delete file: '" + wide(tree / "held.txt") + L"' LastError:32",
                    L"File " + wide(tree / "held.txt") + L" failed to delete",
                    L"Failed to remove directory " + wide(tree) + L" Error 145"));
}

TEST_F(FileUtilsTest, NonRecursiveDeleteOnlyRemovesAnEmptyFolder) {
    writeFile(home / "full/a.txt", "a");
    fs::create_directories(home / "empty");
    std::list<std::wstring> failures;
    // Without the recursive flag the contents are left alone, so a folder with a file in it fails
    // at the final removal and lands in the list.
    EXPECT_FALSE(
        FileUtils::DeleteDirectoryAtPath(wide(home / "full"), failures, false, false, false));
    EXPECT_THAT(failures, ElementsAre(L"RemoveDirectoryFailed:" + wide(home / "full")));
    EXPECT_TRUE(fs::exists(home / "full/a.txt"));
    EXPECT_TRUE(
        FileUtils::DeleteDirectoryAtPath(wide(home / "empty"), failures, false, false, false));
    EXPECT_FALSE(fs::exists(home / "empty"));
}

// Removing an entry needs write permission on the folder that holds it, so the folder's own mode
// has to be repaired before the walk touches a.txt; doing it only when the folder itself is
// removed would come too late.
TEST_F(FileUtilsTest, ReadOnlyFolderRegainsWriteBeforeItsEntriesGo) {
    const fs::path tree = home / "ro";
    writeFile(tree / "a.txt", "a");
    fs::permissions(tree, fs::perms::owner_read | fs::perms::owner_exec);
    std::list<std::wstring> failures;
    EXPECT_TRUE(FileUtils::DeleteDirectoryAtPath(wide(tree), failures, true, true, false));
    EXPECT_FALSE(fs::exists(tree));
    const std::vector<std::wstring> texts = logTexts();
    // The last flag is false here, and the success line seen in the recursive test above is
    // absent.
    ASSERT_EQ(texts.size(), 1u);
    // The logged 17 is the sum of 16 for a directory and 1 for read-only; the read-only file in
    // the next test logs just 1.
    EXPECT_EQ(texts[0], L"Directory '" + wide(tree) +
                            L"' is with read-only. Its attribute is: '17'. UnSetting its read-only "
                            L"attr and retry deleting");
}

TEST_F(FileUtilsTest, DeleteFileClearsReadOnlyAndRetriesOnce) {
    const fs::path file = home / "ro.txt";
    writeFile(file, "x");
    // On this platform a read-only file can be deleted as long as its folder is writable, so the
    // mode alone would not cause a refusal. The mode supplies the attribute to clear, and the
    // planted fault supplies the refusal.
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);

    // Refused once: the read-only bit goes and the second attempt works.
    seams.injectFileFault(platform::FileOperation::kDelete, wide(file),
                          platform::kErrorAccessDenied);
    EXPECT_TRUE(FileUtils::deleteFileAtPath(wide(file), true));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_THAT(logTexts(), ElementsAre(L"File '" + wide(file) +
                                        L"' is with read-only. Its attribute is: '1'. UnSetting "
                                        L"its read-only attr and retry deleting"));

    // Without the flag there is no retry.
    writeFile(file, "x");
    fs::permissions(file, fs::perms::owner_read);
    clearLogs();
    seams.injectFileFault(platform::FileOperation::kDelete, wide(file),
                          platform::kErrorAccessDenied);
    // The fault covers a single attempt, so a second one would have deleted the file. The false
    // result and the surviving file prove that there was none.
    EXPECT_FALSE(FileUtils::deleteFileAtPath(wide(file), false));
    EXPECT_TRUE(fs::exists(file));
    EXPECT_THAT(logTexts(),
                ElementsAre(L"Failed to delete file: '" + wide(file) + L"' LastError:5"));

    // A missing file counts as deleted.
    clearLogs();
    EXPECT_TRUE(FileUtils::deleteFileAtPath(wide(home / "never-there"), true));
    EXPECT_THAT(logs(), IsEmpty());
}

// Success means that the folder is there afterwards, so a second call for the same path also
// returns true.
TEST_F(FileUtilsTest, CreateDirectoryMakesParentsAndReportsFailures) {
    const fs::path deep = home / "a/b/c";
    EXPECT_TRUE(FileUtils::createDirectoryAtPath(wide(deep)));
    EXPECT_TRUE(fs::is_directory(deep));
    EXPECT_TRUE(FileUtils::createDirectoryAtPath(wide(deep)));

    writeFile(home / "file", "x");
    // A file in the way gives false without a log line, whereas the refusals below log their error
    // number. A caller cannot count on the log to explain each false.
    EXPECT_FALSE(FileUtils::createDirectoryAtPath(wide(home / "file")));
    EXPECT_THAT(logs(), IsEmpty());

    EXPECT_FALSE(FileUtils::createDirectoryAtPath(wide(home / "file/below")));
    EXPECT_THAT(logTexts(), ElementsAre(L"SHCreateDirectoryEx failed. Error: 3"));

    clearLogs();
    seams.injectFileFault(platform::FileOperation::kCreateDirectory, wide(home / "refused"),
                          platform::kErrorAccessDenied);
    EXPECT_FALSE(FileUtils::createDirectoryAtPath(wide(home / "refused")));
    EXPECT_THAT(logTexts(), ElementsAre(L"SHCreateDirectoryEx failed. Error: 5"));
    EXPECT_EQ(logs()[0].level, 50);

    clearLogs();
    // Relative paths are refused with error 161 instead of being created under the current
    // directory.
    EXPECT_FALSE(FileUtils::createDirectoryAtPath(L"relative/folder"));
    EXPECT_THAT(logTexts(), ElementsAre(L"SHCreateDirectoryEx failed. Error: 161"));
}

TEST_F(FileUtilsTest, RenameReplacesAFileButNeverAFolder) {
    writeFile(home / "a.txt", "new");
    writeFile(home / "b.txt", "old");
    EXPECT_TRUE(FileUtils::renamePath(wide(home / "a.txt"), wide(home / "b.txt")));
    EXPECT_EQ(readBytes(home / "b.txt"), "new");
    EXPECT_THAT(logs(), IsEmpty());

    fs::create_directories(home / "src");
    fs::create_directories(home / "dst");  // empty: rename(2) alone would replace it
    EXPECT_FALSE(FileUtils::renamePath(wide(home / "src"), wide(home / "dst")));
    EXPECT_TRUE(fs::is_directory(home / "src"));
    // The error must still be readable after the helper has logged, since callers ask lastError()
    // for the cause.
    EXPECT_EQ(platform::lastError(), platform::kErrorAccessDenied);
    // Access denied is also the error that starts the permission repair, which logs lines of its
    // own, so only the last line is compared.
    EXPECT_THAT(logTexts().back(), HasSubstr(L"LastError: 5"));
}

// A rename refused with access denied leads to a repair of the source tree and one more attempt.
// The repair adds owner access and nothing else: 0455 becomes 0755 and 0555 becomes 0755 for the
// folders, with read, write and search, and 0444 becomes 0644 for the file, with read and write.
TEST_F(FileUtilsTest, RefusedRenameRepairsPermissionsAndRetriesOnce) {
    const fs::path source = home / "Tessaly Files";
    const fs::path destination = home / "Tessaly Files (Design Team)";
    // The modes are then set from the inside out. Once the outer folder is 0455 its owner may no
    // longer search it, and the inner paths would be out of reach.
    writeFile(source / "inner/file.txt", "x");
    ::chmod((source / "inner/file.txt").c_str(), 0444);
    ::chmod((source / "inner").c_str(), 0555);
    ::chmod(source.c_str(), 0455);
    seams.injectFileFault(platform::FileOperation::kRename, wide(source),
                          platform::kErrorAccessDenied);

    EXPECT_TRUE(FileUtils::renamePath(wide(source), wide(destination)));
    const std::vector<LogLine> lines = logs();
    // Two warnings and no third line: a retry that works ends without an error entry.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, 30);
    EXPECT_EQ(lines[0].text, L"Failed to rename path '" + wide(source) + L"' to '" +
                                 wide(destination) +
                                 L"'. Trying to set administrative permissions.");
    EXPECT_EQ(lines[1].level, 30);
    EXPECT_EQ(lines[1].text,
              L"Trying to back up folder '" + wide(source) + L"' after setting permissions");
    // The owner gained access throughout; group and other bits are as they were.
    EXPECT_EQ(modeOf(destination), 0755u);
    // The repair ran on the source before the second attempt, and a rename keeps modes, so its
    // effect is read at the new place.
    EXPECT_EQ(modeOf(destination / "inner"), 0755u);
    EXPECT_EQ(modeOf(destination / "inner/file.txt"), 0644u);
}

TEST_F(FileUtilsTest, RenameRefusedTwiceGivesUp) {
    const fs::path source = home / "src";
    fs::create_directories(source);
    // A count of 2 refuses both the first attempt and the one after the repair. With the default
    // of 1 the retry would succeed, as in the test above.
    seams.injectFileFault(platform::FileOperation::kRename, wide(source),
                          platform::kErrorAccessDenied, 2);
    EXPECT_FALSE(FileUtils::renamePath(wide(source), wide(home / "dst")));
    const std::vector<LogLine> lines = logs();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].level, 50);
    EXPECT_EQ(lines[2].text, L"Failed to rename path '" + wide(source) + L"' to '" +
                                 wide(home / "dst") + L"'. LastError: 5");
    EXPECT_TRUE(fs::exists(source));

    // Other refusals are not repaired.
    clearLogs();
    // This fault covers one attempt, so a retry would have worked. False with a single log line
    // shows that an error other than access denied is final at once.
    seams.injectFileFault(platform::FileOperation::kRename, wide(source),
                          platform::kErrorNotSameDevice);
    EXPECT_FALSE(FileUtils::renamePath(wide(source), wide(home / "dst")));
    EXPECT_THAT(logTexts(), ElementsAre(L"Failed to rename path '" + wide(source) + L"' to '" +
                                        wide(home / "dst") + L"'. LastError: 17"));
    clearLogs();
    EXPECT_FALSE(FileUtils::renamePath(wide(home / "missing"), wide(home / "dst")));
    EXPECT_THAT(logTexts().back(), HasSubstr(L"LastError: 2"));
}

TEST_F(FileUtilsTest, CopyTreeCopiesDepthFirstAndLeavesFilesWritable) {
    const fs::path source = home / "src";
    const fs::path destination = root / "dst";
    writeFile(source / "top.txt", "top");
    writeFile(source / "a/b/deep.txt", "deep");
    writeFile(source / "ro.txt", "read only");
    fs::create_directories(source / "empty");
    ::chmod((source / "ro.txt").c_str(), 0444);
    // Thirty days back, so that a preserved time cannot be mistaken for the time of the copy
    // itself.
    fs::last_write_time(source / "top.txt",
                        fs::file_time_type::clock::now() - std::chrono::hours(24 * 30));
    fs::create_directories(destination);

    // The first flag asks for the repair of refused steps, as a later test shows; nothing is
    // refused here, so the copy has to work without it.
    EXPECT_TRUE(FileUtils::copyDirectoryRecursively(false, false, wide(source), wide(destination)));
    EXPECT_EQ(readBytes(destination / "top.txt"), "top");
    EXPECT_EQ(readBytes(destination / "a/b/deep.txt"), "deep");
    EXPECT_TRUE(fs::is_directory(destination / "empty"));
    EXPECT_EQ(readBytes(destination / "ro.txt"), "read only");
    // The source is 0444 and its copy 0644: owner write is added, so a later copy can overwrite
    // the file.
    EXPECT_EQ(modeOf(destination / "ro.txt"), 0644u);
    EXPECT_EQ(fs::last_write_time(destination / "top.txt"),
              fs::last_write_time(source / "top.txt"));
    EXPECT_TRUE(fs::exists(source / "a/b/deep.txt"));  // a copy, not a move

    // Copying again overwrites what is there.
    writeFile(source / "top.txt", "changed");
    // The second run ends both paths with a separator, which must not change where the files land.
    EXPECT_TRUE(FileUtils::copyDirectoryRecursively(true, true, wide(source) + L"/",
                                                    wide(destination) + L"/"));
    EXPECT_EQ(readBytes(destination / "top.txt"), "changed");
    EXPECT_THAT(logs(), IsEmpty());
}

TEST_F(FileUtilsTest, CopyOfAnEmptyFolderCopiesNothing) {
    fs::create_directories(home / "src");
    fs::create_directories(root / "dst");
    // True means that the source was there and nothing failed, not that something was copied; a
    // missing source gives false.
    EXPECT_TRUE(
        FileUtils::copyDirectoryRecursively(true, true, wide(home / "src"), wide(root / "dst")));
    EXPECT_TRUE(fs::is_empty(root / "dst"));
    EXPECT_FALSE(FileUtils::copyDirectoryRecursively(true, true, wide(home / "missing"),
                                                     wide(root / "dst")));
}

TEST_F(FileUtilsTest, CopyTreeCopiesLinksAsLinks) {
    const fs::path outside = root / "outside";
    writeFile(outside / "precious.txt", "keep me");
    const fs::path source = home / "src";
    writeFile(source / "file.txt", "f");
    fs::create_directory_symlink(outside, source / "dirlink");
    // A relative target, to show that the link's text is carried over as it stands and not turned
    // into an absolute path.
    fs::create_symlink("../outside/precious.txt", source / "filelink");
    const fs::path destination = root / "dst";
    fs::create_directories(destination);
    // A link already at the destination is replaced, not written through.
    fs::create_symlink(outside / "precious.txt", destination / "file.txt");

    EXPECT_TRUE(FileUtils::copyDirectoryRecursively(true, true, wide(source), wide(destination)));
    EXPECT_TRUE(fs::is_symlink(destination / "dirlink"));
    EXPECT_EQ(fs::read_symlink(destination / "dirlink"), outside);
    EXPECT_EQ(fs::read_symlink(destination / "filelink"), "../outside/precious.txt");
    // A plain file now stands where the link was. Writing through the link would have put "f" into
    // precious.txt, which is checked next.
    EXPECT_FALSE(fs::is_symlink(destination / "file.txt"));
    EXPECT_EQ(readBytes(destination / "file.txt"), "f");
    EXPECT_EQ(readBytes(outside / "precious.txt"), "keep me");
    // One entry is the file planted above, so nothing was copied into the linked folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
}

// A link where the source has a folder fails the copy, while a link in place of a file is
// replaced. Accepting it would send sub/file.txt into the folder behind the link.
TEST_F(FileUtilsTest, CopyRefusesToWriteThroughALinkedDestinationFolder) {
    const fs::path outside = root / "outside";
    fs::create_directories(outside);
    writeFile(home / "src/sub/file.txt", "f");
    fs::create_directories(root / "dst");
    fs::create_directory_symlink(outside, root / "dst/sub");
    EXPECT_FALSE(
        FileUtils::copyDirectoryRecursively(true, true, wide(home / "src"), wide(root / "dst")));
    EXPECT_TRUE(fs::is_empty(outside));
}

// Copying a folder into itself would let the walk meet its own output and descend again. The test
// has to compare resolved places: one destination does not exist yet, and another reaches the
// source through a link under a different name.
TEST_F(FileUtilsTest, CopyIntoItsOwnSubtreeIsRefused) {
    writeFile(home / "src/file.txt", "f");
    fs::create_directories(home / "src/inner");
    fs::create_symlink(home / "src", root / "alias");
    for (const std::wstring& destination :
         {wide(home / "src/inner"), wide(home / "src"), wide(home / "src/inner/new"),
          wide(root / "alias/inner")}) {
        clearLogs();
        EXPECT_FALSE(
            FileUtils::copyDirectoryRecursively(true, true, wide(home / "src"), destination))
            << destination;
        EXPECT_EQ(logs().size(), 1u);
    }
    // The refusal comes before the first write, so not even one file has arrived in the subfolder.
    EXPECT_FALSE(fs::exists(home / "src/inner/file.txt"));
    EXPECT_EQ(readBytes(home / "src/file.txt"), "f");
}

TEST_F(FileUtilsTest, CopyRefusalIsRepairedOnlyWhenAsked) {
    writeFile(home / "src/file.txt", "f");
    fs::create_directories(home / "src/sub");
    fs::create_directories(root / "dst");
    const std::wstring copied = wide(root / "dst/file.txt");

    // Copy faults are keyed by the destination path, rename faults by the source. This one covers
    // a single attempt, and without the repair flag that attempt is final.
    seams.injectFileFault(platform::FileOperation::kCopy, copied, platform::kErrorAccessDenied);
    EXPECT_FALSE(
        FileUtils::copyDirectoryRecursively(false, true, wide(home / "src"), wide(root / "dst")));
    EXPECT_FALSE(fs::exists(root / "dst/file.txt"));

    seams.injectFileFault(platform::FileOperation::kCopy, copied, platform::kErrorAccessDenied);
    // Folders created during the walk get the same repair and second attempt as files, so both
    // planted refusals are overcome in one call.
    seams.injectFileFault(platform::FileOperation::kCreateDirectory, wide(root / "dst/sub"),
                          platform::kErrorAccessDenied);
    EXPECT_TRUE(
        FileUtils::copyDirectoryRecursively(true, true, wide(home / "src"), wide(root / "dst")));
    EXPECT_EQ(readBytes(root / "dst/file.txt"), "f");
    EXPECT_TRUE(fs::is_directory(root / "dst/sub"));

    // A refusal the repair does not cure stops the walk.
    seams.injectFileFault(platform::FileOperation::kCopy, copied, platform::kErrorAccessDenied, 2);
    EXPECT_FALSE(
        FileUtils::copyDirectoryRecursively(true, true, wide(home / "src"), wide(root / "dst")));
    seams.injectFileFault(platform::FileOperation::kCopy, copied, platform::kErrorDiskFull);
    // The repair flag is set, yet a full disk is not retried: the single fault is enough to fail
    // the call, and its error is still there for the caller.
    EXPECT_FALSE(
        FileUtils::copyDirectoryRecursively(true, true, wide(home / "src"), wide(root / "dst")));
    EXPECT_EQ(platform::lastError(), platform::kErrorDiskFull);
}

TEST_F(FileUtilsTest, CopyFileReplacesTheDestinationAndMakesItsFolder) {
    writeFile(home / "brindle.db", "data");
    ::chmod((home / "brindle.db").c_str(), 0444);
    // The folders on the way to the destination need not exist; the copy creates them.
    const fs::path destination = home / "data/Orvane/QUIB/filesync.db";
    EXPECT_TRUE(
        FileUtils::CopyFileFromSourceToDestination(wide(home / "brindle.db"), wide(destination)));
    EXPECT_EQ(readBytes(destination), "data");
    EXPECT_EQ(modeOf(destination), 0644u);

    writeFile(home / "brindle.db", "newer");
    ::chmod(destination.c_str(), 0444);
    // The destination is read-only by now, and the copy must replace it all the same. Its 0444 is
    // no reason for a refusal or a log line.
    EXPECT_TRUE(
        FileUtils::CopyFileFromSourceToDestination(wide(home / "brindle.db"), wide(destination)));
    EXPECT_EQ(readBytes(destination), "newer");
    EXPECT_THAT(logs(), IsEmpty());

    EXPECT_FALSE(
        FileUtils::CopyFileFromSourceToDestination(wide(home / "missing.db"), wide(destination)));
    EXPECT_THAT(logTexts(),
                ElementsAre(L"Source file does not exist in CopyFileFromSourceToDestination"));

    clearLogs();
    seams.injectFileFault(platform::FileOperation::kCopy, wide(destination),
                          platform::kErrorDiskFull);
    // Error 112 is the planted full disk. The message names the destination, while a missing
    // source has a message of its own.
    EXPECT_FALSE(
        FileUtils::CopyFileFromSourceToDestination(wide(home / "brindle.db"), wide(destination)));
    EXPECT_THAT(logTexts(), ElementsAre(L"Failed to copy file at the destination:'" +
                                        wide(destination) + L"'. LastError: 112"));
}

TEST_F(FileUtilsTest, CopyFileOntoItselfKeepsTheFile) {
    writeFile(home / "a.db", "data");
    // A hard link gives one file two names, so comparing path text would not notice that source
    // and destination are the same. A copy that emptied the destination first would lose the only
    // data there is.
    fs::create_hard_link(home / "a.db", home / "b.db");
    EXPECT_FALSE(
        FileUtils::CopyFileFromSourceToDestination(wide(home / "a.db"), wide(home / "a.db")));
    EXPECT_FALSE(
        FileUtils::CopyFileFromSourceToDestination(wide(home / "a.db"), wide(home / "b.db")));
    EXPECT_EQ(readBytes(home / "a.db"), "data");
}

// Hiding a folder means listing its name, one per line, in the ".hidden" file of its parent. Both
// calls can be repeated: hiding twice adds one line, and removing a name that is already gone
// still returns true. Lines for other names have to survive.
TEST_F(FileUtilsTest, HideAndUnhideEditTheParentsHiddenList) {
    fs::create_directories(home / "Tessaly Files");
    fs::create_directories(home / "Other");
    // The append must close this line first, or the new name would run on as "ExistingTessaly
    // Files" and neither entry would match.
    writeFile(home / ".hidden", "Existing");  // no final newline
    EXPECT_FALSE(platform::isHidden(wide(home / "Tessaly Files")));

    EXPECT_TRUE(FileUtils::hideDirectory(wide(home / "Tessaly Files") + L"/"));
    EXPECT_TRUE(FileUtils::hideDirectory(wide(home / "Tessaly Files")));
    EXPECT_TRUE(FileUtils::hideDirectory(wide(home / "Other")));
    EXPECT_EQ(readBytes(home / ".hidden"), "Existing\nTessaly Files\nOther\n");
    EXPECT_TRUE(platform::isHidden(wide(home / "Tessaly Files")));
    EXPECT_EQ(platform::fileAttributes(wide(home / "Tessaly Files")),
              platform::kAttributeHidden | platform::kAttributeDirectory);

    EXPECT_TRUE(FileUtils::unhideDirectory(wide(home / "Tessaly Files")));
    EXPECT_TRUE(FileUtils::unhideDirectory(wide(home / "Tessaly Files")));
    EXPECT_EQ(readBytes(home / ".hidden"), "Existing\nOther\n");
    EXPECT_FALSE(platform::isHidden(wide(home / "Tessaly Files")));
    EXPECT_THAT(logs(), IsEmpty());

    EXPECT_FALSE(FileUtils::hideDirectory(wide(home / "missing")));
    EXPECT_FALSE(FileUtils::unhideDirectory(wide(home / "missing")));
    EXPECT_THAT(logTexts(), ElementsAre(L"Directory to hide not present at location '" +
                                            wide(home / "missing") + L"'",
                                        L"Directory to un-hide not present at location '" +
                                            wide(home / "missing") + L"'"));
}

TEST_F(FileUtilsTest, HideNeverWritesThroughAPlantedList) {
    writeFile(root / "target.txt", "untouched");
    fs::create_directories(home / "sync/folder");
    fs::create_symlink(root / "target.txt", home / "sync/.hidden");
    // A list that is itself a link is refused, since writing to it would change whatever file it
    // leads to.
    EXPECT_FALSE(FileUtils::hideDirectory(wide(home / "sync/folder")));
    EXPECT_EQ(readBytes(root / "target.txt"), "untouched");
}

TEST_F(FileUtilsTest, OpenDirectoryGoesThroughTheOpener) {
    EXPECT_TRUE(FileUtils::openDirectoryInShell(wide(home)));
    // The folder is checked before the opener is called, so the missing path does not show up
    // among the opened ones.
    EXPECT_FALSE(FileUtils::openDirectoryInShell(wide(home / "missing")));
    EXPECT_THAT(opened, ElementsAre(wide(home)));
    EXPECT_THAT(logTexts(), ElementsAre(L"Directory to open not present at location '" +
                                        wide(home / "missing") + L"'"));

    seams.setFolderOpener([](const std::wstring&) { return false; });
    // The folder exists, so the false result can only be the opener's own answer passed on.
    EXPECT_FALSE(FileUtils::openDirectoryInShell(wide(home)));
}

TEST_F(FileUtilsTest, GrantGivesTheOwnerAccessAndNothingMore) {
    platform::Sid sid;
    ASSERT_TRUE(platform::createWellKnownSid(platform::kWinBuiltinAdministratorsSid, sid));
    int error = 0;
    // An empty path and a null identifier are both rejected with error 87. The variable is set
    // back to 0 in between, so the second 87 cannot be a leftover.
    EXPECT_FALSE(FileUtils::grantAdministratorsAccess(L"", &sid, error));
    EXPECT_EQ(error, 87);
    error = 0;
    EXPECT_FALSE(FileUtils::grantAdministratorsAccess(wide(home), nullptr, error));
    EXPECT_EQ(error, 87);

    const fs::path outside = root / "outside.txt";
    writeFile(outside, "x");
    ::chmod(outside.c_str(), 0400);
    const fs::path tree = home / "tree";
    // The modes set below go to the file first, because 0050 takes the owner's own access to the
    // tree away. The grant has to work the other way round, opening the folder before it can reach
    // the entries.
    writeFile(tree / "f.txt", "x");
    fs::create_symlink(outside, tree / "link");
    ::chmod((tree / "f.txt").c_str(), 0040);
    ::chmod(tree.c_str(), 0050);

    EXPECT_TRUE(FileUtils::grantAdministratorsAccess(wide(tree), &sid, error));
    // The variable still held 87 from the rejected call, so a success must write 0 itself.
    EXPECT_EQ(error, 0);
    // Owner bits are added to what was there: 0050 becomes 0750 for the folder and 0040 becomes
    // 0640 for the file, which gets no execute bit. Group and other bits stay.
    EXPECT_EQ(modeOf(tree), 0750u);
    EXPECT_EQ(modeOf(tree / "f.txt"), 0640u);
    EXPECT_EQ(modeOf(outside), 0400u);

    // A link inside the tree is passed over without failing the call, but a link given as the path
    // itself is refused with error 5. In both cases the mode of its target stays 0400.
    EXPECT_FALSE(FileUtils::grantAdministratorsAccess(wide(tree / "link"), &sid, error));
    EXPECT_EQ(error, 5);
    EXPECT_EQ(modeOf(outside), 0400u);
    EXPECT_FALSE(FileUtils::grantAdministratorsAccess(wide(home / "missing"), &sid, error));
    EXPECT_EQ(error, 2);
}

TEST_F(FileUtilsTest, ReadFileContentsAppendsDecodedText) {
    // The three leading bytes are the UTF-8 byte order mark, which is dropped. The pair C3 AF
    // decodes to the single character U+00EF, and the "\r\n" ends up as "\n".
    writeFile(home / "bom.txt", "\xEF\xBB\xBFline one\r\nl\xC3\xAFne two\n");
    // Text is added after what the string already holds, so a caller that wants only the file must
    // pass an empty one.
    std::wstring out = L"kept:";
    EXPECT_TRUE(FileUtils::readFileContents(wide(home / "bom.txt"), out));
    EXPECT_EQ(out, L"kept:line one\nl\u00EFne two\n");

    EXPECT_FALSE(FileUtils::readFileContents(wide(home / "missing.txt"), out));
    seams.injectFileFault(platform::FileOperation::kOpen, wide(home / "bom.txt"),
                          platform::kErrorSharingViolation);
    EXPECT_FALSE(FileUtils::readFileContents(wide(home / "bom.txt"), out));
    EXPECT_EQ(platform::lastError(), platform::kErrorSharingViolation);
    // Neither failed read has touched the text gathered so far.
    EXPECT_EQ(out, L"kept:line one\nl\u00EFne two\n");
}

}  // namespace
