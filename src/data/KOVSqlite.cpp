#include "data/KOVSqlite.h"

#include <cstdlib>
#include <memory>
#include <string_view>

#include "platform/Clock.h"
#include "platform/Files.h"
#include "utils/FileUtils.h"
#include "utils/StringUtils.h"

namespace {

constexpr int kMaxExecRuns = 6;
constexpr int kMaxCloseRetries = 5;
constexpr int kCloseRetryDelayMs = 500;

constexpr const char* kMetaTable = "kov_meta";
constexpr const char* kSchemaVersionKey = "schema_version";
constexpr const char* kCompatibilityVersionKey = "schema_compatibility_version";

// A data table of the current schema. `copiedColumns` are the columns it
// shares with the first schema, which had no processor family.
struct TableSchema {
    const char* name;
    const char* columns;
    const char* copiedColumns;
    const char* familyColumns;  // set to "64Bit" when upgrading
};

constexpr TableSchema kProductInfo{
    "product_installation_info",
    "ZEPCode varchar(36), ProductVersion varchar(36), ProcessorFamily varchar(36), Status INT, "
    "CONSTRAINT pk PRIMARY KEY (ZEPCode, ProductVersion, ProcessorFamily)",
    "ZEPCode, ProductVersion, Status", "ProcessorFamily = '64Bit'"};
constexpr TableSchema kPackageInfo{
    "package_installation_info",
    "ZEPCode varchar(36), ProductVersion varchar(36), ProcessorFamily varchar(36), "
    "PackageName varchar(36), PackageVersion varchar(36), CONSTRAINT pk PRIMARY KEY (ZEPCode, "
    "ProductVersion, ProcessorFamily, PackageName, PackageVersion)",
    "ZEPCode, ProductVersion, PackageName, PackageVersion", "ProcessorFamily = '64Bit'"};
constexpr TableSchema kProductMetaInfo{
    "product_installation_meta_info",
    "ZEPCode varchar(36), ProductVersion varchar(36), ProcessorFamily varchar(36), Key TEXT, "
    "Value TEXT, CONSTRAINT pk PRIMARY KEY (ZEPCode, ProductVersion, ProcessorFamily, Key)",
    "ZEPCode, ProductVersion, Key, Value", "ProcessorFamily = '64Bit'"};
constexpr TableSchema kPackageMetaInfo{
    "package_installation_meta_info",
    "ZEPCode varchar(36), ProductVersion varchar(36), ProcessorFamily varchar(36), "
    "PackageName varchar(36), PackageVersion varchar(36), Key TEXT, Value TEXT, CONSTRAINT pk "
    "PRIMARY KEY (ZEPCode, ProductVersion, ProcessorFamily, PackageName, PackageVersion, Key)",
    "ZEPCode, ProductVersion, PackageName, PackageVersion, Key, Value",
    "ProcessorFamily = '64Bit'"};
constexpr TableSchema kProductReferenceInfo{
    "product_reference_info",
    "ZEPCode varchar(36), ProductVersion varchar(36), ProcessorFamily varchar(36), "
    "ReferencingZEPCode varchar(36), ReferencingProductVersion varchar(36), "
    "ReferencingProcessorFamily varchar(36), Type varchar, CONSTRAINT pk PRIMARY KEY (ZEPCode, "
    "ProductVersion, ProcessorFamily, ReferencingZEPCode, ReferencingProductVersion, "
    "ReferencingProcessorFamily)",
    "ZEPCode, ProductVersion, ReferencingZEPCode, ReferencingProductVersion, Type",
    "ProcessorFamily = '64Bit', ReferencingProcessorFamily = '64Bit'"};
constexpr TableSchema kPackageReferenceInfo{
    "Package_reference_info",
    "PackageName varchar(36), PackageVersion varchar(36), ZEPCode varchar(36), "
    "ProductVersion varchar(36), ProcessorFamily varchar(36), Type TEXT, CONSTRAINT pk PRIMARY "
    "KEY (PackageName, PackageVersion, ZEPCode, ProductVersion, ProcessorFamily)",
    "PackageName, PackageVersion, ZEPCode, ProductVersion, Type", "ProcessorFamily = '64Bit'"};
constexpr TableSchema kUserActionInfo{
    "user_action_info",
    "ZEPCode varchar(36), ProductVersion varchar(36), ProcessorFamily varchar(36), Action TEXT, "
    "TimeOfAction TEXT, CONSTRAINT pk PRIMARY KEY (ZEPCode, ProductVersion, ProcessorFamily, "
    "Action, TimeOfAction)",
    "ZEPCode, ProductVersion, Action, TimeOfAction", "ProcessorFamily = '64Bit'"};

constexpr const char* kMetaColumns = "Key TEXT, Value TEXT, CONSTRAINT pk PRIMARY KEY (Key)";

// The order in which a new file gets its tables, and the order of the upgrade.
constexpr const TableSchema* kCreationOrder[] = {
    &kProductInfo,          &kPackageInfo,          &kProductMetaInfo, &kPackageMetaInfo,
    &kProductReferenceInfo, &kPackageReferenceInfo, &kUserActionInfo};
constexpr const TableSchema* kUpgradeOrder[] = {
    &kProductInfo,          &kProductMetaInfo,      &kPackageInfo,   &kPackageMetaInfo,
    &kProductReferenceInfo, &kPackageReferenceInfo, &kUserActionInfo};

constexpr const char* kFirstSchemaIndexes[] = {
    "PackageInstallationInfo_index_all", "PackageInstallationMetaInfo_index_all",
    "ProductInstallationInfo_index_all", "ProductInstallationMetaInfo_index_all"};

std::string createTable(std::string_view name, std::string_view columns) {
    return "CREATE TABLE " + std::string(name) + " (" + std::string(columns) + ")";
}

// The value as an SQL string literal, quoted by SQLite.
std::string literal(const std::string& value) {
    std::unique_ptr<char, decltype(&sqlite3_free)> quoted(sqlite3_mprintf("%Q", value.c_str()),
                                                          &sqlite3_free);
    return quoted ? std::string(quoted.get()) : std::string("NULL");
}

// "" when the map is empty.
std::string whereClause(const KOVColumnMap& where) {
    std::string clause;
    for (const auto& [column, value] : where) {
        clause += clause.empty() ? " WHERE " : " AND ";
        clause += column + " == " + literal(value);
    }
    return clause;
}

int countRows(void* argument, int columns, char** values, char**) {
    if (columns > 0 && values[0] != nullptr) {
        *static_cast<long long*>(argument) = std::strtoll(values[0], nullptr, 10);
    }
    return 0;
}

int collectRow(void* argument, int columns, char** values, char** names) {
    auto* result = static_cast<KOVQueryResult*>(argument);
    if (result->columnNames.empty()) {
        for (int c = 0; c < columns; ++c) result->columnNames.emplace_back(names[c]);
        result->columnCount = static_cast<std::int32_t>(result->columnNames.size());
    }
    std::vector<std::string> row(result->columnNames.size());
    for (int c = 0; c < columns; ++c) {
        for (std::size_t i = 0; i < result->columnNames.size(); ++i) {
            if (result->columnNames[i] == names[c]) {
                row[i] = values[c] != nullptr ? values[c] : "";
                break;
            }
        }
    }
    result->rows.push_back(std::move(row));
    ++result->rowCount;
    return 0;
}

int storeIntoMap(void* argument, int columns, char** values, char** names) {
    auto* map = static_cast<KOVColumnMap*>(argument);
    for (int c = 0; c < columns; ++c) {
        auto it = map->find(names[c]);
        if (it != map->end()) it->second = values[c] != nullptr ? values[c] : "";
    }
    return 0;
}

}  // namespace

KOVSqlite::KOVSqlite(int busyTimeoutMs) : busyTimeoutMs_(busyTimeoutMs) {}

KOVSqlite::~KOVSqlite() { closeDB(); }

bool KOVSqlite::initWithDBPath(const char* path, bool writable) {
    if (path == nullptr) return false;
    path_ = path;
    const std::wstring nativePath = StringUtils::fromUTF8String(path_);
    fileCreatedByOpen_ = !platform::pathExists(nativePath);
    schemaCreationFailed_ = false;

    const int flags =
        writable ? (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) : SQLITE_OPEN_READONLY;
    lastResult_ = sqlite3_open_v2(path_.c_str(), &db_, flags, nullptr);
    if (lastResult_ != SQLITE_OK) {
        // SQLite hands out a connection even when the open fails.
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    sqlite3_busy_timeout(db_, busyTimeoutMs_);

    long long objects = 0;
    if (!executeQuery("SELECT COUNT(*) FROM sqlite_master", &countRows, &objects)) return false;
    if (objects == 0) {
        const bool created = createSchema();
        schemaCreationFailed_ = !created;
        return created;
    }
    return createOrUpdateKOVDbSchema();
}

bool KOVSqlite::closeDB() {
    if (db_ == nullptr) return true;
    int rc = sqlite3_close(db_);
    for (int retry = 0; rc == SQLITE_BUSY && retry < kMaxCloseRetries; ++retry) {
        platform::clock().sleepMs(kCloseRetryDelayMs);
        rc = sqlite3_close(db_);
    }
    lastResult_ = rc;
    if (rc != SQLITE_OK) return false;
    db_ = nullptr;
    // A file this open created is removed only when it never got its schema:
    // one that did is a usable database and stays.
    if (fileCreatedByOpen_ && schemaCreationFailed_) {
        FileUtils::deleteFileAtPath(StringUtils::fromUTF8String(path_), false);
    }
    fileCreatedByOpen_ = false;
    schemaCreationFailed_ = false;
    return true;
}

bool KOVSqlite::executeQuery(const std::string& sql, RowCallback callback, void* argument) {
    if (db_ == nullptr) return false;
    char* error = nullptr;
    int rc = SQLITE_BUSY;
    for (int run = 0; rc == SQLITE_BUSY && run < kMaxExecRuns; ++run) {
        if (error != nullptr) {
            sqlite3_free(error);
            error = nullptr;
        }
        rc = sqlite3_exec(db_, sql.c_str(), callback, argument, &error);
    }
    lastResult_ = rc;
    if (error != nullptr) sqlite3_free(error);
    return rc == SQLITE_OK;
}

bool KOVSqlite::getValuesWithMapInTable(const std::string& table, const KOVColumnMap& where,
                                        const std::vector<std::string>& columns,
                                        KOVQueryResult& result) {
    result = KOVQueryResult();
    result.columnNames = columns;
    result.columnCount = static_cast<std::int32_t>(columns.size());
    std::string selected;
    for (const std::string& column : columns) {
        if (!selected.empty()) selected += ", ";
        selected += column;
    }
    if (selected.empty()) selected = "*";
    return executeQuery("SELECT " + selected + " FROM " + table + whereClause(where), &collectRow,
                        &result);
}

bool KOVSqlite::getMapValuesWithMapInTable(const std::string& table, const KOVColumnMap& where,
                                           KOVColumnMap& values) {
    if (where.empty()) return false;
    return executeQuery("SELECT * FROM " + table + whereClause(where), &storeIntoMap, &values);
}

bool KOVSqlite::insertWithMap(const char* verb, const std::string& table,
                              const KOVColumnMap& values) {
    std::string columns;
    std::string literals;
    for (const auto& [column, value] : values) {
        if (!columns.empty()) {
            columns += ", ";
            literals += ", ";
        }
        columns += column;
        literals += literal(value);
    }
    return executeQuery(std::string(verb) + " INTO " + table + " (" + columns + ") VALUES (" +
                        literals + ")");
}

bool KOVSqlite::insertOrReplaceRecordWithMapIntoTable(const std::string& table,
                                                      const KOVColumnMap& values) {
    return insertWithMap("INSERT OR REPLACE", table, values);
}

bool KOVSqlite::insertRecordWithMapIntoTable(const std::string& table, const KOVColumnMap& values) {
    return insertWithMap("INSERT", table, values);
}

bool KOVSqlite::beginTransaction() { return executeQuery("BEGIN TRANSACTION \"CREATE DB\""); }

bool KOVSqlite::endTransaction() { return executeQuery("END TRANSACTION \"CREATE DB\""); }

void KOVSqlite::rollbackTransaction() {
    const int failure = lastResult_;
    executeQuery("ROLLBACK TRANSACTION \"CREATE DB\"");
    lastResult_ = failure;
}

bool KOVSqlite::createSchema() {
    if (!beginTransaction()) return false;
    for (const TableSchema* table : kCreationOrder) {
        if (!executeQuery(createTable(table->name, table->columns))) {
            rollbackTransaction();
            return false;
        }
    }
    if (!executeQuery(createTable(kMetaTable, kMetaColumns)) || !setSchemaVersion()) {
        rollbackTransaction();
        return false;
    }
    return endTransaction();
}

bool KOVSqlite::setSchemaVersion() {
    return insertOrReplaceRecordWithMapIntoTable(
               kMetaTable,
               {{"Key", kSchemaVersionKey}, {"Value", std::to_string(kSchemaVersion)}}) &&
           insertOrReplaceRecordWithMapIntoTable(
               kMetaTable, {{"Key", kCompatibilityVersionKey},
                            {"Value", std::to_string(kSchemaCompatibilityVersion)}});
}

bool KOVSqlite::getSchemaVersion(int& schemaVersion, int& compatibilityVersion) {
    long long rows = 0;
    if (!executeQuery(std::string("SELECT COUNT(*) FROM ") + kMetaTable, &countRows, &rows)) {
        schemaVersion = 0;
        compatibilityVersion = 0;
        return true;
    }
    KOVColumnMap schema{{"Value", ""}};
    KOVColumnMap compatibility{{"Value", ""}};
    const bool readSchema =
        getMapValuesWithMapInTable(kMetaTable, {{"Key", kSchemaVersionKey}}, schema);
    const bool readCompatibility =
        getMapValuesWithMapInTable(kMetaTable, {{"Key", kCompatibilityVersionKey}}, compatibility);
    schemaVersion = std::atoi(schema["Value"].c_str());
    compatibilityVersion = std::atoi(compatibility["Value"].c_str());
    return readSchema && readCompatibility;
}

bool KOVSqlite::createOrUpdateKOVDbSchema() {
    int schemaVersion = 0;
    int compatibilityVersion = 0;
    if (!getSchemaVersion(schemaVersion, compatibilityVersion)) return false;
    if (schemaVersion == kSchemaVersion) return true;
    // A newer installer's file (or a damaged version) has no upgrade path;
    // reading it as ours could misread its tables.
    if (schemaVersion < 0 || schemaVersion > kSchemaVersion) {
        lastResult_ = SQLITE_FORMAT;
        return false;
    }
    if (!beginTransaction()) return false;
    if (schemaVersion == 0) {
        if (!executeQuery(createTable(kMetaTable, kMetaColumns)) || !setSchemaVersion()) {
            rollbackTransaction();
            return false;
        }
    }
    if (!endTransaction()) return false;
    return upgradeSchema(schemaVersion);
}

bool KOVSqlite::runVersionStep(const std::vector<std::string>& statements) {
    if (!beginTransaction()) return false;
    for (const std::string& statement : statements) {
        if (!executeQuery(statement)) {
            rollbackTransaction();
            return false;
        }
    }
    if (!setSchemaVersion()) {
        rollbackTransaction();
        return false;
    }
    return endTransaction();
}

bool KOVSqlite::upgradeSchema(int fromVersion) {
    int version = fromVersion == 0 ? 1 : fromVersion;
    while (version != kSchemaVersion) {
        if (version != 1) {
            lastResult_ = SQLITE_FORMAT;
            return false;
        }
        std::vector<std::string> statements;
        for (const char* index : kFirstSchemaIndexes) {
            statements.push_back(std::string("DROP INDEX ") + index);
        }
        for (const TableSchema* table : kUpgradeOrder) {
            const std::string name = table->name;
            const std::string renamed = name + "_new";
            statements.push_back(createTable(renamed, table->columns));
            statements.push_back("INSERT INTO " + renamed + " (" + table->copiedColumns +
                                 ") SELECT " + table->copiedColumns + " FROM " + name);
            statements.push_back("UPDATE " + renamed + " SET " + table->familyColumns);
            statements.push_back("DROP TABLE " + name);
            statements.push_back("ALTER TABLE " + renamed + " RENAME TO " + name);
        }
        if (!runVersionStep(statements)) return false;
        version = 2;
    }
    return true;
}
