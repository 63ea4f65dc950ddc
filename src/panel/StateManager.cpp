// The sync engine's state pair for a cloud, read as the panel's BrindleState.

#include <list>
#include <mutex>

#include "applet/Logging.h"
#include "panel/QuillbayBLMessageProcessor.h"

namespace {

constexpr const wchar_t* kComponent = L"StateManager";

// Major states, as the name tables number them.
constexpr std::uint32_t kMajorDisabled = 0;
constexpr std::uint32_t kMajorStopped = 1;
constexpr std::uint32_t kMajorSyncing = 2;
constexpr std::uint32_t kMajorIdle = 3;
constexpr std::uint32_t kMajorError = 4;

// Minor states.
enum Minor : std::int32_t {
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
    kLocalErr = 37,
    kServerErr = 38,
    kUserStop = 39,
    kBadServerErr = 40,
    kDiskFull = 41,
};

}  // namespace

bool QuillbayBLMessageProcessor::StateManager::store(const std::wstring& cloudId,
                                                     BrindleState state) {
    std::lock_guard lock(owner_.stateLock);
    owner_.syncState[cloudId].brindleState = state;
    return true;
}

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
            std::lock_guard lock(owner_.stateLock);
            CloudSyncRecord& record = owner_.syncState[cloudId];
            const std::int32_t view = record.viewState;
            bool welcome = false;
            if (major == kMajorDisabled) {
                if (minor == kUnconfigured) {
                    welcome = view != WV_STATE_SYNC_ERROR;
                } else if (minor == kDisabled) {
                    welcome = view != WV_STATE_SYNC_ERROR && view != WV_STATE_SYNC_PAUSED;
                } else {
                    return false;
                }
                if (!welcome) return false;
                record.brindleState = BrindleStateWelcome;
                return true;
            }
            BrindleState state;
            switch (minor) {
                case kEnabled:
                    if (view == WV_STATE_SYNC_PAUSED || view == WV_STATE_SYNC_ERROR) return false;
                    state = BrindleStateWelcome;
                    break;
                case kAuth:
                    state = BrindleStateAuthError;
                    break;
                case kProxy:
                    state = BrindleStateProxyAuthError;
                    break;
                case kConnectivity:
                    state = BrindleStateOffline;
                    break;
                case kDbCorrupt:
                    state = BrindleStateDbCorrupt;
                    break;
                case kAccessDenied:
                case kLocalFolderInaccessible:
                    state = BrindleStateLocalFolderInaccessible;
                    break;
                case kUserBlacklisted:
                    state = BrindleStateUserBlackListed;
                    break;
                case kClientIdNotWhitelisted:
                    state = BrindleStateClientIdNotWhiteListed;
                    break;
                case kLocalFolderMissing:
                    state = BrindleStateLocalFolderMissing;
                    break;
                case kLocalError:
                    state = BrindleStateSyncLocalError;
                    break;
                case kServerError:
                    state = BrindleStateSyncServerError;
                    break;
                default:
                    return false;
            }
            record.brindleState = state;
            return true;
        }
        case kMajorSyncing:
            switch (minor) {
                case kStarting:
                    return store(cloudId, BrindleStateNotYetAnalyzed);
                case kAnalyzing:
                    return store(cloudId, BrindleStateAnalyzing);
                case kTransferring:
                    return store(cloudId, BrindleStateSyncing);
                default:
                    return false;
            }
        case kMajorIdle:
            return onIdleComplete(cloudId, minor);
        case kMajorError:
            return mapErrorSubState(cloudId, minor);
        default:
            return false;
    }
}

bool QuillbayBLMessageProcessor::StateManager::onIdleComplete(const std::wstring& cloudId,
                                                              std::int32_t minor) {
    switch (minor) {
        case kComplete:
            break;
        case kItemErrors:
            return store(cloudId, BrindleStateSyncItemError);
        case kLocalQuota:
            return store(cloudId, BrindleStateSyncLocalQuotaError);
        case kRemoteQuota:
            return store(cloudId, BrindleStateSyncRemoteQuotaError);
        default:
            return false;
    }

    hostLog(kLogWarning, kComponent, L"", L"Received idle+complete state from brindle");
    store(cloudId, BrindleStateSyncOk);
    std::list<LocalFileOperation> changed;
    {
        NamedLockGuard guard(owner_.recentlyChangedFilesLock);
        std::list<LocalFileOperation>& list = owner_.recentlyChangedFiles[cloudId];
        changed.swap(list);
        owner_.idleCompleteByCloud[cloudId] = true;
    }
    if (!changed.empty()) {
        // The summary of the local file operations joins here, with the
        // file-event handler that collects them:
        // owner_.showFileOperationTrayNotification(cloudId, std::move(changed));
    }
    return true;
}

bool QuillbayBLMessageProcessor::StateManager::mapErrorSubState(const std::wstring& cloudId,
                                                                std::int32_t minor) {
    BrindleState state;
    switch (minor) {
        case kAuth:
            state = BrindleStateAuthError;
            break;
        case kConnectivity:
            state = BrindleStateOffline;
            break;
        case kDbInconsistent:
        case kDbCorrupt:
            state = BrindleStateDbCorrupt;
            break;
        case kBadServerVer:
        case kTempServerErr:
        case kServerErr:
        case kUserStop:
        case kBadServerErr:
            state = BrindleStateSyncServerError;
            break;
        case kMemoryFull:
        case kLocalQuota:
            state = BrindleStateLocalSpaceLimited;
            break;
        case kAccessDenied:
        case kLocalFolderInaccessible:
            state = BrindleStateLocalFolderInaccessible;
            break;
        case kUserBlacklisted:
            state = BrindleStateUserBlackListed;
            break;
        case kClientIdNotWhitelisted:
            state = BrindleStateClientIdNotWhiteListed;
            break;
        case kLocalFolderMissing:
            state = BrindleStateLocalFolderMissing;
            break;
        case kDoesNotExist:
            state = BrindleStateJobDoesNotExist;
            break;
        case kTooManyJobs:
            state = BrindleStateTooManyJobs;
            break;
        case kTooManyUsers:
            state = BrindleStateTooManyUsers;
            break;
        case kLocalPathConflict:
            state = BrindleStateLocalPathConflict;
            break;
        case kRemotePathConflict:
            state = BrindleStateRemotePathConflict;
            break;
        case kFailure:
            state = BrindleStateFailure;
            break;
        case kProxyAuthBad:
            state = BrindleStateProxyAuthError;
            break;
        case kLocalErr:
            state = BrindleStateSyncLocalError;
            break;
        case kDiskFull:
            state = BrindleStateQuotaLimited;
            break;
        default:
            return false;
    }
    return store(cloudId, state);
}
