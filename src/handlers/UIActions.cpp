// What the panel UI's clicks and dialog answers do, and the small questions
// the UI asks about the panel: is a private cloud available, may the sync
// engine update itself.

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "applet/AnalyticsEventData.h"
#include "applet/AppletIds.h"
#include "applet/ContainerClient.h"
#include "applet/Logging.h"
#include "panel/QuillbayBLMessageProcessor.h"
#include "utils/StringUtils.h"
#include "utils/XMLParser.h"

namespace {

constexpr const wchar_t* kComponent = L"VantorBLMessageProcessor";
constexpr const wchar_t* kFiles = L"Files";
// The maker's page about the panel's file storage, offered on the mask screen.
constexpr const wchar_t* kFileStorageLearnMoreUrl = L"https://helpx.orvane.com/wexo/files.html";

void sendDelayLoadingEvent(QuillbayBLMessageProcessor& processor, const wchar_t* subCode) {
    AnalyticsEventData event;
    event.eventCode = L"WEXO_FILES_DELAY_LOADING";
    event.eventSubCode = subCode;
    processor.SendAnalyticsEvent(event);
}

// The UI's buttons and links that act on one cloud.
using CloudAction = std::function<void(QuillbayBLMessageProcessor&, const std::wstring&)>;
const std::map<std::wstring, CloudAction>& cloudActions() {
    using P = QuillbayBLMessageProcessor;
    static const std::map<std::wstring, CloudAction> actions{
        {L"handleStartSyncButtonClick",
         [](P& p, const std::wstring& id) { p.TurnSyncOnOrResume(false, kFiles, id, true); }},
        {L"handleOpenFolderButtonClick",
         [](P& p, const std::wstring& id) { p.OpenSyncFolder(id, L""); }},
        {L"handleTQWebSiteButtonClick",
         [](P& p, const std::wstring& id) { p.openCloudWebsite(id, L"view"); }},
        {L"handleViewArchiveLinkClick",
         [](P& p, const std::wstring& id) { p.openCloudWebsite(id, L"viewarchive"); }},
        {L"handleUpgradeStorageLinkClick",
         [](P& p, const std::wstring&) { p.openUpgradeStorageURL(); }},
        {L"handleFilesLearnMoreLinkClick",
         [](P& p, const std::wstring& id) { p.ShowSyncErrorDetails(id); }},
        {L"handleResumeLinkClick",
         [](P& p, const std::wstring& id) { p.TurnSyncOnOrResume(true, kFiles, id, false); }},
    };
    return actions;
}

}  // namespace

HandlerResult& QuillbayBLMessageProcessor::HandleMessagesFromUI(HandlerResult& result,
                                                                const std::wstring& payload) {
    hostLog(kLogWarning, kComponent, L"", L"HandleMessagesFromUI....%ls", payload);
    XMLParser document;
    if (!document.initWithXMLString(payload)) return answerStatus(result, Status::kFailure);
    const std::wstring action = document.textForXQuery(L"//xmldata/action");
    if (action.empty()) return answerStatus(result, Status::kFailure);

    if (action == L"handleLearnMoreClickOnMaskScreen") {
        launchJumpURL(kFileStorageLearnMoreUrl);
        return answerStatus(result, Status::kSuccess);
    }
    // A relaunch click also counts as the delay message having been seen.
    if (action == L"handleClickOnRelaunch") {
        sendDelayLoadingEvent(*this, L"WEXO_FILES_DELAY_RELAUNCH");
        std::wstring reply;
        if (nativeContainerClient)
            nativeContainerClient->send(reply, L"ShowReLaunchDialog", L"<container/>", true, false,
                                        false);
    }
    if (action == L"handleClickOnRelaunch" || action == L"delayMessageShown") {
        sendDelayLoadingEvent(*this, L"WEXO_FILES_DELAY_MSG_DISPLAYED");
    }

    const std::wstring cloudId = document.textForXQuery(L"//xmldata/cloudID");
    if (cloudId.empty()) return answerStatus(result, Status::kFailure);
    const auto& actions = cloudActions();
    if (auto it = actions.find(action); it != actions.end()) it->second(*this, cloudId);
    return answerStatus(result, Status::kSuccess);
}

HandlerResult& QuillbayBLMessageProcessor::SyncErrorDialogResponseFromUI(
    HandlerResult& result, const std::wstring& payload) {
    hostLog(kLogWarning, kComponent, L"", L"SyncErrorDialogResponseFromUI....%ls", payload);
    XMLParser document;
    if (!document.initWithXMLString(payload)) return answerStatus(result, Status::kFailure);
    const std::wstring cloudId = document.textForXQuery(L"//xmldata/context/cloudId");
    const std::wstring errorType = document.textForXQuery(L"//xmldata/context/errorType");
    const std::wstring reply = document.textForXQuery(L"//xmldata/type");
    // "Ok" leaves the dialog recorded, so a restarted UI shows it again.
    if (reply == L"Ok") return answerStatus(result, Status::kSuccess);

    // Any applet can send a reply; only one to a dialog the panel has on
    // screen is acted on, and with the context the panel recorded.
    const auto kind = SyncErrorDialogTracker::kindOf(errorType);
    const auto recorded = kind ? syncErrorDialogs.take(*kind, cloudId) : std::nullopt;
    if (!recorded) {
        hostLog(kLogWarning, kComponent, L"",
                L"No %ls dialog is open for cloudId %ls: the reply is ignored", errorType, cloudId);
        return answerStatus(result, Status::kFailure);
    }
    const SyncErrorDialogRecord& dialog = *recorded;

    if (reply == L"turnSyncOff") {
        TurnSyncOffOrPause(false, kFiles, cloudId, true);
        return answerStatus(result, Status::kSuccess);
    }
    if (dialog.errorType == L"FolderMissing") {
        if (reply == L"restore" &&
            !jobManager.handleSyncErrorDialogAction(cloudId, dialog.reason, dialog.errorType, reply,
                                                    &folderManager, dialog.name, dialog.location)) {
            hostLog(kLogWarning, kComponent, L"",
                    L"Unable to restart the job because of folder creation failure");
            return answerStatus(result, Status::kFailure);
        }
        return answerStatus(result, Status::kSuccess);
    }
    if (dialog.reason == L"MoveFailure") {
        HandleRestoreFailure(cloudId, reply, dialog.errorType, dialog.location, dialog.name);
    } else {
        jobManager.handleSyncErrorDialogAction(cloudId, dialog.reason, dialog.errorType, reply,
                                               &folderManager, dialog.name, dialog.location);
    }
    return answerStatus(result, Status::kSuccess);
}

HandlerResult& QuillbayBLMessageProcessor::HandleErrorScreenReloadClick(
    HandlerResult& result, const std::wstring& payload) {
    if (tqePrivate.getCloudDataState() == 0) {
        // The cloud list was refused: the hub fetches a new user context.
        std::wstring reply;
        sendToAppletAsync(reply, kContainerBLId, L"1.0", L"FetchUserContextFromServer", L"");
        return answerStatus(result, Status::kSuccess);
    }
    hostLog(kLogWarning, kComponent, L"",
            L"Sending the updateCloudsInfo from BL because of click of reload ");
    XMLParser document;
    if (!document.initWithXMLString(payload)) return answerStatus(result, Status::kFailure);

    long count = 0;
    const XmlNodeList clouds = document.getNodeListForXQuery(L"//clouds/cloud", &count);
    for (long i = 0; i < count; ++i) {
        const auto attributes = document.getAttrsMapOfNode(clouds.item(i));
        auto id = attributes.find(L"id");
        canStartJobs = false;
        jobManager.destroyJob(id != attributes.end() ? id->second : std::wstring(), newRequestId());
    }
    waitForJobsToStop(2);
    UpdateCloudsInfo(result, payload);
    return answerStatus(result, Status::kSuccess);
}

HandlerResult& QuillbayBLMessageProcessor::ErrorCustomerSupportClicked(
    HandlerResult& result, const std::wstring& /*payload*/) {
    return answerStatus(result, Status::kSuccess);
}

HandlerResult& QuillbayBLMessageProcessor::GlobalErrorRetryClicked(
    HandlerResult& result, const std::wstring& /*payload*/) {
    isGlobalErrorScreenShown = false;
    AnalyticsEventData event;
    event.eventCode = L"WEXO_FILES_GLOBAL_ERROR_RETRY";
    SendAnalyticsEvent(event);
    performTaskAfterSignInComplete();
    return answerStatus(result, Status::kSuccess);
}

HandlerResult& QuillbayBLMessageProcessor::IsPrivateCloudAvailable(
    HandlerResult& result, const std::wstring& /*payload*/) {
    const std::size_t publicCloud = !isQuillbayMaskedViaServiceConfig && isQuillbayEnabled ? 1 : 0;
    std::size_t count = tqePrivate.cloudCount();
    // Before the parsed list is taken over, it counts with the public cloud.
    if (count == 0) count = tqePrivate.receivedCloudCount() + publicCloud;
    return answerStatus(result, count > publicCloud ? L"true" : L"false");
}

HandlerResult& QuillbayBLMessageProcessor::CanSelfUpdateQuery(HandlerResult& result,
                                                              const std::wstring& /*payload*/) {
    return answerStatus(result, canSelfUpdate ? L"1" : L"0");
}
