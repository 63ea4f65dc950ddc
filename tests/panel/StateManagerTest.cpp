#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panel/QuillbayBLMessageProcessor.h"
#include "utils/NamedLock.h"

namespace {

using Processor = QuillbayBLMessageProcessor;

std::string narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

struct MappingCase {
    const wchar_t* major;
    const wchar_t* minor;
    std::int32_t previousView;
    bool mapped;
    std::int32_t expectedState;  // when mapped
};

TEST(StateManagerTest, EngineStatePairsMapToBrindleStates) {
    const std::vector<MappingCase> cases = {
        // Job unconfigured, disabled or enabled: welcome, unless the UI shows
        // an error or a pause.
        {L"disabled", L"unconfigured", WV_STATE_SYNCED, true, BrindleStateWelcome},
        {L"disabled", L"unconfigured", WV_STATE_SYNC_PAUSED, true, BrindleStateWelcome},
        {L"disabled", L"unconfigured", WV_STATE_SYNC_ERROR, false, 0},
        {L"disabled", L"disabled", WV_STATE_SYNCED, true, BrindleStateWelcome},
        {L"disabled", L"disabled", WV_STATE_SYNC_PAUSED, false, 0},
        {L"disabled", L"disabled", WV_STATE_SYNC_ERROR, false, 0},
        {L"disabled", L"enabled", WV_STATE_SYNCED, false, 0},
        {L"stopped", L"enabled", WV_STATE_SYNCED, true, BrindleStateWelcome},
        {L"stopped", L"enabled", WV_STATE_SYNC_PAUSED, false, 0},
        {L"stopped", L"enabled", WV_STATE_SYNC_ERROR, false, 0},
        // Stopped for a reason.
        {L"stopped", L"auth", WV_STATE_SYNCED, true, BrindleStateAuthError},
        {L"stopped", L"unauthorized", WV_STATE_SYNCED, true, BrindleStateAuthError},
        {L"stopped", L"proxy", WV_STATE_SYNCED, true, BrindleStateProxyAuthError},
        {L"stopped", L"connectivity", WV_STATE_SYNC_ERROR, true, BrindleStateOffline},
        {L"stopped", L"db_corrupt", WV_STATE_SYNCED, true, BrindleStateDbCorrupt},
        {L"stopped", L"access_denied", WV_STATE_SYNCED, true, BrindleStateLocalFolderInaccessible},
        {L"stopped", L"local_folder_inaccessible", WV_STATE_SYNCED, true,
         BrindleStateLocalFolderInaccessible},
        {L"stopped", L"user_blacklisted", WV_STATE_SYNCED, true, BrindleStateUserBlackListed},
        {L"stopped", L"client_id_not_whitelisted", WV_STATE_SYNCED, true,
         BrindleStateClientIdNotWhiteListed},
        {L"stopped", L"local_folder_missing", WV_STATE_SYNCED, true,
         BrindleStateLocalFolderMissing},
        {L"stopped", L"local_error", WV_STATE_SYNCED, true, BrindleStateSyncLocalError},
        {L"stopped", L"server_error", WV_STATE_SYNCED, true, BrindleStateSyncServerError},
        {L"stopped", L"db_inconsistent", WV_STATE_SYNCED, false, 0},
        {L"stopped", L"disabled", WV_STATE_SYNCED, false, 0},
        // Syncing.
        {L"syncing", L"starting", WV_STATE_SYNCED, true, BrindleStateNotYetAnalyzed},
        {L"syncing", L"analyzing", WV_STATE_SYNCED, true, BrindleStateAnalyzing},
        {L"syncing", L"transferring", WV_STATE_SYNC_ERROR, true, BrindleStateSyncing},
        {L"syncing", L"complete", WV_STATE_SYNCED, false, 0},
        // Idle.
        {L"idle", L"complete", WV_STATE_SYNCING, true, BrindleStateSyncOk},
        {L"idle", L"item_errors", WV_STATE_SYNCING, true, BrindleStateSyncItemError},
        {L"idle", L"local_quota", WV_STATE_SYNCING, true, BrindleStateSyncLocalQuotaError},
        {L"idle", L"local_folder_not_empty", WV_STATE_SYNCING, true,
         BrindleStateSyncLocalQuotaError},
        {L"idle", L"remote_quota", WV_STATE_SYNCING, true, BrindleStateSyncRemoteQuotaError},
        {L"idle", L"transferring", WV_STATE_SYNCING, false, 0},
        // Error.
        {L"error", L"auth", WV_STATE_SYNCED, true, BrindleStateAuthError},
        {L"error", L"connectivity", WV_STATE_SYNCED, true, BrindleStateOffline},
        {L"error", L"db_inconsistent", WV_STATE_SYNCED, true, BrindleStateDbCorrupt},
        {L"error", L"bad_server_ver", WV_STATE_SYNCED, true, BrindleStateSyncServerError},
        {L"error", L"user_stop", WV_STATE_SYNCED, true, BrindleStateSyncServerError},
        {L"error", L"memory_full", WV_STATE_SYNCED, true, BrindleStateLocalSpaceLimited},
        {L"error", L"local_quota", WV_STATE_SYNCED, true, BrindleStateLocalSpaceLimited},
        {L"error", L"does_not_exist", WV_STATE_SYNCED, true, BrindleStateJobDoesNotExist},
        {L"error", L"too_many_jobs ", WV_STATE_SYNCED, true, BrindleStateTooManyJobs},
        {L"error", L"too_many_users", WV_STATE_SYNCED, true, BrindleStateTooManyUsers},
        {L"error", L"failure", WV_STATE_SYNCED, true, BrindleStateFailure},
        {L"error", L"proxy_auth_bad", WV_STATE_SYNCED, true, BrindleStateProxyAuthError},
        {L"error", L"local_err", WV_STATE_SYNCED, true, BrindleStateSyncLocalError},
        {L"error", L"disk_full", WV_STATE_SYNCED, true, BrindleStateQuotaLimited},
        {L"error", L"remote_quota", WV_STATE_SYNCED, false, 0},
        {L"error", L"local_error", WV_STATE_SYNCED, false, 0},
    };
    for (const MappingCase& c : cases) {
        Processor processor;
        const std::wstring cloud = L"c";
        {
            PanelStateGuard state(processor);
            CloudSyncRecord& record = processor.syncState.record(cloud);
            record.viewState = c.previousView;
            record.brindleState = BrindleStateSyncOk;  // so that an untouched record shows
        }
        const auto major = static_cast<std::uint32_t>(processor.syncState.majorStateValue(c.major));
        const auto minor = processor.syncState.minorStateValue(c.minor);
        const std::string label = narrow(c.major) + "/" + narrow(c.minor) + " over " +
                                  narrow(SyncStateModel::ViewStateName(c.previousView));
        EXPECT_EQ(processor.stateManager.mapToBrindleState(cloud, major, minor), c.mapped) << label;
        PanelStateGuard state(processor);
        const CloudSyncRecord& record = processor.syncState.record(cloud);
        EXPECT_EQ(record.brindleState, c.mapped ? c.expectedState : BrindleStateSyncOk) << label;
        EXPECT_EQ(record.viewState, c.previousView) << label;
    }
}

TEST(StateManagerTest, MajorStatesBeyondErrorAreIgnored) {
    Processor processor;
    EXPECT_FALSE(processor.stateManager.mapToBrindleState(L"c", 5, 23));
    EXPECT_FALSE(processor.stateManager.mapToBrindleState(L"c", 0xFFFFFFFFu, 23));
    {
        PanelStateGuard state(processor);
        EXPECT_EQ(processor.syncState.record(L"c").brindleState, BrindleStateNone);
    }
}

TEST(StateManagerTest, TheSameStateReportedTwiceIsStoredBothTimes) {
    Processor processor;
    EXPECT_TRUE(processor.stateManager.mapToBrindleState(L"c", 2, 22));
    EXPECT_TRUE(processor.stateManager.mapToBrindleState(L"c", 2, 22));
    {
        PanelStateGuard state(processor);
        EXPECT_EQ(processor.syncState.record(L"c").brindleState, BrindleStateSyncing);
    }
}

TEST(StateManagerTest, IdleCompleteStartsANewSpanOfChanges) {
    Processor processor;
    {
        NamedLockGuard files(processor.recentlyChangedFilesLock);
        processor.recentlyChangedFiles[L"c"] = {{0, L"/home/u/Files/a.txt", false}};
        processor.recentlyChangedFiles[L"other"] = {{1, L"/home/u/Other/b.txt", false}};
    }
    EXPECT_TRUE(processor.stateManager.onIdleComplete(L"c", 23));
    {
        NamedLockGuard files(processor.recentlyChangedFilesLock);
        EXPECT_TRUE(processor.recentlyChangedFiles[L"c"].empty());
        EXPECT_TRUE(processor.idleCompleteByCloud[L"c"]);
        EXPECT_EQ(processor.recentlyChangedFiles[L"other"].size(), 1u);
        EXPECT_FALSE(processor.idleCompleteByCloud[L"other"]);

        // Nothing changed: still marked idle.
        processor.idleCompleteByCloud[L"c"] = false;
    }
    EXPECT_TRUE(processor.stateManager.onIdleComplete(L"c", 23));
    {
        NamedLockGuard files(processor.recentlyChangedFilesLock);
        EXPECT_TRUE(processor.idleCompleteByCloud[L"c"]);
    }
    {
        PanelStateGuard state(processor);
        EXPECT_EQ(processor.syncState.record(L"c").brindleState, BrindleStateSyncOk);
    }
}

}  // namespace
