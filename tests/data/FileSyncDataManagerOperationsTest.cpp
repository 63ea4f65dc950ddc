/*
 * Exercises the manager's single database operations: values must come back unchanged, lookups
 * without data must fail, and a failed write must leave nothing behind. Tests write through the
 * manager and read through a separate RawDb connection, which sees a write only after its commit;
 * this tells a finished write from a pending one. A statement hook can make chosen SQL fail with
 * an SQLite code, and it stays active until it is set back to null. WriteBatch holds back the
 * commits of its own thread until the outermost group ends.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "data/FileSyncDataManager.h"
#include "data/ManagerTestSupport.h"

namespace {

using namespace datatest;

// Values that would change a statement or a printf format if they were
// spliced into SQL text, and text beyond ASCII.
const std::vector<std::wstring> kTrickyValues = {L"O'Brien", L"100% sure", L"%s%n%x",
                                                 L"'); DROP TABLE users; --", L"Ærø 東京 ✓"};

class FileSyncDataManagerOperationsTest : public ManagerTest {
  protected:
    void SetUp() override {
        ManagerTest::SetUp();
        ASSERT_TRUE(manager.initDatabase());
    }

    // A cloud row as the cloud-record code makes it.
    void addCloud(const std::wstring& cloudId, const std::wstring& userId,
                  const std::wstring& bucketId, const std::wstring& name) {
        // The %q format doubles single quotes, so O'Brien travels as O''Brien inside the literal
        // and is stored as O'Brien. Sync status and favorite are left to the column defaults, off
        // and yes, which the tests read back as the values of a new row.
        ASSERT_TRUE(manager.runStatement(
            "INSERT INTO user_bucket_mapping (cloud_id, user_id, bucket_id, cloud_name) VALUES "
            "('%q', '%q', '%q', '%q')",
            StringUtils::toUTF8String(cloudId), StringUtils::toUTF8String(userId),
            StringUtils::toUTF8String(bucketId), StringUtils::toUTF8String(name)));
    }
};

TEST_F(FileSyncDataManagerOperationsTest, EveryOperationKeepsValuesUnchanged) {
    for (const std::wstring& v : kTrickyValues) {
        SCOPED_TRACE(StringUtils::toUTF8String(v));
        // Each role gets its own prefix, so an operation that mixed up the user, cloud and bucket
        // id could not pass by finding equal text.
        const UserProfile user{v + L"@example.com", L"user " + v, L"type " + v};
        const std::wstring cloud = L"cloud " + v;
        const std::wstring bucket = L"bucket " + v;
        manager.setCurrentUser(user);

        // Each round brings a new user into the same database; earlier rounds leave their users
        // rows behind but must not be mistaken for this one.
        EXPECT_FALSE(manager.hasUserRecord());
        ASSERT_TRUE(manager.addNewRecordInUsersTable());
        EXPECT_TRUE(manager.hasUserRecord());
        // The cloud row and the folder row share the bucket id, and that is the link by which a
        // cloud leads to its path. Both are needed before the path lookups below.
        addCloud(cloud, user.userId, bucket, v);
        ASSERT_TRUE(manager.addNewRecordInBucketTable(bucket, L"/p/" + v));

        // The cloud's own columns: what a new row holds, then what was set.
        using M = FileSyncDataManager;
        // Pairs of member function pointers let one loop check three columns in the same way. For
        // O'Brien the cloud name starts as O'Brien and ends as O'Brien 2, and the checks further
        // down rely on that suffix.
        const struct {
            bool (M::*set)(const std::wstring&, const std::wstring&);
            bool (M::*get)(const std::wstring&, std::wstring&);
            std::wstring before;
            std::wstring after;
        } columns[] = {
            {&M::setSyncStatus, &M::getSyncStatus, L"off", v},
            {&M::setCloudName, &M::getCloudName, v, v + L" 2"},
            {&M::setFavorite, &M::getFavorite, L"yes", v},
        };
        std::wstring text;
        for (const auto& column : columns) {
            // Reading before writing shows the starting value, so a setter that did nothing would
            // be noticed by the second read.
            ASSERT_TRUE((manager.*column.get)(cloud, text));
            EXPECT_EQ(text, column.before);
            ASSERT_TRUE((manager.*column.set)(cloud, column.after));
            ASSERT_TRUE((manager.*column.get)(cloud, text));
            EXPECT_EQ(text, column.after);
        }
        ASSERT_TRUE(manager.getBucketIdForUserIdAndCloudID(user.userId, cloud, text));
        EXPECT_EQ(text, bucket);

        std::wstring path;
        std::wstring name;
        ASSERT_TRUE(manager.getCloudNameAndPath(cloud, path, name));
        EXPECT_EQ(path, L"/p/" + v);
        EXPECT_EQ(name, v + L" 2");
        // The path moves from /p to /q, /r and /s, one step per setter. Each lookup can therefore
        // only match the write right before it and not an older value.
        ASSERT_TRUE(manager.setSyncFolderPath(cloud, L"/q/" + v));
        ASSERT_TRUE(manager.getSyncFolderPath(cloud, path));
        EXPECT_EQ(path, L"/q/" + v);
        ASSERT_TRUE(manager.setSyncFolderPathForUser(user.userId, cloud, L"/r/" + v));
        ASSERT_TRUE(manager.getFirstSyncFolderPathForUser(path));
        EXPECT_EQ(path, L"/r/" + v);
        ASSERT_TRUE(manager.getBucketIdForPath(L"/r/" + v, text));
        EXPECT_EQ(text, bucket);
        ASSERT_TRUE(manager.setPathForBucketId(bucket, L"/s/" + v));
        ASSERT_TRUE(manager.getPathForBucketId(bucket, path));
        EXPECT_EQ(path, L"/s/" + v);

        std::wstring foundCloud, email, type, userId;
        // Starting from the path alone, this has to reach the folder row, the cloud that shares
        // its bucket and the user who owns that cloud.
        ASSERT_TRUE(manager.getUserInfoForPath(L"/s/" + v, foundCloud, email, type, userId));
        EXPECT_EQ(foundCloud, cloud);
        EXPECT_EQ(email, user.email);
        EXPECT_EQ(type, user.accountType);
        EXPECT_EQ(userId, user.userId);
        EXPECT_TRUE(manager.isPathOfKnownUser(L"/s/" + v));

        ASSERT_TRUE(manager.addCustomFolderLocation(cloud, L"/custom/" + v));
        ASSERT_TRUE(manager.getCustomFolderLocation(cloud, path));
        EXPECT_EQ(path, L"/custom/" + v);

        // An UPDATE changes existing rows only, so this works because the key is already in
        // global_data after initDatabase.
        ASSERT_TRUE(
            manager.runStatement("UPDATE global_data SET value='%q' WHERE key='active_userID'",
                                 StringUtils::toUTF8String(user.userId)));
        ASSERT_TRUE(manager.getLastActiveUserId(text));
        EXPECT_EQ(text, user.userId);

        // What is in the file is the value itself: nothing doubled.
        {
            RawDb raw(dbFile);
            // The bound parameter hands SQLite the raw value without quoting, so this check does
            // not depend on the escaping it is meant to verify.
            EXPECT_EQ(raw.rows("SELECT user_email, user_account_type FROM users WHERE user_id = ?1",
                               StringUtils::toUTF8String(user.userId)),
                      (std::vector<std::string>{StringUtils::toUTF8String(user.email),
                                                StringUtils::toUTF8String(user.accountType)}));
            // The row is found by the name set above, with its suffix, and both columns must hold
            // the plain value.
            EXPECT_EQ(raw.rows("SELECT sync_status, favorite FROM user_bucket_mapping WHERE "
                               "cloud_name = ?1",
                               StringUtils::toUTF8String(v + L" 2")),
                      (std::vector<std::string>{StringUtils::toUTF8String(v),
                                                StringUtils::toUTF8String(v)}));
        }

        ASSERT_TRUE(manager.deleteCustomFolderLocation(cloud));
        EXPECT_FALSE(manager.getCustomFolderLocation(cloud, path));
        ASSERT_TRUE(manager.setBucketIdForUserIdAndCloudID(user.userId, cloud, L"new " + bucket));
        ASSERT_TRUE(manager.getBucketIdForUserIdAndCloudID(user.userId, cloud, text));
        EXPECT_EQ(text, L"new " + bucket);
        // The folder row was added under the old bucket id. The cloud gets that id back so that
        // the delete by path below can find the cloud's row as well.
        ASSERT_TRUE(manager.setBucketIdForUserIdAndCloudID(user.userId, cloud, bucket));
        // Removes the folder row and the cloud row found through it, so afterwards neither the
        // path nor the cloud name can be looked up.
        ASSERT_TRUE(manager.deleteRecordsForPath(L"/s/" + v));
        EXPECT_FALSE(manager.getBucketIdForPath(L"/s/" + v, text));
        EXPECT_FALSE(manager.getCloudName(cloud, text));
        EXPECT_TRUE(noTransactionLeftOpen());
    }
    RawDb raw(dbFile);
    // Deleting by path leaves the users rows alone, so each of the five values still has one.
    EXPECT_EQ(raw.rows("SELECT count(*) FROM users"),
              std::vector<std::string>{std::to_string(kTrickyValues.size())});
}

TEST_F(FileSyncDataManagerOperationsTest, LookupsWithoutRowsFail) {
    manager.setCurrentUser({L"a@example.com", L"u1", L"type1"});
    // This cloud has a bucket id but no folder row, whereas c9, used below, has no row at all.
    addCloud(L"c1", L"u1", L"u1_c1", L"Design Team");
    std::wstring path;
    std::wstring name;

    // A cloud without a bucket: only the bucket lookup logs.
    clearLog();
    EXPECT_FALSE(manager.getSyncFolderPath(L"c9", path));
    EXPECT_EQ(countLogs(L"Not able to get the sync folder location from local db for key (c9). "
                        L"Error msg - DB entry found empty"),
              0);
    EXPECT_TRUE(hasLog(kLogError,
                       L"Not able to get the Bucket Id from local db for key (u1). Error msg - DB "
                       L"entry found empty"));

    EXPECT_FALSE(manager.setSyncFolderPath(L"c9", L"/x"));
    EXPECT_FALSE(manager.getBucketIdForPath(L"/x", name));

    // A name but no folder row: false, and the name is handed out.
    EXPECT_FALSE(manager.getCloudNameAndPath(L"c1", path, name));
    EXPECT_EQ(name, L"Design Team");

    // A folder whose user has no users row.
    ASSERT_TRUE(manager.addNewRecordInBucketTable(L"u1_c1", L"/home/u1/Tessaly Files"));
    std::wstring cloud, email, type, user;
    EXPECT_FALSE(manager.getUserInfoForPath(L"/home/u1/Tessaly Files", cloud, email, type, user));
    // Without a users row the path does not count as known, even though a folder row and a cloud
    // row lead to u1.
    EXPECT_FALSE(manager.isPathOfKnownUser(L"/home/u1/Tessaly Files"));

    // Deleting a location that is not there is no failure.
    EXPECT_TRUE(manager.deleteCustomFolderLocation(L"c1"));
    // A path without records.
    EXPECT_TRUE(manager.deleteRecordsForPath(L"/nowhere"));

    std::wstring active = L"unchanged";
    EXPECT_TRUE(manager.getLastActiveUserId(active));
    EXPECT_EQ(active, L"");
}

TEST_F(FileSyncDataManagerOperationsTest, BucketAndPathLookupsThatFindNullSayTheOutputIsEmpty) {
    manager.setCurrentUser({L"a@example.com", L"u1", L"type1"});
    // Here the rows exist but the wanted columns are NULL, which is a different case from finding
    // no row.
    ASSERT_TRUE(manager.runStatement(
        "INSERT INTO user_bucket_mapping (cloud_id, user_id) VALUES ('c1', 'u1')"));
    ASSERT_TRUE(manager.runStatement("INSERT INTO folders (bucket_id) VALUES ('b1')"));
    // The marker text shows that neither lookup touches its output when it fails, so a caller
    // keeps whatever the variable held before.
    std::wstring out = L"unchanged";
    clearLog();
    EXPECT_FALSE(manager.getBucketIdForUserIdAndCloudID(L"u1", L"c1", out));
    EXPECT_FALSE(manager.getPathForBucketId(L"b1", out));
    EXPECT_EQ(out, L"unchanged");
    EXPECT_TRUE(hasLog(kLogInfo, L"Inside getBucketIdForUserIdAndCloudID"));
    EXPECT_TRUE(hasLog(kLogInfo, L"Inside getPathForBucketId"));
    // Each of the two lookups logs the line once.
    EXPECT_EQ(countLogs(L"Sql output is empty"), 2);
    EXPECT_TRUE(hasLog(kLogError, L"Sql output is empty"));
}

TEST_F(FileSyncDataManagerOperationsTest, EmptyCustomLocationIsRefused) {
    manager.setCurrentUser({L"a@example.com", L"u1", L"type1"});
    // The empty path is turned down before the insert, as the empty table below confirms. It is
    // printed last in the message, so the logged text ends right after the equals sign.
    EXPECT_FALSE(manager.addCustomFolderLocation(L"c1", L""));
    EXPECT_TRUE(hasLog(kLogError,
                       L"addNewRecordInCustomFolderLocationsTableHelper: Cannot insert empty data "
                       L"in DB. Input cloudID = c1, userID = u1, syncFolderPath = "));
    RawDb raw(dbFile);
    EXPECT_EQ(raw.rows("SELECT count(*) FROM custom_folder_locations"),
              std::vector<std::string>{"0"});
}

// Calls every operation once; true when any of them succeeded.
bool anyOperationSucceeds(FileSyncDataManager& m) {
    // The output variables are shared scratch space, since only the success of a call matters here
    // and not what it returns.
    std::wstring a, b, c, d;
    std::string x, y;
    const std::vector<std::function<bool()>> operations = {
        [&] { return m.addNewRecordInUsersTable(); },
        [&] { return m.hasUserRecord(); },
        [&] { return m.getCloudAndUserForPath("/p", x, y); },
        [&] { return m.getUserInfoForPath(L"/p", a, b, c, d); },
        [&] { return m.isPathOfKnownUser(L"/p"); },
        [&] { return m.getSyncStatus(L"c", a); },
        [&] { return m.setSyncStatus(L"c", L"on"); },
        [&] { return m.getCloudName(L"c", a); },
        [&] { return m.setCloudName(L"c", L"n"); },
        [&] { return m.getFavorite(L"c", a); },
        [&] { return m.setFavorite(L"c", L"no"); },
        [&] { return m.getBucketIdForUserIdAndCloudID(L"u", L"c", a); },
        [&] { return m.setBucketIdForUserIdAndCloudID(L"u", L"c", L"b"); },
        [&] { return m.getCloudNameAndPath(L"c", a, b); },
        [&] { return m.getSyncFolderPath(L"c", a); },
        [&] { return m.setSyncFolderPath(L"c", L"/p"); },
        [&] { return m.setSyncFolderPathForUser(L"u", L"c", L"/p"); },
        [&] { return m.getFirstSyncFolderPathForUser(a); },
        [&] { return m.getBucketIdForPath(L"/p", a); },
        [&] { return m.getPathForBucketId(L"b", a); },
        [&] { return m.setPathForBucketId(L"b", L"/p"); },
        [&] { return m.addNewRecordInBucketTable(L"b", L"/p"); },
        [&] { return m.deleteRecordsForPath(L"/p"); },
        [&] { return m.addCustomFolderLocation(L"c", L"/p"); },
        [&] { return m.addNewRecordInCustomFolderLocationsTableHelper("c", "u", "/p"); },
        [&] { return m.getCustomFolderLocation(L"c", a); },
        [&] { return m.deleteCustomFolderLocation(L"c"); },
        [&] { return m.getLastActiveUserId(a); },
        [&] { return m.runStatement("UPDATE users SET user_email='x' WHERE user_id='%q'", "u"); },
        [&] { return m.createFreshSchema(); },
    };
    bool any = false;
    // The call stands left of the || so that it runs each time; with any first, the calls after
    // the first success would be skipped.
    for (const auto& operation : operations) any = operation() || any;
    return any;
}

TEST(FileSyncDataManagerClosedTest, EveryOperationFailsBeforeOpenAndAfterShutDown) {
    // Created before the manager, so the manager finds its folders inside it, and destroyed after
    // it, so the files outlive the manager's connection.
    TempHome home;
    auto started = makeManager({L"a@example.com", L"u", L"type1"});
    FileSyncDataManager& manager = *started;
    EXPECT_FALSE(anyOperationSucceeds(manager));

    ASSERT_TRUE(manager.initDatabase());
    // One row has to be stored while the database is open, so that the check at the end can tell a
    // kept file from an empty one.
    EXPECT_TRUE(manager.addNewRecordInUsersTable());
    manager.shutDownDatabase();
    EXPECT_FALSE(manager.isDatabaseOpen());
    EXPECT_FALSE(anyOperationSucceeds(manager));
    // The write before the shut-down reached the file.
    RawDb raw(home.root / "data" / "Orvane" / "QUIB" / "filesync.db");
    EXPECT_EQ(raw.rows("SELECT user_id FROM users"), std::vector<std::string>{"u"});
}

TEST_F(FileSyncDataManagerOperationsTest, ShutDownCommitsAWriteLeftOpen) {
    // A statement of other code that opened a transaction and left it.
    ASSERT_TRUE(manager.runStatement("UPDATE global_data SET value='x' WHERE key='active_userID'"));
    // Nothing else commits after the UPDATE, so if the shut-down dropped pending work, the new
    // connection below would still read the old value.
    manager.shutDownDatabase();
    RawDb raw(dbFile);
    EXPECT_EQ(raw.rows("SELECT value FROM global_data WHERE key='active_userID'"),
              std::vector<std::string>{"x"});
}

TEST_F(FileSyncDataManagerOperationsTest, ShutDownOnAnotherThreadNeverPullsTheConnectionAway) {
    manager.setCurrentUser({L"a@example.com", L"u1", L"type1"});
    addCloud(L"c1", L"u1", L"u1_c1", L"Team");
    std::atomic<bool> stop{false};
    std::atomic<int> done{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 3; ++t) {
        workers.emplace_back([&, t] {
            while (!stop) {
                std::wstring status;
                // Worker 1 writes on, workers 0 and 2 write off. Results are ignored on purpose,
                // because calls made after the shut-down are expected to fail.
                manager.setSyncStatus(L"c1", t % 2 ? L"on" : L"off");
                manager.getSyncStatus(L"c1", status);
                manager.addNewRecordInBucketTable(L"u1_c1", L"/p");
                // Counts finished rounds. The main thread waits for 30 of them, so the shut-down
                // comes while the workers are busy and not before they have begun.
                ++done;
            }
        });
    }
    while (done < 30) std::this_thread::yield();
    // The workers are still running here: a call in progress must finish with a valid connection,
    // and later calls must fail without touching a closed one.
    manager.shutDownDatabase();
    std::wstring status;
    EXPECT_FALSE(manager.getSyncStatus(L"c1", status));
    // Set only after the shut-down and the lookup, so that the workers keep calling into the
    // closed manager for a while. The threads hold references to locals of this test and must be
    // joined before it returns.
    stop = true;
    for (auto& worker : workers) worker.join();
    EXPECT_FALSE(manager.isDatabaseOpen());
}

// Fails the n-th write statement (INSERT, UPDATE, DELETE) and counts them.
struct WriteFault {
    int failAt = 0;  // 0: never
    int writes = 0;
    // The hook is a plain function with a context pointer, so the counter comes in through the
    // context and the method has to be static.
    static int hook(const std::string& sql, void* context) {
        auto* fault = static_cast<WriteFault*>(context);
        // Comparing rfind from position 0 with 0 tests the start of the text only. BEGIN, COMMIT,
        // ROLLBACK and SELECT are let through and not counted.
        if (sql.rfind("INSERT ", 0) != 0 && sql.rfind("UPDATE ", 0) != 0 &&
            sql.rfind("DELETE ", 0) != 0) {
            return SQLITE_OK;
        }
        // Counting comes before the comparison, so the first write is number 1 and a failAt of 0
        // never matches. Just one write fails; those after it succeed again.
        ++fault->writes;
        return fault->writes == fault->failAt ? SQLITE_IOERR : SQLITE_OK;
    }
};

// The SQL in signInSteps names u1 literally, so this user id and those rows have to stay the same.
const UserProfile kSignInUser{L"a@example.com", L"u1", L"type1"};

// The writes of one user's sign-in and the changes that follow it.
using Step = std::function<bool(FileSyncDataManager&)>;
// The order matters, because later steps build on earlier ones: c2 starts with bucket x, gets
// u1_c2, has its folder moved to /h/Studio and is then deleted by that path. Leaving a step out
// may thus change the answers of the steps behind it.
std::vector<Step> signInSteps() {
    return {
        [](FileSyncDataManager& m) { return m.addNewRecordInUsersTable(); },
        [](FileSyncDataManager& m) {
            // Both clouds go in with one INSERT, so the fault hook counts a single write for this
            // step.
            return m.runStatement(
                "INSERT INTO user_bucket_mapping (cloud_id, user_id, bucket_id, cloud_name) VALUES "
                "('c1', 'u1', 'u1_c1', 'Team'), ('c2', 'u1', 'x', 'Other')");
        },
        [](FileSyncDataManager& m) { return m.addNewRecordInBucketTable(L"u1_c1", L"/h/Team"); },
        [](FileSyncDataManager& m) { return m.addNewRecordInBucketTable(L"u1_c2", L"/h/Other"); },
        [](FileSyncDataManager& m) {
            return m.setBucketIdForUserIdAndCloudID(L"u1", L"c2", L"u1_c2");
        },
        [](FileSyncDataManager& m) { return m.setSyncStatus(L"c1", L"on"); },
        [](FileSyncDataManager& m) { return m.setFavorite(L"c1", L"no"); },
        [](FileSyncDataManager& m) { return m.setCloudName(L"c2", L"Studio"); },
        [](FileSyncDataManager& m) { return m.setSyncFolderPath(L"c2", L"/h/Studio"); },
        [](FileSyncDataManager& m) { return m.addCustomFolderLocation(L"c1", L"/mnt/o'k"); },
        [](FileSyncDataManager& m) { return m.setPathForBucketId(L"u1_c1", L"/h/Team 2"); },
        [](FileSyncDataManager& m) { return m.deleteRecordsForPath(L"/h/Studio"); },
        [](FileSyncDataManager& m) { return m.deleteCustomFolderLocation(L"c1"); },
    };
}

// Run alone or grouped in one transaction (as a sign-in groups them), the
// steps leave the same file behind.
class FileSyncDataManagerWriteFaultTest : public ::testing::TestWithParam<bool> {};

// A first run counts the writes of each step. Then, for every single write, a reference run leaves
// out the step that contains it, and a second run makes just that write fail. Answers and file
// content of the two must match, which means that a step failing halfway has the same effect as a
// step that never ran.
TEST_P(FileSyncDataManagerWriteFaultTest, AFailingWriteLeavesNothingHalfWritten) {
    test_support::TestSeams seams;
    const bool grouped = GetParam();
    const std::vector<Step> steps = signInSteps();

    // Count each step's writes once without faults.
    std::vector<int> writesBefore;
    int totalWrites = 0;
    {
        TempHome home;
        auto manager = makeManager(kSignInUser);
        ASSERT_TRUE(manager->initDatabase());
        // With failAt left at 0 the hook lets everything pass and only counts.
        WriteFault counter;
        seams.setStatementFaultHook(WriteFault::hook, &counter);
        for (const Step& step : steps) {
            // Stores the number of writes done before this step. With the total appended after the
            // loop, entry i + 1 is the count once step i has finished.
            writesBefore.push_back(counter.writes);
            ASSERT_TRUE(step(*manager));
        }
        // The hook holds a pointer to counter, which ends with this block, so it has to be removed
        // first.
        seams.setStatementFaultHook(nullptr, nullptr);
        totalWrites = counter.writes;
    }
    writesBefore.push_back(totalWrites);
    // More writes than steps means that at least one step writes more than once. Without such a
    // step no failure could fall in the middle of one.
    ASSERT_GT(totalWrites, static_cast<int>(steps.size()));

    for (int failAt = 1; failAt <= totalWrites; ++failAt) {
        SCOPED_TRACE("failing write " + std::to_string(failAt));
        // Finds the step that holds the failing write. If three steps made 1, 1 and 2 writes,
        // writesBefore would be 0, 1, 2, 4; for write 3 the search passes 1 and 2, stops at 4 and
        // gives step 2, counted from 0.
        std::size_t failingStep = 0;
        while (writesBefore[failingStep + 1] < failAt) ++failingStep;

        // The expected file and answers: the same steps with the failing one left out.
        std::vector<std::string> expected;
        std::vector<bool> expectedResults;
        {
            TempHome home;
            auto reference = makeManager(kSignInUser);
            ASSERT_TRUE(reference->initDatabase());
            for (std::size_t i = 0; i < steps.size(); ++i) {
                // For the failing step the && stops before the call, so the step does not run and
                // its expected answer is false. Later steps do run, and their answers reflect
                // whatever is missing because of it.
                expectedResults.push_back(i != failingStep && steps[i](*reference));
            }
            // Closing the database first makes sure that the dump below reads everything the
            // reference run wrote.
            reference->shutDownDatabase();
            RawDb raw(home.root / "data" / "Orvane" / "QUIB" / "filesync.db");
            expected = dumpRows(raw);
        }

        // A fresh home for each failing write, so no rows from the reference run or an earlier
        // round are in the file.
        TempHome home;
        const auto dbFile = home.root / "data" / "Orvane" / "QUIB" / "filesync.db";
        auto manager = makeManager(kSignInUser);
        ASSERT_TRUE(manager->initDatabase());
        WriteFault fault;
        fault.failAt = failAt;
        seams.setStatementFaultHook(WriteFault::hook, &fault);
        {
            // The pointer lets one loop serve both modes: when set, the group ends with this block
            // and commits there; when null, each step commits for itself.
            auto batch = grouped ? std::make_unique<FileSyncDataManager::WriteBatch>(manager.get())
                                 : nullptr;
            for (std::size_t i = 0; i < steps.size(); ++i) {
                // In a group this also shows that a failed step takes back only its own writes: if
                // the earlier ones were lost too, later steps would answer differently from the
                // reference run.
                EXPECT_EQ(steps[i](*manager), expectedResults[i]) << "step " << i;
                if (grouped) continue;
                // Nothing is left waiting for somebody else's commit.
                RawDb probe(dbFile);
                // BEGIN IMMEDIATE asks for the write lock at once, so it fails with SQLITE_BUSY if
                // the manager still has a write transaction open.
                EXPECT_EQ(probe.exec("BEGIN IMMEDIATE"), SQLITE_OK) << "step " << i;
                // Gives the lock back right away; otherwise the manager's next step could not
                // write.
                probe.exec("ROLLBACK");
            }
        }
        // The hook points at fault, a local of this round, and must not outlive it.
        seams.setStatementFaultHook(nullptr, nullptr);
        // The group is committed whole once it ends.
        RawDb probe(dbFile);
        EXPECT_EQ(probe.exec("BEGIN IMMEDIATE"), SQLITE_OK);
        probe.exec("ROLLBACK");
        manager->shutDownDatabase();
        RawDb raw(dbFile);
        // Equal dumps mean that no part of the failed step remains and that no write of another
        // step is lost.
        EXPECT_EQ(dumpRows(raw), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(FileSyncDataManagerOperationsTest, FileSyncDataManagerWriteFaultTest,
                         ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Grouped" : "Alone"; });

TEST_F(FileSyncDataManagerOperationsTest, GroupedWritesReachTheFileWhenTheGroupEnds) {
    manager.setCurrentUser(kSignInUser);
    // Opened before the group starts and kept throughout, so the same outside view is compared
    // before, during and after it.
    RawDb probe(dbFile);
    const std::string users = "SELECT user_id FROM users";
    // Sorting by path fixes the order of the rows, so the comparisons do not depend on the order
    // of insertion.
    const std::string folders = "SELECT path FROM folders ORDER BY path";
    {
        FileSyncDataManager::WriteBatch batch(&manager);
        {
            // The inner group ends without a commit: the probe below still finds no user after it,
            // since only the outermost group counts.
            FileSyncDataManager::WriteBatch nested(&manager);
            ASSERT_TRUE(manager.addNewRecordInUsersTable());
        }
        ASSERT_TRUE(manager.addNewRecordInBucketTable(L"u1_c1", L"/h/Team"));
        // The manager reads its own writes; the file does not have them yet.
        EXPECT_TRUE(manager.hasUserRecord());
        EXPECT_EQ(probe.rows(users), std::vector<std::string>{});

        // Another thread's write is committed when it returns, with what the
        // group wrote before it; its own group does nothing.
        std::thread([this] {
            // A group belongs to the thread that opened it. This one starts while the main
            // thread's group is active and so does not delay the commit of the write below.
            FileSyncDataManager::WriteBatch other(&manager);
            EXPECT_TRUE(manager.addNewRecordInBucketTable(L"u1_c2", L"/h/Other"));
        }).join();
        // All writes share the manager's one connection, so the other thread's commit also carries
        // the user and the Team folder written by the group.
        EXPECT_EQ(probe.rows(users), std::vector<std::string>{"u1"});
        EXPECT_EQ(probe.rows(folders), (std::vector<std::string>{"/h/Other", "/h/Team"}));

        // The group goes on after that foreign commit: this write is held back again until the
        // outer block ends.
        ASSERT_TRUE(manager.addNewRecordInBucketTable(L"u1_c3", L"/h/Third"));
        EXPECT_EQ(probe.rows(folders), (std::vector<std::string>{"/h/Other", "/h/Team"}));
    }
    EXPECT_EQ(probe.rows(folders), (std::vector<std::string>{"/h/Other", "/h/Team", "/h/Third"}));
    EXPECT_TRUE(noTransactionLeftOpen());
}

TEST_F(FileSyncDataManagerOperationsTest, FailedCommitIsUndoneAndReported) {
    manager.setCurrentUser({L"a@example.com", L"u1", L"type1"});
    // Only the COMMIT is made to fail, so the INSERT itself has already succeeded and has to be
    // taken back.
    failStatement("COMMIT", SQLITE_BUSY);
    EXPECT_FALSE(manager.addNewRecordInUsersTable());
    // Without removing the hook, the commit of the second attempt below would fail as well.
    seams.setStatementFaultHook(nullptr, nullptr);
    // The line names the commit's own code, not that of the ROLLBACK after it.
    EXPECT_TRUE(hasLog(kLogError,
                       L"Not able to add record in Users table. Error code : 5, and Error msg : "
                       L"Sqlite Error: The database file is locked (commit failed, code 5)"));
    // After a failed commit SQLite can keep the transaction open. This shows that the manager
    // ended it, so other connections can write again.
    EXPECT_TRUE(noTransactionLeftOpen());
    EXPECT_FALSE(manager.hasUserRecord());
    // The same call now succeeds, so the failed attempt left no row behind and did not leave the
    // manager unusable.
    EXPECT_TRUE(manager.addNewRecordInUsersTable());
    EXPECT_TRUE(manager.hasUserRecord());
}

TEST_F(FileSyncDataManagerOperationsTest, FailureIsLoggedWithCodeAndText) {
    manager.setCurrentUser({L"a@example.com", L"u1", L"type1"});
    // A lambda without captures converts to the plain function pointer the hook takes, so no
    // context is needed. Only statements that start with UPDATE fail, with SQLITE_FULL, whose
    // value is the 13 in the log lines.
    seams.setStatementFaultHook(
        [](const std::string& sql, void*) {
            return sql.rfind("UPDATE ", 0) == 0 ? SQLITE_FULL : SQLITE_OK;
        },
        nullptr);
    // No row for c1 is added in this test, so it is the logged code that ties the failure to the
    // hook, not the false result alone.
    EXPECT_FALSE(manager.setSyncStatus(L"c1", L"on"));
    EXPECT_FALSE(manager.setFavorite(L"c1", L"no"));
    seams.setStatementFaultHook(nullptr, nullptr);
    EXPECT_TRUE(hasLog(kLogError,
                       L"Not able to insert sync status in local db. Error code - 13, and Error "
                       L"msg - Sqlite Error: Insertion failed because database is full"));
    // This one names the cloud before the code.
    EXPECT_TRUE(hasLog(kLogError,
                       L"Not able to update favorite in local db for cloudID = c1. Error code - "
                       L"13, and Error msg - Sqlite Error: Insertion failed because database is "
                       L"full"));
}

}  // namespace
