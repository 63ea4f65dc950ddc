#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "panel/QuillbayBLMessageProcessor.h"
#include "platform/ThreadSafety.h"
#include "support/TestSeams.h"
#include "utils/NamedLock.h"

namespace {

using Processor = QuillbayBLMessageProcessor;

TEST(ProcessorInstanceTest, ThreadsStartingTogetherShareOneInstance) {
    test_support::TestSeams seams;
    seams.useFreshProcessor();
    std::atomic<bool> go{false};
    std::vector<Processor*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&, i] {
            while (!go.load()) std::this_thread::yield();
            seen[i] = Processor::GetInstance();
        });
    }
    go = true;
    for (auto& thread : threads) thread.join();
    ASSERT_NE(seen[0], nullptr);
    for (Processor* instance : seen) EXPECT_EQ(instance, seen[0]);
    EXPECT_EQ(Processor::GetInstance(), seen[0]);
}

struct FlagCase {
    const char* name;
    std::function<bool(const Processor&)> read;
    bool expected;
};

#define FLAG(field, value)                                               \
    FlagCase {                                                           \
#field, [](const Processor& p) { return p.field.load(); }, value \
    }

TEST(ProcessorStateTest, FlagsStartWithTheirInitialValues) {
    Processor processor;
    const std::vector<FlagCase> cases = {
        FLAG(isWaitingForUpdateActiveCloudCompleted, false),
        FLAG(isUIInitialized, false),
        FLAG(isPanelVisible, false),
        FLAG(isProgressStatusBarShown, false),
        FLAG(isReenablingConnectivityJobs, false),
        FLAG(isSignedIn, false),
        FLAG(isBrindleRunning, false),
        FLAG(isSelfUpdatePending, false),
        FLAG(isUIRelaunch, false),
        FLAG(isTQEPEnabled, false),
        FLAG(isNoNetworkAlertShown, false),
        FLAG(quotaLimitedAlertShown, false),
        FLAG(localSpaceLimitedAlertShown, false),
        FLAG(isPinErrorShown, false),
        FLAG(notifyConnectivityStop, false),
        FLAG(isQuillbayMaskedViaServiceConfig, false),
        FLAG(isPanelHidden, false),
        FLAG(nearQuotaNotificationShown, false),
        {"isAuthGrantHandled", [](const Processor& p) { return p.signInSession.isGrantHandled(); },
         false},
        FLAG(isPolicyServiceEnabled, false),
        FLAG(isQuillbayEnabled, true),
        FLAG(isQuillbayHidden, false),
        FLAG(canSelfUpdate, true),
        FLAG(isBrindleReady, false),
        {"isSignInComplete", [](const Processor& p) { return p.signInSession.isComplete(); },
         false},
        FLAG(isGlobalErrorScreenShown, false),
        FLAG(canStartJobs, true),
        FLAG(isShuttingDown, false),
        FLAG(preferences.isDefaultFileSyncOn, false),
        FLAG(preferences.showTrayNotifications, false),
    };
    for (const FlagCase& c : cases) EXPECT_EQ(c.read(processor), c.expected) << c.name;
}

#undef FLAG

TEST(ProcessorStateTest, ValuesTablesAndContainersStartAsGiven) {
    Processor processor;
    EXPECT_EQ(processor.deploymentState.load(), 7);
    {
        PanelStateGuard state(processor);
        EXPECT_EQ(processor.preferences.downloadSpeed, L"max");
        EXPECT_EQ(processor.preferences.uploadSpeed, L"max");
    }
    const std::map<std::wstring, std::int32_t> fileEvents = {
        {L"create", 0}, {L"delete", 1}, {L"move", 2}, {L"overwrite", 3}};
    EXPECT_EQ(processor.fileEventTypes, fileEvents);
    // Filled by initialize, not by construction.
    EXPECT_TRUE(processor.deploymentStateValues.empty());

    // The components, each under its own lock.
    EXPECT_TRUE(processor.statusQueue.empty());
    EXPECT_FALSE(processor.statusQueue.isDraining());
    EXPECT_TRUE(processor.syncErrorDialogs.empty());
    EXPECT_EQ(processor.pendingSyncStatusRequests.size(), 0u);
    EXPECT_TRUE(processor.viewPublisher.empty());
    {
        NamedLockGuard files(processor.recentlyChangedFilesLock);
        EXPECT_TRUE(processor.idleCompleteByCloud.empty());
        EXPECT_TRUE(processor.recentlyChangedFiles.empty());
    }
    {
        PanelStateGuard state(processor);
        EXPECT_TRUE(processor.openFolderOnEnable.empty());
        EXPECT_TRUE(processor.syncToggleInFlight.empty());
        EXPECT_TRUE(processor.itemErrorsByCloud.empty());
        EXPECT_TRUE(processor.resumeAfterJobCreation.empty());
        EXPECT_TRUE(processor.jobStates.empty());
        EXPECT_TRUE(processor.uiInstanceIds.empty());
        EXPECT_TRUE(processor.disabledJobsByReason.empty());
        EXPECT_TRUE(processor.localizedTextCache.empty());
        EXPECT_TRUE(processor.preferences.syncPreferences.empty());
        EXPECT_TRUE(processor.bucketId.empty());
        EXPECT_TRUE(processor.installUpdateScreenDocument.empty());
        EXPECT_TRUE(processor.observerId.empty());
        EXPECT_TRUE(processor.userProfile.email.empty());
        EXPECT_TRUE(processor.userProfile.userId.empty());
        EXPECT_TRUE(processor.userProfile.accountType.empty());
    }
    EXPECT_TRUE(processor.syncState.text(SyncText::Title).empty());
    EXPECT_TRUE(processor.preferences.text(PrefText::PreferencesSyncing).empty());
}

TEST(ProcessorStateTest, CloudMetForTheFirstTimeReadsAsSyncOff) {
    Processor processor;
    {
        PanelStateGuard state(processor);
        EXPECT_EQ(processor.preferences.syncPreferences[L"cloud-1"].preference, L"off");
        EXPECT_TRUE(processor.preferences.syncPreferences[L"cloud-1"].folderPath.empty());
    }
    EXPECT_EQ(processor.viewPublisher.lastSent(L"cloud-1").viewState, 0);
}

}  // namespace

namespace {

TEST(ProcessorStateTest, SevenLocksCarryTheirIdsAndClientsWaitForInitialize) {
    Processor processor;
    const std::vector<std::pair<const std::wstring*, std::wstring>> locks = {
        {&processor.noNetworkFailureLock.id, L"WEXO.FILES.BL.NoNetworkFailure.LOCK.ID"},
        {&processor.syncErrorDialogs.lockId(SyncErrorDialogKind::FolderMissing),
         L"WEXO.FILES.BL.LocalFolderMissingDialog.LOCK.ID"},
        {&processor.syncErrorDialogs.lockId(SyncErrorDialogKind::FolderRestoreFailed),
         L"WEXO.FILES.BL.FolderRestoreFailedDialog.LOCK.ID"},
        {&processor.syncErrorDialogs.lockId(SyncErrorDialogKind::FolderCreationFailed),
         L"WEXO.FILES.BL.FolderCreationFailedDialog.LOCK.ID"},
        {&processor.updateQuotaStringLock.id, L"WEXO.FILES.BL.UpdateQuotaString.LOCK.ID"},
        {&processor.recentlyChangedFilesLock.id, L"WEXO.FILES.BL.RecentlyChangedFiles.LOCK.ID"},
    };
    for (const auto& [id, expected] : locks) EXPECT_EQ(*id, expected);
    EXPECT_EQ(processor.statusQueue.lockId(), L"Quillbay_Brindle");
    EXPECT_EQ(processor.viewPublisher.lockId(), L"Quillbay_ViewUpdate");

    EXPECT_EQ(processor.blContainerClient, nullptr);
    EXPECT_EQ(processor.nativeContainerClient, nullptr);
    EXPECT_EQ(processor.trayClient, nullptr);
    EXPECT_EQ(processor.cmdCtrClient, nullptr);
    EXPECT_EQ(processor.hubConfigClient, nullptr);
    EXPECT_FALSE(processor.signInSession.holdsEvent());
}

}  // namespace
