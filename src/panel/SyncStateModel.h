#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "panel/LocalizedTextTable.h"
#include "panel/SyncStateTexts.h"
#include "platform/ThreadSafety.h"

// The panel's reading of what the sync engine is doing for a cloud.
enum BrindleState : std::int32_t {
    BrindleStateNone = -1,
    BrindleStateSignedOut = 0,
    BrindleStateSignedIn = 1,
    BrindleStateSyncing = 2,
    BrindleStateSyncError = 3,
    BrindleStateSyncItemError = 4,
    BrindleStateSyncRemoteQuotaError = 5,
    BrindleStateSyncLocalQuotaError = 6,
    BrindleStateSyncLocalError = 7,
    BrindleStateSyncServerError = 8,
    BrindleStateSyncOk = 9,
    BrindleStateOffline = 10,
    BrindleStateWelcome = 11,
    BrindleStateQuotaLimited = 12,
    BrindleStateAuthError = 13,
    BrindleStateAnalyzing = 14,
    BrindleStateNotYetAnalyzed = 15,
    BrindleStateSyncDisabled = 16,
    BrindleStateSyncStopped = 17,
    BrindleStateLocalSpaceLimited = 18,
    BrindleStateGoingOnline = 19,
    BrindleStateOnline = 20,
    BrindleStatePaused = 21,
    BrindleStateStopped = 22,
    BrindleStateSyncNeedsAttention = 23,
    BrindleStateProxyAuthError = 24,
    BrindleStateLocalFolderMissing = 25,
    BrindleStateLocalFolderInaccessible = 26,
    BrindleStateUserBlackListed = 27,
    BrindleStateClientIdNotWhiteListed = 28,
    BrindleStateMigrating = 29,
    BrindleStateJobDoesNotExist = 30,
    BrindleStateDbCorrupt = 31,
    BrindleStateTooManyUsers = 32,
    BrindleStateTooManyJobs = 33,
    BrindleStateLocalPathConflict = 34,
    BrindleStateRemotePathConflict = 35,
    BrindleStateFailure = 36,
};

// What the panel UI shows for a cloud. Single bits, so that a set of states
// can be tested with one mask.
enum WV_STATE : std::int32_t {
    WV_STATE_UNKNOWN = 0,
    WV_STATE_UNDEFINED = 1,
    WV_STATE_NOT_SYNCED = 2,
    WV_STATE_SYNCED = 4,
    WV_STATE_SYNCING = 8,
    WV_STATE_SYNC_PAUSED = 16,
    WV_STATE_SYNC_ERROR = 32,
    WV_STATE_SYNC_OFF = 64,
    WV_STATE_MIGRATING = 128,
    WV_STATE_DISABLED = 256,
    WV_STATE_RESUMING = 512,
};

// One cloud's sync picture; a cloud id met for the first time gets these
// defaults.
struct CloudSyncRecord {
    std::int32_t viewState = WV_STATE_UNDEFINED;
    std::int32_t brindleState = BrindleStateNone;
    // Paths created, moved or overwritten, and paths deleted, since the cloud
    // last reached idle and complete.
    std::list<std::wstring> changedFiles;
    std::list<std::wstring> deletedFiles;
    // Bytes.
    std::int64_t totalSpace = 0;
    std::int64_t usedSpace = 0;
    // Kept with the record's other fields; nothing sets or reads it.
    bool reservedFlag = false;
    // The running sync pass.
    std::int32_t totalFiles = 0;
    std::int32_t filesSynced = 0;
    std::int32_t secondsLeft = 0;
    std::wstring quotaText;
    std::wstring statusText;
    std::wstring percentageText;
};

// The panel's picture of file synchronisation, held by the processor as
// syncState: the sync engine's state names, one record per cloud, and the
// localised UI texts. Copies are allowed; a copy duplicates everything.
//
// The name tables are written only by the constructor and may be read from
// any thread. The records take no lock of their own: whoever owns the model
// guards them (the processor touches them only under its stateLock), and the
// operations below that read or write records expect that guard held. For
// the thread-safety analysis recordsRole stands for that guard.
class SyncStateModel {
  public:
    SyncStateModel();

    mutable platform::LockRole recordsRole;
    std::map<std::wstring, std::int32_t> majorStateTable;
    std::map<std::wstring, std::int32_t> minorStateTable;
    std::map<std::wstring, CloudSyncRecord> cloudRecords GUARDED_BY(recordsRole);

    // A missing cloud id gets a new record. A named function rather than
    // operator[]: clang's analysis does not check the requirement of an
    // overloaded operator against the object it is called on.
    CloudSyncRecord& record(const std::wstring& cloudId) REQUIRES(recordsRole) {
        return cloudRecords[cloudId];
    }

    // A name that is not in its table counts as 0.
    std::int32_t majorStateValue(const std::wstring& name) const;
    std::int32_t minorStateValue(const std::wstring& name) const;

    // Stores the engine state and derives the cloud's view state from it.
    void setBrindleState(const std::wstring& cloudId, BrindleState state, bool isPreferenceOn,
                         const std::wstring& preference) REQUIRES(recordsRole);
    // In [0, 100].
    double GetUsedSpacePercentage(const std::wstring& cloudId) REQUIRES(recordsRole);

    // "Undefined" for a value without a name.
    static const wchar_t* BrindleStateName(std::int32_t state);
    static const wchar_t* ViewStateName(std::int32_t viewState);

    // The localised UI texts, filled once at start-up.
    static std::span<const LocalizedTextKey, kSyncTextCount> textKeys();
    std::wstring text(SyncText id) const { return texts_.text(id); }
    std::wstring text(std::wstring_view name) const { return texts_.text(name); }
    void setText(SyncText id, std::wstring value) { texts_.setText(id, std::move(value)); }

  private:
    LocalizedTextTable<SyncText, kSyncTextCount> texts_;
};
