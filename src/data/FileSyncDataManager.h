#pragma once

// The panel's database manager: owns the connection to "filesync.db", builds,
// adopts and upgrades the file, and answers the panel's questions about
// users, clouds, buckets, sync folders, custom folder locations and
// favourites. One object, kept by the panel processor.
//
// Every operation takes dbLock first and only then checks that the database
// is open, so a shut-down on another thread never frees the connection under
// a running statement. Values go to the SQLite layer as they are: they are
// bound as parameters, never spliced into SQL text (so nothing is escaped
// by hand).
//
// Threads: any thread may call any operation, several at once. dbLock is
// re-entrant and held for the whole of each table operation, its commit
// included, so each is atomic against the others. The operations that also
// rename folders on disk (the last group) take it step by step, so another
// thread's work may come between their steps. Only the operations that say
// so send to the host; they must be called with no lock held that a handler
// takes.
//
// Failure: nothing throws. A bool operation answers false: silently when the
// database is not open (before initDatabase, after it failed, after
// shutDownDatabase), or when a statement fails, logged with SQLite's code and
// text unless the operation is marked quiet. A read leaves its out values
// untouched when it fails; a failed single-statement write changes nothing.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "applet/AnalyticsEventData.h"
#include "data/SqliteDBWrapper.h"
#include "data/TqeCloudInfo.h"
#include "data/UserProfile.h"
#include "utils/NamedLock.h"

class FileSyncDataManager {
  public:
    static constexpr const wchar_t* kDbLockId = L"WEXO.FILES.BL.DB.LOCK.ID";
    static constexpr int kLatestSchemaVersion = 6;

    // Hands an analytics event to whoever sends them (the panel processor).
    using AnalyticsSender = std::function<void(const AnalyticsEventData&)>;

    // Groups the writes its thread makes while it lives into one
    // transaction, committed when it ends, so that a message writing many
    // rows writes and syncs the journal once. Each write still succeeds or
    // is undone alone; a write from another thread meanwhile commits what
    // the group holds so far, as it would have been committed anyway.
    // Groups nest on their thread; one made on another thread while a group
    // is open does nothing. A null manager makes an empty group.
    class WriteBatch {
      public:
        // Destroyed on the thread that made it. A manager without an open
        // database makes an empty group.
        explicit WriteBatch(FileSyncDataManager* manager);
        // Commits the group; a commit that fails is logged and rolled back.
        ~WriteBatch();
        WriteBatch(const WriteBatch&) = delete;
        WriteBatch& operator=(const WriteBatch&) = delete;

      private:
        FileSyncDataManager* manager_;
    };
    // Lets a test make every group empty, so that each write commits on its
    // own and another connection sees every state the writes pass through.
    // Any thread; groups made earlier keep grouping.
    static void setWriteGroupingForTesting(bool on) {
        writeGrouping.store(on, std::memory_order_relaxed);
    }

    // Makes no connection: every operation fails until initDatabase.
    explicit FileSyncDataManager(int busyTimeoutMs = SqliteDBWrapper::kDefaultBusyTimeoutMs);
    // No operation may be running on another thread.
    ~FileSyncDataManager();
    FileSyncDataManager(const FileSyncDataManager&) = delete;
    FileSyncDataManager& operator=(const FileSyncDataManager&) = delete;

    // The sender is called outside dbLock, on the thread whose operation
    // raised the event; without one, events are dropped.
    void setAnalyticsSender(AnalyticsSender sender);
    // The user whose rows the "current user" operations read and write
    // (empty until sign-in, so they find nothing).
    void setCurrentUser(const UserProfile& user);
    UserProfile getCurrentUser();

    // Schema, versions and recovery.
    // Fills the statement lists of the fresh layout and of each upgrade
    // step; called before initDatabase.
    void buildSchemaStatements();
    // Opens "filesync.db", making it, adopting the sync engine's older file
    // or upgrading an older layout as needed; a damaged file is deleted and
    // made again (a file that does not open or upgrade is reported as a
    // "WEXO_FILES_SYNC_ERROR" event). True at once when it succeeded before
    // and no shut-down came since. False, leaving the manager without a
    // database, when the data folder is not known, the file cannot be used
    // now (busy, read-only, disk full: it is kept for the next start) or it
    // cannot be made again. Sends its events to the host after letting
    // dbLock go.
    bool initDatabase();
    // The steps initDatabase runs, on the connection as it stands (public
    // for tests). False on failure, with code the failing SQLite result;
    // each step's statements run in one transaction, so a failed step leaves
    // the file as it was.
    bool createFreshSchema();
    bool migrateLegacyDatabase(int& code);
    // False, code SQLITE_OK, for a version without a step.
    bool applySchemaStep(int version, int& code);
    // False with SQLITE_CORRUPT when the file records no readable version.
    bool upgradeSchemaToLatest(int& code);
    // Under the local application data folder; kept once worked out. Empty
    // while that folder is not known.
    std::wstring getDatabasePath();
    // The sync engine's older database, adopted on the first start; empty
    // when the application data folder is not known. Takes no lock.
    std::wstring getLegacyDatabasePath();
    // Closes the connection (operations then fail until it is opened again)
    // and deletes the file and its journal; true when the file is gone.
    bool deleteDatabaseFiles();

    // For code outside the manager that runs a statement of its own: under
    // dbLock, when the database is open, runs it and commits what it wrote.
    // False when the database is not open or the statement failed.
    template <typename... Args>
    bool runStatement(SqlFormat<Args...> format, Args&&... args) {
        NamedLockGuard guard(dbLock);
        if (!isOpenLocked()) return false;
        const int rc = dbWrapper->executeFormattedQuery(format, std::forward<Args>(args)...);
        const bool committed = commitChanges();
        return rc == SQLITE_OK && committed;
    }
    // The shut-down: under dbLock, commits an open transaction, closes the
    // connection and forgets the wrapper; from then on every operation fails.
    // A commit that fails is not reported.
    void shutDownDatabase();
    // True from a successful initDatabase until the connection is closed.
    bool isDatabaseOpen();

    // Users.
    // Inserts or replaces the current user's row (id, e-mail, account type).
    bool addNewRecordInUsersTable();
    // Whether the current user has a row; quiet.
    bool hasUserRecord();
    // The cloud and user whose sync folder is at path (UTF-8); quiet.
    bool getCloudAndUserForPath(const std::string& path, std::string& cloudId, std::string& userId);
    // The same, with that user's e-mail and account type; false, quiet, also
    // when the user has no row.
    bool getUserInfoForPath(const std::wstring& path, std::wstring& cloudId, std::wstring& email,
                            std::wstring& accountType, std::wstring& userId);
    // Whether path is the sync folder of a user with a row; quiet.
    bool isPathOfKnownUser(const std::wstring& path);

    // Clouds of a user: the current user's row of the cloud, except where a
    // user id is given. A read fails (logged) when the row is missing.
    bool getSyncStatus(const std::wstring& cloudId, std::wstring& status);
    bool setSyncStatus(const std::wstring& cloudId, const std::wstring& status);
    bool getCloudName(const std::wstring& cloudId, std::wstring& name);
    bool setCloudName(const std::wstring& cloudId, const std::wstring& name);
    bool getFavorite(const std::wstring& cloudId, std::wstring& favorite);
    bool setFavorite(const std::wstring& cloudId, const std::wstring& favorite);
    bool getBucketIdForUserIdAndCloudID(const std::wstring& userId, const std::wstring& cloudId,
                                        std::wstring& bucketId);
    bool setBucketIdForUserIdAndCloudID(const std::wstring& userId, const std::wstring& cloudId,
                                        const std::wstring& bucketId);
    // The cloud's name and the path of its sync folder; quiet. The name is
    // handed out even when the folder is missing.
    bool getCloudNameAndPath(const std::wstring& cloudId, std::wstring& path, std::wstring& name);

    // Sync folders, reached through the cloud's bucket. A cloud without a
    // bucket fails (logged) and writes nothing.
    bool getSyncFolderPath(const std::wstring& cloudId, std::wstring& path);
    bool setSyncFolderPath(const std::wstring& cloudId, const std::wstring& path);
    bool setSyncFolderPathForUser(const std::wstring& userId, const std::wstring& cloudId,
                                  const std::wstring& path);
    // The sync folder of one of the current user's clouds, the first the
    // database gives; quiet.
    bool getFirstSyncFolderPathForUser(std::wstring& path);
    // These two: a missing row fails, logged as "Sql output is empty".
    bool getBucketIdForPath(const std::wstring& path, std::wstring& bucketId);
    bool getPathForBucketId(const std::wstring& bucketId, std::wstring& path);
    bool setPathForBucketId(const std::wstring& bucketId, const std::wstring& path);
    // Inserts or replaces the bucket's folder row.
    bool addNewRecordInBucketTable(const std::wstring& bucketId, const std::wstring& path);
    // Forgets the bucket of the folder at path, its cloud rows with it, in
    // one commit, then compacts the file. True also when path has no bucket;
    // false, with nothing deleted, when the lookup or a delete fails.
    bool deleteRecordsForPath(const std::wstring& path);

    // Custom folder locations: the parent folder the user chose for a
    // cloud's sync folder, for the current user.
    bool addCustomFolderLocation(const std::wstring& cloudId, const std::wstring& path);
    // The insert without its commit, for writes of several rows that commit
    // once; refuses (logged) an empty value.
    bool addNewRecordInCustomFolderLocationsTableHelper(const std::string& cloudId,
                                                        const std::string& userId,
                                                        const std::string& path);
    // Quiet.
    bool getCustomFolderLocation(const std::wstring& cloudId, std::wstring& path);
    // Then compacts the file; true also when the cloud had none.
    bool deleteCustomFolderLocation(const std::wstring& cloudId);

    // Global data.
    // The user last recorded as active (empty in a fresh file); quiet.
    bool getLastActiveUserId(std::wstring& userId);

    // Cloud records, default sync folders and bucket changes (defined with
    // the folder operations they drive). Each stops at its first failing
    // step with false and that step's log line; what the steps before it
    // wrote or renamed stays.
    //
    // For each of the current user's clouds (id to name): a new cloud gets
    // its row and default folder; a known one whose name changed, or whose
    // folder lacks its default name, is renamed on disk and recorded so.
    // One commit for all of them.
    bool updateCurrentUserCloudsData(const std::map<std::wstring, std::wstring>& clouds);
    // Records a cloud of the current user and its sync folder at path (its
    // default place when empty), after clearing the path of whatever else
    // stands there. False, with nothing of the cloud recorded, for an empty
    // cloud id or a path that cannot be cleared. The public cloud's folder
    // row waits for its bucket (updateBucketIdForCurrentUser).
    bool addNewRecordInFolderTable(const std::wstring& cloudId, const std::wstring& cloudName,
                                   const std::wstring& path, const std::wstring& syncStatus);
    // Clears path of a known user's sync folder: the folder is renamed and
    // its new path recorded, the current user's (with forCurrentUser) to its
    // cloud's right name, true at once when it has that name already, any
    // other after its owner's e-mail. With no known owner: true exactly when
    // nothing exists at path.
    bool renameSyncFolderForAccountType(const std::wstring& path, bool forCurrentUser);
    // Gives the current user's public cloud the bucket "<bucketId>_<public
    // cloud id>", moving its folder row and folder to it; a cloud still
    // waiting for its first bucket gets one named after the user when
    // bucketId is empty. True when there is nothing to do, the database not
    // open and a cloud without a row included. Sends its start and success
    // events to the host.
    bool updateBucketIdForCurrentUser(const std::wstring& bucketId);

  private:
    using StatementList = std::vector<std::string>;

    // dbLock must be held.
    bool isOpenLocked() const REQUIRES(dbLock);
    // After a write: commits the transaction the write opened. A commit that
    // fails is rolled back, so nothing is left pending for a later commit.
    bool commitChanges() REQUIRES(dbLock);
    // After a failed multi-statement write: undoes what it did so far.
    void rollBackChanges() REQUIRES(dbLock);
    // Commits the open transaction; one that fails is rolled back.
    bool commitTransaction() REQUIRES(dbLock);
    // Compacts the file, or, inside a group of writes (where it cannot run),
    // once the group has committed.
    void vacuum() REQUIRES(dbLock);
    bool beginBatch() EXCLUDES(dbLock);
    void endBatch() EXCLUDES(dbLock);
    bool runFreshSchema(int& code);
    // Runs a statement list in one transaction; code is the failing result.
    bool runStatementList(const StatementList& statements, int& code, bool severeLog)
        REQUIRES(dbLock);
    // Decides what a failure to use the file means: damage is rebuilt,
    // anything else keeps the file and leaves the panel without a database.
    bool recoverFromFailure(int code, const std::wstring& path) REQUIRES(dbLock);
    // Checks after a start that the tables can be read; rebuilds a file that
    // lacks one.
    bool verifyTables(const std::wstring& path) REQUIRES(dbLock);
    // Sends at once; never called with dbLock held.
    void sendAnalyticsEvent(const AnalyticsEventData& event);
    void closeAndForgetWrapper() REQUIRES(dbLock);
    // The body of initDatabase.
    bool openDatabase() REQUIRES(dbLock);
    // Reports the failure (deferred until dbLock is let go), deletes the
    // file and builds a fresh one at path; true when the fresh database is
    // open.
    bool recreateDatabase(int code, const std::wstring& path) REQUIRES(dbLock);
    // Logs a failing statement with the wrapper's code and text, after key
    // when the format names one first.
    void logStatementFailure(int level, const wchar_t* format, const std::wstring* key = nullptr)
        REQUIRES(dbLock);
    // Commits a write; logs the failure format once when the write or the
    // commit failed, and answers whether both succeeded.
    bool finishWrite(bool ok, const wchar_t* failureFormat, const std::wstring* key = nullptr)
        REQUIRES(dbLock);
    void logKeyedFailure(const wchar_t* format, const std::wstring& key) REQUIRES(dbLock);
    // The first cell of column; a failure or a NULL cell logs format with key.
    bool readValue(const std::string& column, const SqlColumnMap& where, const std::string& table,
                   const wchar_t* failureFormat, const std::wstring& key, std::wstring& out)
        REQUIRES(dbLock);
    // One column of the current user's row for a cloud, read or written
    // under dbLock.
    bool readCloudColumn(const std::string& column, const std::wstring& cloudId,
                         const wchar_t* failureFormat, std::wstring& out);
    bool writeCloudColumn(const std::string& column, const std::wstring& cloudId,
                          const std::wstring& value, const wchar_t* failureFormat,
                          bool cloudIdFirst = false);
    // Under dbLock: logs insideLog, reads the first cell of column; a
    // failure logs format with key, an empty answer "Sql output is empty".
    bool selectSingleValue(const wchar_t* insideLog, const std::string& column,
                           const SqlColumnMap& where, const std::string& table,
                           const wchar_t* failureFormat, const std::wstring& key,
                           std::wstring& out);
    bool setSyncFolderPathOf(const std::wstring& userId, const std::wstring& cloudId,
                             const std::wstring& path, const wchar_t* failureFormat);
    // The cloud and user owning path, and that user's e-mail and account type.
    bool queryUserOfPath(const std::wstring& path, std::string& cloudId, std::string& userId,
                         std::vector<std::string>& userCells) REQUIRES(dbLock);

    std::unique_ptr<SqliteDBWrapper> dbWrapper GUARDED_BY(dbLock);
    UserProfile currentUser GUARDED_BY(dbLock);
    std::atomic<bool> initialized{false};
    StatementList freshSchemaStatements;
    StatementList schemaStep1Statements;
    std::vector<StatementList> schemaSteps;
    StatementList schemaStep2Statements;
    StatementList schemaStep3Statements;
    StatementList schemaStep4Statements;
    StatementList schemaStep5Statements;
    StatementList schemaStep6Statements;
    std::wstring dbPath;
    NamedLock dbLock{kDbLockId};
    // The open group of writes, under dbLock: its depth, its thread, and
    // whether a compaction waits for its commit.
    int batchDepth GUARDED_BY(dbLock) = 0;
    std::thread::id batchOwner GUARDED_BY(dbLock);
    bool vacuumPending GUARDED_BY(dbLock) = false;
    static inline std::atomic<bool> writeGrouping{true};
    int busyTimeoutMs;
    AnalyticsSender analyticsSender GUARDED_BY(dbLock);
    // Events raised under dbLock, sent once initDatabase has let it go.
    std::vector<AnalyticsEventData> deferredAnalyticsEvents GUARDED_BY(dbLock);
};
