// The sync engine's answers to the job requests, to the observer request
// and to the favourite requests.

#include <set>
#include <string>

#include "applet/ContainerClient.h"
#include "applet/Logging.h"
#include "applet/MessageRequest.h"
#include "data/FileSyncDataManager.h"
#include "panel/QuillbayBLMessageProcessor.h"
#include "platform/Clock.h"
#include "utils/StringUtils.h"
#include "utils/XMLParser.h"

namespace {

// Turns the engine's XML answers into panel state, follow-up requests and replies to the panels
// that wait for a sync change. A cloud's job goes from creation through enable or disable to
// destroy, and a failed create or restart ends in dropFailedJob. The maps shared with the rest of
// the panel are touched under PanelStateGuard, in short blocks that close before the engine or the
// view is called. CompleteSetFilesSyncStatusRequest takes out the requests it answers, so a second
// answer for the same cloud and state finds none and sends nothing.
constexpr const wchar_t* kComponent = L"VantorUIBrindleMessageProcessor";
constexpr const wchar_t* kFiles = L"Files";
constexpr std::int64_t kConflictRetryDelayMs = 2000;

// A payload that is not XML is logged under the name of the handler that got it.
bool loadAnswer(XMLParser& document, const std::wstring& payload, const wchar_t* handler) {
    if (document.initWithXMLString(payload)) return true;
    hostLog(kLogError, kComponent, handler, L"Input XML is not valid!!!");
    return false;
}

// Both containers are cleared under one guard, so no other holder of the guard sees the cloud gone
// from one and still in the other. An id that is in neither is no error.
void eraseJobState(QuillbayBLMessageProcessor& processor, const std::wstring& cloudId) {
    PanelStateGuard guard(processor);
    processor.jobStates.erase(cloudId);
    processor.destroyedJobs.erase(cloudId);
}

// The engine could not make or restart the job: the panel forgets it and the
// user sees the cloud's storage error.
void dropFailedJob(QuillbayBLMessageProcessor& processor, const std::wstring& cloudId) {
    eraseJobState(processor, cloudId);
    // For a failed creation this replaces the 3 that JobCreationResponse stored when the answer
    // came in.
    processor.tqePrivate.setJobCreationResult(cloudId, 1);
    processor.tqePrivate.showCloudStorageError(cloudId);
}

}  // namespace

// A cloud may stand under several reasons at once, since adding one leaves the others alone.
// Adding the same pair twice changes nothing.
void QuillbayBLMessageProcessor::addDisabledReason(const std::wstring& reason,
                                                   const std::wstring& cloudId) {
    PanelStateGuard guard(this);
    disabledJobsByReason[reason].insert(cloudId);
}

// Clears the cloud from every reason and drops a reason whose set becomes empty. With generic
// holding A, and connectivity holding A and B, removing A leaves only connectivity with B.
void QuillbayBLMessageProcessor::removeDisabledReasons(const std::wstring& cloudId) {
    PanelStateGuard guard(this);
    for (auto it = disabledJobsByReason.begin(); it != disabledJobsByReason.end();) {
        it->second.erase(cloudId);
        // The iterator must come from erase when the entry goes, because the old one is no longer
        // valid.
        it = it->second.empty() ? disabledJobsByReason.erase(it) : std::next(it);
    }
}

HandlerResult& QuillbayBLMessageProcessor::JobCreationResponse(HandlerResult& result,
                                                               const std::wstring& payload) {
    hostLog(kLogInfo, kComponent, L"", L"JobCreationResponse....%ls", payload);
    // Cleared before the payload is parsed, so that a malformed answer also ends the wait that
    // GetActiveCloudRequest passes on.
    isWaitingForUpdateActiveCloudCompleted = false;

    XMLParser document;
    if (!loadAnswer(document, payload, L"JobCreationResponse"))
        return answerStatus(result, Status::kFailure);
    std::wstring requestId;
    // Only the presence of the id is tested. An answer without one is turned away before any state
    // of the cloud changes.
    if (!document.stringValueForXQuery(L"//message/requestid", requestId)) {
        hostLog(kLogError, kComponent, L"JobCreationResponse",
                L"RequestID tag is missing in the input XML");
        return answerStatus(result, Status::kFailure);
    }
    const std::wstring status = document.textForXQuery(L"//message/status");
    const std::wstring cloudId = document.textForXQuery(L"//message/cloudid");
    tqePrivate.setJobCreationResult(cloudId, 3);

    bool resume = false;
    {
        PanelStateGuard guard(this);
        // Looked up with find, so that asking adds no entry; a cloud without one counts as not to
        // be resumed. The value is copied out because the calls below run without the guard.
        auto it = resumeAfterJobCreation.find(cloudId);
        resume = it != resumeAfterJobCreation.end() && it->second;
    }

    // A job that is already there serves as well as a new one, so both answers take the same path.
    if (status == L"success" || status == L"already_exists") {
        // A successful create gives the next path conflict its retry back.
        createJobRetryCount = 0;
        std::wstring cloudName;
        tqePrivate.getCloudName(cloudId, cloudName);
        tqePrivate.setActiveCloud(cloudId, cloudName);
        if (resume) {
            {
                PanelStateGuard guard(this);
                // Cleared before sync is turned on, so the request to resume is used once and a
                // later creation answer does not act on it again.
                resumeAfterJobCreation[cloudId] = false;
            }
            TurnSyncOnOrResume(false, kFiles, cloudId, false);
        } else {
            // Without a request to resume, the job exists but its sync is turned off or paused.
            TurnSyncOffOrPause(true, kFiles, cloudId, false);
        }
        requestQuotaForCloud(cloudId);
        sendUpdateActiveCloudCompleted(cloudName, cloudId);
        std::wstring folder;
        // Without a data manager or a known folder only the icon and the favourite are left out;
        // the creation still counts as a success.
        if (dataManager && dataManager->getSyncFolderPath(cloudId, folder)) {
            folderManager.favoritesManager().setFolderIconOnline(folder);
            folderManager.favoritesManager().createFavorite(folder, cloudId);
        }
        return answerStatus(result, Status::kSuccess);
    }

    hostLog(kLogError, kComponent, L"JobCreationResponse", L"Received error code : %ls from BRDL",
            status);
    if (resume) changeSyncPreference(cloudId, L"on");

    // One retry for the whole module run, until a create succeeds.
    std::int32_t retries = createJobRetryCount.load();
    // The first conflict reads 0, moves the counter to 1 and retries; the next one reads 1 and
    // goes on to the failure path. If two answers read 0 at the same time, the exchange succeeds
    // for just one of them, so the job is not recreated twice.
    if (status == L"remote_path_conflict" && retries < 1 &&
        createJobRetryCount.compare_exchange_strong(retries, retries + 1)) {
        hostLog(kLogError, kComponent, L"JobCreationResponse",
                L"This is first time we got rempte_path_conflict and therfore retrying  one more "
                L"time");
        // The old state and job go first, then the create is sent again. The destroy's answer is
        // not awaited here; the pause of 2000 ms is all that separates the two requests. The sleep
        // blocks the calling thread, so no guard may be held across it.
        eraseJobState(*this, cloudId);
        sendJobDestroy(cloudId, newRequestId());
        platform::clock().sleepMs(kConflictRetryDelayMs);
        CreateOrResumeJobForCloud(cloudId, resume, L"");
        // Returns before the failure steps below, so set-status requests stay in the queue for the
        // answer to the second create.
        return answerStatus(result, Status::kFailure);
    }

    // A status missing from the table is not applied as a sync status, but the job is still
    // dropped below.
    if (syncState.minorStateTable.count(status) != 0) {
        ApplySyncStatus(cloudId, static_cast<std::uint32_t>(syncState.majorStateValue(L"error")),
                        syncState.minorStateValue(status), payload);
    }
    if (blContainerClient) blContainerClient->hideStatusBar();
    dropFailedJob(*this, cloudId);
    // No job, so no enable will come to settle a request to turn it on.
    CompleteSetFilesSyncStatusRequest(cloudId, PendingSyncStatusRequests::kRequestedSyncOn, true);
    return answerStatus(result, Status::kFailure);
}

HandlerResult& QuillbayBLMessageProcessor::JobDestroyResponse(HandlerResult& result,
                                                              const std::wstring& payload) {
    hostLog(kLogWarning, kComponent, L"", L"JobDestroyResponse....%ls", payload);
    XMLParser document;
    if (!loadAnswer(document, payload, L"JobDestroyResponse"))
        return answerStatus(result, Status::kFailure);
    const std::wstring status = document.textForXQuery(L"//message/status");
    const std::wstring cloudId = document.textForXQuery(L"//message/cloudid");
    // A job that the engine does not know is as good as destroyed, so it also lets jobs start
    // again and settles the waiting requests without an error.
    const bool destroyed = status == L"success" || status == L"does_not_exist";
    if (destroyed) {
        std::wstring folder;
        if (status == L"success" && dataManager && dataManager->getSyncFolderPath(cloudId, folder))
            folderManager.favoritesManager().setFolderIconOffline(folder);
        canStartJobs = true;
    }
    // Reached for a failed destroy too: the request has had its answer, whatever the outcome.
    jobDestroys.answered(cloudId);
    // Turning a cloud off destroys its job, so this is the answer that a
    // request to turn it off waits for.
    CompleteSetFilesSyncStatusRequest(cloudId, PendingSyncStatusRequests::kRequestedSyncOff,
                                      !destroyed);
    // The status says that the answer was handled, not that the engine destroyed the job.
    return answerStatus(result, Status::kSuccess);
}

HandlerResult& QuillbayBLMessageProcessor::JobRestartResponse(HandlerResult& result,
                                                              const std::wstring& payload) {
    hostLog(kLogWarning, kComponent, L"", L"JobRestartResponse....%ls", payload);
    XMLParser document;
    if (!loadAnswer(document, payload, L"JobRestartResponse"))
        return answerStatus(result, Status::kFailure);
    const std::wstring status = document.textForXQuery(L"//message/status");
    const std::wstring cloudId = document.textForXQuery(L"//message/cloudid");
    if (status == L"success") {
        bool disabledGenerically = false;
        {
            PanelStateGuard guard(this);
            // Indexing with brackets would leave an empty generic entry behind, which
            // removeDisabledReasons takes care not to do.
            auto it = disabledJobsByReason.find(L"generic");
            disabledGenerically =
                it != disabledJobsByReason.end() && it->second.count(cloudId) != 0;
        }
        // Only the generic reason leads to a new attempt after a restart; clouds held under
        // connectivity or unauthorized alone are left as they are. The preference is checked too,
        // so a cloud that is set to off stays off.
        if (disabledGenerically && cloudSyncPreference(cloudId) == L"on")
            TurnSyncOnOrResume(false, kFiles, cloudId, false);
    } else {
        dropFailedJob(*this, cloudId);
    }
    return answerStatus(result, Status::kSuccess);
}

HandlerResult& QuillbayBLMessageProcessor::EnableDisableSyncResponse(HandlerResult& result,
                                                                     const std::wstring& payload) {
    hostLog(kLogTrace, kComponent, L"",
            L"Recieved EnableDisableSyncResponse response from Brindle: %ls", payload);
    XMLParser document;
    // Without a cloud id nothing can be settled; refreshing every cloud and
    // redrawing an unnamed one would only spread the noise (and, signed out,
    // send requests for a user who is gone).
    if (!loadAnswer(document, payload, L"EnableDisableSyncResponse"))
        return answerStatus(result, Status::kFailure);
    const std::wstring cloudId = document.textForXQuery(L"/message/cloudid");
    if (cloudId.empty()) {
        hostLog(kLogError, kComponent, L"EnableDisableSyncResponse",
                L"CloudID tag is missing in the input XML");
        return answerStatus(result, Status::kFailure);
    }
    const std::wstring type = document.textForXQuery(L"/message/type");
    const std::wstring status = document.textForXQuery(L"/message/status");
    {
        PanelStateGuard guard(this);
        // The toggle is over whether it succeeded or failed, so the mark goes before the outcome
        // is looked at.
        syncToggleInFlight.erase(cloudId);
    }
    // Any type other than this one is handled as the answer to a disable.
    const bool isEnable = type == L"sync.out.response.job.enable";
    const bool succeeded = status == L"success";
    // Sync runs after an enable that succeeded or a disable that failed. A failed disable gives
    // false == false, hence true; a successful disable gives false == true, hence false.
    const bool running = isEnable == succeeded;
    const auto errorMajor = static_cast<std::uint32_t>(syncState.majorStateValue(L"error"));

    if (!isEnable) {
        if (succeeded) {
            CompleteSetFilesSyncStatusRequest(cloudId, PendingSyncStatusRequests::kRequestedSyncOff,
                                              false);
            BroadcastUpdatePreferences(cloudId, L"off");
        } else {
            ApplySyncStatus(cloudId, errorMajor, syncState.minorStateValue(status), payload);
        }
    } else if (succeeded) {
        removeDisabledReasons(cloudId);
        CompleteSetFilesSyncStatusRequest(cloudId, PendingSyncStatusRequests::kRequestedSyncOn,
                                          false);
        BroadcastUpdatePreferences(cloudId, L"on");
    } else {
        // Any status besides these two is filed as generic, the reason that JobRestartResponse
        // looks for when it turns sync on again.
        const wchar_t* reason = status == L"connectivity"   ? L"connectivity"
                                : status == L"unauthorized" ? L"unauthorized"
                                                            : L"generic";
        addDisabledReason(reason, cloudId);
        ApplySyncStatus(cloudId, errorMajor, syncState.minorStateValue(status), payload);
        CompleteSetFilesSyncStatusRequest(cloudId, PendingSyncStatusRequests::kRequestedSyncOn,
                                          true);
    }

    // Done for failures as well as successes, but for this cloud alone.
    refreshCloudInfo(true, cloudId);

    if (running) {
        bool openFolder = false;
        {
            PanelStateGuard guard(this);
            auto it = openFolderOnEnable.find(cloudId);
            if (it != openFolderOnEnable.end() && it->second) {
                // Reset under the same guard that read it, so one request opens the folder once.
                // The opening itself waits until the guard is released.
                it->second = false;
                openFolder = true;
            }
        }
        if (openFolder) OpenSyncFolder(cloudId, L"");
    } else if (cloudSyncPreference(cloudId) != L"on") {
        UpdateViewState(BrindleStateNone, L"", cloudId);
    }
    return answerStatus(result, Status::kSuccess);
}

HandlerResult& QuillbayBLMessageProcessor::ObserverCreateResponseFromSyncCore(
    HandlerResult& result, const std::wstring& payload) {
    hostLog(kLogInfo, kComponent, L"", L"ObserverCreateResponseFromSyncCore....%ls", payload);
    XMLParser document;
    std::wstring id;
    // A bad payload does not return early here: the pending mark below must be cleared all the
    // same, or SendObserverCreate would refuse every later registration. With no id, observerId
    // stays as it was.
    const bool hasId = document.initWithXMLString(payload) &&
                       document.stringValueForXQuery(L"/message/observerid", id);
    {
        PanelStateGuard guard(this);
        // An answer to a registration made before a sign-out or an engine
        // restart names an observer of the user who left; keeping it would
        // stop the next sign-in from registering its own.
        if (!isObserverCreatePending) return answerStatus(result, Status::kSuccess);
        if (hasId) observerId = id;
        // Answered: a later registration may be asked for again if needed.
        isObserverCreatePending = false;
    }
    return answerStatus(result, Status::kSuccess);
}

// The answer is only logged; its payload is not parsed and a failure reported in it changes no
// state.
HandlerResult& QuillbayBLMessageProcessor::CreateFavoriteResponseFromSyncCore(
    HandlerResult& result, const std::wstring& payload) {
    hostLog(kLogInfo, kComponent, L"", L"CreateFavoriteResponseFromSyncCore....%ls", payload);
    return answerStatus(result, Status::kSuccess);
}

HandlerResult& QuillbayBLMessageProcessor::DestroyFavoriteResponseFromSyncCore(
    HandlerResult& result, const std::wstring& payload) {
    hostLog(kLogInfo, kComponent, L"", L"DestroyFavoriteResponseFromSyncCore....%ls", payload);
    return answerStatus(result, Status::kSuccess);
}
