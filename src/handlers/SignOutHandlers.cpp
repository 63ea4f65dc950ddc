// Leaving: signing out, being signed out, the hub shutting down and the
// panel UI quitting.

#include <mutex>
#include <string>
#include <vector>

#include "applet/ContainerClient.h"
#include "applet/Logging.h"
#include "data/FileSyncDataManager.h"
#include "panel/QuillbayBLMessageProcessor.h"
#include "utils/FileUtils.h"

HandlerResult& QuillbayBLMessageProcessor::SigningOut(HandlerResult& result,
                                                      const MessageRequest& /*request*/) {
    // First, so that a sign-in still waiting or working sees that its user
    // is leaving.
    signInSession.leave();
    if (blContainerClient) blContainerClient->hideStatusBar();
    isProgressStatusBarShown = false;
    isSignedIn = false;
    isBrindleReady = false;
    // No answer of the engine will settle them for a user who left.
    FailPendingSetSyncStatusRequests(L"SignInPending", L"User is not signed in");

    if (dataManager) {
        for (const auto& entry : tqePrivate.getCloudIdNameMap()) {
            std::wstring path;
            if (!dataManager->getSyncFolderPath(entry.first, path)) continue;
            FileUtils::hideDirectory(path);
            folderManager.favoritesManager().destroyFavorite(path, entry.first, true);
        }
    }

    // The status queue's drain stays with the thread draining it: it ends
    // the drain itself when the queue is empty.
    isPanelVisible = false;
    isPolicyServiceEnabled = false;
    isQuillbayEnabled = true;
    isQuillbayHidden = false;
    isTQEPEnabled = false;
    tqePrivate.clearCloudState();
    isWaitingForUpdateActiveCloudCompleted = false;
    isPinErrorShown = false;
    isUIInitialized = false;
    isGlobalErrorScreenShown = false;
    quotaLimitedAlertShown = false;
    nearQuotaNotificationShown = false;

    SendObserverDestroy();
    forgetObserver();
    forgetUnansweredRateUpdates();
    {
        PanelStateGuard lock(this);
        bucketId.clear();
    }
    isPanelHidden = false;
    endSignInSession();
    return answerStatus(result, Status::kSuccess);
}

HandlerResult& QuillbayBLMessageProcessor::SignedOut(HandlerResult& result,
                                                     const MessageRequest& /*request*/) {
    isSignedIn = false;
    FailPendingSetSyncStatusRequests(L"SignInPending", L"User is not signed in");
    {
        PanelStateGuard lock(this);
        syncState.cloudRecords.clear();
        preferences.syncPreferences.clear();
        viewPublisher.clear();
        syncToggleInFlight.clear();
        itemErrorsByCloud.clear();
        resumeAfterJobCreation.clear();
        jobStates.clear();
        disabledJobsByReason.clear();
        uiInstanceIds.clear();
        bucketId.clear();
    }
    syncErrorDialogs.clearRecords();
    tqePrivate.clearJobCreationResults();
    forgetUnansweredRateUpdates();
    clearStatusQueue();
    isPanelHidden = false;
    // The dialog flags, recentlyChangedFiles and idleCompleteByCloud keep
    // their entries until the next sign-in sets them up again.
    endSignInSession();
    return answerStatus(result, Status::kSuccess);
}

HandlerResult& QuillbayBLMessageProcessor::ShuttingDown(HandlerResult& result,
                                                        const MessageRequest& /*request*/) {
    signalShutDown();
    // Under the database manager's lock, so no statement runs meanwhile.
    if (dataManager) dataManager->shutDownDatabase();
    return answerStatus(result, Status::kSuccess);
}

HandlerResult& QuillbayBLMessageProcessor::OnUIQuit(HandlerResult& result,
                                                    const MessageRequest& request) {
    if (blContainerClient) blContainerClient->hideStatusBar();
    isProgressStatusBarShown = false;
    isUIRelaunch = true;
    notifyConnectivityStop = true;

    const TqeCloudMap clouds = tqePrivate.getCloudsMap();
    const bool panelUnavailable = isQuillbayMaskedViaServiceConfig || !isQuillbayEnabled;
    const std::wstring activeCloudId = panelUnavailable ? tqePrivate.getActiveCloudId() : L"";
    std::vector<std::wstring> cloudIds;
    {
        PanelStateGuard lock(this);
        for (const auto& entry : clouds) {
            const std::wstring& cloudId = entry.first;
            cloudIds.push_back(cloudId);
            syncState.record(cloudId).viewState = WV_STATE_UNDEFINED;
            viewPublisher.resetSent(cloudId);
        }
        if (panelUnavailable) viewPublisher.resetSentIfKnown(activeCloudId);
    }
    syncErrorDialogs.clearShown(cloudIds);
    isPanelVisible = false;
    isUIInitialized = false;
    {
        PanelStateGuard lock(this);
        uiInstanceIds.erase(request.payload);
    }
    return answerStatus(result, Status::kSuccess);
}
