// The sync package's install and update workflow: while the hub installs or
// updates the sync engine the panel is frozen and the panel UI shows the
// install or update screen; the last screen is kept for a UI that restarts,
// and the pin and tray icon carry a badge while the user must act.

#include <mutex>
#include <string>

#include "applet/AnalyticsEventData.h"
#include "applet/AppletIds.h"
#include "applet/ContainerClient.h"
#include "applet/Logging.h"
#include "applet/NotificationIconData.h"
#include "applet/PayloadDocument.h"
#include "panel/QuillbayBLMessageProcessor.h"
#include "utils/XMLParser.h"

namespace {

constexpr const wchar_t* kComponent = L"QUILLBAY";
constexpr const wchar_t* kFreezeComponent = L"VantorUIContainerMessageProcessor";
constexpr const wchar_t* kUndefined = L"Undefined";
constexpr const wchar_t* kBadgeType = L"showBadge";
constexpr const wchar_t* kRetryHandler = L"OnRetryUpdateButtonClick";

// deploymentState values.
constexpr std::int32_t kWaiting = 0;
constexpr std::int32_t kInstallStart = 1;
constexpr std::int32_t kInstallProgress = 2;
constexpr std::int32_t kInstallError = 3;
constexpr std::int32_t kUpdateStart = 4;
constexpr std::int32_t kUpdateError = 5;
constexpr std::int32_t kUpdateProgress = 6;
constexpr std::int32_t kNoWorkflow = 7;

void changeIcon(ContainerClient* client, int iconType) {
    if (client == nullptr) return;
    NotificationIconData icon;
    icon.iconType = iconType;
    client->changeNotificationIcon(icon);
}

}  // namespace

void QuillbayBLMessageProcessor::initInstallStateTable() {
    deploymentStateValues = {
        {L"Waiting", kWaiting},
        {L"Install-Start", kInstallStart},
        {L"Install-Progress", kInstallProgress},
        {L"Install-Error", kInstallError},
        {L"Update-Start", kUpdateStart},
        {L"Update-Progress", kUpdateProgress},
        {L"Update-Error", kUpdateError},
    };
}

HandlerResult& QuillbayBLMessageProcessor::InitSyncWorkflow(HandlerResult& result,
                                                            const MessageRequest& /*request*/) {
    hostLog(kLogInfo, kComponent, L"",
            L"Inside: InitSyncWorkflow. Starting/Continue syncing activity");
    isSelfUpdatePending = false;
    hostLog(kLogInfo, kFreezeComponent, L"",
            L"Inside freezePanel: Sending showSpinnerOnSpinnerScreen message to ui");
    std::wstring reply;
    sendToAppletAsync(reply, kQuillbayUIId, kQuillbayUIVersion, L"ShowSpinnerOnSpinnerScreen",
                      L"<data></data>");
    if (isSignedIn) isTrayNotificationEnabled();
    StartSyncWorkflow();
    sendToUIIfInitialized(L"HideCurrentScreen", L"", true);
    deploymentState = kNoWorkflow;
    hideBadge();
    PanelStateGuard lock(this);
    installUpdateScreenDocument.clear();
    return answerStatus(result, nullptr);
}

HandlerResult& QuillbayBLMessageProcessor::FinalizeSyncWorkflow(HandlerResult& result,
                                                                const MessageRequest& request) {
    XMLParser report;
    if (!report.initWithXMLString(request.payload)) return answerStatus(result, kUndefined);
    hostLog(kLogInfo, kComponent, L"", L"Inside: FinalizeSyncWorkflow:%ls", request.payload);

    std::wstring freeze;
    report.stringValueForXQuery(L"//data/freezepanel", freeze);
    if (freeze != L"false") {
        isSelfUpdatePending = true;
        if (isPinErrorShown.exchange(false)) SendPinStatus(false);
        changeIcon(blContainerClient.get(), NotificationIconData::kNormal);
        if (blContainerClient) blContainerClient->hideStatusBar();
        hostLog(kLogInfo, kFreezeComponent, L"",
                L"Inside freezePanel: Sending hideSpinnerOnSpinnerScreen message to ui");
        std::wstring reply;
        sendToAppletAsync(reply, kQuillbayUIId, kQuillbayUIVersion, L"HideSpinnerOnSpinnerScreen",
                          L"<data></data>");
    }

    std::wstring selfUpdateText, eventType;
    if (!report.stringValueForXQuery(L"//data/selfupdate", selfUpdateText) ||
        !report.stringValueForXQuery(L"//data/eventType", eventType)) {
        return answerStatus(result, Status::kSuccess);
    }
    const auto known = deploymentStateValues.find(eventType);
    if (known == deploymentStateValues.end()) return answerStatus(result, kUndefined);
    const std::int32_t state = known->second;
    const bool selfUpdate = selfUpdateText == L"true";

    InstallUpdateScreen screen;
    screen.header = syncState.text(SyncText::UpdateTQComponentsProgressHeader);
    screen.description = syncState.text(SyncText::UpdateTQComponentsProgressDesc);
    screen.showSpinner = true;
    switch (state) {
        case kWaiting:
            screen.kind = L"Waiting";
            screen.header = syncState.text(SyncText::CheckingForUpdate);
            screen.description.clear();
            break;
        case kInstallStart:
        case kUpdateStart:
            if (selfUpdate) {
                screen.kind = L"SelfUpdate";
                screen.header = syncState.text(SyncText::UpdateTQComponentsHeader);
                screen.description.clear();
                screen.primaryText = syncState.text(SyncText::UpdateNow);
                screen.primaryHandler = kRetryHandler;
                screen.showSpinner = false;
                showBadge(kBadgeType);
            } else {
                hideBadge();
                screen.kind = L"AutoUpdate";
            }
            break;
        case kInstallProgress:
        case kUpdateProgress: {
            std::wstring progress = syncState.text(SyncText::ProgressPercentage);
            std::wstring percent;
            report.stringValueForXQuery(L"//data/progress", percent);
            const std::size_t marker = progress.find(L"{0}");
            if (marker != std::wstring::npos) progress.replace(marker, 3, percent);
            screen.kind = L"Progress";
            screen.progress = progress;
            break;
        }
        default: {  // kInstallError, kUpdateError
            std::wstring errorCode;
            report.stringValueForXQuery(L"//data/errorCode", errorCode);
            screen.kind = L"Error";
            screen.header = syncState.text(SyncText::UpdateTQComponentsErrorHeader);
            screen.description.clear();
            if (!errorCode.empty()) {
                screen.description = syncState.text(SyncText::ErrorCode) + L" " + errorCode;
                screen.hyperlink = syncState.text(SyncText::LearnMore);
            }
            screen.primaryText = syncState.text(SyncText::Retry);
            screen.primaryHandler = kRetryHandler;
            screen.showSpinner = false;
            screen.showError = true;
            showBadge(kBadgeType);
            break;
        }
    }
    storeInstallUpdateScreen(screen);
    sendInstallUpdateScreen();
    deploymentState = state;
    return answerStatus(result, Status::kSuccess);
}

void QuillbayBLMessageProcessor::storeInstallUpdateScreen(const InstallUpdateScreen& screen) {
    PayloadDocument document(L"message");
    document.add(L"deploymentState", screen.kind);
    if (!screen.header.empty()) document.add(L"header", screen.header);
    if (!screen.description.empty()) document.add(L"desc", screen.description);
    document.addBool(L"showSpinner", screen.showSpinner);
    document.addBool(L"showError", screen.showError);
    if (!screen.primaryText.empty()) {
        document.add(L"primaryButtonText", screen.primaryText);
        document.add(L"primaryButtonClickHandler", screen.primaryHandler);
        if (!screen.secondaryText.empty()) {
            document.add(L"secondaryButtonText", screen.secondaryText);
            document.add(L"SecondaryButtonClickHandler", screen.secondaryHandler);
        }
    }
    if (!screen.hyperlink.empty()) {
        document.add(L"hyperlink", screen.hyperlink);
        document.add(L"HyperlinkClickHandler", L"OnLearnMoreLinkClick");
    }
    if (!screen.progress.empty()) document.add(L"progress", screen.progress);
    const std::wstring text = document.text();
    {
        PanelStateGuard lock(this);
        installUpdateScreenDocument = text;
    }
    hostLog(kLogInfo, kComponent, L"",
            L"Inside: ShowSyncPackageInstallUpdateErrorScreen: setting in set :%ls", text);
}

void QuillbayBLMessageProcessor::sendInstallUpdateScreen() {
    std::wstring screen;
    {
        PanelStateGuard lock(this);
        screen = installUpdateScreenDocument;
    }
    if (screen.empty()) return;
    std::wstring reply;
    sendToApplet(reply, kQuillbayUIId, kQuillbayUIVersion,
                 L"ShowSyncPackageInstallUpdateErrorScreen", screen);
}

void QuillbayBLMessageProcessor::updateNotificationIcon() {
    switch (deploymentState.load()) {
        case kInstallStart:
        case kUpdateStart: {
            std::wstring screen;
            {
                PanelStateGuard lock(this);
                screen = installUpdateScreenDocument;
            }
            XMLParser document;
            std::wstring spinner;
            if (document.initWithXMLString(screen) &&
                document.stringValueForXQuery(L"//message/showSpinner", spinner) &&
                spinner == L"false") {
                showBadge(kBadgeType);
            }
            sendInstallUpdateScreen();
            break;
        }
        case kInstallError:
        case kUpdateError:
            showBadge(kBadgeType);
            sendInstallUpdateScreen();
            break;
        case kWaiting:
        case kInstallProgress:
        case kUpdateProgress:
            sendInstallUpdateScreen();
            break;
        default:
            break;
    }
}

void QuillbayBLMessageProcessor::showBadge(const std::wstring& type) {
    requestPinStatus(type, true);
    if (!isPanelVisible) {
        changeIcon(blContainerClient.get(), type == kBadgeType ? NotificationIconData::kBadge
                                                               : NotificationIconData::kSyncError);
    }
}

void QuillbayBLMessageProcessor::hideBadge() {
    requestPinStatus(kBadgeType, false);
    changeIcon(blContainerClient.get(), NotificationIconData::kNormal);
}

void QuillbayBLMessageProcessor::requestPinStatus(const std::wstring& type, bool shouldShow) {
    // A visible panel needs no badge to draw the user to it.
    if (shouldShow && isPanelVisible) return;
    PayloadDocument request(L"message");
    request.add(L"type", type);
    request.addBool(L"shouldShow", shouldShow);
    hostLog(kLogInfo, kComponent, L"", L"Request to change %ls status", type);
    std::wstring reply;
    sendToApplet(reply, kQuillbayUIId, kQuillbayUIVersion, L"SetPinStatus", request.text());
}

HandlerResult& QuillbayBLMessageProcessor::OnRetryUpdateButtonClick(
    HandlerResult& result, const std::wstring& /*payload*/) {
    PayloadDocument request(L"request");
    request.add(L"zepcode", L"BRDL");
    request.add(L"silent-mode", L"true");
    std::wstring reply;
    sendToAppletAsync(reply, L"Velmorra_BL", L"1.0", L"wexo.apps.installApp", request.text());
    SendAnalyticsEventPair(deploymentState == kInstallError ? L"WEXO_ASSETS_RETRY_CLICKED"
                                                            : L"WEXO_ASSETS_UPDATE_CLICKED",
                           {});

    InstallUpdateScreen screen;
    screen.kind = L"AutoUpdate";
    screen.header = syncState.text(SyncText::UpdateTQComponentsProgressHeader);
    screen.description = syncState.text(SyncText::UpdateTQComponentsProgressDesc);
    screen.showSpinner = true;
    storeInstallUpdateScreen(screen);
    sendInstallUpdateScreen();
    return answerStatus(result, nullptr);
}

HandlerResult& QuillbayBLMessageProcessor::OnLearnMoreLinkClick(HandlerResult& result,
                                                                const std::wstring& /*payload*/) {
    launchJumpURL(syncState.text(SyncText::LearnMoreLink));
    SendAnalyticsEventPair(L"WEXO_ASSETS_LEARN_MORE_CLICKED", {});
    return answerStatus(result, Status::kSuccess);
}

void QuillbayBLMessageProcessor::SendAnalyticsEventPair(
    const std::wstring& eventName, const std::map<std::wstring, std::wstring>& params) {
    AnalyticsEventData event;
    event.eventCode = eventName;
    for (const auto& [name, value] : params) event.params.emplace_back(name, value);
    sendAnalyticsEventForms(event, true);
}

void QuillbayBLMessageProcessor::sendToUIIfInitialized(const std::wstring& name,
                                                       const std::wstring& payload,
                                                       bool asynchronous) {
    MessageRequest request;
    request.messageName = name;
    request.payload = payload.empty() ? L"<xmldata></xmldata>" : payload;
    request.isAsync = asynchronous ? 1 : 0;
    request.targetKind = L"Applet";
    request.targetId = kQuillbayUIId;
    request.targetVersion = kQuillbayUIVersion;
    hostLog(kLogInfo, kComponent, L"",
            L"Inside: ShowSyncPackageInstallUpdateErrorScreen sending message to ui1:");
    if (isUIInitialized) {
        std::wstring reply;
        send(reply, request);
    }
    hostLog(kLogInfo, kComponent, L"",
            L"Inside: ShowSyncPackageInstallUpdateErrorScreen sending message to ui2:");
}
