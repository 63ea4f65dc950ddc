#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/Opener.h"
#include "support/TestSeams.h"
#include "utils/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// Puts a fake "xdg-open" (and nothing else) on PATH, so the real desktop is
// never reached. The fake writes its argument count and arguments, one a line.
class FakeOpenerPath {
  public:
    explicit FakeOpenerPath(const fs::path& folder) : bin(folder / "bin") {
        fs::create_directories(bin);
        const fs::path script = bin / "xdg-open";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$0.out.tmp\"\n"
                                 "/bin/mv \"$0.out.tmp\" \"$0.out\"\n";
        fs::permissions(script, fs::perms::owner_all);
        const char* old = getenv("PATH");
        savedPath = old ? old : "";
        setenv("PATH", bin.c_str(), 1);
    }
    ~FakeOpenerPath() { setenv("PATH", savedPath.c_str(), 1); }

    // What the fake received, once it has written it.
    std::string received() const {
        const fs::path out = bin / "xdg-open.out";
        for (int i = 0; i < 1000 && !fs::exists(out); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::ifstream in(out);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path bin;

  private:
    std::string savedPath;
};

bool processEntryGone(int pid) {
    // A zombie keeps its entry; only a reaped child loses it.
    for (int i = 0; i < 1000; ++i) {
        if (!fs::exists("/proc/" + std::to_string(pid))) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(OpenerTest, DefaultOpenerPassesTheTargetAsOneArgumentWithoutAShell) {
    TempFolder temp;
    FakeOpenerPath path(temp.root);
    const fs::path marker = temp.root / "pwned";
    // Shell syntax in the URL stays text: no shell ever reads it.
    const std::string url = "https://t.example/;touch${IFS}" + marker.string() + "&x=$(touch " +
                            marker.string() + ")'`";
    EXPECT_TRUE(platform::openWithDefaultApplication(url));
    EXPECT_EQ(path.received(), "1\n" + url + "\n");
    EXPECT_FALSE(fs::exists(marker));
}

TEST(OpenerTest, SpawnedChildIsReapedWithoutASignalHandler) {
    TempFolder temp;
    FakeOpenerPath path(temp.root);
    const int child = platform::spawnDetached("xdg-open", {"first", "second arg"});
    ASSERT_GT(child, 0);
    EXPECT_EQ(path.received(), "2\nfirst\nsecond arg\n");
    EXPECT_TRUE(processEntryGone(child));
}

TEST(OpenerTest, MissingProgramIsReported) {
    TempFolder temp;
    FakeOpenerPath path(temp.root);
    EXPECT_EQ(platform::spawnDetached("no-such-program-anywhere", {}), -1);
}

TEST(OpenerTest, ReplacedOpenerIsCalledInsteadOfTheDesktop) {
    std::vector<std::string> seen;
    test_support::TestSeams seams;
    seams.setOpenHook([&](const std::string& target) {
        seen.push_back(target);
        return false;
    });
    EXPECT_FALSE(platform::openWithDefaultApplication("/some/folder"));
    seams.reset();
    EXPECT_EQ(seen, std::vector<std::string>{"/some/folder"});
}

}  // namespace
