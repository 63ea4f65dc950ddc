// The handlers that start, stop or re-create sync jobs from outside the
// engine: the home panel's cloud list and its open-folder request, and the
// no-network alert's retry.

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
constexpr int kCloudsInfoWaitRounds = 5;
// The online poll's pauses: doubling from one second up to 32 seconds.
constexpr std::int64_t kFirstPollDelayMs = 1000;
constexpr std::int64_t kLongestPollDelayMs = 32000;

}  // namespace

HandlerResult& QuillbayBLMessageProcessor::openFolderForCloudFromHomePanel(
    HandlerResult& result, const std::wstring& payload) {
    hostLog(kLogWarning, kComponent, L"", L"openFolderForCloudFromHomePanel....%ls", payload);
    XMLParser document;
    if (payload.empty() || !document.initWithXMLString(payload))
        return answerStatus(result, Status::kFailure);

    std::wstring folderUrl;
    document.stringValueForXQuery(L"//folderURL", folderUrl);
    std::wstring cloudId;
    if (!document.stringValueForXQuery(L"//cloudId", cloudId)) {
        hostLog(kLogWarning, kComponent, L"",
                L"openFolderForCloudFromHomePanel:  there is no cloudId therefore it must be for "
                L"public cloud");
    }
    if (cloudId.empty()) cloudId = kPublicCloudId;
    // The id comes from another panel: only the user's own clouds are opened.
    if (!isInCloudList(cloudId)) {
        hostLog(kLogError, kComponent, L"",
                L"openFolderForCloudFromHomePanel: cloudId %ls is not one of the user's clouds",
                cloudId);
        return answerStatus(result, Status::kFailure);
    }

    const std::wstring requestId = newRequestId();
    if (jobState(cloudId)) {
        jobManager.getJobPath(cloudId, requestId, folderUrl);
    } else {
        OpenSyncFolder(cloudId, L"");
    }
    return answerStatus(result, Status::kSuccess);
}

HandlerResult& QuillbayBLMessageProcessor::UpdateCloudsInfo(HandlerResult& result,
                                                            const std::wstring& payload) {
    hostLog(kLogInfo, kComponent, L"", L"UpdateCloudsInfo....%ls", payload);
    XMLParser document;
    if (!document.initWithXMLString(payload)) return answerStatus(result, Status::kFailure);

    struct CloudEntry {
        std::wstring id;
        bool active;
        std::wstring preference;
    };
    std::vector<CloudEntry> entries;
    const XmlNodeList list = document.getNodeListForXQuery(L"//clouds/cloud");
    for (long i = 0; i < list.length(); ++i) {
        const std::map<std::wstring, std::wstring> attributes =
            document.getAttrsMapOfNode(list.item(i));
        auto attribute = [&](const wchar_t* name) {
            auto it = attributes.find(name);
            return it != attributes.end() ? it->second : std::wstring();
        };
        CloudEntry entry{attribute(L"id"), attribute(L"activeCloud") == L"true",
                         attribute(L"syncPreference")};
        // The list comes from another panel: clouds the user does not have
        // are not acted on.
        if (!isInCloudList(entry.id)) {
            hostLog(kLogError, kComponent, L"",
                    L"UpdateCloudsInfo: cloudId %ls is not one of the user's clouds", entry.id);
            continue;
        }
        if (entry.preference != L"on" && entry.preference != L"paused") entry.preference = L"off";
        entries.push_back(std::move(entry));
    }

    for (const CloudEntry& entry : entries) {
        if (!entry.active) continue;
        std::wstring name;
        tqePrivate.getCloudName(entry.id, name);
        tqePrivate.setActiveCloud(entry.id, name);
    }

    std::wstring selectedId, selectedName;
    bool waitForDestroy = false;
    std::map<std::wstring, std::wstring> jobsToStart;
    for (const CloudEntry& entry : entries) {
        if (entry.active) {
            selectedId = entry.id;
            tqePrivate.getCloudName(entry.id, selectedName);
            tqePrivate.setActiveCloud(entry.id, selectedName);
            tqePrivate.broadcastUpdateActiveCloud(entry.id, true);
            tqePrivate.sendSwitchCloudNotification(entry.id, false, false);
        }
        changeSyncPreference(entry.id, entry.preference);
        if (entry.preference == L"off") {
            if (jobState(entry.id)) {
                waitForDestroy = true;
                canStartJobs = false;
                TurnSyncOffOrPause(false, kFiles, entry.id, true);
            }
        } else {
            jobsToStart[entry.id] = entry.preference;
        }
    }

    if (waitForDestroy) waitForJobsToStop(kCloudsInfoWaitRounds);

    bool anyCreateSent = false;
    for (const auto& [cloudId, preference] : jobsToStart) {
        bool createSent = false;
        createOrResumeJob(cloudId, preference == L"on", L"", createSent);
        anyCreateSent = anyCreateSent || createSent;
    }

    // The answer to a create request sends the completion; without one it
    // is sent now, so the UI never waits for a message that will not come.
    if (!anyCreateSent) {
        isWaitingForUpdateActiveCloudCompleted = false;
        sendUpdateActiveCloudCompleted(selectedName, selectedId);
    }
    return answerStatus(result, Status::kSuccess);
}

HandlerResult& QuillbayBLMessageProcessor::NoNetworkRetryCancel(HandlerResult& result,
                                                                const std::wstring& payload) {
    hostLog(kLogTrace, kComponent, L"",
            L"Got the response from container for continue offline and going to enable the jobs "
            L"which were disabled after getting connectivity");
    // One poll is enough; a second request while it runs has nothing to add.
    if (isPollingForNetwork.exchange(true)) return answerStatus(result, Status::kSuccess);

    const std::shared_ptr<platform::Event> shutDown = shutDownEvent;
    std::int64_t delayMs = kFirstPollDelayMs;
    for (;;) {
        std::wstring reply;
        sendToCore(reply, L"IsOnline", L"<valid/>");
        if (reply == L"true" || isShuttingDown) break;
        // The pause ends early when the hub shuts down.
        if (platform::clock().waitFor(*shutDown, delayMs) && isShuttingDown) break;
        if (isShuttingDown) break;
        delayMs = std::min(delayMs * 2, kLongestPollDelayMs);
    }
    isPollingForNetwork = false;

    if (!isShuttingDown) NoNetworkRetry(result, payload);
    return answerStatus(result, Status::kSuccess);
}

HandlerResult& QuillbayBLMessageProcessor::NoNetworkRetry(HandlerResult& result,
                                                          const std::wstring&) {
    hostLog(kLogTrace, kComponent, L"",
            L"Got the response from container for network is up and going to enable the jobs "
            L"which were disabled due to connectivity failures");
    if (isReenablingConnectivityJobs) return answerStatus(result, Status::kSuccess);
    // Held across the sends that re-enable the jobs: one re-enabling at a
    // time, whichever thread heard that the network is back.
    NamedLockGuard lock(noNetworkFailureLock);
    if (isReenablingConnectivityJobs) return answerStatus(result, Status::kSuccess);

    std::set<std::wstring> clouds;
    {
        PanelStateGuard guard(this);
        auto it = disabledJobsByReason.find(L"connectivity");
        if (it != disabledJobsByReason.end()) clouds = it->second;
    }
    if (!clouds.empty()) {
        isReenablingConnectivityJobs = true;
        for (const std::wstring& cloudId : clouds)
            TurnSyncOnOrResume(false, kFiles, cloudId, false);
    }
    isReenablingConnectivityJobs = false;
    return answerStatus(result, Status::kSuccess);
}
