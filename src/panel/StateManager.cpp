// The sync engine's state pair for a cloud, read as the panel's BrindleState.

#include <cstddef>
#include <list>
#include <mutex>
#include <optional>

#include "applet/Logging.h"
#include "panel/QuillbayBLMessageProcessor.h"

namespace {

// Names this source in log lines; the idle and complete report is the one place here that uses it.
constexpr const wchar_t* kComponent = L"StateManager";

// Major states, as the name tables number them.
constexpr std::uint32_t kMajorDisabled = 0;
// Splits in two when read: "enabled" (2) depends on the cloud's view state, while other minors go
// through kStoppedStates whatever the view shows.
constexpr std::uint32_t kMajorStopped = 1;
constexpr std::uint32_t kMajorSyncing = 2;
// Covers more than success: apart from "complete", the idle minors in kIdleStates stand for item
// and quota errors.
constexpr std::uint32_t kMajorIdle = 3;
constexpr std::uint32_t kMajorError = 4;

// Minor states.
enum Minor : std::int32_t {
    // The numbering has gaps (6, 7 and 13 to 15). A number without a name matches no table entry,
    // so the report is ignored rather than rejected.
    kUnconfigured = 0,
    kDisabled = 1,
    kEnabled = 2,
    kAuth = 3,
    kProxy = 4,
    kConnectivity = 5,
    kDbInconsistent = 8,
    kDbCorrupt = 9,
    kBadServerVer = 10,
    kMemoryFull = 11,
    kAccessDenied = 12,
    kUserBlacklisted = 16,
    kClientIdNotWhitelisted = 17,
    kLocalFolderMissing = 18,
    kLocalFolderInaccessible = 19,
    kStarting = 20,
    kAnalyzing = 21,
    kTransferring = 22,
    kComplete = 23,
    kItemErrors = 24,
    kLocalQuota = 25,
    kRemoteQuota = 26,
    kLocalError = 27,
    kServerError = 28,
    kDoesNotExist = 29,
    kTooManyJobs = 30,
    kTooManyUsers = 31,
    kLocalPathConflict = 32,
    kRemotePathConflict = 33,
    kFailure = 34,
    kProxyAuthBad = 35,
    kTempServerErr = 36,
    // Not the same as kLocalError (27), just as kServerErr (38) differs from kServerError (28).
    // The 27 and 28 pair is matched under the stopped major state and the 37 and 38 pair under the
    // error one, so swapping the names makes the lookup miss.
    kLocalErr = 37,
    kServerErr = 38,
    kUserStop = 39,
    kBadServerErr = 40,
    kDiskFull = 41,
};

// A minor state and the BrindleState it stands for under one major state.
struct MinorMapping {
    // The same number may appear in several tables with different meanings, so a minor state can
    // only be read together with its major state.
    std::int32_t minor;
    BrindleState state;
};

// Why the engine stopped a job ("enabled" is guarded by the view and
// handled apart).
constexpr MinorMapping kStoppedStates[] = {
    {kAuth, BrindleStateAuthError},  // "unauthorized" too
    {kProxy, BrindleStateProxyAuthError},
    {kConnectivity, BrindleStateOffline},
    {kDbCorrupt, BrindleStateDbCorrupt},
    {kAccessDenied, BrindleStateLocalFolderInaccessible},
    {kLocalFolderInaccessible, BrindleStateLocalFolderInaccessible},
    {kUserBlacklisted, BrindleStateUserBlackListed},
    {kClientIdNotWhitelisted, BrindleStateClientIdNotWhiteListed},
    {kLocalFolderMissing, BrindleStateLocalFolderMissing},
    {kLocalError, BrindleStateSyncLocalError},
    {kServerError, BrindleStateSyncServerError},
};

// Other minors under the syncing major state leave the stored state as it was.
constexpr MinorMapping kSyncingStates[] = {
    {kStarting, BrindleStateNotYetAnalyzed},
    {kAnalyzing, BrindleStateAnalyzing},
    {kTransferring, BrindleStateSyncing},
};

// "complete" is handled apart.
constexpr MinorMapping kIdleStates[] = {
    {kItemErrors, BrindleStateSyncItemError},
    {kLocalQuota, BrindleStateSyncLocalQuotaError},  // "local_folder_not_empty" too
    {kRemoteQuota, BrindleStateSyncRemoteQuotaError},
};

// Many minors share one state: 8 and 9 both give BrindleStateDbCorrupt, and five different ones
// give BrindleStateSyncServerError. The meaning of kLocalQuota (25) depends on the major state:
// here it gives BrindleStateLocalSpaceLimited, under idle BrindleStateSyncLocalQuotaError.
constexpr MinorMapping kErrorStates[] = {
    {kAuth, BrindleStateAuthError},
    {kConnectivity, BrindleStateOffline},
    {kDbInconsistent, BrindleStateDbCorrupt},
    {kDbCorrupt, BrindleStateDbCorrupt},
    {kBadServerVer, BrindleStateSyncServerError},
    {kTempServerErr, BrindleStateSyncServerError},
    {kServerErr, BrindleStateSyncServerError},
    {kUserStop, BrindleStateSyncServerError},
    {kBadServerErr, BrindleStateSyncServerError},
    {kMemoryFull, BrindleStateLocalSpaceLimited},
    {kLocalQuota, BrindleStateLocalSpaceLimited},
    {kAccessDenied, BrindleStateLocalFolderInaccessible},
    {kLocalFolderInaccessible, BrindleStateLocalFolderInaccessible},
    {kUserBlacklisted, BrindleStateUserBlackListed},
    {kClientIdNotWhitelisted, BrindleStateClientIdNotWhiteListed},
    {kLocalFolderMissing, BrindleStateLocalFolderMissing},
    {kDoesNotExist, BrindleStateJobDoesNotExist},
    {kTooManyJobs, BrindleStateTooManyJobs},
    {kTooManyUsers, BrindleStateTooManyUsers},
    {kLocalPathConflict, BrindleStateLocalPathConflict},
    {kRemotePathConflict, BrindleStateRemotePathConflict},
    {kFailure, BrindleStateFailure},
    {kProxyAuthBad, BrindleStateProxyAuthError},
    {kLocalErr, BrindleStateSyncLocalError},
    {kDiskFull, BrindleStateQuotaLimited},
};

// The state a minor state stands for; nothing when it is ignored.
template <std::size_t N>
std::optional<BrindleState> lookUp(const MinorMapping (&table)[N], std::int32_t minor) {
    // The first match wins, so a minor listed twice in one table would never reach its second
    // entry.
    for (const MinorMapping& entry : table) {
        if (entry.minor == minor) return entry.state;
    }
    // An empty result makes the callers return false without touching the record; it is not an
    // error.
    return std::nullopt;
}

}  // namespace

// Stores without looking at the view state, and takes the panel state lock itself. It returns true
// so that callers can pass its result on as "a state was stored".
bool QuillbayBLMessageProcessor::StateManager::store(const std::wstring& cloudId,
                                                     BrindleState state) {
    PanelStateGuard lock(owner_);
    owner_.syncState.record(cloudId).brindleState = state;
    return true;
}

// Returns true when the pair led to a stored state and false when it was ignored, in which case
// the cloud's earlier state stands. For example, major 2 with minor 22 stores BrindleStateSyncing,
// while major 2 with minor 24 stores nothing.
bool QuillbayBLMessageProcessor::StateManager::mapToBrindleState(const std::wstring& cloudId,
                                                                 std::uint32_t major,
                                                                 std::int32_t minor) {
    switch (major) {
        case kMajorDisabled:
        case kMajorStopped: {
            // A cloud whose UI shows an error or a pause keeps its state when
            // the engine merely reports that its job is unconfigured,
            // disabled or enabled. The test and the store are one step, so a
            // view change on another thread cannot slip in between.
            PanelStateGuard lock(owner_);
            // The reference is read and written under the lock above, so it must not be used
            // beyond this block.
            CloudSyncRecord& record = owner_.syncState.record(cloudId);
            const std::int32_t view = record.viewState;
            std::optional<BrindleState> state;
            if (major == kMajorDisabled) {
                // Only an error view blocks this case; a paused view does not. With a paused
                // cloud, the pair 0 and 0 stores BrindleStateWelcome, but 0 and 1 keeps the old
                // state.
                if (minor == kUnconfigured) {
                    if (view != WV_STATE_SYNC_ERROR) state = BrindleStateWelcome;
                } else if (minor == kDisabled) {
                    if (view != WV_STATE_SYNC_ERROR && view != WV_STATE_SYNC_PAUSED)
                        state = BrindleStateWelcome;
                }
            } else if (minor == kEnabled) {
                if (view != WV_STATE_SYNC_PAUSED && view != WV_STATE_SYNC_ERROR)
                    state = BrindleStateWelcome;
            } else {
                // These are reasons for a stop, so they replace the state even when the view shows
                // a pause or an error.
                state = lookUp(kStoppedStates, minor);
            }
            // Reached with no state when the view blocked the change or when the minor has no
            // meaning here, such as 3 under the disabled major state.
            if (!state) return false;
            record.brindleState = *state;
            return true;
        }
        case kMajorSyncing:
            if (auto state = lookUp(kSyncingStates, minor)) return store(cloudId, *state);
            return false;
        case kMajorIdle:
            // Handles the idle minors in general, not only "complete".
            return onIdleComplete(cloudId, minor);
        case kMajorError:
            return mapErrorSubState(cloudId, minor);
        default:
            return false;
    }
}

// Idle errors only change the state. Only "complete" also hands over the changed files and marks
// the cloud as having finished a sync.
bool QuillbayBLMessageProcessor::StateManager::onIdleComplete(const std::wstring& cloudId,
                                                              std::int32_t minor) {
    if (minor != kComplete) {
        if (auto state = lookUp(kIdleStates, minor)) return store(cloudId, *state);
        return false;
    }

    hostLog(kLogWarning, kComponent, L"", L"Received idle+complete state from brindle");
    // The state lock is taken and released inside this call, before the file list's lock is taken,
    // so the two are not nested here.
    store(cloudId, BrindleStateSyncOk);
    std::list<LocalFileOperation> changed;
    {
        NamedLockGuard guard(owner_.recentlyChangedFilesLock);
        std::list<LocalFileOperation>& list = owner_.recentlyChangedFiles[cloudId];
        // Empties the shared list while its lock is held. Files added later wait for the next
        // completion, and a repeated report with no new files shows no notification.
        changed.swap(list);
        owner_.idleCompleteByCloud[cloudId] = true;
    }
    // Runs after the lock is released and works on the local list, so showing the notification
    // does not hold up threads that add files.
    if (!changed.empty()) owner_.showFileOperationTrayNotification(cloudId, std::move(changed));
    return true;
}

// A minor not in the table, such as 24, returns false and keeps the earlier state; 41 stores
// BrindleStateQuotaLimited.
bool QuillbayBLMessageProcessor::StateManager::mapErrorSubState(const std::wstring& cloudId,
                                                                std::int32_t minor) {
    if (auto state = lookUp(kErrorStates, minor)) return store(cloudId, *state);
    return false;
}
