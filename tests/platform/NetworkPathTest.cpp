// Which paths lie on another machine.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/FileShell.h"
#include "support/TestSeams.h"
#include "utils/StringUtils.h"
#include "utils/TempFolder.h"

namespace {

namespace fs = std::filesystem;

std::wstring wide(const fs::path& path) { return StringUtils::fromUTF8String(path.string()); }

class NetworkPathTest : public ::testing::Test {
  protected:
    // Every probed path is noted; the mount at `share` is of the given type.
    void mount(const fs::path& share, std::uint64_t type) {
        seams.setFileSystemTypeProbe(
            [this, share, type](const std::wstring& path, std::uint64_t& out) {
                probed.push_back(path);
                out = path.starts_with(wide(share)) ? type : 0xEF53;  // else ext4
                return true;
            });
    }
    TempFolder temp;
    std::vector<std::wstring> probed;
    test_support::TestSeams seams;
};

TEST_F(NetworkPathTest, TwoLeadingSeparatorsNameAShare) {
    mount(temp.root, 0xEF53);
    EXPECT_TRUE(platform::isNetworkPath(L"//srv/share/Files"));
    EXPECT_TRUE(probed.empty());
}

TEST_F(NetworkPathTest, TheNearestExistingFolderDecides) {
    const fs::path share = temp.root / "share";
    fs::create_directories(share / "team");
    struct Case {
        std::uint64_t type;
        bool network;
    };
    const std::vector<Case> cases = {
        {0x6969, true},       // NFS
        {0xFF534D42, true},   // CIFS
        {0xFE534D42, true},   // SMB2
        {0x517B, true},       // SMB
        {0x01021997, true},   // 9p
        {0x65735546, true},   // FUSE
        {0x01021994, false},  // tmpfs
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        probed.clear();
        mount(share, c.type);
        EXPECT_EQ(platform::isNetworkPath(wide(share / "team" / "not" / "there" / "")), c.network);
        EXPECT_EQ(probed, std::vector<std::wstring>{wide(share / "team")});
    }
    mount(share, 0x6969);
    EXPECT_FALSE(platform::isNetworkPath(wide(temp.root / "local")));
}

}  // namespace
