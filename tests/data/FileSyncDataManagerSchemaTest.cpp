/*
 * Starts the database manager from many states of the disk and checks what is then left in the
 * file, the log and the analytics events. Writer functions put a database in place through their
 * own raw connection, initDatabase runs, and another raw connection reads the result back. The
 * writers seed the same user and clouds, so one function can work out the rows expected after a
 * start that keeps data. A table of starting points feeds one parameterised test; the single tests
 * after it cover rollback, retry at the next start, links, and rebuilds that meet file or locking
 * trouble.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <random>
#include <string>
#include <vector>

#include "data/FileSyncDataManager.h"
#include "data/ManagerTestSupport.h"
#include "platform/FileFaults.h"
#include "platform/Platform.h"

namespace {

using namespace datatest;
namespace fs = std::filesystem;

// Bucket ids are built as user id, underscore, cloud id, so this cloud's bucket for u1 is 'u1_'
// followed by this value. The older database writes 'public' instead, and upgradedRows expects
// this id for it as well, so adoption has to translate it.
const std::string kPublic = "00000000-0000-0000-0000-000000000000";
// A folder name that would break SQL text or a printf format.
const std::string kOddPath = "/home/u1/O'Brien 100% %s%n ✓ Tessaly Files";

// The sync engine's older layout, with one user's public and private cloud
// and a custom folder location.
void writeLegacyDatabase(const fs::path& path) {
    // SQLite creates a database file but not the folders above it, so without this the open would
    // fail.
    fs::create_directories(path.parent_path());
    RawDb db(path);
    // This layout has no sync status, no favorite and no version row. Adopted rows therefore get
    // 'off' and 'yes' in upgradedRows.
    db.exec("CREATE TABLE folders (cloud_id TEXT, user_id TEXT, path TEXT, cloud_name TEXT)");
    db.exec("CREATE TABLE custom_folder_locations (user_id TEXT, path TEXT)");
    // The doubled quote is SQL escaping and is stored as one, which makes the path equal to
    // kOddPath. The name 'Old' must not survive adoption, because upgradedRows expects the public
    // cloud's usual name in its place.
    db.exec("INSERT INTO folders VALUES ('public', 'u1', '" +
            std::string("/home/u1/O''Brien 100% "
                        "%s%n ✓ Tessaly Files") +
            "', 'Old')");
    db.exec("INSERT INTO folders VALUES ('c2', 'u1', '/home/u1/Tessaly Files (Team)', 'Team')");
    // The row names a user but no cloud. Adoption turns it into one row for each of the user's two
    // clouds.
    db.exec("INSERT INTO custom_folder_locations VALUES ('u1', '/mnt/disk/It''s mine')");
}

// A file at version k, as the layout of that version describes it, with the
// same user and clouds as the older database.
void writeVersionFile(const fs::path& path, int version) {
    fs::create_directories(path.parent_path());
    RawDb db(path);
    // The outer single quotes are part of this string, so it is pasted into the statements below
    // as a finished SQL literal.
    const std::string odd = "'/home/u1/O''Brien 100% %s%n ✓ Tessaly Files'";
    db.exec(
        "CREATE TABLE custom_folder_locations (cloud_id TEXT, user_id TEXT, path TEXT, "
        "PRIMARY KEY (cloud_id, user_id))");
    db.exec("CREATE TABLE global_data (key varchar2(255), value TEXT, PRIMARY KEY (key))");
    db.exec("INSERT INTO global_data VALUES ('schema_version', '" + std::to_string(version) + "')");
    // A version 1 file has no active user row. After its upgrade the row must exist with an empty
    // value, whereas later versions must keep 'u1'.
    if (version >= 2) db.exec("INSERT INTO global_data VALUES ('active_userID', 'u1')");
    db.exec("INSERT INTO custom_folder_locations VALUES ('c2', 'u1', '/mnt/disk')");
    // Up to version 3 the path is a column of folders and also its primary key. From version 4 it
    // lives in a table of its own, reached through the bucket id.
    if (version <= 3) {
        // The favorite column is added for version 3 only. The first piece is wrapped in
        // std::string because two plain literals cannot be joined with +.
        db.exec(std::string("CREATE TABLE folders (cloud_id TEXT, user_id TEXT, path TEXT, ") +
                "cloud_name TEXT, sync_status TEXT DEFAULT 'off', " +
                (version == 3 ? "favorite TEXT DEFAULT 'yes', " : "") +
                "PRIMARY KEY (path), UNIQUE(cloud_id, user_id))");
        // Columns are named because favorite exists only in version 3. It is left to its default,
        // and the second cloud's status falls back to 'off' the same way, so an upgrade that lost
        // or swapped the values would show up in the rows.
        db.exec("INSERT INTO folders (cloud_id, user_id, path, cloud_name, sync_status) VALUES ('" +
                kPublic + "', 'u1', " + odd + ", 'Tessaly', 'on')");
        db.exec(
            "INSERT INTO folders (cloud_id, user_id, path, cloud_name) VALUES ('c2', 'u1', "
            "'/home/u1/Tessaly Files (Team)', 'Team')");
        return;
    }
    // Versions 4 and 5 share this table and differ only in the mapping table below.
    db.exec(
        "CREATE TABLE folders (cloud_id TEXT, user_id TEXT, bucket_id TEXT, cloud_name TEXT, "
        "sync_status TEXT DEFAULT 'off', favorite TEXT DEFAULT 'yes', PRIMARY KEY(cloud_id, "
        "user_id))");
    // Version 4 ends the statement with a UNIQUE(path) constraint and version 5 without it. SQLite
    // cannot drop such a constraint in place, which is why step 5 renames the table and builds it
    // again.
    db.exec(std::string("CREATE TABLE bucket_path_mapping (bucket_id TEXT, path TEXT, PRIMARY KEY "
                        "(bucket_id)") +
            (version == 4 ? ", UNIQUE(path))" : ")"));
    db.exec(
        "INSERT INTO folders (cloud_id, user_id, bucket_id, cloud_name, sync_status) VALUES ('" +
        kPublic + "', 'u1', 'u1_" + kPublic + "', 'Tessaly', 'on')");
    db.exec(
        "INSERT INTO folders (cloud_id, user_id, bucket_id, cloud_name) VALUES ('c2', 'u1', "
        "'u1_c2', 'Team')");
    db.exec("INSERT INTO bucket_path_mapping VALUES ('u1_" + kPublic + "', " + odd + ")");
    db.exec("INSERT INTO bucket_path_mapping VALUES ('u1_c2', '/home/u1/Tessaly Files (Team)')");
}

// A file at version 6 with the same user and clouds.
void writeCurrentFile(const fs::path& path) {
    fs::create_directories(path.parent_path());
    RawDb db(path);
    // These statements already insert the active_userID row, so the next line updates it. An
    // UPDATE that matched no row would succeed and change nothing.
    for (const std::string& statement : currentLayout()) db.exec(statement);
    db.exec("UPDATE global_data SET value = 'u1' WHERE key = 'active_userID'");
    // In version 6 the cloud rows are in user_bucket_mapping, and the name folders now belongs to
    // the table that maps a bucket id to its path. A statement written for version 5 would hit the
    // wrong table here.
    db.exec(
        "INSERT INTO user_bucket_mapping (cloud_id, user_id, bucket_id, cloud_name, "
        "sync_status) VALUES ('" +
        kPublic + "', 'u1', 'u1_" + kPublic + "', 'Tessaly', 'on')");
    db.exec(
        "INSERT INTO user_bucket_mapping (cloud_id, user_id, bucket_id, cloud_name) VALUES "
        "('c2', 'u1', 'u1_c2', 'Team')");
    db.exec("INSERT INTO folders VALUES ('u1_" + kPublic +
            "', '/home/u1/O''Brien 100% %s%n ✓ Tessaly Files')");
    db.exec("INSERT INTO folders VALUES ('u1_c2', '/home/u1/Tessaly Files (Team)')");
    db.exec("INSERT INTO custom_folder_locations VALUES ('c2', 'u1', '/mnt/disk')");
}

// A file at version 6 with one more statement run on it.
std::function<void(const fs::path&, const fs::path&)> currentFileAfter(std::string statement) {
    // The statement is captured by value because the returned function runs long after the
    // parameter is gone. The extra statement goes through a second connection, after
    // writeCurrentFile has finished.
    return [statement](const fs::path& db, const fs::path&) {
        writeCurrentFile(db);
        RawDb(db).exec(statement);
    };
}

// What every start that keeps the user's data must end with.
std::vector<std::string> upgradedRows(int fromVersion) {
    // For example, 0 gives an empty active user and status 'off', 1 gives an empty user and 'on',
    // and 2 to 6 give 'u1' and 'on'.
    const std::string active = fromVersion >= 2 ? "u1" : "";
    const std::string publicStatus = fromVersion == 0 ? "off" : "on";
    // One flat list, in which each row starts with a short tag for its table: seven values for a
    // 'ubm' row, three for 'folders', four for 'custom' and three for 'global'. The source lines
    // below do not break at row ends, so count values when changing it. The order must match what
    // dumpRows returns.
    std::vector<std::string> rows = {
        "ubm",     kPublic,      "u1",      "u1_" + kPublic,
        "Tessaly", publicStatus, "yes",     "ubm",
        "c2",      "u1",         "u1_c2",   "Team",
        "off",     "yes",        "folders", "u1_" + kPublic,
        kOddPath,  "folders",    "u1_c2",   "/home/u1/Tessaly Files (Team)",
    };
    if (fromVersion == 0) {
        // The older database's one custom location serves each of the user's clouds.
        for (const std::string& cloud : {kPublic, std::string("c2")}) {
            rows.insert(rows.end(), {"custom", cloud, "u1", "/mnt/disk/It's mine"});
        }
    } else {
        rows.insert(rows.end(), {"custom", "c2", "u1", "/mnt/disk"});
    }
    rows.insert(rows.end(), {"global", "active_userID", active, "global", "schema_version", "6"});
    return rows;
}

// The values are told apart by what can be observed afterwards, not by what was there before. That
// is why a start that replaces a directory or a file lacking a table counts as kFresh: it ends
// empty and sends no event.
enum class Outcome {
    kFresh,     // a new empty database, no event
    kKept,      // the file's data kept and brought up to date, no event
    kRebuilt,   // the file replaced by a fresh one after an event
    kUntouched  // no database in this run; the file left exactly as it was
};

// The entries are filled by position, and the two members with defaults may be left off. The name
// becomes part of the test's name, so it must be unique and use only letters, digits and
// underscores.
struct StartingPoint {
    const char* name;
    // Left empty when the start should find nothing on disk.
    std::function<void(const fs::path& db, const fs::path& legacy)> arrange;
    Outcome outcome;
    // Also the expected answer of isDatabaseOpen after the start.
    bool initResult;
    std::wstring errorCode;    // of the analytics event, when one is sent
    int keptFromVersion = -1;  // for kKept: which rows to expect (0: the older database)
    // Held open while the start runs (a second program holding the file).
    bool holdLock = false;
};

// gtest finds this by argument lookup and uses it in messages, where it would otherwise print the
// raw bytes of the struct.
void PrintTo(const StartingPoint& point, std::ostream* out) { *out << point.name; }

class StartingPointTest : public ManagerTest,
                          public ::testing::WithParamInterface<StartingPoint> {};

TEST_P(StartingPointTest, EndsWithTheCurrentLayoutOrKeepsTheFile) {
    const StartingPoint& point = GetParam();
    if (point.arrange) point.arrange(dbFile, legacyFile);
    // symlink_status looks at the path itself, so a link counts as present even if its target does
    // not exist. A directory counts too, but has no bytes to remember.
    const bool hadFile = fs::exists(fs::symlink_status(dbFile));
    const std::string before = hadFile && fs::is_regular_file(dbFile) ? readBytes(dbFile) : "";
    const std::string legacyBefore = fs::exists(legacyFile) ? readBytes(legacyFile) : "";

    // The exclusive transaction stays open during the whole initDatabase call, so waiting for the
    // lock cannot help the manager. It is ended before the file is read back.
    std::unique_ptr<RawDb> holder;
    if (point.holdLock) {
        holder = std::make_unique<RawDb>(dbFile);
        ASSERT_EQ(holder->exec("BEGIN EXCLUSIVE"), SQLITE_OK);
    }
    EXPECT_EQ(manager.initDatabase(), point.initResult);
    if (holder) {
        holder->exec("ROLLBACK");
        holder.reset();
    }
    EXPECT_EQ(manager.isDatabaseOpen(), point.initResult);

    const std::vector<std::wstring> codes = eventErrorCodes();
    // Comparing the whole list also proves that a rebuild sends exactly one event.
    if (point.outcome == Outcome::kRebuilt) {
        EXPECT_EQ(codes, std::vector<std::wstring>{point.errorCode});
    } else {
        EXPECT_TRUE(codes.empty());
    }
    // The sync engine's own file is only ever read.
    if (!legacyBefore.empty()) {
        EXPECT_EQ(readBytes(legacyFile), legacyBefore);
    }

    // With no open database there is no layout to compare, so the test ends here once the bytes
    // and the severe log line are checked.
    if (point.outcome == Outcome::kUntouched) {
        EXPECT_EQ(readBytes(dbFile), before);
        EXPECT_TRUE(hasLogAtLevel(kLogSevere));
        return;
    }
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(dbFile)));
    RawDb raw(dbFile);
    // Holds an upgraded file against a database built directly in the current layout. A step that
    // reaches version 6 with different tables fails here even if its rows are right.
    EXPECT_EQ(describeTables(raw), describeFreshLayout(home.root / "reference.db"));
    if (point.outcome == Outcome::kKept) {
        std::vector<std::string> rows = dumpRows(raw);
        EXPECT_EQ(rows, upgradedRows(point.keptFromVersion));
    } else {
        // A fresh database holds just these two settings, so no row of a replaced file may come
        // through.
        EXPECT_EQ(dumpRows(raw), (std::vector<std::string>{"global", "active_userID", "", "global",
                                                           "schema_version", "6"}));
    }
    // The database in use is the file on disk.
    std::wstring active;
    EXPECT_TRUE(manager.getLastActiveUserId(active));
}

std::vector<StartingPoint> startingPoints() {
    std::vector<StartingPoint> points = {
        {"NoFile", nullptr, Outcome::kFresh, true, L""},
        {"LegacyDatabase",
         [](const fs::path&, const fs::path& legacy) { writeLegacyDatabase(legacy); },
         Outcome::kKept, true, L"", 0},
        {"Version6", [](const fs::path& db, const fs::path&) { writeCurrentFile(db); },
         Outcome::kKept, true, L"", 6},
        {"RandomBytes",
         [](const fs::path& db, const fs::path&) {
             fs::create_directories(db.parent_path());
             std::ofstream out(db, std::ios::binary);
             // The fixed seed gives the same bytes in every run, so a failure can be repeated.
             std::mt19937 random(7);
             for (int i = 0; i < 8192; ++i) out.put(static_cast<char>(random()));
         },
         Outcome::kRebuilt, true, L"SQLITE_CORRUPT"},
        {"NoVersionRow", currentFileAfter("DELETE FROM global_data WHERE key = 'schema_version'"),
         Outcome::kRebuilt, true, L"SQLITE_CORRUPT"},
        {"EmptyVersion",
         currentFileAfter("UPDATE global_data SET value = '' WHERE key = 'schema_version'"),
         Outcome::kRebuilt, true, L"SQLITE_CORRUPT"},
        {"NoGlobalDataTable", currentFileAfter("DROP TABLE global_data"), Outcome::kRebuilt, true,
         L"SQLITE_CORRUPT"},
        {"LockedFile", [](const fs::path& db, const fs::path&) { writeCurrentFile(db); },
         Outcome::kUntouched, false, L"", -1, true},
        {"FailingUpgradeStep",
         [](const fs::path& db, const fs::path&) {
             // Step 5 cannot rename a table onto one that is already there.
             writeVersionFile(db, 4);
             // This is an ordinary SQL error, and it costs the file its data. The disk errors in
             // EnvironmentalFailuresKeepTheFile are treated the other way and leave the file in
             // place.
             RawDb(db).exec("CREATE TABLE bucket_path_mapping_Old (x TEXT)");
         },
         Outcome::kRebuilt, true, L"SQLITE_ERROR"},
        {"MissingTableAtVersion6", currentFileAfter("DROP TABLE user_bucket_mapping"),
         // Rebuilt without an event.
         Outcome::kFresh, true, L""},
        {"DirectoryNamedLikeTheDatabase",
         [](const fs::path& db, const fs::path&) {
             // The nested file keeps the directory from being empty, so a plain remove of it would
             // fail.
             fs::create_directories(db / "inner");
             std::ofstream(db / "inner" / "file.txt") << "x";
         },
         Outcome::kFresh, true, L""},
    };
    for (int version = 1; version <= 5; ++version) {
        // Indexed by version, with an unused entry at 0. The names are string literals, so the
        // pointers kept in the entries stay valid.
        static const char* const names[] = {"",         "Version1", "Version2",
                                            "Version3", "Version4", "Version5"};
        points.push_back(
            {names[version],
             [version](const fs::path& db, const fs::path&) { writeVersionFile(db, version); },
             Outcome::kKept, true, L"", version});
    }
    return points;
}

INSTANTIATE_TEST_SUITE_P(Starts, StartingPointTest, ::testing::ValuesIn(startingPoints()),
                         [](const ::testing::TestParamInfo<StartingPoint>& info) {
                             // The entry for version 3, for example, shows up as
                             // Starts/StartingPointTest.EndsWithTheCurrentLayoutOrKeepsTheFile/Version3.
                             return std::string(info.param.name);
                         });

using FileSyncDataManagerSchemaTest = ManagerTest;

TEST_F(FileSyncDataManagerSchemaTest, UpgradeLogsEachStepAndStatement) {
    writeVersionFile(dbFile, 3);
    ASSERT_TRUE(manager.initDatabase());
    EXPECT_TRUE(hasLog(kLogInfo, L"Going to apply the latest schema"));
    // A file at 3 must run the steps after its own version and not its own again, which the check
    // for step 3 confirms.
    for (int step : {4, 5, 6}) {
        EXPECT_TRUE(hasLog(kLogWarning, L"Loading schema version " + std::to_wstring(step)));
    }
    EXPECT_FALSE(hasLog(kLogWarning, L"Loading schema version 3"));
    EXPECT_TRUE(hasLog(kLogWarning,
                       L"Processing schema statement: ALTER TABLE folders RENAME TO "
                       L"user_bucket_mapping"));
}

TEST_F(FileSyncDataManagerSchemaTest, CurrentFileRunsNoStep) {
    writeCurrentFile(dbFile);
    ASSERT_TRUE(manager.initDatabase());
    // A file at the newest version must not even reach the line that announces an upgrade.
    EXPECT_EQ(countLogs(L"Going to apply the latest schema"), 0);
    // A second start of the same manager changes nothing.
    EXPECT_TRUE(manager.initDatabase());
}

TEST_F(FileSyncDataManagerSchemaTest, FailingStepIsRolledBackAsAWhole) {
    // From version 4 the first step to run is 5, so whatever is left behind comes from that step
    // alone.
    writeVersionFile(dbFile, 4);
    // A disk error keeps the file, so what the step left behind can be seen.
    failStatement("DROP TABLE bucket_path_mapping_Old", SQLITE_IOERR);
    EXPECT_FALSE(manager.initDatabase());
    // The hook is taken out before the checks, so that nothing below runs into the fault.
    seams.setStatementFaultHook(nullptr, nullptr);
    EXPECT_TRUE(hasLog(kLogWarning, L"Loading schema version 5"));
    EXPECT_TRUE(
        hasLog(kLogError, L"Processing schema statement: DROP TABLE bucket_path_mapping_Old"));
    // 10 is the value of SQLITE_IOERR, the code injected above.
    EXPECT_TRUE(hasLog(kLogError,
                       L"Error initializing the schema.Error code - 10, and Error msg - Sqlite "
                       L"Error: Some kind of disk I/O error occurred"));
    EXPECT_FALSE(hasLog(kLogWarning, L"Loading schema version 6"));
    RawDb raw(dbFile);
    // The failing DROP names the _Old table, so the rename had already happened by then. Version
    // 4, a single mapping table and its two rows together show that the rename was undone along
    // with the rest of the step.
    EXPECT_EQ(raw.rows("SELECT value FROM global_data WHERE key = 'schema_version'"),
              std::vector<std::string>{"4"});
    EXPECT_EQ(raw.rows("SELECT name FROM sqlite_master WHERE name LIKE 'bucket_path_mapping%' "
                       "ORDER BY name"),
              std::vector<std::string>{"bucket_path_mapping"});
    EXPECT_EQ(raw.rows("SELECT count(*) FROM bucket_path_mapping"), std::vector<std::string>{"2"});
}

TEST_F(FileSyncDataManagerSchemaTest, EnvironmentalFailuresKeepTheFile) {
    struct Case {
        int code;
        const char* failingStatement;
    };
    // The three statements fail at different depths: while the version is read, when step 5
    // records its new version, and at the rename inside step 5. In the last two an upgrade has
    // already begun and must be undone.
    const Case cases[] = {
        {SQLITE_IOERR, "SELECT value FROM global_data WHERE key = 'schema_version'"},
        {SQLITE_FULL, "UPDATE global_data SET value='5' where key='schema_version'"},
        {SQLITE_READONLY, "ALTER TABLE bucket_path_mapping RENAME TO bucket_path_mapping_Old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failingStatement);
        // Each case gets its own manager, so no state carries over from the case before. It
        // reports into the same event list as the fixture; since each case expects no event, the
        // list needs no clearing.
        FileSyncDataManager local(20);
        local.setAnalyticsSender([this](const AnalyticsEventData& e) { events.push_back(e); });
        local.buildSchemaStatements();
        // The CREATE TABLE statements would fail on the file of the previous case.
        fs::remove(dbFile);
        writeVersionFile(dbFile, 4);
        const std::string before = readBytes(dbFile);
        failStatement(c.failingStatement, c.code);
        // Without this, the severe line of an earlier case would satisfy the check for this one.
        clearLog();
        EXPECT_FALSE(local.initDatabase());
        seams.setStatementFaultHook(nullptr, nullptr);
        // Compares bytes rather than rows, so a leftover change that no query shows would still be
        // caught.
        EXPECT_EQ(readBytes(dbFile), before);
        EXPECT_TRUE(eventErrorCodes().empty());
        EXPECT_TRUE(hasLogAtLevel(kLogSevere));
        std::wstring status;
        // A manager without a database must answer a query with false.
        EXPECT_FALSE(local.getSyncStatus(L"c2", status));
    }
    // The next start finds the file as it was and brings it up to date.
    EXPECT_TRUE(makeManager()->initDatabase());
    RawDb raw(dbFile);
    EXPECT_EQ(dumpRows(raw), upgradedRows(4));
}

TEST_F(FileSyncDataManagerSchemaTest, FailedAdoptionOnABusyDiskIsTriedAgainNextStart) {
    writeLegacyDatabase(legacyFile);
    // The fault hits the adoption after folders has been renamed, so a partly built database has
    // to be cleaned away.
    failStatement("DROP TABLE folders_Old", SQLITE_BUSY);
    EXPECT_FALSE(manager.initDatabase());
    seams.setStatementFaultHook(nullptr, nullptr);
    // A partial file left here would be taken for an existing database at the next start, and the
    // older data would not be adopted.
    EXPECT_FALSE(fs::exists(dbFile));
    ASSERT_TRUE(makeManager()->initDatabase());
    RawDb raw(dbFile);
    EXPECT_EQ(dumpRows(raw), upgradedRows(0));
}

TEST_F(FileSyncDataManagerSchemaTest, DataFolderIsCreatedBeforeTheFirstOpen) {
    // Guards the test itself: if the folder already existed, the rest would prove nothing.
    ASSERT_FALSE(fs::exists(dbFile.parent_path()));
    ASSERT_TRUE(manager.initDatabase());
    EXPECT_TRUE(fs::is_regular_file(dbFile));
    EXPECT_TRUE(hasLog(kLogInfo, L"Going to create the filesync DB at path ( " + dbFile.wstring() +
                                     L" ) and apply the latest schema - 6"));
}

TEST_F(FileSyncDataManagerSchemaTest, DataFolderThatCannotBeMadeLeavesThePanelWithoutDatabase) {
    // The last argument is how often the fault strikes. Ten is meant to outlast any repeated
    // attempt within one start.
    seams.injectFileFault(platform::FileOperation::kCreateDirectory, dbFile.parent_path().wstring(),
                          platform::kErrorAccessDenied, 10);
    EXPECT_FALSE(manager.initDatabase());
    seams.clearFileFaults();
    // The failure shows in the log only, since events are expected for databases that get rebuilt.
    EXPECT_TRUE(eventErrorCodes().empty());
    EXPECT_TRUE(hasLogAtLevel(kLogSevere));
    EXPECT_FALSE(manager.isDatabaseOpen());
}

TEST_F(FileSyncDataManagerSchemaTest, LinkNamedLikeTheDatabaseIsRemovedNotFollowed) {
    // The target lies outside the data folder and holds a file, so a removal that followed the
    // link would destroy something visible.
    const fs::path target = home.root / "elsewhere";
    fs::create_directories(target);
    std::ofstream(target / "precious.txt") << "keep me";
    fs::create_directories(dbFile.parent_path());
    fs::create_directory_symlink(target, dbFile);
    ASSERT_TRUE(manager.initDatabase());
    // symlink_status is needed here, because a plain status call would follow a link that had been
    // left in place.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dbFile)));
    EXPECT_EQ(readBytes(target / "precious.txt"), "keep me");
}

TEST_F(FileSyncDataManagerSchemaTest, RebuildOfALinkedFileLeavesItsTargetAlone) {
    const fs::path target = home.root / "elsewhere.db";
    {
        // The inner block closes the stream, so the bytes are on disk before the manager opens the
        // file.
        std::ofstream out(target, std::ios::binary);
        out << std::string(4096, 'Z');
    }
    fs::create_directories(dbFile.parent_path());
    // Unlike the link to a directory above, this one can be opened and read, so the damage is
    // noticed through it and an event is sent. The rebuild must then replace the link and not
    // write through it.
    fs::create_symlink(target, dbFile);
    ASSERT_TRUE(manager.initDatabase());
    EXPECT_EQ(eventErrorCodes(), std::vector<std::wstring>{L"SQLITE_CORRUPT"});
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dbFile)));
    EXPECT_EQ(readBytes(target), std::string(4096, 'Z'));
}

TEST_F(FileSyncDataManagerSchemaTest, DatabasePathLiesUnderTheDataFolder) {
    EXPECT_EQ(manager.getDatabasePath(), dbFile.wstring());
    EXPECT_EQ(manager.getLegacyDatabasePath(), legacyFile.wstring());
}

TEST_F(FileSyncDataManagerSchemaTest, DeleteDatabaseFilesRemovesFileAndJournal) {
    ASSERT_TRUE(manager.initDatabase());
    // The temporary stream is closed at the end of the statement, so the journal exists before the
    // delete.
    std::ofstream(dbFile.parent_path() / "filesync.db-journal") << "j";
    EXPECT_TRUE(manager.deleteDatabaseFiles());
    EXPECT_FALSE(fs::exists(dbFile));
    EXPECT_FALSE(fs::exists(dbFile.parent_path() / "filesync.db-journal"));
    std::wstring id;
    // On Linux a deleted file stays readable through an open handle, so this also shows that the
    // manager has let go of its connection.
    EXPECT_FALSE(manager.getLastActiveUserId(id));
}

}  // namespace

namespace {

using namespace datatest;
namespace fs = std::filesystem;

using FileSyncDataManagerRebuildTest = ManagerTest;

// A run of one letter lacks the header of an SQLite file, so the manager reports it as
// SQLITE_CORRUPT and tries to rebuild.
void writeDamagedFile(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(2048, 'Q');
}

TEST_F(FileSyncDataManagerRebuildTest, JournalThatCannotBeDeletedDoesNotStopTheRebuild) {
    writeDamagedFile(dbFile);
    const fs::path journal = dbFile.parent_path() / "filesync.db-journal";
    std::ofstream(journal) << "stale";
    // Only the journal resists deletion; the damaged database itself can still be removed.
    seams.injectFileFault(platform::FileOperation::kDelete, journal.wstring(),
                          platform::kErrorAccessDenied, 10);
    EXPECT_TRUE(manager.initDatabase());
    seams.clearFileFaults();
    EXPECT_EQ(eventErrorCodes(), std::vector<std::wstring>{L"SQLITE_CORRUPT"});
    std::wstring id;
    EXPECT_TRUE(manager.getLastActiveUserId(id));
}

// The rebuild's event is a synchronous host send; the host may answer it by
// calling into the database from another thread, which must not wait for
// the thread that sends.
TEST_F(FileSyncDataManagerRebuildTest, RebuildEventIsSentWithoutTheDatabaseLock) {
    writeDamagedFile(dbFile);
    bool otherThreadGotIn = false;
    // Outlives the send, so a blocked reader cannot hold the sender up.
    std::future<bool> other;
    // This replaces the fixture's sender, so it has to record the event itself or the check on the
    // codes would find an empty list.
    manager.setAnalyticsSender([&](const AnalyticsEventData& e) {
        events.push_back(e);
        other = std::async(std::launch::async, [&] { return manager.isDatabaseOpen(); });
        // The time limit turns a held lock into a failed check instead of a hang: after ten
        // seconds the sender returns, initDatabase goes on, and the blocked reader can finish.
        otherThreadGotIn = other.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    });
    EXPECT_TRUE(manager.initDatabase());
    EXPECT_EQ(eventErrorCodes(), std::vector<std::wstring>{L"SQLITE_CORRUPT"});
    EXPECT_TRUE(otherThreadGotIn);
}

TEST_F(FileSyncDataManagerRebuildTest, DatabaseThatCannotBeDeletedLeavesThePanelWithoutDatabase) {
    writeDamagedFile(dbFile);
    seams.injectFileFault(platform::FileOperation::kDelete, dbFile.wstring(),
                          platform::kErrorAccessDenied, 10);
    EXPECT_FALSE(manager.initDatabase());
    seams.clearFileFaults();
    // The event is sent even though the rebuild then fails, and the damaged bytes stay as they
    // were.
    EXPECT_EQ(eventErrorCodes(), std::vector<std::wstring>{L"SQLITE_CORRUPT"});
    EXPECT_EQ(readBytes(dbFile), std::string(2048, 'Q'));
    EXPECT_FALSE(manager.isDatabaseOpen());
    // The next start tries again.
    EXPECT_TRUE(makeManager()->initDatabase());
}

}  // namespace
