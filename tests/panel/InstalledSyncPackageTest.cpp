/*
 * Fills an installation database with BRDL entries and checks which version and build number the
 * lookup functions report for them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "host/TestEnvironment.h"
#include "panel/InstalledSyncPackage.h"
#include "support/InstallDatabaseFixture.h"

namespace {

namespace fs = std::filesystem;

class InstalledSyncPackageTest : public ::testing::Test {
  protected:
    // With create set to false only the path is returned, which gives a database entry whose
    // folder does not exist.
    std::string folder(const std::string& name, bool create = true) {
        const fs::path path = fs::path(home.path()) / "programs" / name;
        if (create) fs::create_directories(path);
        return path.string();
    }
    hub::TemporaryHome home;
};

TEST_F(InstalledSyncPackageTest, TheHighestVersionByVersionOrderIsTheInstalledOne) {
    {
        // The block ends the fixture object's life before the lookups run.
        install_db::InstallDatabase db;
        db.addProduct("BRDL", "4.9.0", folder("a"), "4.9.0.5");
        db.addProduct("BRDL", "4.10.0", folder("b"), "4.10.0.12");
        // Listed first by the file, and the highest by text is 4.9.0.
        db.addProduct("BRDL", "3.0.0", folder("c"), "3.0.0.1");
        // A higher version whose folder is gone is no longer installed.
        db.addProduct("BRDL", "5.0.0", folder("d", false), "5.0.0.1");
    }
    std::wstring version;
    ASSERT_TRUE(GetInstalledSyncPackageVersion(version));
    // The parts compare as numbers, so 4.10.0 beats 4.9.0 because 10 is greater than 9. The build
    // below comes from the same entry.
    EXPECT_EQ(version, L"4.10.0");
    EXPECT_EQ(installedSyncPackageBuildVersion(), L"4.10.0.12");
}

TEST_F(InstalledSyncPackageTest, NoVersionOrNoBuildGivesNothing) {
    // The preset text shows that a failed lookup leaves the caller's string alone.
    std::wstring version = L"untouched";
    EXPECT_FALSE(GetInstalledSyncPackageVersion(version));
    EXPECT_EQ(version, L"untouched");
    EXPECT_EQ(installedSyncPackageBuildVersion(), std::nullopt);

    {
        install_db::InstallDatabase db;
        // No build is given here, so the version is found while the build lookup still returns
        // nothing.
        db.addProduct("BRDL", "4.9.0", folder("a"));
    }
    EXPECT_TRUE(GetInstalledSyncPackageVersion(version));
    EXPECT_EQ(installedSyncPackageBuildVersion(), std::nullopt);
}

}  // namespace
