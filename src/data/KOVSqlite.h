#pragma once

// The SQL layer of the product-installation database, the file that the
// maker's installer writes and the panel reads: opening (with its schema
// brought to the current version), SELECT and INSERT builders over
// column-to-value maps, and closing. All text is UTF-8.
//
// Values never reach SQL text as they are: each one is quoted by SQLite's
// own "%Q". Table and column names come from the module's constants only.

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Column name to value, visited in ascending byte order of the names.
using KOVColumnMap = std::map<std::string, std::string>;

// The rows of a SELECT; each row holds one text per column name, in the
// order of the names (empty for a NULL or a column the row lacks).
struct KOVQueryResult {
    std::int32_t rowCount = 0;
    std::int32_t columnCount = 0;
    std::vector<std::string> columnNames;
    std::vector<std::vector<std::string>> rows;
};

class KOVSqlite {
  public:
    static constexpr int kDefaultBusyTimeoutMs = 1000;
    static constexpr int kSchemaVersion = 2;
    static constexpr int kSchemaCompatibilityVersion = 1;

    // The sqlite3_exec row callback.
    using RowCallback = int (*)(void* argument, int columns, char** values, char** names);

    explicit KOVSqlite(int busyTimeoutMs = kDefaultBusyTimeoutMs);
    ~KOVSqlite();
    KOVSqlite(const KOVSqlite&) = delete;
    KOVSqlite& operator=(const KOVSqlite&) = delete;

    // Opens the file (read-only unless writable) and brings its schema to the
    // current version; false leaves the cause in lastResultCode().
    bool initWithDBPath(const char* path, bool writable);
    // True when no connection is left open.
    bool closeDB();
    bool isOpen() const { return db_ != nullptr; }
    int lastResultCode() const { return lastResult_; }

    bool executeQuery(const std::string& sql, RowCallback callback = nullptr,
                      void* argument = nullptr);

    // No columns selects every column.
    bool getValuesWithMapInTable(const std::string& table, const KOVColumnMap& where,
                                 const std::vector<std::string>& columns, KOVQueryResult& result);
    // Fills the map's keys from the matching rows (the last row wins); false
    // without a condition.
    bool getMapValuesWithMapInTable(const std::string& table, const KOVColumnMap& where,
                                    KOVColumnMap& values);
    bool insertOrReplaceRecordWithMapIntoTable(const std::string& table,
                                               const KOVColumnMap& values);
    bool insertRecordWithMapIntoTable(const std::string& table, const KOVColumnMap& values);

    bool createOrUpdateKOVDbSchema();
    bool createSchema();
    bool upgradeSchema(int fromVersion);
    // A file without the meta table has versions 0 and 0.
    bool getSchemaVersion(int& schemaVersion, int& compatibilityVersion);
    bool setSchemaVersion();

  private:
    bool insertWithMap(const char* verb, const std::string& table, const KOVColumnMap& values);
    bool beginTransaction();
    bool endTransaction();
    // Keeps the failing statement's code as the last result code.
    void rollbackTransaction();
    // Runs the statements in one transaction, then records the current
    // version; any failure rolls everything back.
    bool runVersionStep(const std::vector<std::string>& statements);

    sqlite3* db_ = nullptr;
    int lastResult_ = SQLITE_OK;
    // No file was at the path before the open created one.
    bool fileCreatedByOpen_ = false;
    // The file just created did not receive its schema: closing removes it.
    bool schemaCreationFailed_ = false;
    std::string path_;
    int busyTimeoutMs_;
};
