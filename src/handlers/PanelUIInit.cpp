// The panel UI's "Init": each start of the UI (the first and every one after
// a quit) receives the panel's selection and every screen text in one INIT
// message, then whatever the UI must show at once: the dialogs that were
// open when it quit, the cloud list, the error screens, the pin and the
// icon, and fresh quota figures.

#include <array>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "applet/AppletIds.h"
#include "applet/ContainerClient.h"
#include "applet/Logging.h"
#include "applet/NotificationIconData.h"
#include "applet/PayloadDocument.h"
#include "panel/QuillbayBLMessageProcessor.h"
#include "utils/XMLParser.h"

namespace {

constexpr const wchar_t* kComponent = L"QUILLBAY";
constexpr const wchar_t* kErrorStatus = L"<error/>";

// One element of the INIT screens: appended, in table order, under the
// element named as its parent (which comes earlier in the table, or is the
// root "data"). A container holds elements and no text.
struct InitElement {
    enum Kind { kContainer, kLocalized, kFixed };
    const wchar_t* parent;
    const wchar_t* name;
    Kind kind;
    SyncText text = SyncText::Title;
    const wchar_t* fixedText = nullptr;
};

constexpr InitElement container(const wchar_t* parent, const wchar_t* name) {
    return {parent, name, InitElement::kContainer};
}
constexpr InitElement localized(const wchar_t* parent, const wchar_t* name, SyncText text) {
    return {parent, name, InitElement::kLocalized, text};
}
constexpr InitElement fixed(const wchar_t* parent, const wchar_t* name, const wchar_t* text) {
    return {parent, name, InitElement::kFixed, SyncText::Title, text};
}

using T = SyncText;
constexpr std::array kInitScreens{
    container(L"data", L"screens"),
    container(L"screens", L"startSync"),
    container(L"startSync", L"bulletPoints"),
    localized(L"bulletPoints", L"point1", T::NotSyncedText1),
    localized(L"bulletPoints", L"point2", T::NotSyncedText2),
    localized(L"bulletPoints", L"point3", T::NotSyncedText3VR),
    localized(L"startSync", L"infoText", T::SyncOffMsgWin),
    localized(L"startSync", L"syncButtonText", T::StartSyncingButtonText),
    container(L"screens", L"secondScreen"),
    localized(L"secondScreen", L"openFolderButtonText", T::OpenTQFolderButtonTextWin),
    localized(L"secondScreen", L"TQdotComButtonText", T::OpenTQWebsiteButtonText),
    localized(L"secondScreen", L"usedText", T::UsedText),
    localized(L"secondScreen", L"viewArchiveText", T::ViewArchiveLinkText),
    localized(L"secondScreen", L"upgradeStorageText", T::UpgradeStorageLinkText),
    localized(L"secondScreen", L"migratingInfoText1", T::MigratingInfoText1),
    localized(L"secondScreen", L"migratingInfoText2", T::MigratingInfoText2),
    localized(L"secondScreen", L"learnMoreLinkText", T::LearnMoreLinkText),
    localized(L"secondScreen", L"resumeSyncLinkText", T::ResumeSyncLinkText),
    localized(L"secondScreen", L"privateCloudStorageUsedText", T::PrivateCloudStorageUsedText),
    localized(L"secondScreen", L"privateCloudSharedText", T::PrivateCloudSharedText),
    localized(L"secondScreen", L"publicCloudSharedText", T::PublicCloudSharedText),
    localized(L"screens", L"notSyncInfoTextMsg", T::NotSyncedMsgWin),
    localized(L"screens", L"notSyncInfoTextHeader", T::SyncOffMsgWin),
    container(L"screens", L"disabledScreen"),
    localized(L"disabledScreen", L"filesDisabledScreenDescText", T::Mask_NoStorageAvailable),
    localized(L"disabledScreen", L"filesDisabledScreenHeaderText", T::Mask_DisabledByAdministrator),
    container(L"screens", L"chooseCloudDialog"),
    localized(L"chooseCloudDialog", L"header", T::ChooseCloudDialogHeader),
    localized(L"chooseCloudDialog", L"changeCloudHeader", T::ChangeCloudDialogHeader),
    localized(L"chooseCloudDialog", L"headerText", T::ChooseCloudDialogHeaderText),
    localized(L"chooseCloudDialog", L"continueText", T::ChooseCloudDialogContinueText),
    localized(L"chooseCloudDialog", L"footer", T::ChooseCloudDialogFooter),
    localized(L"chooseCloudDialog", L"chooseCloudOption", T::ChooseCloudOption),
    container(L"screens", L"errorScreen"),
    localized(L"errorScreen", L"errorTitle", T::CloudErrorTitle),
    localized(L"errorScreen", L"errorDesc", T::CloudErrorDesc),
    localized(L"errorScreen", L"contactCustomerSupport", T::ErrorCustomerSupport),
    localized(L"errorScreen", L"reload", T::CloudErrorReload),
    container(L"screens", L"waitingScreen"),
    localized(L"waitingScreen", L"loadtimedelayheading", T::LoadTimeDelayHeading),
    fixed(L"waitingScreen", L"loadtimedelaytimeout", L"120000"),
    localized(L"waitingScreen", L"loadtimedelaycontent", T::LoadTimeDelayContent),
    container(L"screens", L"globalErrorScreen"),
    localized(L"globalErrorScreen", L"globalErrorHeader", T::GlobalErrorHeader),
    localized(L"globalErrorScreen", L"globalErrorDesc", T::GlobalErrorDesc),
    localized(L"globalErrorScreen", L"globalRetry", T::GlobalErrorRetry),
    container(L"screens", L"syncPackageScreen"),
    localized(L"syncPackageScreen", L"checkingForUpdate", T::CheckingForUpdate),
    localized(L"syncPackageScreen", L"updateTQComponentsProgressHeader",
              T::UpdateTQComponentsProgressHeader),
    localized(L"syncPackageScreen", L"updateTQComponentsProgressDesc",
              T::UpdateTQComponentsProgressDesc),
    localized(L"syncPackageScreen", L"updateTQComponentsErrorHeader",
              T::UpdateTQComponentsErrorHeader),
    localized(L"syncPackageScreen", L"updateTQComponents", T::UpdateTQComponentsHeader),
    localized(L"syncPackageScreen", L"learnMore", T::LearnMore),
    localized(L"syncPackageScreen", L"errorCode", T::ErrorCode),
    localized(L"syncPackageScreen", L"learnMoreSyncLinkText", T::LearnMoreLink),
    localized(L"syncPackageScreen", L"updateNow", T::UpdateNow),
    localized(L"syncPackageScreen", L"retryUpdate", T::RetryUpdate),
    localized(L"syncPackageScreen", L"progressPercentage", T::ProgressPercentage),
    localized(L"data", L"cloudErrorBarText", T::CloudErrorBar),
    localized(L"data", L"cloudDropdownTitle", T::CloudDropdownTitle),
};

}  // namespace

void QuillbayBLMessageProcessor::SendInitToUI(std::wstring& out) {
    hostLog(kLogInfo, kComponent, L"", L"Sending INIT message to UI");
    const bool masked = isQuillbayMaskedViaServiceConfig;
    const bool privateCloudMode = !masked && isTQEPEnabled && tqePrivate.getCloudDataState() != 0;
    const std::wstring panelTitle = syncState.text(SyncText::Title);
    std::wstring tabDisplayName = privateCloudMode ? tqePrivate.getActiveCloudName() : panelTitle;
    if (tabDisplayName.empty()) tabDisplayName = panelTitle;

    // "on" for any cloud wins; "paused" only when no cloud is on.
    std::wstring syncPreference = L"off";
    const TqeCloudMap clouds = tqePrivate.getCloudsMap();
    {
        PanelStateGuard lock(this);
        for (const auto& entry : clouds) {
            const std::wstring& preference = preferences.syncPreferences[entry.first].preference;
            if (preference == L"on") {
                syncPreference = L"on";
                break;
            }
            if (preference == L"paused") syncPreference = L"paused";
        }
    }

    PayloadDocument document(L"data");
    if (privateCloudMode) {
        // The relaunch mark is spent by the first INIT that reports it.
        const bool relaunch = isUIRelaunch.exchange(false);
        document.addBool(L"isWaitingForUpdateActiveCloudCompleted",
                         relaunch && isWaitingForUpdateActiveCloudCompleted);
    }
    document.add(L"selectedCloudId", tqePrivate.getActiveCloudId());
    document.add(L"syncPreference", syncPreference);
    document.addBool(L"isTQEPEnabled", !masked && isTQEPEnabled);
    document.add(L"tabDisplayName", tabDisplayName);

    std::map<std::wstring, XmlElement> parents{{L"data", document.root()}};
    for (const InitElement& element : kInitScreens) {
        const auto parent = parents.find(element.parent);
        if (parent == parents.end()) continue;
        const std::wstring text = element.kind == InitElement::kLocalized
                                      ? syncState.text(element.text)
                                  : element.kind == InitElement::kFixed ? element.fixedText
                                                                        : L"";
        XmlElement appended;
        if (document.add(element.name, text, parent->second, appended) &&
            element.kind == InitElement::kContainer) {
            parents.emplace(element.name, appended);
        }
    }
    out = document.text();
}

bool QuillbayBLMessageProcessor::ReshowSyncErrorDialog() {
    bool shown = false;
    for (const SyncErrorDialogRecord& record : syncErrorDialogs.snapshot()) {
        if (record.errorType == L"FolderMissing") {
            hostLog(kLogInfo, kComponent, L"",
                    L"Showing FolderMissing Dialog after ui launch because previously it was "
                    L"shown when ui quitted");
            ShowFolderMissingDialog(record.cloudId, record.reason, record.name, record.location);
        } else if (record.errorType == L"FolderCreationFailed") {
            hostLog(kLogInfo, kComponent, L"",
                    L"Showing FolderCreationFailed Dialog after ui launch because previously it "
                    L"was shown when ui quitted");
            ShowFolderCreationFailedDialog(record.cloudId, record.reason, record.name,
                                           record.location);
        } else if (record.errorType == L"FolderRestoreFailed") {
            hostLog(kLogInfo, kComponent, L"",
                    L"Showing FolderRestoreFailed Dialog after ui launch because previously it "
                    L"was shown when ui quitted");
            ShowFolderRestoreFailedDialog(record.cloudId, record.reason, record.name,
                                          record.location);
        } else {
            continue;
        }
        shown = true;
    }
    return shown;
}

HandlerResult& QuillbayBLMessageProcessor::HandleUIInit(HandlerResult& result,
                                                        const MessageRequest& request) {
    hostLog(kLogInfo, kComponent, L"", L"Init message received for Panel");
    XMLParser document;
    if (!document.initWithXMLString(request.payload)) return answerStatus(result, kErrorStatus);

    std::wstring init;
    SendInitToUI(init);
    std::wstring reply;
    sendToApplet(reply, kQuillbayUIId, kQuillbayUIVersion, L"INIT", init);
    isUIInitialized = true;

    // The sync package's install or update screen and badge, when a workflow
    // runs.
    updateNotificationIcon();

    std::wstring reloadData;
    document.stringValueForXQuery(L"//reloadData", reloadData);
    if (reloadData == L"true") {
        for (const auto& entry : tqePrivate.getCloudsMap()) viewPublisher.resetSent(entry.first);
        UpdateView(L"");
    }

    std::wstring instanceId;
    document.stringValueForXQuery(L"//uiInstanceID", instanceId);
    const TqeCloudMap clouds = tqePrivate.getCloudsMap();
    std::vector<std::wstring> cloudIds;
    {
        PanelStateGuard lock(this);
        uiInstanceIds.insert(instanceId);
        for (const auto& entry : clouds) {
            cloudIds.push_back(entry.first);
            viewPublisher.resetSent(entry.first);
        }
    }
    // A new UI has shown nothing yet; the recorded dialogs follow.
    syncErrorDialogs.clearShown(cloudIds);
    ReshowSyncErrorDialog();
    tqePrivate.updateCloudList();

    if (!ResendShowGlobalErrorScreen()) {
        if (tqePrivate.getCloudDataState() == 0) {
            launchUIIfNotRunning(L"ShowErrorScreen", L"<data>Cloud Storage Error</data>", true);
            if (tqePrivate.isChooseCloudDialogPending()) {
                tqePrivate.showChooseCloudDialog();
                tqePrivate.setChooseCloudDialogPending(false);
            }
        } else {
            // Every cloud is asked: each may have its own error to show.
            bool anyError = false;
            for (const auto& entry : clouds) {
                anyError = tqePrivate.showCloudStorageError(entry.first) || anyError;
            }
            if (!anyError || tqePrivate.isChooseCloudDialogPending()) {
                tqePrivate.showChooseCloudDialog();
                tqePrivate.setChooseCloudDialogPending(false);
            }
        }
    }

    if (isPinErrorShown) {
        SendPinStatus(true);
        NotificationIconData icon;  // no count shown
        icon.iconType = NotificationIconData::kSyncError;
        if (blContainerClient) blContainerClient->changeNotificationIcon(icon);
    }
    requestQuotaForCloud(L"");
    return answerStatus(result, Status::kSuccess);
}
