/*
 * Exercises the platform layer's file functions on a real folder tree made fresh for each test:
 * reading, moving, copying, listing, attributes and opening a folder. Calls such as readFile
 * return a bool, and the reason for a failure is then read with lastError(), so the loops that
 * compare numbers first set it to 0. The errors are Windows numbers even though the tests prepare
 * their cases with POSIX calls such as chmod and mkfifo. std::filesystem acts as an independent
 * witness of what is on disk, while faults planted through seams make calls fail with no cause on
 * disk.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "platform/FileFaults.h"
#include "platform/Files.h"
#include "platform/FilesTestSupport.h"
#include "platform/Platform.h"

namespace {

using files_test::wide;
using ::testing::ElementsAre;
namespace fs = std::filesystem;

// Gives these tests a suite name of their own; set-up, clean-up and helpers come from the base.
class FilesTest : public files_test::ScratchFolder {};

TEST_F(FilesTest, PlantedFaultsFailTheNextCallsThenWearOff) {
    writeFile(home / "a.txt", "a");
    // Trailing separators do not matter; the count does.
    seams.injectFileFault(platform::FileOperation::kOpen, wide(home / "a.txt") + L"/", 19, 2);
    std::string bytes;
    for (int i = 0; i < 2; ++i) {
        // Cleared so that the 19 of the first round cannot pass for the error of the second.
        platform::setLastError(0);
        EXPECT_FALSE(platform::readFile(wide(home / "a.txt"), bytes));
        EXPECT_EQ(platform::lastError(), 19);
    }
    // The count of 2 is used up by the loop, so this third read reaches the file.
    EXPECT_TRUE(platform::readFile(wide(home / "a.txt"), bytes));
    EXPECT_EQ(bytes, "a");

    // A fault is tied to its operation and its path.
    seams.injectFileFault(platform::FileOperation::kDelete, wide(home / "a.txt"), 5);
    EXPECT_TRUE(platform::readFile(wide(home / "a.txt"), bytes));
    EXPECT_TRUE(platform::moveFile(wide(home / "a.txt"), wide(home / "b.txt"), true, false));
    // The fault names a.txt, so deleting the same file under its new name goes through.
    EXPECT_TRUE(platform::deleteFile(wide(home / "b.txt")));
    // Renames match either name.
    writeFile(home / "c.txt", "c");
    seams.injectFileFault(platform::FileOperation::kRename, wide(home / "d.txt"), 32);
    // Only the target has a fault planted, and it still stops the move before c.txt leaves its
    // place.
    EXPECT_FALSE(platform::moveFile(wide(home / "c.txt"), wide(home / "d.txt"), true, false));
    EXPECT_EQ(platform::lastError(), 32);
    EXPECT_TRUE(fs::exists(home / "c.txt"));

    seams.injectFileFault(platform::FileOperation::kDelete, wide(home / "c.txt"), 5);
    // Drops the fault before a call could meet it, so the next delete succeeds.
    seams.clearFileFaults();
    EXPECT_TRUE(platform::deleteFile(wide(home / "c.txt")));
    // The planted faults of a thread are seen by others (a host thread may do the call).
    fs::create_directories(home / "t");
    seams.injectFileFault(platform::FileOperation::kDelete, wide(home / "t"), 5);
    // Starts as true, so the false expected below can only come from the thread; join() makes the
    // plain bool readable without a lock.
    bool removed = true;
    std::thread([&] { removed = platform::removeDirectory(wide(home / "t")); }).join();
    EXPECT_FALSE(removed);
}

TEST_F(FilesTest, FailuresCarryWindowsErrorNumbers) {
    writeFile(home / "file", "x");
    fs::create_directories(home / "full/sub");
    const std::wstring h = wide(home);
    // One failing call, the number it must leave in lastError(), and a label that names it in a
    // failure message.
    struct Case {
        const char* what;
        std::function<bool()> call;
        int error;
    };
    // The numbers tell similar cases apart: a missing last part gives 2, while a file standing
    // where a folder is needed further up gives 3. In the last case the NUL is built as a
    // one-character string, because appending a literal would stop at it.
    const Case cases[] = {
        {"delete missing", [&] { return platform::deleteFile(h + L"/missing"); }, 2},
        {"delete below a file", [&] { return platform::deleteFile(h + L"/file/x"); }, 3},
        {"delete a folder", [&] { return platform::deleteFile(h + L"/full"); }, 267},
        {"remove non-empty", [&] { return platform::removeDirectory(h + L"/full"); }, 145},
        {"remove a file", [&] { return platform::removeDirectory(h + L"/file"); }, 3},
        {"list a file",
         [&] {
             std::vector<platform::DirEntry> entries;
             return platform::listDirectory(h + L"/file", entries);
         },
         267},
        {"move missing",
         [&] { return platform::moveFile(h + L"/missing", h + L"/x", true, false); }, 2},
        {"move file onto folder",
         [&] { return platform::moveFile(h + L"/file", h + L"/full", true, false); }, 5},
        {"move into itself",
         [&] { return platform::moveFile(h + L"/full", h + L"/full/sub/in", true, false); }, 87},
        {"empty path", [&] { return platform::deleteFile(L""); }, 3},
        {"path with NUL", [&] { return platform::deleteFile(h + std::wstring(1, L'\0') + L"x"); },
         123},
    };
    for (const Case& c : cases) {
        // Starting from 0 catches a call that fails without setting an error.
        platform::setLastError(0);
        EXPECT_FALSE(c.call()) << c.what;
        EXPECT_EQ(platform::lastError(), c.error) << c.what;
    }
    // The refused calls left the file alone, including the one that tried to move it onto a
    // folder.
    EXPECT_TRUE(fs::exists(home / "file"));
}

TEST_F(FilesTest, FolderRenameNeverReplacesAFolder) {
    // The inner folder lets the later checks show that the tree stays whole when refused and moves
    // with its contents when allowed.
    fs::create_directories(home / "src/inside");
    fs::create_directories(home / "empty");
    writeFile(home / "occupied/keep.txt", "k");
    // The empty target is the harder case: POSIX rename() replaces an empty folder without
    // complaint, so moveFile has to refuse it itself.
    for (const char* target : {"empty", "occupied"}) {
        // The third argument, the replace flag, is on, yet it gives no leave to replace a folder.
        EXPECT_FALSE(platform::moveFile(wide(home / "src"), wide(home / target), true, true))
            << target;
        EXPECT_EQ(platform::lastError(), platform::kErrorAccessDenied) << target;
    }
    EXPECT_TRUE(fs::is_directory(home / "src/inside"));
    EXPECT_TRUE(fs::is_directory(home / "empty"));

    // Without the replace flag a file at the destination stays too.
    writeFile(home / "a.txt", "a");
    writeFile(home / "b.txt", "b");
    EXPECT_FALSE(platform::moveFile(wide(home / "a.txt"), wide(home / "b.txt"), false, false));
    EXPECT_EQ(platform::lastError(), platform::kErrorAlreadyExists);
    EXPECT_TRUE(platform::moveFile(wide(home / "a.txt"), wide(home / "b.txt"), true, true));
    EXPECT_EQ(readBytes(home / "b.txt"), "a");

    EXPECT_TRUE(platform::moveFile(wide(home / "src"), wide(home / "moved"), true, true));
    EXPECT_TRUE(fs::is_directory(home / "moved/inside"));
}

TEST_F(FilesTest, CreateDirectoryTreeReportsWhatIsThere) {
    // Returns the error number itself instead of a bool, with 0 when the folders were made.
    EXPECT_EQ(platform::createDirectoryTree(wide(home / "a/b")), 0);
    EXPECT_EQ(platform::createDirectoryTree(wide(home / "a/b") + L"/"),
              platform::kErrorAlreadyExists);
    fs::create_directory_symlink(home / "a", home / "alink");
    // A link to a folder gives the same answer as the folder, not the one a file gets below.
    EXPECT_EQ(platform::createDirectoryTree(wide(home / "alink")), platform::kErrorAlreadyExists);
    writeFile(home / "f", "x");
    EXPECT_EQ(platform::createDirectoryTree(wide(home / "f")), platform::kErrorFileExists);
    // A file as the last part and a file further up the path get different numbers.
    EXPECT_EQ(platform::createDirectoryTree(wide(home / "f/g")), platform::kErrorPathNotFound);
    // A relative path is refused, whatever the current folder is.
    EXPECT_EQ(platform::createDirectoryTree(L"a/b"), platform::kErrorBadPathname);
    EXPECT_EQ(platform::createDirectoryTree(L"/"), platform::kErrorAlreadyExists);
}

TEST_F(FilesTest, ListingIsSortedAndNeverFollowsALink) {
    // Made in the order b.txt, a, c, so the sorted result does not simply mirror the order of
    // creation.
    writeFile(home / "dir/b.txt", "b");
    fs::create_directories(home / "dir/a");
    fs::create_symlink(home / "dir/a", home / "dir/c");
    std::vector<platform::DirEntry> entries;
    ASSERT_TRUE(platform::listDirectory(wide(home / "dir"), entries));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, L"a");
    EXPECT_EQ(entries[0].type, platform::FileType::kDirectory);
    EXPECT_EQ(entries[1].name, L"b.txt");
    EXPECT_EQ(entries[1].type, platform::FileType::kRegular);
    EXPECT_EQ(entries[2].name, L"c");
    // c points to the folder a but is reported as the link it is, not as a folder.
    EXPECT_EQ(entries[2].type, platform::FileType::kSymlink);

    // Both spellings are tried because a POSIX lookup follows a link when the path ends in a
    // slash, which would let the second one through.
    for (const std::wstring suffix : {L"", L"/"}) {
        EXPECT_FALSE(platform::listDirectory(wide(home / "dir/c") + suffix, entries)) << suffix;
        EXPECT_EQ(platform::lastError(), platform::kErrorDirectory);
        // With the last argument true the listing may go through the link.
        EXPECT_TRUE(platform::listDirectory(wide(home / "dir/c") + suffix, entries, true));
    }
}

TEST_F(FilesTest, NamesThatAreNotUtf8AreMarked) {
    fs::create_directories(home / "dir");
    // The byte 0xFF occurs in no valid UTF-8 text, yet a Linux file name may hold it.
    writeFile(home / "dir" / std::string("bad\xff"), "x");
    std::vector<platform::DirEntry> entries;
    ASSERT_TRUE(platform::listDirectory(wide(home / "dir"), entries));
    ASSERT_EQ(entries.size(), 1u);
    // The file is listed rather than left out, and the flag tells that its name did not convert
    // exactly.
    EXPECT_FALSE(entries[0].nameIsExact);
}

TEST_F(FilesTest, CanonicalPathResolvesLinksAndAMissingTail) {
    fs::create_directories(home / "real/sub");
    fs::create_directory_symlink(home / "real", home / "link");
    std::wstring out;
    // link becomes real, sub/../sub folds to sub, and the trailing slash goes.
    ASSERT_TRUE(platform::canonicalPath(wide(home / "link/sub/../sub/"), out));
    // The expected value is made canonical too, as the temporary folder may itself lie behind a
    // link.
    EXPECT_EQ(out, wide(fs::canonical(home / "real/sub")));
    ASSERT_TRUE(platform::canonicalPath(wide(home / "link/missing/x/../y"), out));
    // Nothing below real/missing exists, so x/.. can only cancel out by name, which leaves
    // missing/y.
    EXPECT_EQ(out, wide(fs::canonical(home / "real")) + L"/missing/y");
}

TEST_F(FilesTest, CopyFileKeepsTheSourceSafe) {
    writeFile(home / "src.txt", "source");
    writeFile(root / "target.txt", "target");
    fs::create_symlink(root / "target.txt", home / "dst.txt");
    // dst.txt is a link, and the copy must take the place of the link itself; writing through it
    // would overwrite target.txt.
    ASSERT_TRUE(platform::copyFile(wide(home / "src.txt"), wide(home / "dst.txt"),
                                   {.followSourceLink = false, .writeThrough = true}));
    EXPECT_FALSE(fs::is_symlink(home / "dst.txt"));
    EXPECT_EQ(readBytes(home / "dst.txt"), "source");
    EXPECT_EQ(readBytes(root / "target.txt"), "target");

    // A link source is read only when asked.
    fs::create_symlink(home / "src.txt", home / "srclink");
    EXPECT_FALSE(platform::copyFile(wide(home / "srclink"), wide(home / "out.txt")));
    EXPECT_TRUE(platform::copyFile(wide(home / "srclink"), wide(home / "out.txt"),
                                   {.followSourceLink = true}));
    EXPECT_EQ(readBytes(home / "out.txt"), "source");

    // Onto itself or onto a folder: refused, the source intact.
    EXPECT_FALSE(platform::copyFile(wide(home / "src.txt"), wide(home / "src.txt")));
    EXPECT_EQ(platform::lastError(), platform::kErrorSharingViolation);
    fs::create_directories(home / "folder");
    EXPECT_FALSE(platform::copyFile(wide(home / "src.txt"), wide(home / "folder")));
    ::mkfifo((home / "fifo").c_str(), 0644);
    // Opening a FIFO normally blocks until its other end is opened, so it has to be refused up
    // front both as target and as source, or the test would hang.
    EXPECT_FALSE(platform::copyFile(wide(home / "src.txt"), wide(home / "fifo")));
    EXPECT_FALSE(platform::copyFile(wide(home / "fifo"), wide(home / "out.txt")));
    // Had the copy onto itself emptied its target first, the source would be empty now.
    EXPECT_EQ(readBytes(home / "src.txt"), "source");
}

TEST_F(FilesTest, ReadOnlyIsTheMissingWriteBit) {
    writeFile(home / "f", "x");
    ::chmod((home / "f").c_str(), 0664);
    EXPECT_EQ(platform::fileAttributes(wide(home / "f")), platform::kAttributeNormal);
    ASSERT_TRUE(platform::setReadOnly(wide(home / "f"), true));
    // All three write bits go: 0664 becomes 0444.
    EXPECT_EQ(modeOf(home / "f"), 0444u);
    EXPECT_EQ(platform::fileAttributes(wide(home / "f")), platform::kAttributeReadOnly);
    ASSERT_TRUE(platform::setReadOnly(wide(home / "f"), false));
    // Only the owner's write bit comes back, so the result is 0644 and not the 0664 from the
    // start.
    EXPECT_EQ(modeOf(home / "f"), 0644u);

    fs::create_symlink(home / "f", home / "l");
    EXPECT_EQ(platform::fileAttributes(wide(home / "l")), platform::kAttributeReparsePoint);
    // chmod follows links, so without this refusal the change would land on f; the mode check
    // below would show it.
    EXPECT_FALSE(platform::setReadOnly(wide(home / "l"), true));
    EXPECT_EQ(modeOf(home / "f"), 0644u);
    // Written with a trailing separator, a link to a folder is still the link.
    fs::create_directories(home / "d");
    ::chmod((home / "d").c_str(), 0755);
    fs::create_directory_symlink(home / "d", home / "dl");
    EXPECT_EQ(platform::fileAttributes(wide(home / "dl") + L"/"), platform::kAttributeReparsePoint);
    EXPECT_FALSE(platform::setReadOnly(wide(home / "dl") + L"/", true));
    EXPECT_EQ(modeOf(home / "d"), 0755u);
    EXPECT_EQ(platform::fileAttributes(wide(home / "missing")), platform::kInvalidAttributes);
}

TEST_F(FilesTest, InstalledOpenerReplacesTheFileManager) {
    std::vector<std::wstring> seen;
    // Takes the place of the recorder that the base fixture installed.
    seams.setFolderOpener([&](const std::wstring& path) {
        seen.push_back(path);
        return true;
    });
    // No such folder was made: an installed opener gets the path as given, without a check that it
    // exists.
    EXPECT_TRUE(platform::openFolderInFileManager(L"/some/folder"));
    EXPECT_THAT(seen, ElementsAre(L"/some/folder"));
}

// The default opener runs whatever "xdg-open" PATH finds; here a stand-in
// that writes down its arguments, so no file manager starts.
TEST_F(FilesTest, DefaultOpenerPassesThePathAsOneArgumentWithoutAShell) {
    const fs::path bin = root / "bin";
    const fs::path record = root / "args.txt";
    // Each argument is printed in its own brackets, so a path split at its spaces would show as
    // several pairs. The text goes to a .tmp name and is then renamed, so the wait below never
    // sees a half-written record. mv needs its full path because PATH holds only bin by then.
    writeFile(bin / "xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > \"" +
                                    record.string() + ".tmp\"\n/bin/mv \"" + record.string() +
                                    ".tmp\" \"" + record.string() + "\"\n");
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    // Spaces, quotes and two forms of command substitution: a shell would split the name or create
    // pwned.
    const fs::path folder = home / "Tessaly Files; $(touch pwned) `touch pwned` 'q'";
    fs::create_directories(folder);

    const char* oldPath = ::getenv("PATH");
    // Copied at once, since the pointer from getenv may no longer be valid after setenv.
    const std::string savedPath = oldPath ? oldPath : "";
    ::setenv("PATH", bin.c_str(), 1);
    // Removes the fixture's recorder, which brings the default opener back.
    seams.setFolderOpener(nullptr);
    const bool started =
        platform::openFolderInFileManager(wide(home) + L"/./" + folder.filename().wstring());
    ::setenv("PATH", savedPath.c_str(), 1);
    // PATH is restored before this check, because a failing ASSERT leaves the test at once.
    ASSERT_TRUE(started);

    // The stand-in runs on its own; give it a generous moment to finish.
    for (int i = 0; i < 1000 && !fs::exists(record); ++i) {
        // At most 1000 rounds of 10 ms, so about ten seconds before the checks fail.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The path went in with /./ in it and arrives resolved, as a single argument.
    EXPECT_EQ(readBytes(record), "[" + fs::canonical(folder).string() + "]");
    EXPECT_FALSE(fs::exists(root / "pwned"));
    EXPECT_FALSE(fs::exists(home / "pwned"));

    // Without any opener on PATH the call reports the failure.
    ::setenv("PATH", (root / "empty").c_str(), 1);
    EXPECT_FALSE(platform::openFolderInFileManager(wide(folder)));
    ::setenv("PATH", savedPath.c_str(), 1);
}

}  // namespace
