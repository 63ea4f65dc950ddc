// Clicks on the panel's tray notifications, the container's status-bar
// actions, its proxy dialog, and the web page for more storage.

#include <mutex>
#include <string>
#include <vector>

#include "applet/AnalyticsEventData.h"
#include "applet/AppletIds.h"
#include "applet/ContainerClient.h"
#include "applet/K4ConfigClient.h"
#include "applet/Logging.h"
#include "applet/StatusBarData.h"
#include "data/FileSyncDataManager.h"
#include "panel/QuillbayBLMessageProcessor.h"
#include "utils/FileUtils.h"
#include "utils/XMLParser.h"

namespace {

constexpr const wchar_t* kComponent = L"VantorUIContainerMessageProcessor";
constexpr const wchar_t* kHubConfigNamespace = L"wexo.panel.files";

// Resumes or pauses every cloud with a job, after showing the matching
// status bar when the panel can work.
void toggleAllFromStatusBar(QuillbayBLMessageProcessor& processor, bool resume) {
    if (processor.isPanelOperational() && processor.blContainerClient) {
        StatusBarData bar;
        bar.message = processor.syncState.text(resume ? SyncText::SyncingStatusText
                                                      : SyncText::StatusBarSyncPaused);
        bar.imageType = resume ? StatusBarData::kImageSpinner : StatusBarData::kImageNone;
        processor.blContainerClient->showStatusBar(bar);
    }
    std::vector<std::wstring> cloudIds;
    {
        PanelStateGuard guard(processor);
        for (const auto& [cloudId, state] : processor.jobStates) cloudIds.push_back(cloudId);
    }
    for (const std::wstring& cloudId : cloudIds) {
        if (resume) {
            processor.TurnSyncOnOrResume(true, L"StatusBar", cloudId, false);
        } else {
            processor.TurnSyncOffOrPause(true, L"StatusBar", cloudId, true);
        }
    }
}

}  // namespace

HandlerResult& QuillbayBLMessageProcessor::TrayNotificationclicked(HandlerResult& result,
                                                                   const std::wstring& payload) {
    std::wstring arguments;
    BuildLaunchArguments(arguments);
    std::wstring reply;
    sendToApplet(reply, kContainerBLId, appletVersion, L"LaunchUIIfNotRunning", arguments);
    XMLParser document;
    if (!document.initWithXMLString(payload)) return answerStatus(result, Status::kFailure);
    std::wstring cloudId;
    document.stringValueForXQuery(L"//cloudId", cloudId);
    ShowSyncErrorDetails(cloudId);
    return answerStatus(result, Status::kSuccess);
}

HandlerResult& QuillbayBLMessageProcessor::FilesGlobalErrorNotificationclicked(
    HandlerResult& result, const std::wstring&) {
    std::wstring arguments;
    BuildLaunchArguments(arguments);
    std::wstring reply;
    sendToAppletAsync(reply, kContainerBLId, appletVersion, L"LaunchUIIfNotRunning", arguments);
    if (reply != L"false") {
        std::wstring tab;
        BuildTabLaunchData(tab);
        std::wstring shown;
        sendToAppletAsync(shown, kContainerBLId, appletVersion, L"ShowTab", tab);
    }
    return answerStatus(result, Status::kSuccess);
}

HandlerResult& QuillbayBLMessageProcessor::TrayNotificationClickedForFileOperation(
    HandlerResult& result, const std::wstring& payload) {
    XMLParser document;
    if (!document.initWithXMLString(payload)) return answerStatus(result, Status::kFailure);
    std::wstring cloudId;
    std::wstring path;
    document.stringValueForXQuery(L"//cloudId", cloudId);
    document.stringValueForXQuery(L"//path", path);
    hostLog(kLogTrace, kComponent, L"",
            L"Recieved TrayNotificationClickedForFileOperation response with cloudId : %ls and "
            L"path : %ls",
            cloudId, path);
    if (!path.empty()) {
        // The folder manager keeps the path below the cloud's sync folder.
        folderManager.openFolderForCloud(cloudId, path);
    } else if (!cloudId.empty()) {
        std::wstring folder;
        if (dataManager && dataManager->getSyncFolderPath(cloudId, folder)) {
            FileUtils::openDirectoryInShell(folder);
        }
    }
    return answerStatus(result, Status::kSuccess);
}

HandlerResult& QuillbayBLMessageProcessor::StatusBarResumeSync(HandlerResult& result,
                                                               const std::wstring&) {
    toggleAllFromStatusBar(*this, true);
    return answerStatus(result, Status::kSuccess);
}

HandlerResult& QuillbayBLMessageProcessor::StatusBarPauseSync(HandlerResult& result,
                                                              const std::wstring&) {
    toggleAllFromStatusBar(*this, false);
    return answerStatus(result, Status::kSuccess);
}

HandlerResult& QuillbayBLMessageProcessor::ShowProxyDialog(HandlerResult& result,
                                                           const std::wstring&) {
    if (blContainerClient) blContainerClient->showProxyDialog();
    result.text.clear();
    result.status = nullptr;
    return result;
}

void QuillbayBLMessageProcessor::openUpgradeStorageURL() {
    // A thread that asks while another reads the configuration waits for it:
    // it needs the value that read gives.
    std::call_once(hubConfigOnce, [this] {
        K4ConfigAppletInfo info;
        info.id = appletID;
        info.version = appletVersion;
        info.instanceId = appletInstanceID;
        info.targetId = L"K4Prefs_CoreExt";
        info.targetVersion = L"1.0";
        info.appID = kHubConfigNamespace;
        auto client = std::make_unique<K4ConfigClient>(&sendCallback, info);
        client->load();
        hubConfigClient = std::move(client);
    });
    std::wstring url;
    if (hubConfigClient) hubConfigClient->getValue(url, kHubConfigNamespace, L"UpgradeStorageUrl");
    if (url.empty()) url = syncState.text(SyncText::UpgradeStorageLink);
    launchJumpURL(url);
    AnalyticsEventData event;
    event.eventCode = L"WEXO_FILES_UPGRADE_STORAGE_CLICKED";
    SendAnalyticsEvent(event);
}
