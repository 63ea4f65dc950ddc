// The panel database's everyday reads and writes: users, the clouds of a
// user, sync folders, custom folder locations and global data. Each takes
// dbLock, then checks that the database is open; each write commits what it
// did, or undoes it.

#include "applet/Logging.h"
#include "data/FileSyncDataManager.h"
#include "utils/StringUtils.h"

namespace {

// Runs the single-row reads and writes on the manager's one SQLite connection. Public operations
// take dbLock, check that the database is open and pass through a few shared helpers to the
// wrapper; as the lock is re-entrant, they can call one another. Writes end in commitChanges,
// mostly by way of finishWrite: it commits at once, or inside a WriteBatch leaves the commit to
// endBatch. The wrapper keeps the last result code and text, which the log lines read, so a
// failure must be logged before another statement runs, or its result saved and put back.
constexpr const wchar_t* kComponent = L"FileSyncDataManager";
constexpr const char* kEquals = " = ";

template <typename... Args>
void dbLog(int level, const wchar_t* format, const Args&... args) {
    hostLog(level, kComponent, L"", format, args...);
}

std::string utf8(const std::wstring& text) { return StringUtils::toUTF8String(text); }

// The cloud comes first, while several callers take the user id first; both are wide strings, so a
// swap would compile. Both columns are needed because several users may have a row for the same
// cloud.
SqlColumnMap cloudKey(const std::wstring& cloudId, const std::wstring& userId) {
    return {{"cloud_id", utf8(cloudId)}, {"user_id", utf8(userId)}};
}

// The first cell of a formatted query, when it succeeded with at least one.
bool takeFirstCell(int status, const std::vector<std::string>& rows, std::wstring& out) {
    if (status != SQLITE_OK || rows.empty()) return false;
    // The vector is flat, one entry per cell, so the front is the first column of the first row.
    out = StringUtils::fromUTF8String(rows.front());
    return true;
}

constexpr const wchar_t* kCustomFolderFailure =
    L"Not able to add record in Custom Folder table. Error code : %d, and Error msg : %ls";

}  // namespace

void FileSyncDataManager::setCurrentUser(const UserProfile& user) {
    NamedLockGuard guard(dbLock);
    currentUser = user;
}

UserProfile FileSyncDataManager::getCurrentUser() {
    NamedLockGuard guard(dbLock);
    // The copy is made before the guard lets go, so a caller with several steps keeps one user
    // throughout, even when another signs in meanwhile.
    return currentUser;
}

bool FileSyncDataManager::commitChanges() {
    if (!dbWrapper || !dbWrapper->isOpen()) {
        if (dbWrapper) dbWrapper->setErrorMessage("db is not initialized");
        return false;
    }
    SqliteDBWrapper& db = *dbWrapper;
    // Autocommit on means that no transaction is open. A COMMIT would then fail, although there is
    // nothing left to save.
    if (db.isAutocommit()) return true;
    if (batchDepth > 0) {
        // Makes the finished write part of the group, so that undoing a later failed write cannot
        // reach back to it.
        db.releaseWriteSavepoint();
        // The group's own writes wait for its end; anybody else's are
        // committed now, with what the group wrote before them.
        if (std::this_thread::get_id() == batchOwner) return true;
        // Example: the group's thread wrote rows 1 and 2, then another thread writes row 3. This
        // commit saves all three, and the BEGIN below opens a new transaction in which the group's
        // row 4 waits for endBatch.
        const bool ok = commitTransaction();
        if (db.isOpen() && db.isAutocommit()) db.executeStatement("BEGIN", nullptr);
        return ok;
    }
    return commitTransaction();
}

// Needs an open transaction, which the callers check first. On failure nothing stays pending, and
// the wrapper holds the commit's own error, not that of the rollback.
bool FileSyncDataManager::commitTransaction() {
    SqliteDBWrapper& db = *dbWrapper;
    if (db.executeStatement("COMMIT", nullptr) == SQLITE_OK) return true;
    // Keep the failure's code and text for the caller's log line.
    const int code = db.getResultCode();
    const std::string text = db.getErrorMessage();
    // A commit that fails because the file is busy leaves the transaction open, while some other
    // errors have already ended it; a ROLLBACK would then be an error itself.
    if (!db.isAutocommit()) db.executeStatement("ROLLBACK", nullptr);
    // Code 5 with "database is locked" becomes "database is locked (commit failed, code 5)", so
    // the log tells a failed commit from a failed statement.
    db.restoreResult(code, text + " (commit failed, code " + std::to_string(code) + ")");
    return false;
}

void FileSyncDataManager::rollBackChanges() {
    if (!dbWrapper) return;
    SqliteDBWrapper& db = *dbWrapper;
    if (!db.isOpen() || db.isAutocommit()) return;
    // The undo below runs statements of its own, which would replace the result of the write that
    // failed.
    const int code = db.getResultCode();
    const std::string text = db.getErrorMessage();
    // Inside a group only the failed write is undone, never the group.
    if (batchDepth > 0) {
        // Goes back to the savepoint of the current write. A full ROLLBACK here would also drop
        // the group's earlier writes, whose callers were already told that they succeeded.
        db.rollBackWriteSavepoint();
    } else {
        db.executeStatement("ROLLBACK", nullptr);
    }
    db.restoreResult(code, text);
}

// SQLite refuses VACUUM inside a transaction, and a group keeps one open. Several requests in one
// group end in a single run.
void FileSyncDataManager::vacuum() {
    if (batchDepth > 0) {
        vacuumPending = true;
        return;
    }
    dbWrapper->executeFormattedQuery("VACUUM");
}

// The pointer is kept only when beginBatch answered true, so the destructor calls endBatch exactly
// for groups that were counted. Switching grouping off while a group lives therefore does not
// upset batchDepth.
FileSyncDataManager::WriteBatch::WriteBatch(FileSyncDataManager* manager)
    : manager_(manager != nullptr && writeGrouping.load(std::memory_order_relaxed) &&
                       manager->beginBatch()
                   ? manager
                   : nullptr) {}

FileSyncDataManager::WriteBatch::~WriteBatch() {
    if (manager_ != nullptr) manager_->endBatch();
}

bool FileSyncDataManager::beginBatch() {
    NamedLockGuard guard(dbLock);
    if (!isOpenLocked()) return false;
    // The depth belongs to one thread. Another thread's group is refused, not joined, and its
    // writes go through the foreign-thread branch of commitChanges.
    if (batchDepth > 0 && batchOwner != std::this_thread::get_id()) return false;
    // Only the outermost group opens the transaction: depth 0 to 1 runs BEGIN, 1 to 2 just counts.
    // On the way back 2 to 1 returns early and 1 to 0 commits.
    if (batchDepth++ == 0) {
        batchOwner = std::this_thread::get_id();
        SqliteDBWrapper& db = *dbWrapper;
        // With a savepoint for each write, a failed one can be undone by itself while the group's
        // transaction stays open.
        db.setSavepointPerWrite(true);
        // A transaction may already be open from a write not yet committed; the group then takes
        // it over, since SQLite does not nest BEGIN.
        if (db.isAutocommit()) db.executeStatement("BEGIN", nullptr);
    }
    return true;
}

void FileSyncDataManager::endBatch() {
    NamedLockGuard guard(dbLock);
    if (--batchDepth > 0) return;
    batchOwner = std::thread::id();
    // A shut-down meanwhile committed and closed the connection.
    if (!isOpenLocked()) return;
    SqliteDBWrapper& db = *dbWrapper;
    db.setSavepointPerWrite(false);
    // A write made without its own commitChanges, such as a bare call of
    // addNewRecordInCustomFolderLocationsTableHelper, may have left its savepoint open; its row
    // goes into the group's commit.
    db.releaseWriteSavepoint();
    if (!db.isAutocommit() && !commitTransaction()) {
        logStatementFailure(kLogError,
                            L"Not able to commit the grouped writes. Error code : %d, and Error "
                            L"msg : %ls");
    }
    // Comes after the commit, because the compaction needs the transaction closed. The flag is
    // cleared first, so the next group starts without a request.
    if (vacuumPending) {
        vacuumPending = false;
        dbWrapper->executeFormattedQuery("VACUUM");
    }
}

// The format must match the call: with a key it takes the key, then the code as %d and the text as
// %ls; without one, just the code and the text.
void FileSyncDataManager::logStatementFailure(int level, const wchar_t* format,
                                              const std::wstring* key) {
    const SqliteDBWrapper& db = *dbWrapper;
    if (key != nullptr) {
        dbLog(level, format, *key, db.getResultCode(),
              StringUtils::fromUTF8String(db.getErrorMessage()));
    } else {
        dbLog(level, format, db.getResultCode(), StringUtils::fromUTF8String(db.getErrorMessage()));
    }
}

bool FileSyncDataManager::finishWrite(bool ok, const wchar_t* failureFormat,
                                      const std::wstring* key) {
    // Logged before the commit, which would replace the wrapper's code and text.
    if (!ok) logStatementFailure(kLogError, failureFormat, key);
    // Runs after a failed write too, so that no transaction or savepoint stays open behind it. The
    // check of ok below keeps one failure from being logged twice.
    if (!commitChanges()) {
        if (ok) logStatementFailure(kLogError, failureFormat, key);
        return false;
    }
    return ok;
}

// These formats take the key and the text but no result code, unlike those of logStatementFailure.
void FileSyncDataManager::logKeyedFailure(const wchar_t* format, const std::wstring& key) {
    dbLog(kLogError, format, key, StringUtils::fromUTF8String(dbWrapper->getErrorMessage()));
}

bool FileSyncDataManager::readValue(const std::string& column, const SqlColumnMap& where,
                                    const std::string& table, const wchar_t* failureFormat,
                                    const std::wstring& key, std::wstring& out) {
    std::vector<std::string> rows;
    // A failed statement and an answer without cells share one log line here; selectSingleValue
    // tells the two apart.
    if (!dbWrapper->selectRows(column, where, table, rows, kEquals) || rows.empty()) {
        logKeyedFailure(failureFormat, key);
        return false;
    }
    out = StringUtils::fromUTF8String(rows.front());
    return true;
}

bool FileSyncDataManager::readCloudColumn(const std::string& column, const std::wstring& cloudId,
                                          const wchar_t* failureFormat, std::wstring& out) {
    NamedLockGuard guard(dbLock);
    if (!isOpenLocked()) return false;
    // The user id is read under the same lock as the query, so a change of user cannot fall
    // between them.
    return readValue(column, cloudKey(cloudId, currentUser.userId), "user_bucket_mapping",
                     failureFormat, cloudId, out);
}

bool FileSyncDataManager::writeCloudColumn(const std::string& column, const std::wstring& cloudId,
                                           const std::wstring& value, const wchar_t* failureFormat,
                                           bool cloudIdFirst) {
    NamedLockGuard guard(dbLock);
    if (!isOpenLocked()) return false;
    const bool ok =
        dbWrapper->update({{column, utf8(value)}}, cloudKey(cloudId, currentUser.userId),
                          "user_bucket_mapping", kEquals);
    // The flag must agree with the format: set, the id is the first argument; otherwise the format
    // starts with the result code.
    return finishWrite(ok, failureFormat, cloudIdFirst ? &cloudId : nullptr);
}

bool FileSyncDataManager::selectSingleValue(const wchar_t* insideLog, const std::string& column,
                                            const SqlColumnMap& where, const std::string& table,
                                            const wchar_t* failureFormat, const std::wstring& key,
                                            std::wstring& out) {
    NamedLockGuard guard(dbLock);
    if (!isOpenLocked()) return false;
    // Logged after the open check, so a closed database stays silent.
    dbLog(kLogInfo, insideLog);
    std::vector<std::string> rows;
    if (!dbWrapper->selectRows(column, where, table, rows, kEquals)) {
        logKeyedFailure(failureFormat, key);
        return false;
    }
    // The statement worked but found nothing, so there is no SQLite error to show and the caller's
    // format is not used.
    if (rows.empty()) {
        dbLog(kLogError, L"Sql output is empty");
        return false;
    }
    out = StringUtils::fromUTF8String(rows.front());
    return true;
}

// ---- Users ----

bool FileSyncDataManager::addNewRecordInUsersTable() {
    NamedLockGuard guard(dbLock);
    if (!isOpenLocked()) return false;
    const SqlColumnMap columns = {{"user_account_type", utf8(currentUser.accountType)},
                                  {"user_email", utf8(currentUser.email)},
                                  {"user_id", utf8(currentUser.userId)}};
    // Replaces a row that is already there, so updateCurrentUserCloudsData can call this once for
    // each cloud of a new user.
    bool ok = dbWrapper->insertOrReplaceMap(columns, "users");
    const wchar_t* message =
        L"Not able to add record in Users table. Error code : %d, and Error msg : %ls";
    return finishWrite(ok, message);
}

bool FileSyncDataManager::hasUserRecord() {
    NamedLockGuard guard(dbLock);
    if (!isOpenLocked()) return false;
    // Filled by the select but not used; its answer alone decides.
    SqlCells cells;
    return dbWrapper->select("user_email", {{"user_id", utf8(currentUser.userId)}}, "users", cells,
                             kEquals);
}

bool FileSyncDataManager::getCloudAndUserForPath(const std::string& path, std::string& cloudId,
                                                 std::string& userId) {
    NamedLockGuard guard(dbLock);
    if (!isOpenLocked()) return false;
    std::vector<std::string> rows;
    // Goes from path to bucket in folders, then from bucket to cloud and user in the mapping. The
    // path is bound just as it was given, so callers must spell it as it was recorded.
    const int status = dbWrapper->queryBoundRows(
        rows,
        "SELECT cloud_id, user_id FROM user_bucket_mapping WHERE bucket_id = (SELECT bucket_id "
        "FROM folders WHERE path = ?)",
        {path});
    // A bucket shared by two users gives four cells: cloud, user, cloud, user. The first pair is
    // taken and the rest ignored.
    if (status != SQLITE_OK || rows.size() < 2) return false;
    cloudId = rows[0];
    userId = rows[1];
    return true;
}

bool FileSyncDataManager::queryUserOfPath(const std::wstring& path, std::string& cloudId,
                                          std::string& userId,
                                          std::vector<std::string>& userCells) {
    if (!getCloudAndUserForPath(utf8(path), cloudId, userId)) return false;
    // True says only that the query ran: a user without a row gives true with no cells, so both
    // callers look at the cells as well.
    return dbWrapper->queryBoundRows(
               userCells, "SELECT user_email, user_account_type FROM users WHERE user_id = ?",
               {userId}) == SQLITE_OK;
}

bool FileSyncDataManager::getUserInfoForPath(const std::wstring& path, std::wstring& cloudId,
                                             std::wstring& email, std::wstring& accountType,
                                             std::wstring& userId) {
    NamedLockGuard guard(dbLock);
    if (!isOpenLocked()) return false;
    std::string cloud;
    std::string user;
    std::vector<std::string> rows;
    // Two cells mean exactly one users row. The out values are set after this check, so a failure
    // at any point leaves them all untouched.
    if (!queryUserOfPath(path, cloud, user, rows) || rows.size() != 2) return false;
    cloudId = StringUtils::fromUTF8String(cloud);
    userId = StringUtils::fromUTF8String(user);
    email = StringUtils::fromUTF8String(rows[0]);
    accountType = StringUtils::fromUTF8String(rows[1]);
    return true;
}

bool FileSyncDataManager::isPathOfKnownUser(const std::wstring& path) {
    NamedLockGuard guard(dbLock);
    if (!isOpenLocked()) return false;
    std::string cloud;
    std::string user;
    std::vector<std::string> rows;
    return queryUserOfPath(path, cloud, user, rows) && !rows.empty();
}

// ---- Clouds of a user ----

bool FileSyncDataManager::getSyncStatus(const std::wstring& cloudId, std::wstring& status) {
    return readCloudColumn(
        "sync_status", cloudId,
        L"Not able to get the sync status from local db for key (%ls). Error msg - %ls", status);
}

bool FileSyncDataManager::setSyncStatus(const std::wstring& cloudId, const std::wstring& status) {
    return writeCloudColumn(
        "sync_status", cloudId, status,
        L"Not able to insert sync status in local db. Error code - %d, and Error msg - %ls");
}

bool FileSyncDataManager::getCloudName(const std::wstring& cloudId, std::wstring& name) {
    return readCloudColumn(
        "cloud_name", cloudId,
        L"Not able to get the cloud name from local db for key (%ls). Error msg - %ls", name);
}

bool FileSyncDataManager::setCloudName(const std::wstring& cloudId, const std::wstring& name) {
    return writeCloudColumn(
        "cloud_name", cloudId, name,
        L"Not able to insert cloudName in local db. Error code - %d, and Error msg - %ls");
}

bool FileSyncDataManager::getFavorite(const std::wstring& cloudId, std::wstring& favorite) {
    return readCloudColumn(
        "favorite", cloudId,
        L"Not able to get the favorite from local db for cloudID (%ls). Error msg - %ls", favorite);
}

bool FileSyncDataManager::setFavorite(const std::wstring& cloudId, const std::wstring& favorite) {
    // The last argument is true because this format names the cloud id before the code and the
    // text.
    return writeCloudColumn("favorite", cloudId, favorite,
                            L"Not able to update favorite in local db for cloudID = %ls. Error "
                            L"code - %d, and Error msg - %ls",
                            true);
}

bool FileSyncDataManager::getBucketIdForUserIdAndCloudID(const std::wstring& userId,
                                                         const std::wstring& cloudId,
                                                         std::wstring& bucketId) {
    // The failure line is keyed by the user id, not the cloud id.
    return selectSingleValue(
        L"Inside getBucketIdForUserIdAndCloudID", "bucket_id", cloudKey(cloudId, userId),
        "user_bucket_mapping",
        L"Not able to get the Bucket Id from local db for key (%ls). Error msg - %ls", userId,
        bucketId);
}

// The user id comes from the caller, so updateBucketIdForCurrentUser keeps writing to the user it
// started with even if the current user changes on the way.
bool FileSyncDataManager::setBucketIdForUserIdAndCloudID(const std::wstring& userId,
                                                         const std::wstring& cloudId,
                                                         const std::wstring& bucketId) {
    NamedLockGuard guard(dbLock);
    if (!isOpenLocked()) return false;
    dbLog(kLogInfo, L"Inside setBucketIdForUserIdAndCloudID");
    return finishWrite(dbWrapper->update({{"bucket_id", utf8(bucketId)}}, cloudKey(cloudId, userId),
                                         "user_bucket_mapping", kEquals),
                       L"Not able to set the bucket id for requested user in local db. Error code "
                       L"- %d, and Error msg - %ls");
}

bool FileSyncDataManager::getCloudNameAndPath(const std::wstring& cloudId, std::wstring& path,
                                              std::wstring& name) {
    NamedLockGuard guard(dbLock);
    if (!isOpenLocked()) return false;
    const std::string cloud = utf8(cloudId);
    const std::string user = utf8(currentUser.userId);
    std::vector<std::string> names;
    int status = dbWrapper->queryBoundRows(
        names, "SELECT cloud_name FROM user_bucket_mapping WHERE cloud_id = ? AND user_id = ?",
        {cloud, user});
    if (status != SQLITE_OK || names.size() != 1) return false;
    // Set before the folder is looked up, so a false answer may still come with a new name while
    // path keeps its old value.
    name = StringUtils::fromUTF8String(names.front());
    std::vector<std::string> paths;
    status =
        dbWrapper->queryBoundRows(paths,
                                  "SELECT path FROM folders WHERE bucket_id = (SELECT bucket_id "
                                  "FROM user_bucket_mapping WHERE cloud_id = ? AND user_id = ?)",
                                  {cloud, user});
    if (status != SQLITE_OK || paths.size() != 1) return false;
    path = StringUtils::fromUTF8String(paths.front());
    return true;
}

// ---- Sync folders ----

bool FileSyncDataManager::getSyncFolderPath(const std::wstring& cloudId, std::wstring& path) {
    NamedLockGuard guard(dbLock);
    if (!isOpenLocked()) return false;
    std::wstring bucketId;
    // The bucket lookup logs its own failure.
    if (!getBucketIdForUserIdAndCloudID(currentUser.userId, cloudId, bucketId)) return false;
    return readValue("path", {{"bucket_id", utf8(bucketId)}}, "folders",
                     L"Not able to get the sync folder location from local db for key (%ls). "
                     L"Error msg - %ls",
                     cloudId, path);
}

bool FileSyncDataManager::setSyncFolderPathOf(const std::wstring& userId,
                                              const std::wstring& cloudId, const std::wstring& path,
                                              const wchar_t* failureFormat) {
    NamedLockGuard guard(dbLock);
    if (!isOpenLocked()) return false;
    std::wstring bucketId;
    if (!getBucketIdForUserIdAndCloudID(userId, cloudId, bucketId)) return false;
    // The path belongs to the bucket, not to the cloud row: every user whose row has the same
    // bucket sees the change.
    return finishWrite(dbWrapper->update({{"path", utf8(path)}}, {{"bucket_id", utf8(bucketId)}},
                                         "folders", kEquals),
                       failureFormat);
}

bool FileSyncDataManager::setSyncFolderPath(const std::wstring& cloudId, const std::wstring& path) {
    // Taken here although the helper takes it too: currentUser.userId is passed by reference and
    // must not change until the helper has finished with it.
    NamedLockGuard guard(dbLock);
    return setSyncFolderPathOf(
        currentUser.userId, cloudId, path,
        L"Not able to set the sync folder location in local db. Error code - %d, and Error msg - "
        L"%ls");
}

bool FileSyncDataManager::setSyncFolderPathForUser(const std::wstring& userId,
                                                   const std::wstring& cloudId,
                                                   const std::wstring& path) {
    return setSyncFolderPathOf(userId, cloudId, path,
                               L"Not able to set the sync folder location for requested user in "
                               L"local db. Error code - %d, and Error msg - %ls");
}

bool FileSyncDataManager::getFirstSyncFolderPathForUser(std::wstring& path) {
    NamedLockGuard guard(dbLock);
    if (!isOpenLocked()) return false;
    std::vector<std::string> rows;
    // Used as a single value, the inner query gives one bucket, and without an ORDER BY which one
    // is not defined when the user has several clouds. The folder operations need just the parent
    // of this path, and use the profile folder when nothing is found.
    const int status =
        dbWrapper->queryBoundRows(rows,
                                  "SELECT path FROM folders WHERE bucket_id = (SELECT "
                                  "bucket_id FROM user_bucket_mapping where user_id = ?)",
                                  {utf8(currentUser.userId)});
    return takeFirstCell(status, rows, path);
}

bool FileSyncDataManager::getBucketIdForPath(const std::wstring& path, std::wstring& bucketId) {
    // After a false answer the wrapper must still hold this select's result code, because
    // deleteRecordsForPath reads it.
    return selectSingleValue(
        L"Inside getBucketIdForPath", "bucket_id", {{"path", utf8(path)}}, "folders",
        L"Not able to get the Bucket Id from local db for key (%ls). Error msg - %ls", path,
        bucketId);
}

bool FileSyncDataManager::getPathForBucketId(const std::wstring& bucketId, std::wstring& path) {
    // updateBucketIdForCurrentUser uses this to ask whether a bucket has a folder, so the "Sql
    // output is empty" line also appears when nothing is wrong.
    return selectSingleValue(
        L"Inside getPathForBucketId", "path", {{"bucket_id", utf8(bucketId)}}, "folders",
        L"Not able to get the path from local db for key (%ls). Error msg - %ls", bucketId, path);
}

bool FileSyncDataManager::setPathForBucketId(const std::wstring& bucketId,
                                             const std::wstring& path) {
    NamedLockGuard guard(dbLock);
    if (!isOpenLocked()) return false;
    dbLog(kLogInfo, L"Inside setPathForBucketId");
    return finishWrite(dbWrapper->update({{"path", utf8(path)}}, {{"bucket_id", utf8(bucketId)}},
                                         "folders", kEquals),
                       L"Not able to set the sync folder location for bucket id in local db. Error "
                       L"code - %d, and Error msg - %ls");
}

bool FileSyncDataManager::addNewRecordInBucketTable(const std::wstring& bucketId,
                                                    const std::wstring& path) {
    NamedLockGuard guard(dbLock);
    if (!isOpenLocked()) return false;
    dbLog(kLogInfo, L"Inside addNewRecordInBucketTable");
    // Works for a new bucket and for one that already has a row, whereas setPathForBucketId is an
    // update and adds no row.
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
        const int code = dbWrapper->getResultCode();
        // These two codes mean that the select ran and found no bucket, which counts as success.
        // With any other code it is unknown whether records exist, so the answer is false.
        if (code != SqliteDBWrapper::kNoCells && code != SQLITE_OK) return false;
        // Ends a transaction that may still be open, since the compaction could not run inside
        // one.
        commitChanges();
        vacuum();
        return true;
    }
    // Matching by bucket alone removes the cloud rows of all users who share it, not just those of
    // the current user.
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
    // No rollBackChanges is needed here: commitTransaction has already undone both deletes when
    // the commit fails.
    if (!commitChanges()) {
        dbLog(kLogInfo, L"Unable to delete record from folder table for path - %ls", path);
        return false;
    }
    vacuum();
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
        // The helper has logged a failed or refused insert itself, so just a failed commit is
        // reported here.
        if (ok) logStatementFailure(kLogError, kCustomFolderFailure);
        ok = false;
    }
    return ok;
}

bool FileSyncDataManager::addNewRecordInCustomFolderLocationsTableHelper(const std::string& cloudId,
                                                                         const std::string& userId,
                                                                         const std::string& path) {
    NamedLockGuard guard(dbLock);
    if (!isOpenLocked()) return false;
    // An empty user id is what the current user has before sign-in, so a location chosen then is
    // refused and not stored under nobody's name.
    if (cloudId.empty() || userId.empty() || path.empty()) {
        dbLog(kLogError,
              L"addNewRecordInCustomFolderLocationsTableHelper: Cannot insert empty data in DB. "
              L"Input cloudID = %ls, userID = %ls, syncFolderPath = %ls",
              StringUtils::fromUTF8String(cloudId), StringUtils::fromUTF8String(userId),
              StringUtils::fromUTF8String(path));
        return false;
    }
    // A location already recorded for this cloud and user is replaced. Until the caller commits or
    // its group ends, the row is pending and can still be undone.
    const bool ok = dbWrapper->insertOrReplaceMap(
        {{"cloud_id", cloudId}, {"path", path}, {"user_id", userId}}, "custom_folder_locations");
    if (!ok) logStatementFailure(kLogError, kCustomFolderFailure);
    return ok;
}

bool FileSyncDataManager::getCustomFolderLocation(const std::wstring& cloudId, std::wstring& path) {
    NamedLockGuard guard(dbLock);
    if (!isOpenLocked()) return false;
    std::vector<std::string> rows;
    // Finding nothing is normal for a cloud without a chosen location and is not logged;
    // updateBucketIdForCurrentUser then uses the profile folder.
    const int status = dbWrapper->queryBoundRows(
        rows, "SELECT path FROM custom_folder_locations WHERE cloud_id = ? AND user_id = ?",
        {utf8(cloudId), utf8(currentUser.userId)});
    return takeFirstCell(status, rows, path);
}

bool FileSyncDataManager::deleteCustomFolderLocation(const std::wstring& cloudId) {
    NamedLockGuard guard(dbLock);
    if (!isOpenLocked()) return false;
    // The commit is tried only when the delete worked; either failure ends in the same branch.
    if (!dbWrapper->deleteRows(cloudKey(cloudId, currentUser.userId), "custom_folder_locations",
                               kEquals) ||
        !commitChanges()) {
        dbLog(kLogInfo, L"Unable to delete record for cloudID - %ls", cloudId);
        // After a failed delete this undoes what is open. After a failed commit outside a group
        // the transaction is already gone, and the call returns without doing anything.
        rollBackChanges();
        return false;
    }
    vacuum();
    return true;
}

// ---- Global data ----

bool FileSyncDataManager::getLastActiveUserId(std::wstring& userId) {
    NamedLockGuard guard(dbLock);
    if (!isOpenLocked()) return false;
    std::vector<std::string> rows;
    const int status =
        dbWrapper->queryRows(rows, "SELECT value FROM global_data WHERE key ='active_userID'");
    // A row with an empty value still answers true with an empty id, so callers must check the id
    // as well as the result.
    return takeFirstCell(status, rows, userId);
}
