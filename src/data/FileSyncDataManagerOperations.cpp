// The panel database's everyday reads and writes: users, the clouds of a
// user, sync folders, custom folder locations and global data. Each takes
// dbLock, then checks that the database is open; each write commits what it
// did, or undoes it.

#include "applet/Logging.h"
#include "data/FileSyncDataManager.h"
#include "utils/StringUtils.h"

namespace {

constexpr const wchar_t* kComponent = L"FileSyncDataManager";
constexpr const char* kEquals = " = ";

template <typename... Args>
void dbLog(int level, const wchar_t* format, const Args&... args) {
    hostLog(level, kComponent, L"", format, args...);
}

std::string utf8(const std::wstring& text) { return StringUtils::toUTF8String(text); }
std::wstring wide(const std::string& text) { return StringUtils::fromUTF8String(text); }

}  // namespace

void FileSyncDataManager::setCurrentUser(const UserProfile& user) {
    NamedLockGuard guard(dbLock);
    currentUser = user;
}

UserProfile FileSyncDataManager::getCurrentUser() {
    NamedLockGuard guard(dbLock);
    return currentUser;
}

bool FileSyncDataManager::commitChanges() {
    if (!dbWrapper || !dbWrapper->db().isOpen()) {
        if (dbWrapper) dbWrapper->db().setErrorMessage("db is not initialized");
        return false;
    }
    SqliteDBWrapper& db = dbWrapper->db();
    if (db.isAutocommit()) return true;
    if (db.executeStatement("COMMIT", nullptr) == SQLITE_OK) return true;
    // Keep the failure's code and text for the caller's log line.
    const int code = db.getResultCode();
    const std::string text = db.getErrorMessage();
    if (!db.isAutocommit()) db.executeStatement("ROLLBACK", nullptr);
    db.restoreResult(code, text + " (commit failed, code " + std::to_string(code) + ")");
    return false;
}

void FileSyncDataManager::rollBackChanges() {
    if (!dbWrapper) return;
    SqliteDBWrapper& db = dbWrapper->db();
    if (!db.isOpen() || db.isAutocommit()) return;
    const int code = db.getResultCode();
    const std::string text = db.getErrorMessage();
    db.executeStatement("ROLLBACK", nullptr);
    db.restoreResult(code, text);
}

void FileSyncDataManager::logStatementFailure(int level, const wchar_t* format) {
    const SqliteDBWrapper& db = dbWrapper->db();
    dbLog(level, format, db.getResultCode(), wide(db.getErrorMessage()));
}

bool FileSyncDataManager::finishWrite(bool ok, const wchar_t* failureFormat) {
    if (!ok) logStatementFailure(kLogError, failureFormat);
    if (!commitChanges()) {
        if (ok) logStatementFailure(kLogError, failureFormat);
        return false;
    }
    return ok;
}

void FileSyncDataManager::logKeyedFailure(const wchar_t* format, const std::wstring& key) {
    dbLog(kLogError, format, key, wide(dbWrapper->db().getErrorMessage()));
}

bool FileSyncDataManager::readFirstCell(const std::string& column, const SqlColumnMap& where,
                                        const std::string& table, std::string& out) {
    std::vector<std::string> rows;
    if (!dbWrapper->selectRows(column, where, table, rows, kEquals) || rows.empty()) return false;
    out = rows.front();
    return true;
}

// ---- Users ----

bool FileSyncDataManager::addNewRecordInUsersTable() {
    NamedLockGuard guard(dbLock);
    if (!isOpenLocked()) return false;
    const SqlColumnMap columns = {{"user_account_type", utf8(currentUser.accountType)},
                                  {"user_email", utf8(currentUser.email)},
                                  {"user_id", utf8(currentUser.userId)}};
    bool ok = dbWrapper->insertOrReplaceMap(columns, "users");
    const wchar_t* message =
        L"Not able to add record in Users table. Error code : %d, and Error msg : %ls";
    return finishWrite(ok, message);
}

bool FileSyncDataManager::hasUserRecord() {
    NamedLockGuard guard(dbLock);
    if (!isOpenLocked()) return false;
    SqlCells cells;
    return dbWrapper->select("user_email", {{"user_id", utf8(currentUser.userId)}}, "users", cells,
                             kEquals);
}

bool FileSyncDataManager::getCloudAndUserForPath(const std::string& path, std::string& cloudId,
                                                 std::string& userId) {
    NamedLockGuard guard(dbLock);
    if (!isOpenLocked()) return false;
    std::vector<std::string> rows;
    const int status = dbWrapper->query(
        rows,
        "SELECT cloud_id, user_id FROM user_bucket_mapping WHERE bucket_id = (SELECT bucket_id "
        "FROM folders WHERE path ='%q')",
        path);
    if (status != SQLITE_OK || rows.size() < 2) return false;
    cloudId = rows[0];
    userId = rows[1];
    return true;
}

bool FileSyncDataManager::getUserInfoForPath(const std::wstring& path, std::wstring& cloudId,
                                             std::wstring& email, std::wstring& accountType,
                                             std::wstring& userId) {
    NamedLockGuard guard(dbLock);
    if (!isOpenLocked()) return false;
    std::string cloud;
    std::string user;
    if (!getCloudAndUserForPath(utf8(path), cloud, user)) return false;
    std::vector<std::string> rows;
    const int status = dbWrapper->query(
        rows, "SELECT user_email, user_account_type FROM users WHERE user_id ='%q'", user);
    if (status != SQLITE_OK || rows.size() != 2) return false;
    cloudId = wide(cloud);
    userId = wide(user);
    email = wide(rows[0]);
    accountType = wide(rows[1]);
    return true;
}

bool FileSyncDataManager::isPathOfKnownUser(const std::wstring& path) {
    NamedLockGuard guard(dbLock);
    if (!isOpenLocked()) return false;
    std::string cloud;
    std::string user;
    if (!getCloudAndUserForPath(utf8(path), cloud, user)) return false;
    std::vector<std::string> rows;
    const int status = dbWrapper->query(
        rows, "SELECT user_email, user_account_type FROM users WHERE user_id ='%q'", user);
    return status == SQLITE_OK && !rows.empty();
}

// ---- Clouds of a user ----

namespace {

SqlColumnMap cloudKey(const std::wstring& cloudId, const std::wstring& userId) {
    return {{"cloud_id", utf8(cloudId)}, {"user_id", utf8(userId)}};
}

}  // namespace

bool FileSyncDataManager::getSyncStatus(const std::wstring& cloudId, std::wstring& status) {
    NamedLockGuard guard(dbLock);
    if (!isOpenLocked()) return false;
    std::string value;
    if (!readFirstCell("sync_status", cloudKey(cloudId, currentUser.userId), "user_bucket_mapping",
                       value)) {
        logKeyedFailure(
            L"Not able to get the sync status from local db for key (%ls). Error msg - "
            L"%ls",
            cloudId);
        return false;
    }
    status = wide(value);
    return true;
}

bool FileSyncDataManager::setSyncStatus(const std::wstring& cloudId, const std::wstring& status) {
    NamedLockGuard guard(dbLock);
    if (!isOpenLocked()) return false;
    bool ok =
        dbWrapper->update({{"sync_status", utf8(status)}}, cloudKey(cloudId, currentUser.userId),
                          "user_bucket_mapping", kEquals);
    const wchar_t* message =
        L"Not able to insert sync status in local db. Error code - %d, and Error msg - %ls";
    return finishWrite(ok, message);
}

bool FileSyncDataManager::getCloudName(const std::wstring& cloudId, std::wstring& name) {
    NamedLockGuard guard(dbLock);
    if (!isOpenLocked()) return false;
    std::string value;
    if (!readFirstCell("cloud_name", cloudKey(cloudId, currentUser.userId), "user_bucket_mapping",
                       value)) {
        logKeyedFailure(
            L"Not able to get the cloud name from local db for key (%ls). Error msg - "
            L"%ls",
            cloudId);
        return false;
    }
    name = wide(value);
    return true;
}

bool FileSyncDataManager::setCloudName(const std::wstring& cloudId, const std::wstring& name) {
    NamedLockGuard guard(dbLock);
    if (!isOpenLocked()) return false;
    bool ok = dbWrapper->update({{"cloud_name", utf8(name)}}, cloudKey(cloudId, currentUser.userId),
                                "user_bucket_mapping", kEquals);
    const wchar_t* message =
        L"Not able to insert cloudName in local db. Error code - %d, and Error msg - %ls";
    return finishWrite(ok, message);
}

bool FileSyncDataManager::getFavorite(const std::wstring& cloudId, std::wstring& favorite) {
    NamedLockGuard guard(dbLock);
    if (!isOpenLocked()) return false;
    std::string value;
    if (!readFirstCell("favorite", cloudKey(cloudId, currentUser.userId), "user_bucket_mapping",
                       value)) {
        logKeyedFailure(
            L"Not able to get the favorite from local db for cloudID (%ls). Error msg "
            L"- %ls",
            cloudId);
        return false;
    }
    favorite = wide(value);
    return true;
}

bool FileSyncDataManager::setFavorite(const std::wstring& cloudId, const std::wstring& favorite) {
    NamedLockGuard guard(dbLock);
    if (!isOpenLocked()) return false;
    bool ok =
        dbWrapper->update({{"favorite", utf8(favorite)}}, cloudKey(cloudId, currentUser.userId),
                          "user_bucket_mapping", kEquals);
    auto log = [&] {
        const SqliteDBWrapper& db = dbWrapper->db();
        dbLog(kLogError,
              L"Not able to update favorite in local db for cloudID = %ls. Error code - %d, and "
              L"Error msg - %ls",
              cloudId, db.getResultCode(), wide(db.getErrorMessage()));
    };
    if (!ok) log();
    if (!commitChanges()) {
        if (ok) log();
        ok = false;
    }
    return ok;
}

bool FileSyncDataManager::getBucketIdForUserIdAndCloudID(const std::wstring& userId,
                                                         const std::wstring& cloudId,
                                                         std::wstring& bucketId) {
    NamedLockGuard guard(dbLock);
    if (!isOpenLocked()) return false;
    dbLog(kLogInfo, L"Inside getBucketIdForUserIdAndCloudID");
    std::vector<std::string> rows;
    if (!dbWrapper->selectRows("bucket_id", cloudKey(cloudId, userId), "user_bucket_mapping", rows,
                               kEquals)) {
        logKeyedFailure(
            L"Not able to get the Bucket Id from local db for key (%ls). Error msg - %ls", userId);
        return false;
    }
    if (rows.empty()) {
        dbLog(kLogError, L"Sql output is empty");
        return false;
    }
    bucketId = wide(rows.front());
    return true;
}

bool FileSyncDataManager::setBucketIdForUserIdAndCloudID(const std::wstring& userId,
                                                         const std::wstring& cloudId,
                                                         const std::wstring& bucketId) {
    NamedLockGuard guard(dbLock);
    if (!isOpenLocked()) return false;
    dbLog(kLogInfo, L"Inside setBucketIdForUserIdAndCloudID");
    bool ok = dbWrapper->update({{"bucket_id", utf8(bucketId)}}, cloudKey(cloudId, userId),
                                "user_bucket_mapping", kEquals);
    const wchar_t* message =
        L"Not able to set the bucket id for requested user in local db. Error code - %d, and Error "
        L"msg - %ls";
    return finishWrite(ok, message);
}

bool FileSyncDataManager::getCloudNameAndPath(const std::wstring& cloudId, std::wstring& path,
                                              std::wstring& name) {
    NamedLockGuard guard(dbLock);
    if (!isOpenLocked()) return false;
    const std::string cloud = utf8(cloudId);
    const std::string user = utf8(currentUser.userId);
    std::vector<std::string> names;
    int status = dbWrapper->query(
        names, "SELECT cloud_name FROM user_bucket_mapping WHERE cloud_id='%q' AND user_id='%q'",
        cloud, user);
    if (status != SQLITE_OK || names.size() != 1) return false;
    name = wide(names.front());
    std::vector<std::string> paths;
    status = dbWrapper->query(paths,
                              "SELECT path FROM folders WHERE bucket_id = (SELECT bucket_id FROM "
                              "user_bucket_mapping WHERE cloud_id='%q' AND user_id='%q')",
                              cloud, user);
    if (status != SQLITE_OK || paths.size() != 1) return false;
    path = wide(paths.front());
    return true;
}

// ---- Sync folders ----

bool FileSyncDataManager::getSyncFolderPath(const std::wstring& cloudId, std::wstring& path) {
    NamedLockGuard guard(dbLock);
    if (!isOpenLocked()) return false;
    std::wstring bucketId;
    // The bucket lookup logs its own failure.
    if (!getBucketIdForUserIdAndCloudID(currentUser.userId, cloudId, bucketId)) return false;
    std::string value;
    if (!readFirstCell("path", {{"bucket_id", utf8(bucketId)}}, "folders", value)) {
        logKeyedFailure(
            L"Not able to get the sync folder location from local db for key (%ls). "
            L"Error msg - %ls",
            cloudId);
        return false;
    }
    path = wide(value);
    return true;
}

bool FileSyncDataManager::setSyncFolderPath(const std::wstring& cloudId, const std::wstring& path) {
    NamedLockGuard guard(dbLock);
    if (!isOpenLocked()) return false;
    std::wstring bucketId;
    if (!getBucketIdForUserIdAndCloudID(currentUser.userId, cloudId, bucketId)) return false;
    bool ok = dbWrapper->update({{"path", utf8(path)}}, {{"bucket_id", utf8(bucketId)}}, "folders",
                                kEquals);
    const wchar_t* message =
        L"Not able to set the sync folder location in local db. Error code - %d, and Error msg - "
        L"%ls";
    return finishWrite(ok, message);
}

bool FileSyncDataManager::setSyncFolderPathForUser(const std::wstring& userId,
                                                   const std::wstring& cloudId,
                                                   const std::wstring& path) {
    NamedLockGuard guard(dbLock);
    if (!isOpenLocked()) return false;
    std::wstring bucketId;
    if (!getBucketIdForUserIdAndCloudID(userId, cloudId, bucketId)) return false;
    bool ok = dbWrapper->update({{"path", utf8(path)}}, {{"bucket_id", utf8(bucketId)}}, "folders",
                                kEquals);
    const wchar_t* message =
        L"Not able to set the sync folder location for requested user in local db. Error code - "
        L"%d, and Error msg - %ls";
    return finishWrite(ok, message);
}

bool FileSyncDataManager::getFirstSyncFolderPathForUser(std::wstring& path) {
    NamedLockGuard guard(dbLock);
    if (!isOpenLocked()) return false;
    std::vector<std::string> rows;
    const int status = dbWrapper->query(rows,
                                        "SELECT path FROM folders WHERE bucket_id = (SELECT "
                                        "bucket_id FROM user_bucket_mapping where user_id ='%q')",
                                        utf8(currentUser.userId));
    if (status != SQLITE_OK || rows.empty()) return false;
    path = wide(rows.front());
    return true;
}

bool FileSyncDataManager::getBucketIdForPath(const std::wstring& path, std::wstring& bucketId) {
    NamedLockGuard guard(dbLock);
    if (!isOpenLocked()) return false;
    dbLog(kLogInfo, L"Inside getBucketIdForPath");
    std::vector<std::string> rows;
    if (!dbWrapper->selectRows("bucket_id", {{"path", utf8(path)}}, "folders", rows, kEquals)) {
        logKeyedFailure(
            L"Not able to get the Bucket Id from local db for key (%ls). Error msg - %ls", path);
        return false;
    }
    if (rows.empty()) {
        dbLog(kLogError, L"Sql output is empty");
        return false;
    }
    bucketId = wide(rows.front());
    return true;
}

bool FileSyncDataManager::getPathForBucketId(const std::wstring& bucketId, std::wstring& path) {
    NamedLockGuard guard(dbLock);
    if (!isOpenLocked()) return false;
    dbLog(kLogInfo, L"Inside getPathForBucketId");
    std::vector<std::string> rows;
    if (!dbWrapper->selectRows("path", {{"bucket_id", utf8(bucketId)}}, "folders", rows, kEquals)) {
        logKeyedFailure(L"Not able to get the path from local db for key (%ls). Error msg - %ls",
                        bucketId);
        return false;
    }
    if (rows.empty()) {
        dbLog(kLogError, L"Sql output is empty");
        return false;
    }
    path = wide(rows.front());
    return true;
}

bool FileSyncDataManager::setPathForBucketId(const std::wstring& bucketId,
                                             const std::wstring& path) {
    NamedLockGuard guard(dbLock);
    if (!isOpenLocked()) return false;
    dbLog(kLogInfo, L"Inside setPathForBucketId");
    bool ok = dbWrapper->update({{"path", utf8(path)}}, {{"bucket_id", utf8(bucketId)}}, "folders",
                                kEquals);
    const wchar_t* message =
        L"Not able to set the sync folder location for bucket id in local db. Error code - %d, and "
        L"Error msg - %ls";
    return finishWrite(ok, message);
}

bool FileSyncDataManager::addNewRecordInBucketTable(const std::wstring& bucketId,
                                                    const std::wstring& path) {
    NamedLockGuard guard(dbLock);
    if (!isOpenLocked()) return false;
    dbLog(kLogInfo, L"Inside addNewRecordInBucketTable");
    bool ok = dbWrapper->insertOrReplaceMap({{"bucket_id", utf8(bucketId)}, {"path", utf8(path)}},
                                            "folders");
    const wchar_t* message =
        L"Not able to add record in bucket table. Error code : %d, and Error msg : %ls";
    return finishWrite(ok, message);
}

bool FileSyncDataManager::deleteRecordsForPath(const std::wstring& path) {
    NamedLockGuard guard(dbLock);
    if (!isOpenLocked()) return false;
    std::wstring bucketId;
    if (!getBucketIdForPath(path, bucketId)) {
        // A lookup that failed is not the same as a path without records.
        const int code = dbWrapper->db().getResultCode();
        if (code != SqliteDBWrapper::kNoCells && code != SQLITE_OK) return false;
        commitChanges();
        dbWrapper->exec("VACUUM");
        return true;
    }
    const SqlColumnMap where = {{"bucket_id", utf8(bucketId)}};
    // Both deletes or neither: the first one must not wait for somebody
    // else's commit when the second fails.
    if (!dbWrapper->deleteRows(where, "user_bucket_mapping", kEquals)) {
        dbLog(kLogInfo, L"Unable to delete record from user_bucket_mapping table for path - %ls",
              path);
        rollBackChanges();
        return false;
    }
    if (!dbWrapper->deleteRows(where, "folders", kEquals)) {
        dbLog(kLogInfo, L"Unable to delete record from folder table for path - %ls", path);
        rollBackChanges();
        return false;
    }
    if (!commitChanges()) {
        dbLog(kLogInfo, L"Unable to delete record from folder table for path - %ls", path);
        return false;
    }
    dbWrapper->exec("VACUUM");
    return true;
}

// ---- Custom folder locations ----

bool FileSyncDataManager::addCustomFolderLocation(const std::wstring& cloudId,
                                                  const std::wstring& path) {
    NamedLockGuard guard(dbLock);
    if (!isOpenLocked()) return false;
    bool ok = addNewRecordInCustomFolderLocationsTableHelper(utf8(cloudId),
                                                             utf8(currentUser.userId), utf8(path));
    if (!commitChanges()) {
        if (ok) {
            logStatementFailure(
                kLogError,
                L"Not able to add record in Custom Folder table. Error code : %d, and Error msg : "
                L"%ls");
        }
        ok = false;
    }
    return ok;
}

bool FileSyncDataManager::addNewRecordInCustomFolderLocationsTableHelper(const std::string& cloudId,
                                                                         const std::string& userId,
                                                                         const std::string& path) {
    NamedLockGuard guard(dbLock);
    if (!isOpenLocked()) return false;
    if (cloudId.empty() || userId.empty() || path.empty()) {
        dbLog(kLogError,
              L"addNewRecordInCustomFolderLocationsTableHelper: Cannot insert empty data in DB. "
              L"Input cloudID = %ls, userID = %ls, syncFolderPath = %ls",
              wide(cloudId), wide(userId), wide(path));
        return false;
    }
    const bool ok = dbWrapper->insertOrReplaceMap(
        {{"cloud_id", cloudId}, {"path", path}, {"user_id", userId}}, "custom_folder_locations");
    if (!ok) {
        logStatementFailure(
            kLogError,
            L"Not able to add record in Custom Folder table. Error code : %d, and Error msg : %ls");
    }
    return ok;
}

bool FileSyncDataManager::getCustomFolderLocation(const std::wstring& cloudId, std::wstring& path) {
    NamedLockGuard guard(dbLock);
    if (!isOpenLocked()) return false;
    std::vector<std::string> rows;
    const int status = dbWrapper->query(
        rows, "SELECT path FROM  custom_folder_locations WHERE cloud_id='%q' AND user_id='%q'",
        utf8(cloudId), utf8(currentUser.userId));
    if (status != SQLITE_OK || rows.empty()) return false;
    path = wide(rows.front());
    return true;
}

bool FileSyncDataManager::deleteCustomFolderLocation(const std::wstring& cloudId) {
    NamedLockGuard guard(dbLock);
    if (!isOpenLocked()) return false;
    if (!dbWrapper->deleteRows(cloudKey(cloudId, currentUser.userId), "custom_folder_locations",
                               kEquals) ||
        !commitChanges()) {
        dbLog(kLogInfo, L"Unable to delete record for cloudID - %ls", cloudId);
        rollBackChanges();
        return false;
    }
    dbWrapper->exec("VACUUM");
    return true;
}

// ---- Global data ----

bool FileSyncDataManager::getLastActiveUserId(std::wstring& userId) {
    NamedLockGuard guard(dbLock);
    if (!isOpenLocked()) return false;
    std::vector<std::string> rows;
    const int status =
        dbWrapper->query(rows, "SELECT value FROM global_data WHERE key ='active_userID'");
    if (status != SQLITE_OK || rows.empty()) return false;
    userId = wide(rows.front());
    return true;
}
