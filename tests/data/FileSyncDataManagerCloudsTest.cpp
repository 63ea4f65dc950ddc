/*
 * Runs sign-ins and bucket updates against a real database and a temporary profile folder, and
 * checks rows, folders on disk and reported events together. A test usually signs in with a list
 * of clouds, changes a name, a path or the disk, signs in again and compares. Bucket ids join a
 * prefix and the cloud id with an underscore: the user id for an ordinary cloud, the bucket passed
 * to updateBucketIdForCurrentUser for the public one. Paths in the database and folders on disk
 * must agree after each change, also when the wanted name is taken.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "data/DataTestSupport.h"
#include "data/FileSyncDataManager.h"
#include "data/FileSyncUtilsTestSupport.h"
#include "data/ManagerTestSupport.h"
#include "platform/FileFaults.h"
#include "platform/ManualClock.h"
#include "platform/Platform.h"
#include "utils/StringUtils.h"

namespace fs = std::filesystem;

namespace {

// This cloud gets its bucket later than the others: a sign-in stores x for it, and
// updateBucketIdForCurrentUser then fills in the id.
const std::wstring kPublic = L"00000000-0000-0000-0000-000000000000";

using foldertest::wide;
using foldertest::writeFile;

class FileSyncDataManagerCloudsTest : public datatest::ManagerTest {
  protected:
    void SetUp() override {
        ManagerTest::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without an
        // open database.
        ASSERT_TRUE(manager.initDatabase());
        profile = home.root / "home";
        manager.setCurrentUser({L"a@example.com", L"u1", L"type1"});
        // Waits go to the manual clock, which records them, so a test can check a pause without
        // spending the time.
        seams.setClock(&clock);
    }

    platform::ManualClock clock;

    std::vector<std::string> rows(const std::string& sql) {
        // The connection lives for this one query and is closed on return, so it cannot hold a
        // lock while the manager writes.
        datatest::RawDb raw(dbFile);
        return raw.rows(sql);
    }
    std::wstring folderOf(const std::wstring& cloudId) {
        std::wstring path;
        manager.getSyncFolderPath(cloudId, path);
        return path;
    }
    std::vector<std::wstring> eventCodes() {
        // The lock covers the whole copy, so an event reported from another thread cannot change
        // the list during the loop.
        std::lock_guard<std::mutex> lock(eventMutex);
        std::vector<std::wstring> codes;
        for (const auto& event : events) codes.push_back(event.eventCode);
        return codes;
    }
    // Another user who owns a folder at path.
    void addOtherUser(const std::wstring& userId, const std::wstring& email,
                      const std::wstring& type, const std::wstring& cloudId, const fs::path& path) {
        // The two add calls write for the current user, so the other user takes that place for a
        // moment and the original one is put back afterwards.
        const UserProfile me = manager.getCurrentUser();
        manager.setCurrentUser({email, userId, type});
        ASSERT_TRUE(manager.addNewRecordInUsersTable());
        ASSERT_TRUE(manager.addNewRecordInFolderTable(cloudId, L"Design Team", wide(path), L"off"));
        manager.setCurrentUser(me);
        fs::create_directories(path);
    }

    fs::path profile;
};

TEST_F(FileSyncDataManagerCloudsTest, FirstSignInGivesEachCloudItsRowsAndFolder) {
    ASSERT_TRUE(
        manager.updateCurrentUserCloudsData({{kPublic, L"Tessaly"}, {L"c1", L"Design Team"}}));
    // For c1 the id is u1 and c1 joined, u1_c1, while the public cloud still holds x. Both start
    // with sync off.
    EXPECT_EQ(
        rows(
            "SELECT cloud_id, bucket_id, cloud_name, sync_status FROM user_bucket_mapping ORDER BY "
            "cloud_id"),
        (std::vector<std::string>{"00000000-0000-0000-0000-000000000000", "x", "Tessaly", "off",
                                  "c1", "u1_c1", "Design Team", "off"}));
    // The public cloud has no folder row yet, because folder rows are keyed by bucket and its
    // bucket is not known.
    EXPECT_EQ(
        rows("SELECT bucket_id, path FROM folders"),
        (std::vector<std::string>{"u1_c1", (profile / "Tessaly Files (Design Team)").string()}));
    EXPECT_EQ(rows("SELECT user_id, user_email FROM users"),
              (std::vector<std::string>{"u1", "a@example.com"}));

    // The sync engine's bucket gives the public cloud its folder.
    ASSERT_TRUE(manager.updateBucketIdForCurrentUser(L"B7"));
    EXPECT_EQ(rows("SELECT bucket_id FROM user_bucket_mapping WHERE cloud_id = "
                   "'00000000-0000-0000-0000-000000000000'"),
              std::vector<std::string>{"B7_00000000-0000-0000-0000-000000000000"});
    EXPECT_EQ(folderOf(kPublic), wide(profile / "Tessaly Files"));
    // Going from x to the first real bucket is no change of bucket, so no event is reported.
    EXPECT_TRUE(eventCodes().empty());

    // The same bucket again changes nothing.
    ASSERT_TRUE(manager.updateBucketIdForCurrentUser(L"B7"));
    EXPECT_TRUE(eventCodes().empty());
}

TEST_F(FileSyncDataManagerCloudsTest, EmptyBucketKeysThePublicCloudByTheUser) {
    ASSERT_TRUE(manager.updateCurrentUserCloudsData({{kPublic, L"Tessaly"}}));
    // With an empty bucket the user id becomes the prefix, as it is for ordinary clouds.
    ASSERT_TRUE(manager.updateBucketIdForCurrentUser(L""));
    std::wstring bucket;
    ASSERT_TRUE(manager.getBucketIdForUserIdAndCloudID(L"u1", kPublic, bucket));
    EXPECT_EQ(bucket, L"u1_" + kPublic);
}

TEST_F(FileSyncDataManagerCloudsTest, BucketChangeMovesThePublicFolderAndReportsIt) {
    ASSERT_TRUE(manager.updateCurrentUserCloudsData({{kPublic, L"Tessaly"}}));
    ASSERT_TRUE(manager.updateBucketIdForCurrentUser(L"B1"));
    writeFile(profile / "Tessaly Files" / "a.txt");
    ASSERT_TRUE(manager.updateBucketIdForCurrentUser(L"B2"));
    // These are all the events of the test, so they come from the step from B1 to B2; setting B1
    // reported none.
    EXPECT_EQ(eventCodes(), (std::vector<std::wstring>{L"WEXO_USER_UPDATE_BUCKET_START",
                                                       L"WEXO_USER_UPDATE_BUCKET_SUCCESS"}));
    std::wstring bucket;
    ASSERT_TRUE(manager.getBucketIdForUserIdAndCloudID(L"u1", kPublic, bucket));
    EXPECT_EQ(bucket, L"B2_" + kPublic);
    // The old bucket's row stays.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM folders WHERE bucket_id LIKE 'B1_%'"),
              std::vector<std::string>{"1"});
}

TEST_F(FileSyncDataManagerCloudsTest, RenamedCloudTakesItsFolderAlong) {
    ASSERT_TRUE(manager.updateCurrentUserCloudsData({{L"c1", L"Design Team"}}));
    // The file shows later that the folder itself was renamed: a new empty folder under the new
    // name would not contain it.
    writeFile(profile / "Tessaly Files (Design Team)" / "a.txt");
    ASSERT_TRUE(manager.updateCurrentUserCloudsData({{L"c1", L"Studio"}}));
    std::wstring name;
    ASSERT_TRUE(manager.getCloudName(L"c1", name));
    EXPECT_EQ(name, L"Studio");
    EXPECT_EQ(folderOf(L"c1"), wide(profile / "Tessaly Files (Studio)"));
    EXPECT_TRUE(fs::exists(profile / "Tessaly Files (Studio)" / "a.txt"));
    EXPECT_FALSE(fs::exists(profile / "Tessaly Files (Design Team)"));
}

TEST_F(FileSyncDataManagerCloudsTest, RenamedCloudWhoseNewNameIsOccupiedKeepsTheOtherFolder) {
    ASSERT_TRUE(manager.updateCurrentUserCloudsData({{L"c1", L"Design Team"}}));
    // The two file names tell the folders apart afterwards, whatever they are called by then.
    writeFile(profile / "Tessaly Files (Design Team)" / "mine.txt");
    writeFile(profile / "Tessaly Files (Studio)" / "theirs.txt");
    ASSERT_TRUE(manager.updateCurrentUserCloudsData({{L"c1", L"Studio"}}));
    // The folder that held the name stays; the cloud's folder takes an
    // archived name and the database records where it really is.
    const fs::path archived = profile / "Tessaly Files (Studio) (archived) (1)";
    EXPECT_TRUE(fs::exists(profile / "Tessaly Files (Studio)" / "theirs.txt"));
    EXPECT_TRUE(fs::exists(archived / "mine.txt"));
    EXPECT_EQ(folderOf(L"c1"), wide(archived));

    // The next sign-in leaves it there instead of failing on the taken name.
    ASSERT_TRUE(manager.updateCurrentUserCloudsData({{L"c1", L"Studio"}}));
    // The recorded path must neither go back to the plain Studio name nor move on to another
    // archive number.
    EXPECT_EQ(folderOf(L"c1"), wide(archived));
}

TEST_F(FileSyncDataManagerCloudsTest, RenamedCloudMovesAnotherUsersFolderAside) {
    ASSERT_TRUE(manager.updateCurrentUserCloudsData({{L"c1", L"Design Team"}}));
    writeFile(profile / "Tessaly Files (Design Team)" / "mine.txt");
    addOtherUser(L"u2", L"b@example.com", L"type2", L"c9", profile / "Tessaly Files (Studio)");
    ASSERT_TRUE(manager.updateCurrentUserCloudsData({{L"c1", L"Studio"}}));
    // The name is built from the owner's email, the old folder name and the account type, where
    // type2 reads as enterprise.
    const fs::path aside = profile / "b@example.com Tessaly Files (Studio) (enterprise)";
    EXPECT_TRUE(fs::is_directory(aside));
    EXPECT_EQ(folderOf(L"c1"), wide(profile / "Tessaly Files (Studio)"));
    EXPECT_TRUE(fs::exists(profile / "Tessaly Files (Studio)" / "mine.txt"));
    // The other user's row follows the move; otherwise that user's next sign-in would look for the
    // folder in a place now held by c1.
    EXPECT_EQ(rows("SELECT path FROM folders WHERE bucket_id = 'u2_c9'"),
              std::vector<std::string>{aside.string()});
}

TEST_F(FileSyncDataManagerCloudsTest, UnknownFolderAtANewCloudsPlaceIsArchived) {
    // No folder row points at this folder, so its content is unknown: it is moved to an archived
    // name and not taken over by the new cloud.
    writeFile(profile / "Tessaly Files (Design Team)" / "old.txt");
    ASSERT_TRUE(manager.updateCurrentUserCloudsData({{L"c1", L"Design Team"}}));
    EXPECT_TRUE(fs::exists(profile / "Tessaly Files (Design Team) (archived) (1)" / "old.txt"));
    EXPECT_EQ(folderOf(L"c1"), wide(profile / "Tessaly Files (Design Team)"));
}

TEST_F(FileSyncDataManagerCloudsTest, CloudNameCannotLeaveTheProfileFolder) {
    // Each slash turns into an underscore and the dots stay, so ../x becomes .._x and /../../etc/y
    // becomes _.._.._etc_y. With no separator left, the result is one folder name directly below
    // the profile.
    ASSERT_TRUE(manager.updateCurrentUserCloudsData({{L"c1", L"../x"}, {L"c2", L"/../../etc/y"}}));
    EXPECT_EQ(folderOf(L"c1"), wide(profile / "Tessaly Files (.._x)"));
    EXPECT_EQ(folderOf(L"c2"), wide(profile / "Tessaly Files (_.._.._etc_y)"));
}

TEST_F(FileSyncDataManagerCloudsTest, NewCloudsOfAKnownUserGoBesideTheFirstFolder) {
    ASSERT_TRUE(manager.updateCurrentUserCloudsData({{L"c1", L"Design Team"}}));
    // Only the record is changed by this call; the test makes the folder in the new place itself.
    // The next sign-in then takes D as the parent for c2, and c1 stays where the record puts it.
    ASSERT_TRUE(
        manager.setSyncFolderPath(L"c1", wide(home.root / "D" / "Tessaly Files (Design Team)")));
    fs::create_directories(home.root / "D" / "Tessaly Files (Design Team)");
    ASSERT_TRUE(manager.updateCurrentUserCloudsData({{L"c1", L"Design Team"}, {L"c2", L"Studio"}}));
    EXPECT_EQ(folderOf(L"c2"), wide(home.root / "D" / "Tessaly Files (Studio)"));
    EXPECT_EQ(folderOf(L"c1"), wide(home.root / "D" / "Tessaly Files (Design Team)"));
}

TEST_F(FileSyncDataManagerCloudsTest, FailedRenameStopsTheUpdate) {
    ASSERT_TRUE(manager.updateCurrentUserCloudsData({{L"c1", L"Design Team"}}));
    const fs::path folder = profile / "Tessaly Files (Design Team)";
    fs::create_directories(folder);
    // The fault is tied to renaming this one folder, so the database and other file operations
    // work normally.
    seams.injectFileFault(platform::FileOperation::kRename, wide(folder),
                          platform::kErrorSharingViolation, 2);
    EXPECT_FALSE(manager.updateCurrentUserCloudsData({{L"c1", L"Studio"}}));
    EXPECT_TRUE(
        datatest::hasLog(kLogError, L"Unable to rename user Tessaly folder name for cloudID : c1"));
    EXPECT_TRUE(fs::exists(folder));
    // One wait of 500 was recorded before the update gave up, and the folder still has its old
    // name.
    EXPECT_EQ(clock.sleeps(), std::vector<std::int64_t>{500});
}

TEST_F(FileSyncDataManagerCloudsTest, WithoutADatabaseNothingIsWritten) {
    manager.shutDownDatabase();
    EXPECT_FALSE(manager.addNewRecordInFolderTable(L"c1", L"Design Team", L"", L"off"));
    // The result is true here although the database is closed, so true from this call does not
    // prove that a row was written.
    EXPECT_TRUE(manager.updateBucketIdForCurrentUser(L"B1"));
    EXPECT_FALSE(manager.updateCurrentUserCloudsData({{L"c1", L"Design Team"}}));
}

}  // namespace
