// The view-state machine: what the UI shows for a cloud, and everything the
// new state shows outside the panel (status bar, scrim, tray alerts,
// dialogs, item errors, pin status, notification icon).

#include <algorithm>
#include <mutex>
#include <vector>

#include "applet/AlertData.h"
#include "applet/AppletIds.h"
#include "applet/ContainerClient.h"
#include "applet/Logging.h"
#include "applet/NotificationIconData.h"
#include "applet/PayloadDocument.h"
#include "applet/StatusBarData.h"
#include "applet/TrayNotificationData.h"
#include "panel/QuillbayBLMessageProcessor.h"
#include "platform/Platform.h"
#include "utils/FileUtils.h"
#include "utils/StringUtils.h"
#include "utils/XMLParser.h"

namespace {

constexpr const wchar_t* kComponent = L"VantorBLMessageProcessor";
constexpr const wchar_t* kTrue = L"true";
// The error details screen lists at most this many of one status's errors.
constexpr long kMaxItemErrors = 50;

// Where a step of the machine goes on.
enum class Next { kPinAndIcon, kViewUpdate, kEnd };

}  // namespace

void QuillbayBLMessageProcessor::showErrorTrayNotification(const std::wstring& cloudId,
                                                           const std::wstring& title) {
    TrayNotificationData notification;
    notification.iconType = TrayNotificationData::kIconError;
    notification.title = title;
    notification.onActionMessage = L"TrayNotificationclicked";
    PayloadDocument context(L"clickAction");
    context.add(L"cloudId", cloudId);
    notification.context = context.text();
    showTrayNotification(notification);
}

void QuillbayBLMessageProcessor::UpdateViewState(BrindleState state, const std::wstring& statusXml,
                                                 const std::wstring& requestedCloudId) {
    hostLog(kLogInfo, kComponent, L"", L"Inside UpdateViewState: Current brindleState = %ls",
            SyncStateModel::BrindleStateName(state));
    const std::wstring activeCloudId = tqePrivate.getActiveCloudId();
    const std::wstring cloudId = requestedCloudId.empty() ? activeCloudId : requestedCloudId;

    std::wstring doNotNotify;
    bool statusLoaded = false;
    {
        XMLParser status;
        statusLoaded = status.initWithXMLString(statusXml);
        if (statusLoaded) status.stringValueForXQuery(L"//message/doNotNotify", doNotNotify);
    }
    bool updateView = true;
    bool pinError = false;
    int icon = NotificationIconData::kNormal;
    bool keepIcon = false;

    // ---- Step 1: settle the view state ----
    const bool noCloudToSync =
        isQuillbayMaskedViaServiceConfig ||
        (isTQEPEnabled ? (tqePrivate.cloudCount() == 0 && tqePrivate.receivedCloudCount() == 0 &&
                          !isQuillbayEnabled)
                       : !isQuillbayEnabled);
    std::int32_t viewState;
    bool logChange = true;
    {
        platform::LockGuard lock(stateLock);
        // Reading the preference creates a missing entry, as "off".
        const std::wstring preference = preferences.syncPreferences[cloudId].preference;
        auto toggle = syncToggleInFlight.find(cloudId);
        const bool toggleInFlight = toggle != syncToggleInFlight.end() && toggle->second;
        CloudSyncRecord& record = syncState[cloudId];
        if (noCloudToSync) {
            record.viewState = WV_STATE_DISABLED;
        } else if (preference == L"paused") {
            record.viewState = WV_STATE_SYNC_PAUSED;
        } else if (preference != L"on") {
            record.viewState = WV_STATE_SYNC_OFF;
        } else if (toggleInFlight &&
                   (record.viewState & (WV_STATE_SYNC_PAUSED | WV_STATE_RESUMING))) {
            record.viewState = WV_STATE_RESUMING;
        } else if (toggleInFlight && !(record.viewState & WV_STATE_SYNCING)) {
            record.viewState = WV_STATE_UNDEFINED;
        } else if (!toggleInFlight) {
            logChange = false;
        }
        viewState = record.viewState;
    }
    if (logChange) {
        hostLog(kLogTrace, kComponent, L"",
                L"Inside UpdateViewState: changing Current viewState = %ls",
                SyncStateModel::ViewStateName(viewState));
    }
    if (state != BrindleStateQuotaLimited) quotaLimitedAlertShown = false;
    if (state != BrindleStateLocalSpaceLimited) localSpaceLimitedAlertShown = false;
    hostLog(kLogTrace, kComponent, L"", L"Inside UpdateViewState: Current viewState = %ls",
            SyncStateModel::ViewStateName(viewState));

    auto setStatusText = [&](SyncText text) {
        std::wstring value = syncState.text(text);
        platform::LockGuard lock(stateLock);
        syncState[cloudId].statusText = std::move(value);
    };
    auto hideStatusBar = [&] {
        if (blContainerClient) blContainerClient->hideStatusBar();
    };
    auto showStatusBar = [&](int imageType, SyncText message, int actionType,
                             const wchar_t* onActionMessage, bool withReceiver) {
        StatusBarData bar;
        bar.imageType = imageType;
        bar.message = syncState.text(message);
        bar.actionType = actionType;
        bar.onActionMessage = onActionMessage;
        if (withReceiver) bar.actionReceiver = {kQuillbayBLId, L"1.0", appletInstanceID};
        if (blContainerClient) blContainerClient->showStatusBar(bar);
    };

    // The item errors of this status, appended to the cloud's list.
    std::vector<std::wstring> itemErrors;
    auto appendItemError = [&](const std::wstring& title, const std::wstring& description,
                               const std::wstring& linkText, const wchar_t* isFileLocal) {
        XMLParser error;
        XmlElement root;
        if (!error.initWithXMLString(L"<error/>") || !error.getRootNode(root)) return;
        error.addAttributeToNode(root, L"title", title);
        error.addAttributeToNode(root, L"description", description);
        error.addAttributeToNode(root, L"linkText", linkText);
        error.addAttributeToNode(root, L"isfilelocal", isFileLocal);
        error.addAttributeToNode(root, L"cloudId", cloudId);
        std::wstring text;
        if (error.getXMLStringOfNode(root, text)) itemErrors.push_back(std::move(text));
    };

    // The errors the engine listed in the status, as the error details show
    // them; notifies once for the lot.
    auto itemErrorSteps = [&]() -> Next {
        XMLParser status;
        if (!status.initWithXMLString(statusXml)) return Next::kEnd;
        long count = 0;
        XmlNodeList errors = status.getNodeListForXQuery(L"//message/errors/error", &count);
        if (!errors || count == 0) return Next::kPinAndIcon;
        hostLog(kLogInfo, kComponent, L"",
                L"Recieved '%d' item errors in sync status from Brindle.", static_cast<int>(count));
        std::wstring firstPath;
        const long taken = std::min(count, kMaxItemErrors);
        for (long i = 0; i < taken; ++i) {
            XmlElement error = status.getNodeAtIndexFromNodeList(errors, i);
            if (!error) continue;
            status.addAttributeToNode(error, L"cloudId", cloudId);
            auto attributes = status.getAttrsMapOfNode(error);
            const std::wstring& path = attributes[L"path"];
            const std::wstring& type = attributes[L"type"];
            const std::wstring& code = attributes[L"code"];
            if (i == 0) firstPath = path;
            bool last = false;
            if (type == L"local_err" && code == L"transient_error") {
                // The engine retries these itself; nothing to show.
                doNotNotify = kTrue;
                updateView = false;
                break;
            }
            if (type == L"disk_full" && code == L"none") {
                // The cloud's storage is full: the details open the web site.
                last = true;
                status.addAttributeToNode(error, L"forceOpenWeb", kTrue);
                setStatusText(SyncText::OutOfStorageStatusText);
                if (doNotNotify != kTrue) {
                    doNotNotify = kTrue;
                    showErrorTrayNotification(
                        cloudId, syncState.text(SyncText::Err_OutOfStorage_Notification));
                    quotaLimitedAlertShown = true;
                }
            } else if (code == L"out_of_local_disk_space" || type == L"memory_full") {
                last = true;
                if (doNotNotify != kTrue) {
                    doNotNotify = kTrue;
                    showErrorTrayNotification(
                        cloudId, syncState.text(SyncText::Err_HardDriveFull_Notification));
                    localSpaceLimitedAlertShown = true;
                }
            }
            std::wstring text;
            if (status.getXMLStringOfNode(error, text)) itemErrors.push_back(std::move(text));
            if (last) break;
        }
        if (doNotNotify != kTrue) {
            std::wstring title;
            if (count == 1) {
                title = syncState.text(SyncText::ErrorString_One);
                StringUtils::replaceAll(title, L"#", FileUtils::fileNamePart(firstPath));
            } else {
                title = syncState.text(SyncText::ErrorString_Many);
            }
            showErrorTrayNotification(cloudId, title);
        }
        return Next::kPinAndIcon;
    };

    auto folderNameAndLocation = [&](std::wstring& name, std::wstring& location) {
        {
            platform::LockGuard lock(stateLock);
            location = preferences.syncPreferences[cloudId].folderPath;
        }
        name = FileUtils::fileNamePart(location);
        FileUtils::getParentDirectory(location);
    };

    auto errorSteps = [&]() -> Next {
        UpdateQuotaString(cloudId);
        hideStatusBar();
        // A call that brings no new report (no engine state, no status to
        // read, as when the view is only shown again) keeps the errors the
        // error details are still to show.
        if (state != BrindleStateNone || statusLoaded) {
            platform::LockGuard lock(stateLock);
            itemErrorsByCloud[cloudId].clear();
        }
        setStatusText(SyncText::SyncErrorStatusText);

        if (state == BrindleStateOffline) {
            if (!isSignedIn) return Next::kViewUpdate;
            if (!isPanelOperational()) return Next::kPinAndIcon;
            isNoNetworkAlertShown = true;
            keepIcon = true;
            if (doNotNotify == kTrue) {
                updateView = false;
                return Next::kPinAndIcon;
            }
            if (!showNoNetworkAlert()) {
                updateView = false;
                return Next::kPinAndIcon;
            }
            hostLog(kLogTrace, kComponent, L"",
                    L"Inside UpdateViewState: Showing no network internet scrim");
        }

        isProgressStatusBarShown = false;
        std::wstring visible;
        sendToApplet(visible, kContainerBLId, appletVersion, L"IsWindowVisible", L"");
        if (!isPanelVisible || visible == L"false") {
            pinError = true;
            icon = NotificationIconData::kSyncError;
        }

        Next next = Next::kPinAndIcon;
        switch (state) {
            case BrindleStateQuotaLimited:
                setStatusText(SyncText::OutOfStorageStatusText);
                // Taken with exchange, so two threads never both warn.
                if (doNotNotify != kTrue && !quotaLimitedAlertShown.exchange(true)) {
                    showErrorTrayNotification(
                        cloudId, syncState.text(SyncText::Err_OutOfStorage_Notification));
                }
                appendItemError(syncState.text(SyncText::Err_OutOfStorage),
                                syncState.text(SyncText::Err_OutOfStorage_Resolution),
                                syncState.text(SyncText::Err_OutOfStorage_Link), L"false");
                break;
            case BrindleStateLocalSpaceLimited:
                if (doNotNotify != kTrue && !localSpaceLimitedAlertShown.exchange(true)) {
                    showErrorTrayNotification(
                        cloudId, syncState.text(SyncText::Err_HardDriveFull_Notification));
                }
                appendItemError(syncState.text(SyncText::Err_HardDriveFull),
                                syncState.text(SyncText::Err_HardDriveFull_Resolution), L"",
                                L"true");
                break;
            case BrindleStateAuthError: {
                NotificationIconData offline;
                offline.iconType = NotificationIconData::kOffline;
                if (blContainerClient) blContainerClient->changeNotificationIcon(offline);
                next = itemErrorSteps();
                break;
            }
            case BrindleStateProxyAuthError:
                if (blContainerClient) blContainerClient->showProxyDialog();
                break;
            case BrindleStateLocalFolderMissing: {
                std::wstring name;
                std::wstring location;
                folderNameAndLocation(name, location);
                hostLog(kLogWarning, kComponent, L"",
                        L"Showing LocalFolderMissingDialog due to BrindleState LocalFolderMissing");
                ShowFolderMissingDialog(cloudId, L"LocalFolderMissing", name, location);
                break;
            }
            case BrindleStateLocalFolderInaccessible: {
                std::wstring name;
                std::wstring location;
                folderNameAndLocation(name, location);
                hostLog(kLogWarning, kComponent, L"",
                        L"Showing FolderCreationFailedDialog due to BrindleState "
                        L"LocalFolderInaccessible");
                ShowFolderCreationFailedDialog(cloudId, L"AccessDeniedFailure", name, location);
                break;
            }
            case BrindleStateSyncLocalError:
            case BrindleStateSyncServerError:
            case BrindleStateOffline:
            case BrindleStateUserBlackListed:
            case BrindleStateClientIdNotWhiteListed:
            case BrindleStateJobDoesNotExist:
            case BrindleStateTooManyUsers:
            case BrindleStateTooManyJobs:
            case BrindleStateLocalPathConflict:
            case BrindleStateRemotePathConflict:
                break;
            default:
                next = itemErrorSteps();
                break;
        }
        return next;
    };

    // ---- Step 2: act on the view state ----
    Next next = Next::kPinAndIcon;
    switch (viewState) {
        case WV_STATE_UNDEFINED:
        case WV_STATE_NOT_SYNCED:
        case WV_STATE_SYNC_OFF:
        case WV_STATE_DISABLED:
            hideStatusBar();
            isProgressStatusBarShown = false;
            break;
        case WV_STATE_SYNCED:
            UpdateQuotaString(cloudId);
            setStatusText(SyncText::SyncedStatusText);
            hideStatusBar();
            isProgressStatusBarShown = false;
            break;
        case WV_STATE_SYNCING: {
            UpdateQuotaString(cloudId);
            setStatusText(SyncText::SyncingStatusText);
            icon = NotificationIconData::kSync;
            if (!isProgressStatusBarShown) {
                if (state == BrindleStateSyncing || state == BrindleStateAnalyzing ||
                    state == BrindleStateStopped) {
                    if (isPanelOperational()) {
                        showStatusBar(StatusBarData::kImageSpinner, SyncText::SyncingStatusText,
                                      StatusBarData::kActionPause, L"StatusBarPauseSync", true);
                        isProgressStatusBarShown = true;
                    }
                } else {
                    hideStatusBar();
                }
            }
            AlertData scrim;
            scrim.visibilityState = AlertData::kHideNoNetwork;
            scrim.onActionMessage = L"NoInternetScrimClick";
            if (blContainerClient) blContainerClient->showAlert(scrim, false);
            break;
        }
        case WV_STATE_SYNC_PAUSED:
            if (!isSignedIn) {
                next = Next::kViewUpdate;
                break;
            }
            if (!isPanelOperational()) break;
            UpdateQuotaString(cloudId);
            setStatusText(SyncText::PausedStatusText);
            showStatusBar(StatusBarData::kImageNone, SyncText::StatusBarSyncPaused,
                          StatusBarData::kActionResume, L"StatusBarResumeSync", true);
            isProgressStatusBarShown = false;
            icon = NotificationIconData::kSyncPaused;
            break;
        case WV_STATE_SYNC_ERROR:
            next = errorSteps();
            break;
        case WV_STATE_MIGRATING: {
            std::wstring percentageText = syncState.text(SyncText::MigratingInfoText1);
            std::wstring quotaText = syncState.text(SyncText::MigratingInfoText2);
            {
                platform::LockGuard lock(stateLock);
                CloudSyncRecord& record = syncState[cloudId];
                record.percentageText = std::move(percentageText);
                record.quotaText = std::move(quotaText);
            }
            setStatusText(SyncText::MigratingStatusText);
            if (!isSignedIn) {
                next = Next::kViewUpdate;
                break;
            }
            if (isPanelOperational()) {
                showStatusBar(StatusBarData::kImageSpinner, SyncText::MigratingStatusText,
                              StatusBarData::kActionNone, L"", false);
            }
            break;
        }
        case WV_STATE_RESUMING:
            setStatusText(SyncText::ResumingText);
            break;
        default:
            break;
    }

    if (!itemErrors.empty()) {
        platform::LockGuard lock(stateLock);
        std::list<std::wstring>& list = itemErrorsByCloud[cloudId];
        list.insert(list.end(), std::make_move_iterator(itemErrors.begin()),
                    std::make_move_iterator(itemErrors.end()));
    }
    if (next == Next::kEnd) return;

    // ---- Step 3: pin status and notification icon ----
    if (next == Next::kPinAndIcon && isPanelOperational()) {
        if (pinError != isPinErrorShown.exchange(pinError)) SendPinStatus(pinError);
        if (!keepIcon && blContainerClient) {
            NotificationIconData data;
            data.iconType = icon;
            blContainerClient->changeNotificationIcon(data);
        }
    }

    // ---- Step 4: view update ----
    if (updateView && cloudId == activeCloudId) UpdateView(cloudId);
}
