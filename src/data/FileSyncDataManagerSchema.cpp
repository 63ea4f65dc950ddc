// The panel database's file: where it lies, its layout, the steps that bring
// an older file up to date, the adoption of the sync engine's older database
// and the start-up that opens, checks and, when the file is damaged,
// rebuilds it.

#include <list>

#include "applet/Logging.h"
#include "data/FileSyncDataManager.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "utils/FileUtils.h"
#include "utils/StringUtils.h"

namespace {

constexpr const wchar_t* kComponent = L"FileSyncDataManager";
constexpr int kCsidlLocalAppData = 28;
constexpr int kCsidlAppData = 26;
constexpr const wchar_t* kDatabaseFileName = L"filesync.db";
constexpr const wchar_t* kJournalFileName = L"filesync.db-journal";
constexpr const char* kProductFamilyName = "Tessaly";

template <typename... Args>
void dbLog(int level, const wchar_t* format, const Args&... args) {
    hostLog(level, kComponent, L"", format, args...);
}

std::wstring joinPath(std::initializer_list<std::wstring> parts) {
    std::wstring out;
    for (const std::wstring& part : parts) {
        if (!out.empty()) out += platform::kPathSeparator;
        out += part;
    }
    return out;
}

// Failures that say nothing about the file's contents: another process holds
// it, the disk is full or failing, the folder cannot be reached. The file and
// the user's data in it must survive them.
bool isEnvironmentalFailure(int code) {
    switch (code & 0xff) {
        case SQLITE_PERM:
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_NOMEM:
        case SQLITE_READONLY:
        case SQLITE_INTERRUPT:
        case SQLITE_IOERR:
        case SQLITE_FULL:
        case SQLITE_CANTOPEN:
        case SQLITE_PROTOCOL:
        case SQLITE_NOLFS:
        case SQLITE_AUTH:
            return true;
        default:
            return false;
    }
}

// The tables that every usable file has, each with a statement that reads it.
const char* const kTableChecks[] = {
    "SELECT DISTINCT cloud_id, user_id from user_bucket_mapping",
    "SELECT user_id FROM users LIMIT 1",
    "SELECT bucket_id FROM folders LIMIT 1",
    "SELECT cloud_id FROM custom_folder_locations LIMIT 1",
    "SELECT key FROM global_data LIMIT 1",
};

// Ends the transaction that db has open: commits it when ok, otherwise (or
// when the commit fails, whose code then goes to code) rolls it back.
// Answers whether the work is in the file.
bool endTransaction(SqliteDBWrapper& db, bool ok, int& code) {
    if (db.isAutocommit()) return ok;
    if (ok) {
        const int rc = db.executeStatement("COMMIT", nullptr);
        if (rc == SQLITE_OK) return true;
        code = rc;
    }
    db.executeStatement("ROLLBACK", nullptr);
    return false;
}

constexpr const char* kUsersTable =
    "CREATE TABLE users (user_id TEXT\tPRIMARY KEY, user_email TEXT, user_account_type TEXT)";
constexpr const char* kUsersTableIfMissing =
    "CREATE TABLE IF NOT EXISTS users (user_id TEXT\tPRIMARY KEY, user_email TEXT, "
    "user_account_type TEXT)";

}  // namespace

FileSyncDataManager::FileSyncDataManager(int busyTimeoutMs) : busyTimeoutMs(busyTimeoutMs) {}

FileSyncDataManager::~FileSyncDataManager() {
    NamedLockGuard guard(dbLock);
    dbWrapper.reset();
}

void FileSyncDataManager::setAnalyticsSender(AnalyticsSender sender) {
    NamedLockGuard guard(dbLock);
    analyticsSender = std::move(sender);
}

// The sender is a synchronous host send: it runs outside dbLock, so the host
// may call back into the database while it answers.
void FileSyncDataManager::sendAnalyticsEvent(const AnalyticsEventData& event) {
    AnalyticsSender sender;
    {
        NamedLockGuard guard(dbLock);
        sender = analyticsSender;
    }
    if (sender) sender(event);
}

void FileSyncDataManager::buildSchemaStatements() {
    NamedLockGuard guard(dbLock);
    freshSchemaStatements.clear();
    freshSchemaStatements = {
        "CREATE TABLE user_bucket_mapping (cloud_id TEXT, user_id TEXT, bucket_id TEXT, cloud_name "
        "TEXT, sync_status TEXT DEFAULT 'off', favorite TEXT DEFAULT 'yes', PRIMARY KEY(cloud_id, "
        "user_id))",
        kUsersTable,
        "CREATE TABLE custom_folder_locations (cloud_id TEXT, user_id TEXT, path TEXT, PRIMARY KEY "
        "(cloud_id, user_id))",
        "CREATE TABLE global_data (key varchar2(255), value TEXT, PRIMARY KEY (key))",
        "INSERT INTO global_data (key, value) VALUES ('schema_version', 6)",
        "INSERT INTO global_data (key,value) VALUES ('active_userID', '')",
        "CREATE TABLE folders (bucket_id TEXT, path TEXT, PRIMARY KEY (bucket_id))",
    };

    schemaStep1Statements.clear();
    schemaStep1Statements = {
        "ALTER TABLE folders RENAME TO folders_Old",
        "CREATE TABLE folders (cloud_id TEXT, user_id TEXT, path TEXT, cloud_name TEXT, "
        "sync_status "
        "TEXT DEFAULT 'off', PRIMARY KEY (path), UNIQUE(cloud_id, user_id))",
        "INSERT INTO folders ('cloud_id', 'user_id', 'path', 'cloud_name') SELECT cloud_id, "
        "user_id, path, cloud_name FROM folders_Old",
        std::string("UPDATE folders SET cloud_name='") + kProductFamilyName + "' " +
            "WHERE cloud_id = 'public'",
        std::string("UPDATE folders SET cloud_id='") + StringUtils::toUTF8String(kPublicCloudId) +
            "' " + "WHERE cloud_id = 'public'",
        "DROP TABLE folders_Old",
        "ALTER TABLE custom_folder_locations RENAME TO custom_folder_locations_Old",
        "CREATE TABLE custom_folder_locations (cloud_id TEXT, user_id TEXT, path TEXT, PRIMARY KEY "
        "(cloud_id, user_id))",
        "INSERT INTO custom_folder_locations ('user_id', 'path') SELECT user_id, path FROM "
        "custom_folder_locations_Old",
        "DROP TABLE custom_folder_locations_Old",
        "CREATE TABLE global_data (key varchar2(255), value TEXT, PRIMARY KEY (key))",
        "INSERT INTO global_data (key, value) VALUES ('schema_version', 1)",
    };

    schemaStep2Statements.clear();
    schemaStep2Statements = {
        "UPDATE global_data SET value='2' where key='schema_version'",
        "INSERT INTO global_data (key, value) VALUES ('active_userID', '')",
    };

    schemaStep3Statements.clear();
    schemaStep3Statements = {
        "ALTER TABLE folders ADD COLUMN favorite TEXT DEFAULT 'yes'",
        "UPDATE global_data SET value='3' where key='schema_version'",
    };

    schemaStep4Statements.clear();
    schemaStep4Statements = {
        "ALTER TABLE folders ADD COLUMN bucket_id TEXT",
        "UPDATE folders SET bucket_id = user_id ||  '_' ||  cloud_id",
        "CREATE TABLE bucket_path_mapping (bucket_id TEXT, path TEXT, PRIMARY KEY (bucket_id), "
        "UNIQUE(path))",
        "INSERT INTO bucket_path_mapping ('bucket_id', 'path') SELECT bucket_id, path FROM folders",
        "ALTER TABLE folders RENAME TO folders_Old",
        "CREATE TABLE folders (cloud_id TEXT, user_id TEXT, bucket_id TEXT, cloud_name TEXT, "
        "sync_status TEXT DEFAULT 'off', favorite TEXT DEFAULT 'yes', PRIMARY KEY(cloud_id, "
        "user_id))",
        "INSERT INTO folders ('cloud_id', 'user_id', 'bucket_id', 'cloud_name', 'sync_status', "
        "'favorite') SELECT cloud_id, user_id, bucket_id, cloud_name, sync_status, favorite FROM "
        "folders_Old",
        "DROP TABLE folders_Old",
        "UPDATE global_data SET value='4' where key='schema_version'",
    };

    schemaStep5Statements.clear();
    schemaStep5Statements = {
        "ALTER TABLE bucket_path_mapping RENAME TO bucket_path_mapping_Old",
        "CREATE TABLE bucket_path_mapping (bucket_id TEXT, path TEXT, PRIMARY KEY (bucket_id))",
        "INSERT INTO bucket_path_mapping ('bucket_id', 'path') SELECT bucket_id, path FROM "
        "bucket_path_mapping_Old",
        "DROP TABLE bucket_path_mapping_Old",
        "UPDATE global_data SET value='5' where key='schema_version'",
    };

    schemaStep6Statements.clear();
    schemaStep6Statements = {
        "ALTER TABLE folders RENAME TO user_bucket_mapping",
        "ALTER TABLE bucket_path_mapping RENAME TO folders",
        "UPDATE global_data SET value='6' where key='schema_version'",
    };

    schemaSteps.clear();
    schemaSteps = {schemaStep1Statements, schemaStep2Statements, schemaStep3Statements,
                   schemaStep4Statements, schemaStep5Statements, schemaStep6Statements};
}

std::wstring FileSyncDataManager::getDatabasePath() {
    NamedLockGuard guard(dbLock);
    if (dbPath.empty()) {
        std::wstring folder;
        if (FileUtils::getSpecialFolderPath(kCsidlLocalAppData, folder) && !folder.empty()) {
            dbPath = joinPath({folder, L"Orvane", L"QUIB", kDatabaseFileName});
        }
    }
    return dbPath;
}

std::wstring FileSyncDataManager::getLegacyDatabasePath() {
    std::wstring folder;
    if (!FileUtils::getSpecialFolderPath(kCsidlAppData, folder) || folder.empty()) return L"";
    return joinPath({folder, L"Orvane", L"Brindle", L"brindle.db"});
}

void FileSyncDataManager::closeAndForgetWrapper() {
    if (dbWrapper) dbWrapper->closeDatabase();
    dbWrapper.reset();
    initialized = false;
}

bool FileSyncDataManager::initDatabase() {
    bool result;
    std::vector<AnalyticsEventData> events;
    {
        NamedLockGuard guard(dbLock);
        result = openDatabase();
        events.swap(deferredAnalyticsEvents);
    }
    for (const AnalyticsEventData& event : events) sendAnalyticsEvent(event);
    return result;
}

bool FileSyncDataManager::openDatabase() {
    if (initialized) return true;

    const std::wstring path = getDatabasePath();
    if (path.empty()) {
        dbLog(kLogSevere,
              L"The local application data folder is not known; going on without the "
              L"filesync db");
        return false;
    }
    // Nothing else makes the data folder here; SQLite cannot open a file in
    // a folder that is missing.
    FileUtils::createDirectoryAtPath(FileUtils::parentOf(path));

    bool exists = platform::isDirectory(FileUtils::parentOf(path)) && platform::pathExists(path);
    platform::FileStatus status;
    if (exists && platform::linkStatus(path, status) &&
        status.type == platform::FileType::kSymlink) {
        platform::FileStatus target;
        const bool resolves = platform::fileStatus(path, target);
        if (!resolves || target.type != platform::FileType::kRegular) {
            // Only the link goes; whatever it points at is left alone.
            dbLog(kLogWarning,
                  L"A link with the db name ( %ls ) is present in the target location. Going to "
                  L"delete the link.",
                  path);
            FileUtils::deleteFileAtPath(path, false);
            exists = false;
        }
    } else if (exists && status.type == platform::FileType::kDirectory) {
        dbLog(kLogWarning,
              L"Same directory with the db name ( %ls ) is present in the target location. Going "
              L"to delete it.",
              path);
        std::list<std::wstring> failures;
        FileUtils::DeleteDirectoryAtPath(path, failures, true, true, false);
        exists = false;
    }

    dbWrapper = std::make_unique<SqliteDBWrapper>(busyTimeoutMs);
    initialized = true;

    bool result = false;
    if (!exists) {
        const std::wstring legacyPath = getLegacyDatabasePath();
        if (!legacyPath.empty() && platform::pathExists(legacyPath)) {
            dbLog(kLogTrace, L"Going to copy brindle data from path: %ls", legacyPath);
            FileUtils::CopyFileFromSourceToDestination(legacyPath, path);
            int code = dbWrapper->openDatabase(path);
            if (code != SQLITE_OK) {
                dbLog(kLogError,
                      L"filesync db was copied but error in init after that. So going to create a "
                      L"fresh database");
            } else {
                int upgradeCode = SQLITE_OK;
                if (!migrateLegacyDatabase(code) && code == SQLITE_OK) code = SQLITE_ERROR;
                if (code == SQLITE_OK && !upgradeSchemaToLatest(upgradeCode)) {
                    code = upgradeCode != SQLITE_OK ? upgradeCode : SQLITE_CORRUPT;
                }
            }
            if (code == SQLITE_OK) {
                result = true;
            } else if (isEnvironmentalFailure(code)) {
                // The copy is ours and the sync engine's file is untouched:
                // dropping the copy lets the next start adopt the data again.
                deleteDatabaseFiles();
                dbLog(
                    kLogSevere,
                    L"brindle db could not be adopted now (%ls, code %d). The copy is removed and "
                    L"the panel goes on without its database until the next start",
                    StringUtils::fromUTF8String(dbWrapper->resultCodeName(code)), code);
                result = false;
            } else {
                result = recreateDatabase(code, path);
            }
        } else {
            dbLog(kLogInfo,
                  L"Going to create the filesync DB at path ( %ls ) and apply the latest schema - "
                  L"%d",
                  path, kLatestSchemaVersion);
            const int openCode = dbWrapper->openDatabase(path);
            if (openCode != SQLITE_OK) {
                dbLog(kLogError,
                      L"Brindle db and filesync db both don't exist. So going to create a fresh "
                      L"database");
                result = recoverFromFailure(openCode, path);
            } else {
                int code = SQLITE_OK;
                result = runFreshSchema(code) || recoverFromFailure(code, path);
            }
        }
    } else {
        const int openCode = dbWrapper->openDatabase(path);
        if (openCode != SQLITE_OK) {
            dbLog(kLogError,
                  L"filesync db exists but error in init . So going to create a fresh database");
            result = recoverFromFailure(openCode, path);
        } else {
            int code = SQLITE_OK;
            if (upgradeSchemaToLatest(code)) {
                result = true;
            } else {
                dbLog(kLogError,
                      L"filesync db exists and we were going to update this to latest version but "
                      L"error came. So going to create a fresh database");
                result = recoverFromFailure(code != SQLITE_OK ? code : SQLITE_CORRUPT, path);
            }
        }
    }

    if (result) result = verifyTables(path);
    if (!result) closeAndForgetWrapper();
    return result;
}

bool FileSyncDataManager::recoverFromFailure(int code, const std::wstring& path) {
    if (isEnvironmentalFailure(code)) {
        const std::wstring name =
            StringUtils::fromUTF8String(dbWrapper ? dbWrapper->resultCodeName(code) : "");
        dbLog(
            kLogSevere,
            L"filesync db ( %ls ) can not be used now (%ls, code %d). It is kept as it is and the "
            L"panel goes on without its database until the next start",
            path, name, code);
        return false;
    }
    return recreateDatabase(code, path);
}

bool FileSyncDataManager::verifyTables(const std::wstring& path) {
    bool missing = false;
    for (const char* check : kTableChecks) {
        std::vector<std::string> rows;
        SqlCells cells;
        // SQLITE_ERROR from the preparation: the table is not there.
        if (dbWrapper->queryStatement(check, nullptr, cells) == SQLITE_ERROR) {
            missing = true;
            break;
        }
    }
    if (!missing) return true;

    dbLog(kLogError, L"filesync db found to be corrupted. So going to create a fresh database");
    if (deleteDatabaseFiles()) {
        return dbWrapper->openDatabase(path) == SQLITE_OK && createFreshSchema();
    }
    dbLog(kLogError, L"Clean up db fails as filesync db is not able to delete");
    // The file stays as it was and is used as far as it goes.
    return dbWrapper->openDatabase(path) == SQLITE_OK;
}

bool FileSyncDataManager::runStatementList(const StatementList& statements, int& code,
                                           bool severeLog) {
    code = SQLITE_OK;
    // One transaction: a list that fails part-way leaves the file as it was.
    const bool ownTransaction = dbWrapper->isAutocommit();
    if (ownTransaction) dbWrapper->executeStatement("BEGIN", nullptr);
    for (const std::string& statement : statements) {
        if (!severeLog)
            dbLog(kLogWarning, L"Processing schema statement: %ls",
                  StringUtils::fromUTF8String(statement));
        const int rc = dbWrapper->executeStatement(statement, nullptr);
        if (rc == SQLITE_OK) continue;
        code = rc;
        const std::wstring error = StringUtils::fromUTF8String(dbWrapper->getErrorMessage());
        if (severeLog) {
            dbLog(kLogSevere, L"There is some error is executing this query - %ls",
                  StringUtils::fromUTF8String(statement));
            dbLog(kLogSevere, L"The Error code is %d and error description is %ls", rc, error);
        } else {
            dbLog(kLogError, L"Processing schema statement: %ls",
                  StringUtils::fromUTF8String(statement));
            dbLog(kLogError, L"Error initializing the schema.Error code - %d, and Error msg - %ls",
                  rc, error);
        }
        if (ownTransaction) endTransaction(*dbWrapper, false, code);
        return false;
    }
    return !ownTransaction || endTransaction(*dbWrapper, true, code);
}

bool FileSyncDataManager::createFreshSchema() {
    int code = SQLITE_OK;
    return runFreshSchema(code);
}

bool FileSyncDataManager::runFreshSchema(int& code) {
    NamedLockGuard guard(dbLock);
    code = SQLITE_ERROR;
    if (!initialized || !dbWrapper) return false;
    if (!dbWrapper->isOpen()) {
        dbWrapper->setErrorMessage("db is not initialized");
        return false;
    }
    // All seven statements or none: a half-made file would pass for a
    // database at its next start.
    return runStatementList(freshSchemaStatements, code, true);
}

bool FileSyncDataManager::migrateLegacyDatabase(int& code) {
    NamedLockGuard guard(dbLock);
    code = SQLITE_OK;
    if (!initialized || !dbWrapper) return false;
    if (!dbWrapper->isOpen()) {
        code = SQLITE_ERROR;
        return false;
    }
    SqliteDBWrapper& db = *dbWrapper;
    // Step 1 and the re-keying form one transaction: a failure leaves the
    // copy exactly as the sync engine wrote it.
    db.executeStatement("BEGIN", nullptr);
    bool ok = runStatementList(schemaStep1Statements, code, true);

    if (ok) {
        // Step 1 copied the custom locations without a cloud id; each user's
        // location becomes one row per cloud of that user.
        std::vector<std::string> users;
        const int usersStatus =
            dbWrapper->queryRows(users, "SELECT user_id FROM custom_folder_locations");
        if (usersStatus != SQLITE_OK && usersStatus != SqliteDBWrapper::kNoCells) {
            code = usersStatus;
            ok = false;
        }
        for (std::size_t i = 0; ok && i < users.size(); ++i) {
            const std::string& user = users[i];
            std::vector<std::string> clouds;
            int rc = dbWrapper->queryRows(clouds,
                                          "SELECT cloud_id FROM folders WHERE user_id ='%q'", user);
            std::vector<std::string> paths;
            if (rc == SQLITE_OK || rc == SqliteDBWrapper::kNoCells) {
                rc = dbWrapper->queryRows(
                    paths, "SELECT path FROM custom_folder_locations WHERE user_id ='%q'", user);
            }
            if (rc == SQLITE_OK || rc == SqliteDBWrapper::kNoCells) {
                rc = dbWrapper->executeFormattedQuery(
                    "DELETE FROM custom_folder_locations WHERE user_id='%q'", user);
            }
            if (rc != SQLITE_OK && rc != SqliteDBWrapper::kNoCells) {
                code = rc;
                ok = false;
                break;
            }
            if (paths.empty()) continue;
            for (const std::string& cloud : clouds) {
                // Empty values are refused by the helper, which is no failure here.
                if (!addNewRecordInCustomFolderLocationsTableHelper(cloud, user, paths.front()) &&
                    !cloud.empty() && !user.empty() && !paths.front().empty()) {
                    code = db.getResultCode();
                    ok = false;
                    break;
                }
            }
        }
    }

    ok = endTransaction(db, ok, code);
    return ok && code == SQLITE_OK;
}

bool FileSyncDataManager::applySchemaStep(int version, int& code) {
    NamedLockGuard guard(dbLock);
    dbLog(kLogWarning, L"Loading schema version %d", version);
    code = SQLITE_OK;
    if (!dbWrapper || version < 1 || version > static_cast<int>(schemaSteps.size())) return false;
    const StatementList statements = schemaSteps[version - 1];
    return runStatementList(statements, code, false);
}

bool FileSyncDataManager::upgradeSchemaToLatest(int& code) {
    NamedLockGuard guard(dbLock);
    code = SQLITE_OK;
    if (!dbWrapper) return false;
    std::vector<std::string> rows;
    const int status =
        dbWrapper->queryRows(rows, "SELECT value FROM global_data WHERE key = 'schema_version'");
    if (status != SQLITE_OK) {
        // A busy or unreadable disk is not a missing version.
        code = isEnvironmentalFailure(status) ? status : SQLITE_CORRUPT;
        return false;
    }
    // An empty or unreadable version is no version at all (never version 0).
    const std::string text = rows.empty() ? std::string() : rows.front();
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    if (digits == 0) {
        code = SQLITE_CORRUPT;
        return false;
    }
    const int version = digits > 4 ? kLatestSchemaVersion : std::stoi(text.substr(0, digits));
    if (version < kLatestSchemaVersion) {
        dbLog(kLogInfo, L"Going to apply the latest schema");
        for (int step = version + 1; step <= kLatestSchemaVersion; ++step) {
            int stepCode = SQLITE_OK;
            if (!applySchemaStep(step, stepCode)) {
                code = stepCode != SQLITE_OK ? stepCode : SQLITE_ERROR;
                return false;
            }
        }
    }
    // No upgrade step makes the users table, and files brought up from the
    // sync engine's layout never had one.
    const int rc = dbWrapper->executeStatement(kUsersTableIfMissing, nullptr);
    if (rc != SQLITE_OK) {
        code = rc;
        return false;
    }
    return true;
}

bool FileSyncDataManager::recreateDatabase(int code, const std::wstring& path) {
    dbLog(kLogError, L"Not able to init the current db. Going to delete it and create a new one. ");
    std::wstring name = L"DB_EMPTY";
    if (code != SqliteDBWrapper::kNoCells) {
        name = StringUtils::fromUTF8String(dbWrapper ? dbWrapper->resultCodeName(code) : "");
    }
    AnalyticsEventData event;
    event.eventCode = L"WEXO_FILES_SYNC_ERROR";
    event.params.emplace_back(L"Error_Code", name);
    deferredAnalyticsEvents.push_back(std::move(event));

    if (!dbWrapper || !deleteDatabaseFiles()) return false;
    if (dbWrapper->openDatabase(path) != SQLITE_OK) return false;
    return createFreshSchema();
}

bool FileSyncDataManager::deleteDatabaseFiles() {
    NamedLockGuard guard(dbLock);
    if (dbWrapper) dbWrapper->closeDatabase();
    const std::wstring path = getDatabasePath();
    if (path.empty()) return false;
    // deleteFileAtPath removes a link itself, never what it points at.
    FileUtils::deleteFileAtPath(joinPath({FileUtils::parentOf(path), kJournalFileName}), false);
    return FileUtils::deleteFileAtPath(path, true);
}

void FileSyncDataManager::shutDownDatabase() {
    NamedLockGuard guard(dbLock);
    if (!initialized || !dbWrapper) return;
    SqliteDBWrapper& db = *dbWrapper;
    if (!db.isOpen()) {
        db.setErrorMessage("db is not initialized");
    } else if (!db.isAutocommit()) {
        db.executeStatement("COMMIT", nullptr);
    }
    closeAndForgetWrapper();
}

bool FileSyncDataManager::isDatabaseOpen() {
    NamedLockGuard guard(dbLock);
    return isOpenLocked();
}

bool FileSyncDataManager::isOpenLocked() const {
    return initialized && dbWrapper && dbWrapper->isOpen();
}
