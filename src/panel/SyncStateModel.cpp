#include "panel/SyncStateModel.h"

#include <algorithm>
#include <array>

#include "applet/Logging.h"

namespace {
constexpr std::array<LocalizedTextKey, kSyncTextCount> kSyncTextKeys{{
#define QUILLBAY_TEXT_ENTRY(name, key, flags) {L"" #name, key, flags},
    QUILLBAY_SYNC_STATE_TEXTS(QUILLBAY_TEXT_ENTRY)
#undef QUILLBAY_TEXT_ENTRY
}};

// The view-state changes are logged under the private-cloud manager's tag,
// where the panel's log readers look for them.
constexpr const wchar_t* kComponent = L"TqePrivate";

constexpr std::int32_t kPausedOrOffMask = WV_STATE_SYNC_PAUSED | WV_STATE_SYNC_OFF;

std::int32_t lookUp(const std::map<std::wstring, std::int32_t>& table, const std::wstring& name) {
    auto it = table.find(name);
    return it != table.end() ? it->second : 0;
}

}  // namespace

std::span<const LocalizedTextKey, kSyncTextCount> SyncStateModel::textKeys() {
    return kSyncTextKeys;
}

SyncStateModel::SyncStateModel()
    : majorStateTable{{L"disabled", 0},
                      {L"stopped", 1},
                      {L"syncing", 2},
                      {L"idle", 3},
                      {L"error", 4}},
      // "too_many_jobs " is the engine's spelling, trailing blank included.
      minorStateTable{{L"unconfigured", 0},
                      {L"disabled", 1},
                      {L"enabled", 2},
                      {L"auth", 3},
                      {L"unauthorized", 3},
                      {L"proxy", 4},
                      {L"connectivity", 5},
                      {L"repeated_errors", 6},
                      {L"bad_server", 7},
                      {L"db_inconsistent", 8},
                      {L"db_corrupt", 9},
                      {L"bad_server_ver", 10},
                      {L"memory_full", 11},
                      {L"access_denied", 12},
                      {L"journal_too_large", 13},
                      {L"failed_to_start", 14},
                      {L"system_sleep", 15},
                      {L"user_blacklisted", 16},
                      {L"client_id_not_whitelisted", 17},
                      {L"local_folder_missing", 18},
                      {L"local_folder_inaccessible", 19},
                      {L"starting", 20},
                      {L"analyzing", 21},
                      {L"transferring", 22},
                      {L"complete", 23},
                      {L"item_errors", 24},
                      {L"local_quota", 25},
                      {L"local_folder_not_empty", 25},
                      {L"remote_quota", 26},
                      {L"local_error", 27},
                      {L"server_error", 28},
                      {L"does_not_exist", 29},
                      {L"too_many_jobs ", 30},
                      {L"too_many_users", 31},
                      {L"local_path_conflict", 32},
                      {L"remote_path_conflict", 33},
                      {L"failure", 34},
                      {L"proxy_auth_bad", 35},
                      {L"temp_server_err", 36},
                      {L"local_err", 37},
                      {L"server_err", 38},
                      {L"user_stop", 39},
                      {L"bad_server_err", 40},
                      {L"disk_full", 41}},
      texts_(textKeys()) {}

std::int32_t SyncStateModel::majorStateValue(const std::wstring& name) const {
    return lookUp(majorStateTable, name);
}

std::int32_t SyncStateModel::minorStateValue(const std::wstring& name) const {
    return lookUp(minorStateTable, name);
}

void SyncStateModel::setBrindleState(const std::wstring& cloudId, BrindleState state,
                                     bool isPreferenceOn, const std::wstring& preference) {
    CloudSyncRecord& record = cloudRecords[cloudId];
    record.brindleState = state;

    if (!isPreferenceOn) {
        record.viewState = preference == L"paused" ? WV_STATE_SYNC_PAUSED : WV_STATE_SYNC_OFF;
        hostLog(kLogInfo, kComponent, L"",
                L"Inside setBrindleState: changing viewstate based on sync status from Brindle: "
                L"%ls",
                ViewStateName(record.viewState));
    } else {
        switch (state) {
            case BrindleStateSignedIn:
            case BrindleStateWelcome:
            case BrindleStateGoingOnline:
            case BrindleStateOnline:
                record.viewState = WV_STATE_NOT_SYNCED;
                break;
            case BrindleStateSyncing:
            case BrindleStateAnalyzing:
            case BrindleStateNotYetAnalyzed:
                record.viewState = WV_STATE_SYNCING;
                break;
            case BrindleStateSyncOk:
                record.viewState = WV_STATE_SYNCED;
                break;
            case BrindleStateMigrating:
                record.viewState = WV_STATE_MIGRATING;
                break;
            case BrindleStateSyncDisabled:
            case BrindleStateSyncStopped:
            case BrindleStatePaused:
            case BrindleStateStopped:
                // The engine confirming a pause or stop the user asked for
                // while the view still shows it: the job is on its way back.
                if (record.viewState & kPausedOrOffMask) record.viewState = WV_STATE_SYNCING;
                break;
            default:
                record.viewState = (state >= BrindleStateSignedIn && state <= BrindleStateFailure)
                                       ? WV_STATE_SYNC_ERROR
                                       : WV_STATE_UNDEFINED;
                break;
        }
    }
    hostLog(kLogInfo, kComponent, L"",
            L" Inside setBrindleState: viewstate based on sync status from Brindle: %ls",
            ViewStateName(record.viewState));
}

double SyncStateModel::GetUsedSpacePercentage(const std::wstring& cloudId) {
    const CloudSyncRecord& record = cloudRecords[cloudId];
    if (record.viewState == WV_STATE_MIGRATING || record.totalSpace == 0) return 0.0;
    const double percentage =
        static_cast<double>(record.usedSpace) / static_cast<double>(record.totalSpace) * 100.0;
    return std::clamp(percentage, 0.0, 100.0);
}

const wchar_t* SyncStateModel::BrindleStateName(std::int32_t state) {
    static constexpr std::array<const wchar_t*, 38> kNames{
        L"BrindleStateNone",
        L"BrindleStateSignedOut",
        L"BrindleStateSignedIn",
        L"BrindleStateSyncing",
        L"BrindleStateSyncError",
        L"BrindleStateSyncItemError",
        L"BrindleStateSyncRemoteQuotaError",
        L"BrindleStateSyncLocalQuotaError",
        L"BrindleStateSyncLocalError",
        L"BrindleStateSyncServerError",
        L"BrindleStateSyncOk",
        L"BrindleStateOffline",
        L"BrindleStateWelcome",
        L"BrindleStateQuotaLimited",
        L"BrindleStateAuthError",
        L"BrindleStateAnalyzing",
        L"BrindleStateNotYetAnalyzed",
        L"BrindleStateSyncDisabled",
        L"BrindleStateSyncStopped",
        L"BrindleStateLocalSpaceLimited",
        L"BrindleStateGoingOnline",
        L"BrindleStateOnline",
        L"BrindleStatePaused",
        L"BrindleStateStopped",
        L"BrindleStateSyncNeedsAttention",
        L"BrindleStateProxyAuthError",
        L"BrindleStateLocalFolderMissing",
        L"BrindleStateLocalFolderInaccessible",
        L"BrindleStateUserBlackListed",
        L"BrindleStateClientIdNotWhiteListed",
        L"BrindleStateMigrating",
        L"BrindleStateJobDoesNotExist",
        L"BrindleStateDbCorrupt",
        L"BrindleStateTooManyUsers",
        L"BrindleStateTooManyJobs",
        L"BrindleStateLocalPathConflict",
        L"BrindleStateRemotePathConflict",
        L"BrindleStateFailure",
    };
    if (state < BrindleStateNone || state > BrindleStateFailure) return L"Undefined";
    return kNames[static_cast<std::size_t>(state + 1)];
}

const wchar_t* SyncStateModel::ViewStateName(std::int32_t viewState) {
    switch (viewState) {
        case WV_STATE_UNKNOWN:
            return L"WV_STATE_UNKNOWN";
        case WV_STATE_UNDEFINED:
            return L"WV_STATE_UNDEFINED";
        case WV_STATE_NOT_SYNCED:
            return L"WV_STATE_NOT_SYNCED";
        case WV_STATE_SYNCED:
            return L"WV_STATE_SYNCED";
        case WV_STATE_SYNCING:
            return L"WV_STATE_SYNCING";
        case WV_STATE_SYNC_PAUSED:
            return L"WV_STATE_SYNC_PAUSED";
        case WV_STATE_SYNC_ERROR:
            return L"WV_STATE_SYNC_ERROR";
        case WV_STATE_SYNC_OFF:
            return L"WV_STATE_SYNC_OFF";
        case WV_STATE_MIGRATING:
            return L"WV_STATE_MIGRATING";
        case WV_STATE_DISABLED:
            return L"WV_STATE_DISABLED";
        case WV_STATE_RESUMING:
            return L"WV_STATE_RESUMING";
        default:
            return L"Undefined";
    }
}
