// When the sync engine gets a job for a cloud and in which state: the
// start of syncing, one cloud's job, every job at once, and the observer's
// end. The handlers that call these from outside are in
// handlers/SyncJobControlHandlers.cpp.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "applet/CmdCtrClient.h"
#include "applet/Logging.h"
#include "applet/MessageRequest.h"
#include "applet/PayloadDocument.h"
#include "data/FileSyncDataManager.h"
#include "panel/QuillbayBLMessageProcessor.h"
#include "platform/Clock.h"
#include "utils/NamedLock.h"
#include "utils/StringUtils.h"
#include "utils/XMLParser.h"

namespace {

constexpr const wchar_t* kComponent = L"QuillbayBLMessageProcessor";
constexpr const wchar_t* kFiles = L"Files";
constexpr int kWaitForDestroyRounds = 2;

}  // namespace

void QuillbayBLMessageProcessor::StartSyncWorkflow() {
    if (!isPanelOperational()) return;

    SendObserverCreate();
    resetCloudMaps();
    {
        PanelStateGuard guard(this);
        jobStates.clear();
        destroyedJobs.clear();
    }
    // Also reloads the stored sync preference of every cloud.
    if (isSignedIn) isTrayNotificationEnabled();

    const std::wstring target = isWaitingForUpdateActiveCloudCompleted
                                    ? tqePrivate.getLastBroadcastCloudId()
                                    : tqePrivate.getActiveCloudId(false);

    canStartJobs = false;
    DestroyJobsOfAllClouds(tqePrivate.getActiveCloudId(false));
    waitForJobsToStop(kWaitForDestroyRounds);
    ApplyStoredSyncPreference(tqePrivate.getActiveCloudId(false));

    if (target.empty()) {
        tqePrivate.resetToDefaultCloud(!isQuillbayEnabled, isTQEPEnabled);
    } else {
        tqePrivate.broadcastUpdateActiveCloud(target, true);
    }
}

bool QuillbayBLMessageProcessor::CreateOrResumeJobForCloud(const std::wstring& cloudId, bool run,
                                                           const std::wstring& requestId) {
    bool createSent = false;
    return createOrResumeJob(cloudId, run, requestId, createSent);
}

bool QuillbayBLMessageProcessor::createOrResumeJob(const std::wstring& cloudId, bool run,
                                                   const std::wstring& requestId,
                                                   bool& createSent) {
    createSent = false;
    const TqeCloudMap clouds = tqePrivate.getCloudsMap();
    if (!isPanelOperational()) {
        hostLog(kLogInfo, kComponent, L"",
                L"We can not create job right now as files panel is not yet operational");
        return false;
    }

    std::optional<std::wstring> state;
    {
        PanelStateGuard guard(this);
        auto it = jobStates.find(cloudId);
        // A job destroyed with its state kept is no job: it is created again.
        if (it != jobStates.end() && destroyedJobs.count(cloudId) == 0) state = it->second;
    }
    if (state) {
        if (run && *state != L"on") {
            TurnSyncOnOrResume(false, kFiles, cloudId, false);
        } else if (!run && *state != L"paused") {
            TurnSyncOffOrPause(true, kFiles, cloudId, false);
        }
        return true;
    }

    {
        PanelStateGuard guard(this);
        resumeAfterJobCreation[cloudId] = run;
        jobStates[cloudId] = L"paused";
        destroyedJobs.erase(cloudId);
    }
    const std::wstring id = requestId.empty() ? newRequestId() : requestId;
    std::wstring syncUrl, viewUrl;
    if (cloudId != kPublicCloudId) {
        auto it = clouds.find(cloudId);
        if (it != clouds.end()) {
            syncUrl = it->second.syncUri;
            viewUrl = it->second.viewUri;
        }
    }

    // Set before the request goes out: its answer, on another thread, clears it.
    const bool wasWaiting = isWaitingForUpdateActiveCloudCompleted.exchange(true);
    if (jobManager.createJob(cloudId, id, &folderManager, syncUrl, viewUrl, L"default")) {
        createSent = true;
        return true;
    }
    isWaitingForUpdateActiveCloudCompleted = wasWaiting;
    PanelStateGuard guard(this);
    jobStates.erase(cloudId);
    return false;
}

bool QuillbayBLMessageProcessor::TurnOffAllJobs(bool emptyJobStates) {
    std::map<std::wstring, std::wstring> jobs;
    {
        PanelStateGuard guard(this);
        jobs = jobStates;
    }
    for (const auto& [cloudId, state] : jobs) TurnSyncOffOrPause(false, kFiles, cloudId, false);
    if (emptyJobStates) {
        PanelStateGuard guard(this);
        jobStates.clear();
        destroyedJobs.clear();
    }
    return !jobs.empty();
}

void QuillbayBLMessageProcessor::RestartAllJobs() {
    canStartJobs = false;
    DestroyJobsOfAllClouds(tqePrivate.getActiveCloudId(false));
    waitForJobsToStop(kWaitForDestroyRounds);

    std::map<std::wstring, std::wstring> jobs;
    {
        PanelStateGuard guard(this);
        jobs.swap(jobStates);
        destroyedJobs.clear();
    }
    for (const auto& [cloudId, state] : jobs) {
        if (state == L"on") {
            CreateOrResumeJobForCloud(cloudId, true, L"");
        } else if (state == L"paused") {
            CreateOrResumeJobForCloud(cloudId, false, L"");
        }
    }
}

void QuillbayBLMessageProcessor::ApplyStoredSyncPreference(const std::wstring& cloudId) {
    if (cloudId.empty() || !dataManager) return;
    std::wstring status;
    if (!dataManager->getSyncStatus(cloudId, status)) return;
    if (status == L"on") {
        CreateOrResumeJobForCloud(cloudId, true, L"");
    } else if (status == L"paused") {
        CreateOrResumeJobForCloud(cloudId, false, L"");
    } else {
        UpdateViewState(BrindleStateNone, L"", cloudId);
    }
}

void QuillbayBLMessageProcessor::DestroyJobsOfAllClouds(const std::wstring& cloudId) {
    if (!cloudId.empty()) sendJobDestroy(cloudId, newRequestId());
    for (const auto& [id, info] : tqePrivate.getCloudsMap()) {
        if (id != cloudId) sendJobDestroy(id, newRequestId());
    }
}

bool QuillbayBLMessageProcessor::SendObserverDestroy() {
    std::wstring id;
    {
        PanelStateGuard guard(this);
        id = observerId;
    }
    PayloadDocument document(L"message");
    document.add(L"requestid", newRequestId());
    document.add(L"observerid", id);
    document.add(L"type", L"sync.in.request.observer.destroy");
    const std::wstring xml = document.text();
    if (cmdCtrClient && !xml.empty())
        cmdCtrClient->sendToBRDL(L"sync.in.request.observer.destroy", xml);
    return true;
}
