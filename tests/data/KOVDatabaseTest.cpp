/*
 * Checks how installed products are read from a SQLite install database, through the kovDb session
 * functions, the KOVDBInterface wrapper around them and KOVSqlite below. Each test works under a
 * temporary home and writes its database as an installer would, mostly in an inner block that ends
 * before a session opens the same file. It then checks the answers, the error codes, the log lines
 * and sometimes the bytes of the file. Opening read-only must leave a file as it is, while a
 * writable open may create or upgrade the schema. The last tests cover list splitting, platform
 * names and error codes without a database.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "DataTestSupport.h"
#include "applet/Logging.h"
#include "data/KOVClient.h"
#include "data/KOVDBInterface.h"
#include "data/KOVSqlite.h"
#include "host/TestEnvironment.h"
#include "support/InstallDatabaseFixture.h"
#include "support/TestSeams.h"
#include "utils/StringUtils.h"

namespace {

namespace fs = std::filesystem;
using install_db::InstallDatabase;

// Opens in binary mode so that a comparison of before and after covers each byte unchanged. A file
// that cannot be opened gives an empty string.
std::string fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class KOVDatabaseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        home = std::make_unique<hub::TemporaryHome>();
        // The recorded log lives outside the fixture, so lines from an earlier test would
        // otherwise satisfy or spoil the checks here.
        datatest::clearLog();
        seams.setHostLog(datatest::recordLog);
    }
    // Undoes the setup in reverse: the log hook is taken out before the temporary home goes.
    void TearDown() override {
        seams.reset();
        home.reset();
    }

    // An install folder that exists, under the temporary home.
    std::string installFolder(const std::string& name) {
        const fs::path folder = fs::path(home->path()) / "programs" / name;
        fs::create_directories(folder);
        return folder.string();
    }
    // Only builds the path and creates nothing, so a product registered with it has a status row
    // but no folder.
    std::string missingFolder(const std::string& name) {
        return (fs::path(home->path()) / "gone" / name).string();
    }

    // Opens and closes a session of its own on each call, so the answer reflects the file as it
    // stands at that moment. "win32" selects the 32-bit rows.
    static std::vector<std::wstring> installedSyncVersions() {
        KOVDBInterface db;
        return db.getProductInstalledVersions(L"BRDL", L"", L"win32");
    }
    // Matches lines at the severe level only, so the same text at another level does not count.
    static bool logged(const std::wstring& text) { return datatest::hasLog(kLogSevere, text); }

    std::unique_ptr<hub::TemporaryHome> home;
    test_support::TestSeams seams;
};

// Of the six versions only two qualify for 32 bits. 5.0.0 has no folder on disk, 6.0.0 is a 64-bit
// row and appears in the x64 query alone, 9.0.0 belongs to another product and 7.0.0 has no status
// row.
TEST_F(KOVDatabaseTest, InstalledVersionsAreThoseWithAStatusRowAndAnExistingFolder) {
    {
        InstallDatabase db;
        db.addProduct("BRDL", "4.2.0", installFolder("a"), "4.2.0.17");
        db.addProduct("BRDL", "4.10.1", installFolder("b"), "4.10.1.3");
        db.addProduct("BRDL", "5.0.0", missingFolder("c"), "5.0.0.1");
        db.addProduct("BRDL", "6.0.0", installFolder("d"), "6.0.0.1", "64Bit");
        db.addProduct("OTHR", "9.0.0", installFolder("e"), "9.0.0.1");
        // Meta rows alone, with no status row, are not an installation.
        db.addMeta("BRDL", "7.0.0", "32Bit", "InstallDir", installFolder("f"));
    }
    // In the order the file gives them, not by version.
    EXPECT_EQ(installedSyncVersions(), (std::vector<std::wstring>{L"4.10.1", L"4.2.0"}));

    KOVDBInterface db;
    EXPECT_EQ(db.getProductBuildVersion(L"BRDL", L"4.10.1", L"WIN32"), L"4.10.1.3");
    EXPECT_EQ(db.getProductInstalledVersions(L"BRDL", L"", L"x64"),
              std::vector<std::wstring>{L"6.0.0"});
    EXPECT_EQ(db.getProductBuildVersion(L"BRDL", L"6.0.0", L"x64"), L"6.0.0.1");
}

// A product's languages are one comma-separated text, and the filter has to match a single entry
// of it: fr_FR finds 1.0 in "en_US,fr_FR". Version 3.0 has no languages, so a filter drops it,
// while an empty filter lets it through.
TEST_F(KOVDatabaseTest, LanguageFilterKeepsVersionsInstalledInThatLanguage) {
    {
        InstallDatabase db;
        db.addProduct("BRDL", "1.0", installFolder("a"), "", "32Bit", "en_US,fr_FR");
        db.addProduct("BRDL", "2.0", installFolder("b"), "", "32Bit", "de_DE");
        db.addProduct("BRDL", "3.0", installFolder("c"));
    }
    KOVDBInterface db;
    EXPECT_EQ(db.getProductInstalledVersions(L"BRDL", L"fr_FR", L"win32"),
              std::vector<std::wstring>{L"1.0"});
    EXPECT_EQ(db.getProductInstalledVersions(L"BRDL", L"", L"win32"),
              (std::vector<std::wstring>{L"1.0", L"2.0", L"3.0"}));
}

TEST_F(KOVDatabaseTest, NothingInstalledIsAnOrdinaryEmptyAnswer) {
    {
        InstallDatabase db;
        db.addProduct("BRDL", "5.0.0", missingFolder("c"), "5.0.0.1");
    }
    KOVDBInterface db;
    // Shows that the session did open, so the empty answers below come from the lookups and not
    // from a failed open.
    EXPECT_NE(db.handle(), nullptr);
    EXPECT_TRUE(db.getProductInstalledVersions(L"BRDL", L"", L"win32").empty());
    EXPECT_EQ(db.getProductBuildVersion(L"BRDL", L"1.0", L"win32"), L"");
    EXPECT_FALSE(logged(L"kovDbGetProductInstalledVersions returned error = 10"));
    // An unknown build version is a failed lookup, and says so.
    EXPECT_TRUE(logged(L"kovDbGetProductBuildVersion returned error = 10"));
}

TEST_F(KOVDatabaseTest, AMissingFileIsNotCreatedByTheReadOnlyOpen) {
    EXPECT_TRUE(installedSyncVersions().empty());
    // 22 is the client code for SQLITE_CANTOPEN, as the mapping test at the end lists it.
    EXPECT_TRUE(logged(L"kovDbCreateSession returned error = 22"));
    EXPECT_FALSE(fs::exists(install_db::databasePath()));
    // The folder is made ready for the installer.
    EXPECT_TRUE(fs::is_directory(install_db::databasePath().parent_path()));
}

TEST_F(KOVDatabaseTest, AnUnwritableSharedFolderReadsAsNothingInstalled) {
    const fs::path orvane = install_db::databasePath().parent_path().parent_path();
    fs::create_directories(orvane.parent_path());
    // A plain file now stands where a folder two levels above the database should be, so the path
    // below it cannot be made. The result is the same code 22 and an empty list, with no exception
    // reaching the caller.
    std::ofstream(orvane) << "not a folder";

    EXPECT_TRUE(installedSyncVersions().empty());
    EXPECT_TRUE(logged(L"kovDbCreateSession returned error = 22"));
}

TEST_F(KOVDatabaseTest, AFirstSchemaFileIsRefusedReadOnlyAndUpgradedWhenWritable) {
    {
        // The argument asks for a file with the first schema, where the product rows have no
        // processor family yet.
        InstallDatabase db(1);
        db.addProduct("BRDL", "3.1", installFolder("a"), "3.1.0.9");
    }
    const fs::path path = install_db::databasePath();
    const std::string before = fileBytes(path);

    EXPECT_TRUE(installedSyncVersions().empty());
    // An upgrade would have to write, so the read-only open answers 21, the code for
    // SQLITE_READONLY, and must not change a byte.
    EXPECT_TRUE(logged(L"kovDbCreateSession returned error = 21"));
    EXPECT_EQ(fileBytes(path), before);

    KOVDBHandle handle = nullptr;
    // The writable open does the upgrade by itself; no other call is needed before the session is
    // closed and the file inspected.
    ASSERT_EQ(kovDbCreateSession(1, &handle), kKovSuccess);
    EXPECT_EQ(kovDbDestroySession(handle), kKovSuccess);

    datatest::RawDb upgraded(path);
    EXPECT_EQ(upgraded.rows("SELECT Value FROM kov_meta WHERE Key = 'schema_version'"),
              std::vector<std::string>{"2"});
    // rows() puts the columns one after another, so these four strings are one row. The processor
    // family was added by the upgrade, which marks old rows as 64Bit.
    EXPECT_EQ(upgraded.rows("SELECT ZEPCode, ProductVersion, ProcessorFamily, Status FROM "
                            "product_installation_info"),
              (std::vector<std::string>{"BRDL", "3.1", "64Bit", "1"}));
    EXPECT_EQ(upgraded.rows("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name "
                            "LIKE '%_index_all'"),
              std::vector<std::string>{"0"});
    EXPECT_EQ(upgraded.rows("SELECT ProcessorFamily, ReferencingProcessorFamily FROM "
                            "product_reference_info"),
              std::vector<std::string>{});
    // The upgraded rows are found as 64-bit installations.
    KOVDBInterface db;
    EXPECT_EQ(db.getProductInstalledVersions(L"BRDL", L"", L"x64"),
              std::vector<std::wstring>{L"3.1"});
    EXPECT_EQ(db.getProductBuildVersion(L"BRDL", L"3.1", L"x64"), L"3.1.0.9");
}

TEST_F(KOVDatabaseTest, AFileWithoutItsVersionGetsOneAndIsUpgraded) {
    {
        InstallDatabase db(1);
        db.addProduct("BRDL", "3.1", installFolder("a"));
        // Without this table the file no longer says which schema it has. The writable open must
        // treat it as the first one, write both version keys and then upgrade, which leaves
        // schema_version at 2 and the compatibility version at 1.
        db.exec("DROP TABLE kov_meta");
    }
    KOVDBHandle handle = nullptr;
    ASSERT_EQ(kovDbCreateSession(1, &handle), kKovSuccess);
    kovDbDestroySession(handle);
    datatest::RawDb upgraded(install_db::databasePath());
    EXPECT_EQ(
        upgraded.rows("SELECT Key, Value FROM kov_meta ORDER BY Key"),
        (std::vector<std::string>{"schema_compatibility_version", "1", "schema_version", "2"}));
    EXPECT_EQ(upgraded.rows("SELECT ProcessorFamily FROM product_installation_info"),
              std::vector<std::string>{"64Bit"});
}

TEST_F(KOVDatabaseTest, ANewerSchemaIsRefusedAndLeftAlone) {
    // A negative version is refused just like one that is too high.
    for (const char* version : {"3", "-1"}) {
        SCOPED_TRACE(version);
        // Removes the file of the pass before, so the fixture starts from a new one.
        fs::remove(install_db::databasePath());
        {
            InstallDatabase db;
            db.addProduct("BRDL", "9.0", installFolder("a"), "9.0.1");
            db.exec(std::string("UPDATE kov_meta SET Value = '") + version +
                    "' WHERE Key = 'schema_version'");
        }
        const std::string before = fileBytes(install_db::databasePath());
        // Being allowed to write makes no difference here: both modes report the format error,
        // leave the handle null and keep the file's bytes.
        for (int writable : {0, 1}) {
            KOVDBHandle handle = nullptr;
            EXPECT_EQ(kovDbCreateSession(writable, &handle), kKovFormat);
            EXPECT_EQ(handle, nullptr);
        }
        EXPECT_EQ(fileBytes(install_db::databasePath()), before);
    }
}

TEST_F(KOVDatabaseTest, AnEmptyFileIsRefusedReadOnlyAndGivenTheSchemaWhenWritable) {
    const fs::path path = install_db::databasePath();
    fs::create_directories(path.parent_path());
    // Creates a file of zero bytes. It can be opened, unlike a missing one, but it has no schema,
    // so the read-only answer is kKovReadOnly and only the writable open fills it.
    std::ofstream(path).close();

    KOVDBHandle handle = nullptr;
    EXPECT_EQ(kovDbCreateSession(0, &handle), kKovReadOnly);
    EXPECT_EQ(fs::file_size(path), 0u);

    ASSERT_EQ(kovDbCreateSession(1, &handle), kKovSuccess);
    kovDbDestroySession(handle);
    datatest::RawDb created(path);
    EXPECT_EQ(created.rows("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'"),
              std::vector<std::string>{"8"});
}

TEST_F(KOVDatabaseTest, AFileCreatedByAWritableOpenKeepsItsSchemaAfterClosing) {
    const fs::path path = fs::path(home->path()) / "new.db";
    {
        KOVSqlite db;
        ASSERT_TRUE(db.initWithDBPath(path.string().c_str(), true));
        // The file was created by this open and got its schema, so closing must keep it. The next
        // test covers the opposite case.
        EXPECT_TRUE(db.closeDB());
    }
    ASSERT_TRUE(fs::exists(path));
    datatest::RawDb created(path);
    EXPECT_EQ(created.rows("SELECT Value FROM kov_meta WHERE Key = 'schema_version'"),
              std::vector<std::string>{"2"});
}

TEST_F(KOVDatabaseTest, AFileCreatedByAWritableOpenIsRemovedWhenItGotNoSchema) {
    const fs::path path = fs::path(home->path()) / "new.db";
    // SQLite cannot write its journal where a folder stands, so the schema
    // cannot be created.
    fs::create_directories(path.string() + "-journal");
    {
        KOVSqlite db;
        EXPECT_FALSE(db.initWithDBPath(path.string().c_str(), true));
        EXPECT_NE(db.lastResultCode(), SQLITE_OK);
        // The failed open leaves the new file in place for the moment. It has to be gone only
        // after the database is closed and the object destroyed.
        EXPECT_TRUE(fs::exists(path));
        EXPECT_TRUE(db.closeDB());
    }
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(KOVDatabaseTest, ValuesAreQuotedSoTheyMatchOnlyThemselves) {
    {
        InstallDatabase db;
        db.addProduct("BR'DL", "1.0", installFolder("a"), "1.0.7");
        db.addProduct("BRDL", "2.0", installFolder("b"), "2.0.7");
    }
    KOVDBInterface db;
    EXPECT_EQ(db.getProductInstalledVersions(L"BR'DL", L"", L"win32"),
              std::vector<std::wstring>{L"1.0"});
    // Put into the statement unquoted, this text would make the condition true for each row.
    // Quoted, it is one odd product code that matches nothing.
    EXPECT_TRUE(db.getProductInstalledVersions(L"x' OR 'a'='a", L"", L"win32").empty());
    EXPECT_EQ(db.getProductBuildVersion(L"BRDL", L"2.0' OR '1'='1", L"win32"), L"");
    EXPECT_EQ(db.getProductBuildVersion(L"BR'DL", L"1.0", L"win32"), L"1.0.7");
}

TEST_F(KOVDatabaseTest, VersionsReadBackAreQuotedInTheirOwnLookups) {
    // A version text written by the installer goes back into the status and
    // folder lookups; a quote in it must not end the literal.
    {
        InstallDatabase db;
        db.addProduct("BRDL", "1.0' OR '1'='1", installFolder("a"));
    }
    // The version must pass its own status and folder lookups to be listed, and it has to come
    // back unchanged, quotes included.
    EXPECT_EQ(installedSyncVersions(), std::vector<std::wstring>{L"1.0' OR '1'='1"});
}

TEST_F(KOVDatabaseTest, SessionsHaveTheirOwnHandlesAndEndWithTheirWrapper) {
    InstallDatabase fixture;
    KOVDBHandle first = nullptr;
    {
        KOVDBInterface a;
        first = a.handle();
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(kovDbHasSession(first));
        KOVDBInterface b;
        // Both sessions are open at this point, so their handles must differ. Nothing is claimed
        // about a handle whose session has ended.
        EXPECT_NE(b.handle(), first);
    }
    // The wrapper's destructor ended the session. From here on the old handle serves only as a
    // value to look up, and each call with it must answer kKovNoSession.
    EXPECT_FALSE(kovDbHasSession(first));

    const char* out = nullptr;
    EXPECT_EQ(kovDbGetProductInstalledVersions(first, "BRDL", 0, "", &out), kKovNoSession);
    EXPECT_EQ(kovDbGetProductBuildVersion(first, "BRDL", "1.0", 0, &out), kKovNoSession);
    EXPECT_EQ(kovDbGetProductInstallDir(first, "BRDL", "1.0", 0, &out), kKovNoSession);
    EXPECT_EQ(kovDbDestroySession(first), kKovNoSession);

    KOVDBInterface c;
    EXPECT_EQ(kovDbGetProductInstalledVersions(c.handle(), nullptr, 0, "", &out), kKovNullArgument);
    EXPECT_EQ(kovDbGetProductInstalledVersions(c.handle(), "BRDL", 0, "", nullptr),
              kKovNullArgument);
    EXPECT_EQ(kovDbGetProductBuildVersion(c.handle(), "BRDL", nullptr, 0, &out), kKovNullArgument);
    // The bitness has to be 0 or 1. A value of 2 is reported with the same code as a null
    // argument.
    EXPECT_EQ(kovDbGetProductBuildVersion(c.handle(), "BRDL", "1.0", 2, &out), kKovNullArgument);
}

TEST_F(KOVDatabaseTest, SessionsMayBeUsedFromSeveralThreadsAtOnce) {
    {
        InstallDatabase db;
        db.addProduct("BRDL", "1.0", installFolder("a"), "1.0.1");
    }
    std::vector<std::thread> threads;
    std::atomic<int> found{0};
    for (int t = 0; t < 6; ++t) {
        // Each pass opens and closes a session of its own, so opening, lookup and closing overlap
        // between threads. Six threads with ten passes each give the 60 expected below, and the
        // counter is atomic because they all add to it.
        threads.emplace_back([&] {
            for (int i = 0; i < 10; ++i) {
                KOVDBInterface db;
                if (db.getProductBuildVersion(L"BRDL", L"1.0", L"win32") == L"1.0.1") ++found;
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(found, 60);
}

TEST_F(KOVDatabaseTest, ABusyFileIsTriedAgainThenReportedBusy) {
    InstallDatabase fixture;
    datatest::RawDb installer(fixture.path());
    // A second connection holds the file exclusively, so the open below cannot read it until the
    // ROLLBACK at the end.
    ASSERT_EQ(installer.exec("BEGIN EXCLUSIVE"), SQLITE_OK);

    KOVSqlite db(0);
    EXPECT_FALSE(db.initWithDBPath(fixture.path().string().c_str(), false));
    EXPECT_EQ(db.lastResultCode(), SQLITE_BUSY);
    EXPECT_EQ(sqliteResultToKovError(db.lastResultCode()), kKovBusy);
    installer.exec("ROLLBACK");
}

// The installer may lock or change the file between the session's opening
// and its lookups.
struct QueryFaultCase {
    const char* name;
    const char* fault;  // run by the installer after the session opened
    const char* undo;   // run by it before the session reads again; may be null
    int code;
};

// GoogleTest finds this by argument lookup and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo(const QueryFaultCase& c, std::ostream* os) { *os << c.name; }

class KOVQueryFaultTest : public KOVDatabaseTest,
                          public ::testing::WithParamInterface<QueryFaultCase> {};

TEST_P(KOVQueryFaultTest, AQueryThatFailsAfterTheOpenIsReportedOnce) {
    const QueryFaultCase& c = GetParam();
    InstallDatabase fixture;
    fixture.addProduct("BRDL", "1.0", installFolder("a"), "1.0.1");
    fixture.addProduct("BRDL", "2.0", installFolder("b"), "2.0.1");
    KOVDBInterface db(0);
    ASSERT_NE(db.handle(), nullptr);
    datatest::RawDb installer(fixture.path());
    // The session is already open by now. With the fault in place earlier, the open would be what
    // fails, not the query.
    ASSERT_EQ(installer.exec(c.fault), SQLITE_OK);

    const char* out = nullptr;
    EXPECT_EQ(kovDbGetProductInstalledVersions(db.handle(), "BRDL", 0, "", &out), c.code);
    // The direct call above checks the code itself. The wrapper is what the log check is about, so
    // the log is cleared before it runs.
    datatest::clearLog();
    EXPECT_TRUE(db.getProductInstalledVersions(L"BRDL", L"", L"win32").empty());
    const std::wstring line =
        L"kovDbGetProductInstalledVersions returned error = " + std::to_wstring(c.code);
    // One line is expected although two versions are installed: with the meta table gone each
    // version's lookup would fail, and the error must still be reported once.
    EXPECT_EQ(datatest::countLogs(line), 1);
    EXPECT_TRUE(logged(line));

    // A dropped table is not brought back, so only the busy case goes on to show that the same
    // session works again, and without a log line, once the lock is released.
    if (c.undo == nullptr) return;
    ASSERT_EQ(installer.exec(c.undo), SQLITE_OK);
    datatest::clearLog();
    EXPECT_EQ(db.getProductInstalledVersions(L"BRDL", L"", L"win32"),
              (std::vector<std::wstring>{L"1.0", L"2.0"}));
    EXPECT_TRUE(datatest::logSnapshot().empty());
}

// The last argument turns each case's name into the test name, so names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Faults, KOVQueryFaultTest,
    ::testing::Values(QueryFaultCase{"Busy", "BEGIN EXCLUSIVE", "ROLLBACK", kKovBusy},
                      QueryFaultCase{"VersionsTableGone", "DROP TABLE product_installation_info",
                                     nullptr, kKovSqliteError},
                      // The versions are read, then every version's own lookup fails.
                      QueryFaultCase{"MetaTableGone", "DROP TABLE product_installation_meta_info",
                                     nullptr, kKovSqliteError}),
    [](const auto& info) { return std::string(info.param.name); });

// A backslash escapes only a comma or another backslash; before any other character, or at the
// end, it stays. The list 1\,5,2 thus gives "1,5" and "2". Blanks and tabs in front of a piece are
// dropped. An empty list has no pieces, yet a gap between two commas counts as an empty one.
TEST(KOVClientTest, ListPiecesHonourTheirEscapes) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"", {}},
        {"1.0", {"1.0"}},
        {"1.0,2.0", {"1.0", "2.0"}},
        {" \t1.0,  2.0", {"1.0", "2.0"}},
        {"1\\,5,2", {"1,5", "2"}},
        {"a\\\\b", {"a\\b"}},
        {"a\\b", {"a\\b"}},
        {"a,,b", {"a", "", "b"}},
        {"a\\", {"a\\"}},
    };
    for (const auto& [list, pieces] : cases) {
        EXPECT_EQ(splitKovList(list), pieces) << list;
    }
}

// Case is ignored, and "Osx10" shows that a name may go on after osx. The other names here, the
// empty one included, count as 64-bit, which is 1.
TEST(KOVClientTest, PlatformNamesGiveTheirBitness) {
    const std::vector<std::pair<std::wstring, int>> cases = {
        {L"win32", 0}, {L"WIN32", 0}, {L"Osx10", 0}, {L"osx", 0},
        {L"x64", 1},   {L"", 1},      {L"win64", 1},
    };
    for (const auto& [name, bitness] : cases) {
        EXPECT_EQ(KOVDBInterface::platformToBitness(name), bitness) << name;
    }
}

// The mapping loses detail: a full disk and an I/O error both give 6, and a locked table gives the
// general 12, unlike a busy file with 14. Row and done are results of a working query, so they
// count as success.
TEST(KOVClientTest, SqliteCodesMapToClientCodes) {
    const std::vector<std::pair<int, int>> cases = {
        {SQLITE_OK, 0},      {SQLITE_ROW, 0},       {SQLITE_DONE, 0},       {SQLITE_PERM, 11},
        {SQLITE_AUTH, 11},   {SQLITE_BUSY, 14},     {SQLITE_NOMEM, 5},      {SQLITE_READONLY, 21},
        {SQLITE_IOERR, 6},   {SQLITE_FULL, 6},      {SQLITE_CORRUPT, 7},    {SQLITE_NOTFOUND, 10},
        {SQLITE_EMPTY, 10},  {SQLITE_CANTOPEN, 22}, {SQLITE_CONSTRAINT, 8}, {SQLITE_MISMATCH, 24},
        {SQLITE_FORMAT, 25}, {SQLITE_NOTADB, 23},   {SQLITE_ERROR, 12},     {SQLITE_LOCKED, 12},
    };
    for (const auto& [sqlite, kov] : cases) {
        EXPECT_EQ(sqliteResultToKovError(sqlite), kov) << sqlite;
    }
    EXPECT_STREQ(kovMetaKeyName(8), "BuildVersion");
    // An index without a key name yields an empty string and not null, which EXPECT_STREQ tells
    // apart.
    EXPECT_STREQ(kovMetaKeyName(10), "");
}

}  // namespace
