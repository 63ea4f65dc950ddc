// Turning one cloud's sync on, off, pausing and resuming.

#include <string>

#include "applet/Logging.h"
#include "panel/QuillbayBLMessageProcessor.h"

namespace {

constexpr int kWaitAfterMoveRounds = 5;
constexpr int kWaitBeforeEnableRounds = 10;

}  // namespace

bool QuillbayBLMessageProcessor::TurnSyncOnOrResume(bool resume, const SyncTrigger& trigger,
                                                    const std::wstring& cloudId, bool openFolder) {
    changeSyncPreference(cloudId, L"on");
    {
        PanelStateGuard guard(this);
        auto it = jobStates.find(cloudId);
        if (it != jobStates.end()) it->second = L"on";
    }

    FolderManager::MoveList moves;
    folderManager.collectFoldersToMove(tqePrivate.getCloudIds(), moves);
    if (!moves.empty()) {
        // Each turn-off clears canStartJobs before its destroy goes out;
        // clearing it again afterwards would lose an answer that came first.
        TurnOffAllJobs(false);
        if (!folderManager.moveSyncFolders(moves, false)) {
            folderPanel.onFolderMoveFailed(folderManager, L"");
            canStartJobs = true;
            // The jobs were turned off for the move; leaving them off would
            // stop every cloud because one folder could not move.
            RestartAllJobs();
            return false;
        }
        {
            // A cloud that had no job yet is created with the others, so
            // the turn-on is not lost.
            PanelStateGuard guard(this);
            jobStates.try_emplace(cloudId, L"on");
        }
        waitForJobsToStop(kWaitAfterMoveRounds);
        RestartAllJobs();
        return true;
    }

    if (trigger) {
        changeSyncPreference(cloudId, L"on");
        BroadcastUpdateCloudsList();
        sendSyncActionEvent(*trigger, resume ? L"Resume" : L"TurnON");
    }
    {
        PanelStateGuard guard(this);
        openFolderOnEnable[cloudId] = openFolder;
    }
    waitForJobsToStop(kWaitBeforeEnableRounds);

    bool enable = false;
    {
        PanelStateGuard guard(this);
        auto it = jobStates.find(cloudId);
        if (it != jobStates.end()) {
            if (destroyedJobs.count(cloudId) == 0) {
                it->second = L"on";
                enable = true;
            } else {
                // The job was destroyed with its state kept: there is nothing
                // to enable, so it is created again.
                jobStates.erase(it);
                destroyedJobs.erase(cloudId);
            }
        }
    }
    bool requested = true;
    if (enable) {
        jobManager.enableJob(cloudId, appletInstanceID);
    } else {
        bool createSent = false;
        createOrResumeJob(cloudId, true, L"", createSent);
        requested = createSent;
    }
    if (requested) {
        // Only a request that was sent is answered; an entry without one
        // would stay in flight for good.
        PanelStateGuard guard(this);
        syncToggleInFlight[cloudId] = true;
    } else {
        // Nor would another panel's request to turn the cloud on.
        CompleteSetFilesSyncStatusRequest(cloudId, PendingSyncStatusRequests::kRequestedSyncOn,
                                          true);
    }

    if (trigger && !resume) UpdateViewState(BrindleStateNone, L"", cloudId);
    return true;
}

bool QuillbayBLMessageProcessor::TurnSyncOffOrPause(bool pause, const SyncTrigger& trigger,
                                                    const std::wstring& cloudId, bool forgetJob) {
    if (trigger) {
        changeSyncPreference(cloudId, pause ? L"paused" : L"off");
        BroadcastUpdateCloudsList();
        sendSyncActionEvent(*trigger, pause ? L"Pause" : L"TurnOFF");
    }

    if (pause) {
        bool disable = false;
        {
            PanelStateGuard guard(this);
            auto it = jobStates.find(cloudId);
            if (it != jobStates.end()) {
                it->second = L"paused";
                disable = destroyedJobs.count(cloudId) == 0;
            }
        }
        if (disable) jobManager.disableJob(cloudId, appletInstanceID);
    } else {
        tqePrivate.setJobCreationResult(cloudId, 3);
        // Cleared before the request goes out, so that an answer on another
        // thread cannot come first and be overwritten.
        canStartJobs = false;
        {
            PanelStateGuard guard(this);
            if (forgetJob) {
                jobStates.erase(cloudId);
                destroyedJobs.erase(cloudId);
            } else if (jobStates.count(cloudId) != 0) {
                destroyedJobs.insert(cloudId);
            }
        }
        sendJobDestroy(cloudId, appletInstanceID);
    }

    {
        PanelStateGuard guard(this);
        auto it = syncToggleInFlight.find(cloudId);
        if (it != syncToggleInFlight.end()) it->second = true;
    }

    if (trigger && !pause) UpdateViewState(BrindleStateNone, L"", cloudId);
    return true;
}
