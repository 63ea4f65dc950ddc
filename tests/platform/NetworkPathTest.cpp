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
    void mount(const fs::path& share, std::uint64_t magic, const std::wstring& mountType = L"") {
        seams.setFileSystemTypeProbe([this, share, magic, mountType](
                                         const std::wstring& path, platform::FileSystemType& out) {
            probed.push_back(path);
            if (path.starts_with(wide(share))) {
                out = {magic, mountType};
            } else {
                out.magic = 0xEF53;  // ext4
            }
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
        {0x65735546, true},   // FUSE, of a type the mount table does not give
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

// A FUSE mount is local only when the kernel backs it with a block device.
TEST_F(NetworkPathTest, FuseMountsByTheirType) {
    constexpr std::uint64_t kFuse = 0x65735546;
    struct Case {
        std::uint64_t magic;
        const wchar_t* mountType;
        bool network;
    };
    const std::vector<Case> cases = {
        {kFuse, L"fuseblk", false},  // ntfs-3g, exfat-fuse
        {kFuse, L"fuse.sshfs", true},
        {kFuse, L"fuse.rclone", true},
        {kFuse, L"fuse.s3fs", true},
        {kFuse, L"fuse.gvfsd-fuse", true},
        {kFuse, L"fuse", true},
        {kFuse, L"fuse.fuseblk", true},
        {kFuse, L"Fuseblk", true},
        {kFuse, L"", true},
        // The mount type only tells FUSE mounts apart.
        {0xEF53, L"fuse.sshfs", false},
        {0x6969, L"fuseblk", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(StringUtils::toUTF8String(c.mountType));
        mount(temp.root, c.magic, c.mountType);
        EXPECT_EQ(platform::isNetworkPath(wide(temp.root / "Tessaly Files")), c.network);
    }
}

// The mount table of this machine, found by the device a path lies on.
TEST(MountTableTest, TypeOfTheMountHoldingAPath) {
    EXPECT_EQ(platform::mountTableType(L"/proc"), L"proc");
    EXPECT_EQ(platform::mountTableType(L"/proc/self"), L"proc");
    EXPECT_EQ(platform::mountTableType(L"/sys/kernel"), L"sysfs");
    EXPECT_EQ(platform::mountTableType(L"/no/such/folder"), L"");
}

}  // namespace
