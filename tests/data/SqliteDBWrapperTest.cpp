/*
 * Drives SqliteDBWrapper against a real temporary database and checks three things: what it
 * returns, what SQL it sends, and what ends up in the file. The fixture opens one table and traces
 * the connection, so the tests can compare the exact statement texts. The first insert, update or
 * delete leaves a transaction open, so a test commits before it reads the file through a second,
 * independent RawDb connection. The tests after the fixture's own use separate wrappers for a
 * missing connection, failed opens, locks, code names and wide paths.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/DataTestSupport.h"
#include "data/SqliteDBWrapper.h"

namespace {

using datatest::RawDb;
using datatest::TempHome;

// Records the text of every statement SQLite runs on a connection.
int recordStatement(unsigned type, void* context, void* statement, void*) {
    if (type == SQLITE_TRACE_STMT) {
        auto* texts = static_cast<std::vector<std::string>*>(context);
        // sqlite3_sql gives the text as prepared, with its ? placeholders and not the values bound
        // to them. A value found in this list must therefore have been spliced into the SQL.
        texts->push_back(sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
    }
    return 0;
}

class SqliteDBWrapperTest : public ::testing::Test {
  protected:
    // The trace is installed after CREATE TABLE, so the recorded list starts empty and a test's
    // expected list can begin with its own first statement. SQLite keeps the pointer to
    // statements, which is why that list is a member and not a local.
    void SetUp() override {
        path = (home.root / "test.db").string();
        ASSERT_EQ(wrapper.openDatabase(path), SQLITE_OK);
        ASSERT_EQ(wrapper.executeFormattedQuery("CREATE TABLE t (a TEXT, b TEXT, c TEXT)"),
                  SQLITE_OK);
        sqlite3_trace_v2(wrapper.connection(), SQLITE_TRACE_STMT, recordStatement, &statements);
    }
    // COMMIT outside a transaction is an error in SQLite, so this does nothing in autocommit mode
    // and can be called at any point. A failed ASSERT here returns only from this helper, not from
    // the calling test.
    void commit() {
        if (!wrapper.isAutocommit()) {
            ASSERT_EQ(wrapper.executeFormattedQuery("COMMIT"), SQLITE_OK);
        }
    }

    // Members are destroyed in reverse order, so the wrapper goes before the temporary home that
    // holds its file.
    TempHome home;
    std::string path;
    SqliteDBWrapper wrapper{50};
    std::vector<std::string> statements;
};

// Values that would change a statement, or a printf format, if they were
// spliced into SQL text.
const std::vector<std::string> kTrickyValues = {"O'Brien",
                                                "100% sure",
                                                "%s%n%x%d",
                                                "'; DROP TABLE t; --",
                                                "Ærø – 東京 – ✓",
                                                "",
                                                "back\\slash \"quoted\"",
                                                "%q%Q%%"};

// Each value makes a full round trip: four inserts, a read through the wrapper, a read through the
// raw connection, an update, a formatted query and a delete. Column b names the builder that wrote
// the row, so a failure shows which one changed the value.
TEST_F(SqliteDBWrapperTest, EveryBuilderStoresAndFindsValuesUnchanged) {
    for (const std::string& value : kTrickyValues) {
        SCOPED_TRACE(value);
        ASSERT_TRUE(wrapper.executeFormattedQuery("DELETE FROM t WHERE 1") == SQLITE_OK);
        commit();

        ASSERT_TRUE(wrapper.insertMap({{"a", value}, {"b", "map"}}, "t"));
        // Table t has no unique key, so OR REPLACE finds nothing to replace and adds a row. That
        // is why four rows are expected below, not two.
        ASSERT_TRUE(wrapper.insertOrReplaceMap({{"a", value}, {"b", "replace-map"}}, "t"));
        ASSERT_TRUE(wrapper.insertValues({value, "values", "x"}, "t"));
        ASSERT_TRUE(wrapper.insertOrReplaceValues({value, "replace-values", "x"}, "t"));
        commit();

        std::vector<std::string> rows;
        ASSERT_TRUE(wrapper.selectRows("b", {{"a", value}}, "t", rows, " = "));
        EXPECT_EQ(rows,
                  (std::vector<std::string>{"map", "replace-map", "values", "replace-values"}));

        // Stored as it is: no doubled quote or percent sign in the file.
        RawDb raw(path);
        // The value is bound here as ?1, so this count doesn't depend on the wrapper's own
        // quoting.
        EXPECT_EQ(raw.rows("SELECT count(*) FROM t WHERE a = ?1", value),
                  std::vector<std::string>{"4"});

        // Only the row with b = map gets the value in c. The replace-map row keeps NULL there and
        // the other two hold x, so the queries on c find exactly one row, even when the value is
        // the empty string.
        ASSERT_TRUE(wrapper.update({{"c", value}}, {{"a", value}, {"b", "map"}}, "t", " = "));
        commit();
        SqlCells cells;
        ASSERT_TRUE(wrapper.select("c", {{"b", "map"}}, "t", cells, " = "));
        ASSERT_EQ(cells.size(), 1u);
        EXPECT_EQ(cells[0], value);

        rows.clear();
        // %q doubles single quotes: O'Brien goes into the text as O''Brien and is compared as
        // O'Brien.
        ASSERT_EQ(wrapper.queryRows(rows, "SELECT b FROM t WHERE c = '%q'", value), SQLITE_OK);
        EXPECT_EQ(rows, std::vector<std::string>{"map"});

        ASSERT_TRUE(wrapper.deleteRows({{"a", value}}, "t", " = "));
        commit();
        EXPECT_EQ(raw.rows("SELECT count(*) FROM t"), std::vector<std::string>{"0"});
    }
    // No value ever reached the text of a builder's statement.
    for (const std::string& text : statements) {
        // This query carries its value in the text by design, so it is exempt from the check.
        if (text.rfind("SELECT b FROM t WHERE c = '", 0) == 0) continue;  // the %q query
        EXPECT_EQ(text.find("O'Brien"), std::string::npos) << text;
        EXPECT_EQ(text.find("DROP"), std::string::npos) << text;
    }
}

TEST_F(SqliteDBWrapperTest, StatementTextsFollowTheBuildersLayout) {
    // The columns are given as c, a, b but expected as a, b, c: maps are written in key order,
    // whatever order the caller lists them in. The conditions below follow the same rule.
    ASSERT_TRUE(wrapper.insertOrReplaceMap({{"c", "3"}, {"a", "1"}, {"b", "2"}}, "t"));
    ASSERT_TRUE(wrapper.insertValues({"1", "2", "3"}, "t"));
    ASSERT_TRUE(wrapper.update({{"c", "9"}, {"b", "8"}}, {{"a", "1"}}, "t", " = "));
    ASSERT_TRUE(wrapper.deleteRows({{"b", "8"}, {"a", "1"}}, "t", " = "));
    std::vector<std::string> rows;
    // The update set b to 8 in both rows and the delete then removed both, so the table is empty
    // and the select reports false. Its text is still recorded.
    ASSERT_FALSE(wrapper.selectRows("a, b", {{"b", "x"}, {"a", "y"}}, "t", rows, " = "));
    const std::vector<std::string> expected = {
        "BEGIN",
        "INSERT OR REPLACE INTO  t(`a` , `b` , `c`) VALUES(? , ? , ?)",
        "INSERT INTO  t VALUES(? , ? , ?)",
        "UPDATE t SET b=? , c=? WHERE a = ? ",
        "DELETE FROM t WHERE a = ?  AND b = ? ",
        "SELECT a, b FROM t WHERE a = ?  AND b = ? ",
    };
    // The comparison is exact, down to the double space after INTO and the space after each
    // condition's placeholder. A harmless change of spacing in a builder fails here.
    EXPECT_EQ(statements, expected);
}

TEST_F(SqliteDBWrapperTest, FirstWriteOpensATransactionThatStaysOpen) {
    ASSERT_TRUE(wrapper.isAutocommit());
    ASSERT_TRUE(wrapper.insertValues({"1", "2", "3"}, "t"));
    EXPECT_FALSE(wrapper.isAutocommit());
    ASSERT_TRUE(wrapper.insertValues({"4", "5", "6"}, "t"));
    // The second insert joins the transaction that the first one opened, so BEGIN runs once for
    // both.
    EXPECT_EQ(std::count(statements.begin(), statements.end(), "BEGIN"), 1);
    // Another connection does not see the uncommitted rows.
    {
        RawDb raw(path);
        EXPECT_EQ(raw.rows("SELECT count(*) FROM t"), std::vector<std::string>{"0"});
    }
    commit();
    RawDb raw(path);
    EXPECT_EQ(raw.rows("SELECT count(*) FROM t"), std::vector<std::string>{"2"});
}

TEST_F(SqliteDBWrapperTest, OnlyExactWritePrefixesOpenATransaction) {
    struct Case {
        const char* sql;
        bool opensTransaction;
    };
    // The match is case-sensitive and starts at the first character. The lower-case insert and the
    // one with a leading space still run, but commit on their own.
    const Case cases[] = {
        {"insert into t values('1','2','3')", false}, {" INSERT INTO t VALUES('1','2','3')", false},
        {"INSERT INTO t VALUES('1','2','3')", true},  {"UPDATE t SET a='x'", true},
        {"DELETE FROM t WHERE a='x'", true},          {"SELECT * FROM t", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        // Ends the transaction a previous case may have opened; otherwise a SELECT after a DELETE
        // would seem to have opened one.
        commit();
        ASSERT_EQ(wrapper.executeStatement(c.sql, nullptr), SQLITE_OK);
        EXPECT_EQ(!wrapper.isAutocommit(), c.opensTransaction);
    }
}

// A delete or update without conditions would touch the whole table, so both are refused with
// SQLITE_ERROR. A select without conditions is allowed and reads every row.
TEST_F(SqliteDBWrapperTest, EmptyConditionDeletesAndUpdatesNothing) {
    ASSERT_TRUE(wrapper.insertValues({"1", "2", "3"}, "t"));
    commit();
    EXPECT_FALSE(wrapper.deleteRows({}, "t", " = "));
    EXPECT_EQ(wrapper.getResultCode(), SQLITE_ERROR);
    EXPECT_FALSE(wrapper.update({{"a", "x"}}, {}, "t", " = "));
    EXPECT_EQ(wrapper.getResultCode(), SQLITE_ERROR);
    // The test accepts a refused call with or without an open transaction, and ROLLBACK is valid
    // only inside one.
    if (!wrapper.isAutocommit()) wrapper.executeFormattedQuery("ROLLBACK");
    RawDb raw(path);
    EXPECT_EQ(raw.rows("SELECT a FROM t"), std::vector<std::string>{"1"});
}

// A row list holds plain strings and has no way to show NULL, so a NULL in the first cell stops
// the reading: the call succeeds with an empty list. select fills optional cells instead, so the
// same row gives two cells, the first without a value.
TEST_F(SqliteDBWrapperTest, NullFirstCellEndsTheList) {
    ASSERT_EQ(wrapper.executeFormattedQuery("INSERT INTO t (a, b) VALUES (NULL, 'x')"), SQLITE_OK);
    commit();
    std::vector<std::string> rows;
    EXPECT_TRUE(wrapper.selectRows("a, b", {{"b", "x"}}, "t", rows, " = "));
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(wrapper.queryRows(rows, "SELECT a, b FROM t"), SQLITE_OK);
    EXPECT_TRUE(rows.empty());
    SqlCells cells;
    EXPECT_TRUE(wrapper.select("a, b", {}, "t", cells, " = "));
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_FALSE(cells[0].has_value());
    EXPECT_EQ(cells[1], "x");
}

// Finding no rows has its own code, kNoCells, which sets it apart from success with an empty list
// as in the NULL case. The caller's list is left as it was, so kept is still there.
TEST_F(SqliteDBWrapperTest, QueryWithoutRowsIsEmptyNotSuccess) {
    SqlCells cells;
    EXPECT_FALSE(wrapper.select("a", {{"b", "none"}}, "t", cells, " = "));
    EXPECT_EQ(wrapper.getResultCode(), SqliteDBWrapper::kNoCells);
    EXPECT_EQ(wrapper.getErrorMessage(), "DB entry found empty");
    std::vector<std::string> rows = {"kept"};
    EXPECT_FALSE(wrapper.selectRows("a", {{"b", "none"}}, "t", rows, " = "));
    EXPECT_EQ(rows, std::vector<std::string>{"kept"});
    EXPECT_EQ(wrapper.queryRows(rows, "SELECT a FROM t"), SqliteDBWrapper::kNoCells);
}

TEST_F(SqliteDBWrapperTest, StepFailingPartWayIsAFailureWithoutCells) {
    ASSERT_EQ(wrapper.executeFormattedQuery("INSERT INTO t (a) VALUES ('1'), ('2'), ('3')"),
              SQLITE_OK);
    commit();
    // The second row overflows at step time, after the first row was read.
    std::vector<std::string> rows;
    // The inner sum is the smallest 64-bit integer, and its absolute value, 9223372036854775808,
    // is one more than the largest, so SQLite raises an error on row 2. Row 1 had already been
    // read, yet the list must stay empty: a caller never takes part of a result for the whole.
    const int status = wrapper.queryRows(
        rows, "SELECT CASE WHEN a = '2' THEN abs(-9223372036854775807 - 1) ELSE a END FROM t");
    EXPECT_NE(status, SQLITE_OK);
    EXPECT_NE(status, SqliteDBWrapper::kNoCells);
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(wrapper.getResultCode(), status);
}

TEST_F(SqliteDBWrapperTest, FailingStepReturnsItsSpecificCode) {
    ASSERT_EQ(wrapper.executeFormattedQuery("CREATE TABLE k (id TEXT PRIMARY KEY)"), SQLITE_OK);
    ASSERT_TRUE(wrapper.insertValues({"1"}, "k"));
    EXPECT_FALSE(wrapper.insertValues({"1"}, "k"));
    // This is the primary code, not the extended one for a primary key, so callers can compare
    // with SQLITE_CONSTRAINT directly.
    EXPECT_EQ(wrapper.getResultCode(), SQLITE_CONSTRAINT);
    EXPECT_EQ(wrapper.getErrorMessage(), "Sqlite Error: Abort due to constraint violation");
    EXPECT_EQ(wrapper.executeFormattedQuery("SELECT * FROM missing"), SQLITE_ERROR);
}

// Table names, column names and operators can't be bound as parameters and become part of the SQL
// text, so the builders have to check them first.
TEST_F(SqliteDBWrapperTest, NamesThatAreNotPlainIdentifiersAreRefused) {
    ASSERT_TRUE(wrapper.insertValues({"1", "2", "3"}, "t"));
    commit();
    // Cleared so that the comparison below proves no refused call ran anything, not even a BEGIN.
    statements.clear();
    std::vector<std::string> rows;
    SqlCells cells;
    EXPECT_FALSE(wrapper.insertMap({{"a) VALUES('x')--", "1"}}, "t"));
    EXPECT_FALSE(wrapper.insertValues({"1"}, "t; DROP TABLE t"));
    EXPECT_FALSE(
        wrapper.select("a FROM t UNION SELECT sql FROM sqlite_master --", {}, "t", cells, " = "));
    // Spliced in, this operator would give WHERE a = 1 OR ?, a different condition from the one
    // asked for.
    EXPECT_FALSE(wrapper.selectRows("a", {{"a", "1"}}, "t", rows, " = 1 OR "));
    EXPECT_FALSE(wrapper.deleteRows({{"1=1 OR a", "x"}}, "t", " = "));
    EXPECT_FALSE(wrapper.update({{"a='z', b", "x"}}, {{"a", "1"}}, "t", " = "));
    EXPECT_EQ(statements, std::vector<std::string>{});
    RawDb raw(path);
    EXPECT_EQ(raw.rows("SELECT a, b, c FROM t"), (std::vector<std::string>{"1", "2", "3"}));
}

TEST_F(SqliteDBWrapperTest, FormattedQuotingKeepsValuesIntact) {
    // %q escapes inside quotes the caller writes, while %Q adds the quotes itself. The values are
    // arguments and not part of the format, so a percent sign in them is not read as a format
    // code.
    for (const std::string& value : kTrickyValues) {
        SCOPED_TRACE(value);
        ASSERT_EQ(
            wrapper.executeFormattedQuery("INSERT INTO t (a, b) VALUES ('%q', %Q)", value, "n"),
            SQLITE_OK);
        commit();
        std::vector<std::string> rows;
        ASSERT_EQ(wrapper.queryRows(rows, "SELECT a FROM t WHERE a = '%q' AND b = %Q", value,
                                    std::string("n")),
                  SQLITE_OK);
        EXPECT_EQ(rows, std::vector<std::string>{value});
        ASSERT_EQ(wrapper.executeFormattedQuery("DELETE FROM t WHERE 1"), SQLITE_OK);
        commit();
    }
    std::vector<std::string> rows;
    // In the format itself a literal percent sign has to be doubled. The number comes back as
    // text.
    ASSERT_EQ(wrapper.queryRows(rows, "SELECT '100%%', %d", 7), SQLITE_OK);
    EXPECT_EQ(rows, (std::vector<std::string>{"100%", "7"}));
}

TEST(SqliteDBWrapperNoConnectionTest, EveryOperationRefusesWithoutAConnection) {
    SqliteDBWrapper wrapper;
    std::vector<std::string> rows;
    SqlCells cells;
    EXPECT_FALSE(wrapper.insertMap({{"a", "1"}}, "t"));
    EXPECT_EQ(wrapper.getErrorMessage(), "db is not initialized");
    EXPECT_FALSE(wrapper.insertOrReplaceMap({{"a", "1"}}, "t"));
    EXPECT_FALSE(wrapper.insertValues({"1"}, "t"));
    EXPECT_FALSE(wrapper.insertOrReplaceValues({"1"}, "t"));
    EXPECT_FALSE(wrapper.select("a", {}, "t", cells, " = "));
    EXPECT_FALSE(wrapper.selectRows("a", {}, "t", rows, " = "));
    EXPECT_FALSE(wrapper.deleteRows({{"a", "1"}}, "t", " = "));
    EXPECT_FALSE(wrapper.update({{"a", "1"}}, {{"a", "2"}}, "t", " = "));
    EXPECT_EQ(wrapper.getErrorMessage(), "db is not initialized");
    EXPECT_EQ(wrapper.executeFormattedQuery("SELECT 1"), SQLITE_ERROR);
    EXPECT_EQ(wrapper.queryRows(rows, "SELECT 1"), SQLITE_ERROR);
    EXPECT_EQ(wrapper.getErrorMessage(), "db is not initialized");
    // False here doesn't mean that a transaction is open. Without a connection there is no
    // autocommit state, so code that commits on false must know that the database is open.
    EXPECT_FALSE(wrapper.isAutocommit());
}

TEST(SqliteDBWrapperOpenTest, FailedOpenKeepsNoConnection) {
    TempHome home;
    SqliteDBWrapper wrapper;
    // SQLite can create a missing file but not its missing folders, so this open fails.
    const int rc = wrapper.openDatabase((home.root / "missing" / "folder" / "x.db").string());
    EXPECT_EQ(rc, SQLITE_CANTOPEN);
    // sqlite3_open can hand back a handle even when it fails; the wrapper must not count that as
    // an open connection.
    EXPECT_FALSE(wrapper.isOpen());
    EXPECT_EQ(wrapper.getErrorMessage().rfind("Error opening the database - ", 0), 0u);
    // The names are there even though no open succeeded.
    EXPECT_EQ(wrapper.resultCodeName(rc), "SQLITE_CANTOPEN");
}

TEST(SqliteDBWrapperOpenTest, LockedFileReportsBusyAfterTheConfiguredTimeOut) {
    TempHome home;
    const auto path = home.root / "locked.db";
    RawDb holder(path);
    ASSERT_EQ(holder.exec("CREATE TABLE t (a TEXT)"), SQLITE_OK);
    ASSERT_EQ(holder.exec("BEGIN EXCLUSIVE"), SQLITE_OK);
    SqliteDBWrapper wrapper(10);
    // Opening succeeds despite the lock, because SQLite doesn't read the file until a statement
    // needs it. The lock shows up in the query.
    ASSERT_EQ(wrapper.openDatabase(path.string()), SQLITE_OK);
    std::vector<std::string> rows;
    EXPECT_EQ(wrapper.queryRows(rows, "SELECT a FROM t"), SQLITE_BUSY);
    holder.exec("ROLLBACK");
}

TEST(SqliteDBWrapperTextsTest, ErrorTextsAndResultCodeNames) {
    SqliteDBWrapper wrapper;
    struct Case {
        int code;
        const char* name;
    };
    // A code without a name gives an empty string, as 6, 13 and 16 do. The lookup needs no
    // connection.
    const Case names[] = {{0, "SQLITE_OK"},
                          {5, "SQLITE_BUSY"},
                          {6, ""},
                          {11, "SQLITE_CORRUPT"},
                          {13, ""},
                          {16, ""},
                          {26, "SQLITE_NOTADB"},
                          {27, "SQLITE_NOTICE"},
                          {101, "SQLITE_DONE"}};
    for (const Case& c : names) EXPECT_EQ(wrapper.resultCodeName(c.code), c.name) << c.code;
}

TEST(SqliteDBWrapperWidePathTest, OpensNativePaths) {
    TempHome home;
    const std::wstring path =
        StringUtils::fromUTF8String((home.root / "dossier é 東").string()) + L".db";
    SqliteDBWrapper wrapper(50);
    ASSERT_EQ(wrapper.openDatabase(path), SQLITE_OK);
    ASSERT_EQ(wrapper.executeFormattedQuery("CREATE TABLE t (a TEXT, b TEXT)"), SQLITE_OK);
    ASSERT_TRUE(wrapper.insertOrReplaceMap({{"a", "O'Brien"}, {"b", "1"}}, "t"));
    // The insert opened a transaction, and this test has no fixture helper to commit it.
    ASSERT_EQ(wrapper.executeFormattedQuery("COMMIT"), SQLITE_OK);
    std::vector<std::string> rows;
    ASSERT_EQ(wrapper.queryRows(rows, "SELECT b FROM t WHERE a = '%q'", "O'Brien"), SQLITE_OK);
    EXPECT_EQ(rows, std::vector<std::string>{"1"});
    // Converting the path back and finding the file shows that the space and the non-ASCII letters
    // reached the file system unchanged.
    EXPECT_TRUE(std::filesystem::exists(StringUtils::toUTF8String(path)));
}

}  // namespace
