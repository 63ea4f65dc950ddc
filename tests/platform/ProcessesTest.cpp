#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "platform/Processes.h"
#include "support/TestSeams.h"
#include "utils/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// A process table of our own making, laid out as /proc is.
class FakeProcessTable : public ::testing::Test {
  protected:
    void SetUp() override {
        table = temp.root / "proc";
        fs::create_directories(table / "123" / "fd");
        fs::create_directories(table / "456" / "fd");
        fs::create_directories(table / "self");  // not a process id
        fs::create_directories(table / "sys");
        seams.setProcessTableRoot(table.string());
    }

    void link(const fs::path& at, const std::string& target) {
        fs::create_directories(at.parent_path());
        fs::create_symlink(target, at);
    }

    TempFolder temp;
    fs::path table;
    test_support::TestSeams seams;
};

TEST_F(FakeProcessTable, ListsDescriptorsOfEveryNumberedProcess) {
    link(table / "123" / "fd" / "3", "/data/a");
    link(table / "123" / "fd" / "10", "socket:[77]");
    link(table / "456" / "fd" / "0", "/dev/null");
    platform::SystemHandleList handles;
    ASSERT_TRUE(platform::querySystemHandles(handles));
    std::set<std::pair<int, int>> seen;
    for (const auto& h : handles) seen.insert({h.processId, h.handle});
    EXPECT_EQ(seen, (std::set<std::pair<int, int>>{{123, 3}, {123, 10}, {456, 0}}));

    const auto ids = platform::listProcessIds();
    EXPECT_EQ(std::set<int>(ids.begin(), ids.end()), (std::set<int>{123, 456}));
}

TEST_F(FakeProcessTable, ResolvesOnlyFilesAndFolders) {
    struct Case {
        std::string target;
        bool resolves;
    };
    const Case cases[] = {
        {"/data/folder/file with space.txt", true},
        {"/", true},
        {"socket:[77]", false},
        {"pipe:[12]", false},
        {"anon_inode:[eventfd]", false},
    };
    int fd = 3;
    for (const auto& c : cases) {
        link(table / "123" / "fd" / std::to_string(fd), c.target);
        std::string path = "untouched";
        EXPECT_EQ(platform::resolveHandlePath({123, fd}, path), c.resolves) << c.target;
        EXPECT_EQ(path, c.resolves ? c.target : "untouched");
        ++fd;
    }
    std::string path;
    EXPECT_FALSE(platform::resolveHandlePath({789, 3}, path));  // no such process
}

TEST_F(FakeProcessTable, ModulesAreTheMappedFilesEachOnce) {
    std::ofstream(table / "123" / "maps")
        << "55d0c0000000-55d0c0002000 r--p 00000000 08:01 131 /usr/bin/sleep\n"
           "55d0c0002000-55d0c0006000 r-xp 00002000 08:01 131 /usr/bin/sleep\n"
           "55d0c1000000-55d0c1021000 rw-p 00000000 00:00 0                          [heap]\n"
           "7f0000000000-7f0000020000 r--p 00000000 08:01 200                        "
           "/opt/My Lib/libx.so\n"
           "7f0000030000-7f0000031000 rw-p 00000000 00:00 0 \n"
           "7f0000040000-7f0000041000 r--p 00000000 08:01 300 /lib/libm.so.6 (deleted)\n"
           "7ffd00000000-7ffd00021000 rw-p 00000000 00:00 0                          [stack]\n";
    std::vector<std::string> modules;
    ASSERT_TRUE(platform::listProcessModules(123, modules));
    EXPECT_EQ(modules, (std::vector<std::string>{"/usr/bin/sleep", "/opt/My Lib/libx.so",
                                                 "/lib/libm.so.6 (deleted)"}));
    EXPECT_FALSE(platform::listProcessModules(456, modules));  // no maps to read
}

TEST_F(FakeProcessTable, ImagePathComesFromTheExecutableLink) {
    link(table / "123" / "exe", "/usr/bin/sleep");
    std::string image;
    ASSERT_TRUE(platform::processImagePath(123, image));
    EXPECT_EQ(image, "/usr/bin/sleep");
    EXPECT_FALSE(platform::processImagePath(456, image));
}

TEST(ProcessesTest, ResolvesOwnOpenFileThroughTheRealTable) {
    TempFolder temp;
    const fs::path file = temp.root / "held.txt";
    std::ofstream(file) << "x";
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::string path;
    EXPECT_TRUE(platform::resolveHandlePath({platform::currentProcessId(), fd}, path));
    EXPECT_EQ(path, file.string());

    platform::SystemHandleList handles;
    ASSERT_TRUE(platform::querySystemHandles(handles));
    bool listed = false;
    for (const auto& h : handles) listed |= h.processId == getpid() && h.handle == fd;
    EXPECT_TRUE(listed);
    close(fd);
}

}  // namespace
