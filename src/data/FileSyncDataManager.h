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
        explicit WriteBatch(FileSyncDataManager* manager);
        ~WriteBatch();
        WriteBatch(const WriteBatch&) = delete;
        WriteBatch& operator=(const WriteBatch&) = delete;

      private:
        FileSyncDataManager* manager_;
    };
    // Lets a test make every group empty, so that each write commits on its
    // own and another connection sees every state the writes pass through.
    static void setWriteGroupingForTesting(bool on) {
        writeGrouping.store(on, std::memory_order_relaxed);
    }

    explicit FileSyncDataManager(int busyTimeoutMs = SqliteDBWrapper::kDefaultBusyTimeoutMs);
    ~FileSyncDataManager();
    FileSyncDataManager(const FileSyncDataManager&) = delete;
    FileSyncDataManager& operator=(const FileSyncDataManager&) = delete;

    void setAnalyticsSender(AnalyticsSender sender);
    void setCurrentUser(const UserProfile& user);
    UserProfile getCurrentUser();

    // Schema, versions and recovery.
    void buildSchemaStatements();
    bool initDatabase();
    bool createFreshSchema();
    bool migrateLegacyDatabase(int& code);
    bool applySchemaStep(int version, int& code);
    bool upgradeSchemaToLatest(int& code);
    std::wstring getDatabasePath();
    // The sync engine's older database, adopted on the first start.
    std::wstring getLegacyDatabasePath();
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
    void shutDownDatabase();
    bool isDatabaseOpen();

    // Users.
    bool addNewRecordInUsersTable();
    bool hasUserRecord();
    bool getCloudAndUserForPath(const std::string& path, std::string& cloudId, std::string& userId);
    bool getUserInfoForPath(const std::wstring& path, std::wstring& cloudId, std::wstring& email,
                            std::wstring& accountType, std::wstring& userId);
    bool isPathOfKnownUser(const std::wstring& path);

    // Clouds of a user.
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
    bool getCloudNameAndPath(const std::wstring& cloudId, std::wstring& path, std::wstring& name);

    // Sync folders.
    bool getSyncFolderPath(const std::wstring& cloudId, std::wstring& path);
    bool setSyncFolderPath(const std::wstring& cloudId, const std::wstring& path);
    bool setSyncFolderPathForUser(const std::wstring& userId, const std::wstring& cloudId,
                                  const std::wstring& path);
    bool getFirstSyncFolderPathForUser(std::wstring& path);
    bool getBucketIdForPath(const std::wstring& path, std::wstring& bucketId);
    bool getPathForBucketId(const std::wstring& bucketId, std::wstring& path);
    bool setPathForBucketId(const std::wstring& bucketId, const std::wstring& path);
    bool addNewRecordInBucketTable(const std::wstring& bucketId, const std::wstring& path);
    bool deleteRecordsForPath(const std::wstring& path);

    // Custom folder locations.
    bool addCustomFolderLocation(const std::wstring& cloudId, const std::wstring& path);
    bool addNewRecordInCustomFolderLocationsTableHelper(const std::string& cloudId,
                                                        const std::string& userId,
                                                        const std::string& path);
    bool getCustomFolderLocation(const std::wstring& cloudId, std::wstring& path);
    bool deleteCustomFolderLocation(const std::wstring& cloudId);

    // Global data.
    bool getLastActiveUserId(std::wstring& userId);

    // Cloud records, default sync folders and bucket changes (defined with
    // the folder operations they drive).
    bool updateCurrentUserCloudsData(const std::map<std::wstring, std::wstring>& clouds);
    bool addNewRecordInFolderTable(const std::wstring& cloudId, const std::wstring& cloudName,
                                   const std::wstring& path, const std::wstring& syncStatus);
    bool renameSyncFolderForAccountType(const std::wstring& path, bool forCurrentUser);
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
