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

// Decides what state a cloud's view is in and carries that decision out to the container, the tray
// and the panel. Each call runs one short-lived ViewStatePass: it settles the view state, acts on
// it, stores the item errors it gathered, then updates pin status and icon and asks for a new
// view. The steps steer the rest of the pass through the returned Next value and through member
// flags such as updateView, pinError and keepIcon. What must outlive the pass sits in the message
// processor; its records, preferences and error lists are touched under PanelStateGuard. Container
// calls, dialogs and tray sends are made with that guard released.
constexpr const wchar_t* kComponent = L"VantorBLMessageProcessor";
constexpr const wchar_t* kTrue = L"true";
// The error details screen lists at most this many of one status's errors.
constexpr long kMaxItemErrors = 50;

// Where a step of the machine goes on.
enum class Next { kPinAndIcon, kViewUpdate, kEnd };

// One run of the machine for one cloud: the status it was handed and what
// its steps decide on the way, in the order the steps run.
class ViewStatePass {
  public:
    // The payload and the requested id are kept as references, so both arguments must outlive the
    // pass. UpdateViewState meets this by running the pass within a single statement.
    ViewStatePass(QuillbayBLMessageProcessor& processor, BrindleState state,
                  const SyncStatusReport& status, const std::wstring& requestedCloudId)
        : p(processor),
          state(state),
          statusXml(status.payload),
          requestedCloudId(requestedCloudId),
          doNotNotify(status.doNotNotify),
          statusLoaded(status.loaded) {}

    void run();

  private:
    void settleViewState();
    Next actOnViewState();
    Next errorSteps();
    Next stateErrorSteps();
    Next itemErrorSteps();
    void storeItemErrors();
    void updatePinAndIcon();

    void setStatusText(SyncText text);
    void hideStatusBar();
    void showStatusBar(int imageType, SyncText message, int actionType,
                       const wchar_t* onActionMessage, bool withReceiver);
    void appendItemError(const std::wstring& title, const std::wstring& description,
                         const std::wstring& linkText, const wchar_t* isFileLocal);
    void folderNameAndLocation(std::wstring& name, std::wstring& location);

    QuillbayBLMessageProcessor& p;
    const BrindleState state;
    const std::wstring& statusXml;
    const std::wstring& requestedCloudId;

    // Copied, unlike the payload, because itemErrorSteps sets it to "true" partway through to
    // silence the later notifications of the same pass.
    std::wstring doNotNotify;
    const bool statusLoaded;
    std::wstring activeCloudId;
    std::wstring cloudId;
    std::int32_t viewState = 0;
    bool updateView = true;
    // Starts as false on each pass, so a pass that reaches updatePinAndIcon without raising it
    // also withdraws a pin error shown earlier.
    bool pinError = false;
    int icon = NotificationIconData::kNormal;
    // Makes updatePinAndIcon leave the notification icon alone, whatever value icon holds by then.
    // The offline path sets it.
    bool keepIcon = false;
    // The item errors of this status, appended to the cloud's list.
    std::vector<std::wstring> itemErrors;
};

void ViewStatePass::run() {
    hostLog(kLogInfo, kComponent, L"", L"Inside UpdateViewState: Current brindleState = %ls",
            SyncStateModel::BrindleStateName(state));
    activeCloudId = p.tqePrivate.getActiveCloudId();
    // An empty request means the active cloud. The active id is read once, so the choice here and
    // the comparison at the end of the pass use the same value.
    cloudId = requestedCloudId.empty() ? activeCloudId : requestedCloudId;
    settleViewState();
    const Next next = actOnViewState();
    // Must come after actOnViewState, which may clear the cloud's old list, and before UpdateView,
    // so the new errors are in place when the view goes out. It also runs ahead of the kEnd
    // return.
    storeItemErrors();
    if (next == Next::kEnd) return;
    // kViewUpdate skips just this step: pin status and icon stay as they are, while the view may
    // still be sent.
    if (next == Next::kPinAndIcon) updatePinAndIcon();
    // Only the active cloud is drawn. A pass for another cloud still updates that cloud's record,
    // the icon and the status bar, but sends no view.
    if (updateView && cloudId == activeCloudId) p.UpdateView(cloudId);
}

void ViewStatePass::settleViewState() {
    // The service mask wins over everything else. With TQEP on, one known or received cloud is
    // enough to keep the view enabled: cloudCount 0 and receivedCloudCount 1 gives false here even
    // when Quillbay itself is not enabled.
    const bool noCloudToSync =
        p.isQuillbayMaskedViaServiceConfig ||
        (p.isTQEPEnabled ? (p.tqePrivate.cloudCount() == 0 &&
                            p.tqePrivate.receivedCloudCount() == 0 && !p.isQuillbayEnabled)
                         : !p.isQuillbayEnabled);
    bool logChange = true;
    {
        // Preference, toggle and record are read and the new state is written under one lock, so
        // no other holder of the guard sees a state that belongs to an older preference.
        PanelStateGuard lock(p);
        // Reading the preference creates a missing entry, as "off".
        const std::wstring preference = p.preferences.syncPreferences[cloudId].preference;
        auto toggle = p.syncToggleInFlight.find(cloudId);
        const bool toggleInFlight = toggle != p.syncToggleInFlight.end() && toggle->second;
        CloudSyncRecord& record = p.syncState.record(cloudId);
        if (noCloudToSync) {
            // The order of the tests is the priority: no cloud, then paused, then off, then a
            // toggle still in flight. With preference "on" and a toggle in flight, a paused record
            // becomes resuming, a syncing one stays syncing, and a synced one becomes undefined
            // until the toggle ends.
            record.viewState = WV_STATE_DISABLED;
        } else if (preference == L"paused") {
            record.viewState = WV_STATE_SYNC_PAUSED;
        } else if (preference != L"on") {
            // Any value other than "paused" and "on" counts as off, which includes the entry just
            // created for an unknown cloud.
            record.viewState = WV_STATE_SYNC_OFF;
        } else if (toggleInFlight &&
                   (record.viewState & (WV_STATE_SYNC_PAUSED | WV_STATE_RESUMING))) {
            record.viewState = WV_STATE_RESUMING;
        } else if (toggleInFlight && !(record.viewState & WV_STATE_SYNCING)) {
            record.viewState = WV_STATE_UNDEFINED;
        } else if (!toggleInFlight) {
            // Preference is "on" and nothing is in flight, so the state already in the record
            // stands and there is no change to log.
            logChange = false;
        }
        // The rest of the pass acts on this copy, even if another thread changes the record once
        // the lock is gone.
        viewState = record.viewState;
    }
    if (logChange) {
        hostLog(kLogTrace, kComponent, L"",
                L"Inside UpdateViewState: changing Current viewState = %ls",
                SyncStateModel::ViewStateName(viewState));
    }
    // Leaving a limited state arms its warning again. For the engine states quota limited, quota
    // limited, syncing, quota limited, the user can be warned at the first and the fourth, but not
    // at the second.
    if (state != BrindleStateQuotaLimited) p.quotaLimitedAlertShown = false;
    if (state != BrindleStateLocalSpaceLimited) p.localSpaceLimitedAlertShown = false;
    hostLog(kLogTrace, kComponent, L"", L"Inside UpdateViewState: Current viewState = %ls",
            SyncStateModel::ViewStateName(viewState));
}

Next ViewStatePass::actOnViewState() {
    switch (viewState) {
        case WV_STATE_UNDEFINED:
        case WV_STATE_NOT_SYNCED:
        case WV_STATE_SYNC_OFF:
        case WV_STATE_DISABLED:
            hideStatusBar();
            // Cleared together with hiding the bar, or the next syncing pass would take the
            // progress bar as still shown and not bring it back.
            p.isProgressStatusBarShown = false;
            break;
        case WV_STATE_SYNCED:
            p.UpdateQuotaString(cloudId);
            setStatusText(SyncText::SyncedStatusText);
            hideStatusBar();
            p.isProgressStatusBarShown = false;
            break;
        case WV_STATE_SYNCING: {
            p.UpdateQuotaString(cloudId);
            setStatusText(SyncText::SyncingStatusText);
            icon = NotificationIconData::kSync;
            // Syncing passes can follow one another, so the bar is sent once and then left alone
            // until a state that hides or replaces it clears the flag.
            if (!p.isProgressStatusBarShown) {
                if (state == BrindleStateSyncing || state == BrindleStateAnalyzing ||
                    state == BrindleStateStopped) {
                    // The flag is set only after the bar was really requested. While the panel is
                    // not operational it stays false, so a later syncing pass tries again.
                    if (p.isPanelOperational()) {
                        showStatusBar(StatusBarData::kImageSpinner, SyncText::SyncingStatusText,
                                      StatusBarData::kActionPause, L"StatusBarPauseSync", true);
                        p.isProgressStatusBarShown = true;
                    }
                } else {
                    hideStatusBar();
                }
            }
            // Takes down a no-network scrim left from an offline pass. This is sent on every
            // syncing pass, whether or not a scrim is up.
            AlertData scrim;
            scrim.visibilityState = AlertData::kHideNoNetwork;
            scrim.onActionMessage = L"NoInternetScrimClick";
            if (p.blContainerClient) p.blContainerClient->showAlert(scrim, false);
            break;
        }
        case WV_STATE_SYNC_PAUSED:
            // Without a signed-in user the bar, pin status and icon stay untouched. UpdateView
            // makes its own sign-in check before sending anything.
            if (!p.isSignedIn) return Next::kViewUpdate;
            // Leaves the switch rather than the pass, so the view update still follows. The status
            // text has not been set at this point, but UpdateView puts in the paused text itself
            // for this state.
            if (!p.isPanelOperational()) break;
            p.UpdateQuotaString(cloudId);
            setStatusText(SyncText::PausedStatusText);
            showStatusBar(StatusBarData::kImageNone, SyncText::StatusBarSyncPaused,
                          StatusBarData::kActionResume, L"StatusBarResumeSync", true);
            p.isProgressStatusBarShown = false;
            icon = NotificationIconData::kSyncPaused;
            break;
        case WV_STATE_SYNC_ERROR:
            return errorSteps();
        case WV_STATE_MIGRATING: {
            // Migration puts its own two texts where the quota texts normally go.
            // UpdateQuotaString is not called for this state, since it would overwrite them.
            std::wstring percentageText = p.syncState.text(SyncText::MigratingInfoText1);
            std::wstring quotaText = p.syncState.text(SyncText::MigratingInfoText2);
            {
                PanelStateGuard lock(p);
                CloudSyncRecord& record = p.syncState.record(cloudId);
                record.percentageText = std::move(percentageText);
                record.quotaText = std::move(quotaText);
            }
            setStatusText(SyncText::MigratingStatusText);
            // Checked after the texts are stored, so the record is complete for a view sent once
            // the user has signed in.
            if (!p.isSignedIn) return Next::kViewUpdate;
            if (p.isPanelOperational()) {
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
    return Next::kPinAndIcon;
}

// Does what all sync errors have in common, then leaves the cause to stateErrorSteps. Offline is
// handled in between because it may end the pass early: when the alert is suppressed or not shown,
// neither the pin error nor a new view follows.
Next ViewStatePass::errorSteps() {
    p.UpdateQuotaString(cloudId);
    hideStatusBar();
    // A call that brings no new report (no engine state, no status to read,
    // as when the view is only shown again) keeps the errors the error
    // details are still to show.
    if (state != BrindleStateNone || statusLoaded) {
        // storeItemErrors appends, so without this each report would add to the one before: three
        // errors reported twice would be listed as six.
        PanelStateGuard lock(p);
        p.itemErrorsByCloud[cloudId].clear();
    }
    setStatusText(SyncText::SyncErrorStatusText);

    if (state == BrindleStateOffline) {
        if (!p.isSignedIn) return Next::kViewUpdate;
        if (!p.isPanelOperational()) return Next::kPinAndIcon;
        p.isNoNetworkAlertShown = true;
        keepIcon = true;
        // With doNotNotify set, showNoNetworkAlert is not even called. If the alert does not come
        // up, the view is left as it is; if it does, the pass goes on with the common error steps
        // below.
        if (doNotNotify == kTrue || !p.showNoNetworkAlert()) {
            updateView = false;
            return Next::kPinAndIcon;
        }
        hostLog(kLogTrace, kComponent, L"",
                L"Inside UpdateViewState: Showing no network internet scrim");
    }

    p.isProgressStatusBarShown = false;
    // The pin error and the error icon are meant for a panel the user cannot see. An empty answer
    // counts as visible: only the exact text "false", or isPanelVisible being false, raises them.
    std::wstring visible;
    p.sendToApplet(visible, kContainerBLId, p.appletVersion, L"IsWindowVisible", L"");
    if (!p.isPanelVisible || visible == L"false") {
        pinError = true;
        icon = NotificationIconData::kSyncError;
    }
    return stateErrorSteps();
}

// Picks the cause from the engine state. The two storage limits build their own error item, since
// the state alone says what is wrong; the missing or inaccessible folder and the proxy login open
// a dialog; states without a case of their own have their errors read from the status XML.
Next ViewStatePass::stateErrorSteps() {
    switch (state) {
        case BrindleStateQuotaLimited:
            setStatusText(SyncText::OutOfStorageStatusText);
            // Taken with exchange, so two threads never both warn.
            if (doNotNotify != kTrue && !p.quotaLimitedAlertShown.exchange(true)) {
                p.showErrorTrayNotification(
                    cloudId, p.syncState.text(SyncText::Err_OutOfStorage_Notification));
            }
            // Added whether or not the tray warning went out, so the details list the cause even
            // in a silenced or repeated pass.
            appendItemError(p.syncState.text(SyncText::Err_OutOfStorage),
                            p.syncState.text(SyncText::Err_OutOfStorage_Resolution),
                            p.syncState.text(SyncText::Err_OutOfStorage_Link), L"false");
            return Next::kPinAndIcon;
        case BrindleStateLocalSpaceLimited:
            if (doNotNotify != kTrue && !p.localSpaceLimitedAlertShown.exchange(true)) {
                p.showErrorTrayNotification(
                    cloudId, p.syncState.text(SyncText::Err_HardDriveFull_Notification));
            }
            appendItemError(p.syncState.text(SyncText::Err_HardDriveFull),
                            p.syncState.text(SyncText::Err_HardDriveFull_Resolution), L"", L"true");
            return Next::kPinAndIcon;
        case BrindleStateAuthError: {
            NotificationIconData offline;
            offline.iconType = NotificationIconData::kOffline;
            if (p.blContainerClient) p.blContainerClient->changeNotificationIcon(offline);
            return itemErrorSteps();
        }
        case BrindleStateProxyAuthError:
            if (p.blContainerClient) p.blContainerClient->showProxyDialog();
            return Next::kPinAndIcon;
        case BrindleStateLocalFolderMissing: {
            std::wstring name;
            std::wstring location;
            folderNameAndLocation(name, location);
            hostLog(kLogWarning, kComponent, L"",
                    L"Showing LocalFolderMissingDialog due to BrindleState LocalFolderMissing");
            p.ShowFolderMissingDialog(cloudId, L"LocalFolderMissing", name, location);
            return Next::kPinAndIcon;
        }
        case BrindleStateLocalFolderInaccessible: {
            std::wstring name;
            std::wstring location;
            folderNameAndLocation(name, location);
            hostLog(kLogWarning, kComponent, L"",
                    L"Showing FolderCreationFailedDialog due to BrindleState "
                    L"LocalFolderInaccessible");
            p.ShowFolderCreationFailedDialog(cloudId, L"AccessDeniedFailure", name, location);
            return Next::kPinAndIcon;
        }
        // No item errors are read for these. The view still names the cause, because UpdateView
        // adds the record's engine state as errorType.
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
            return Next::kPinAndIcon;
        default:
            return itemErrorSteps();
    }
}

// The errors the engine listed in the status, as the error details show
// them; notifies once for the lot.
Next ViewStatePass::itemErrorSteps() {
    XMLParser status;
    // A payload that does not parse ends the whole pass: no pin status, no icon and no view. The
    // status text set by errorSteps stays in the record.
    if (!status.initWithXMLString(statusXml)) return Next::kEnd;
    long count = 0;
    XmlNodeList errors = status.getNodeListForXQuery(L"//message/errors/error", &count);
    if (!errors || count == 0) return Next::kPinAndIcon;
    hostLog(kLogInfo, kComponent, L"", L"Recieved '%d' item errors in sync status from Brindle.",
            static_cast<int>(count));
    std::wstring firstPath;
    // The cap limits the list, not the count used for the notification. With 120 errors, 50 at
    // most are listed and the title is still the one for many.
    const long taken = std::min(count, kMaxItemErrors);
    for (long i = 0; i < taken; ++i) {
        XmlElement error = status.getNodeAtIndexFromNodeList(errors, i);
        if (!error) continue;
        // Written into the parsed node itself, so the text serialized further down carries it, as
        // the items built by appendItemError do.
        status.addAttributeToNode(error, L"cloudId", cloudId);
        auto attributes = status.getAttrsMapOfNode(error);
        const std::wstring& path = attributes[L"path"];
        const std::wstring& type = attributes[L"type"];
        const std::wstring& code = attributes[L"code"];
        // A copy, because path refers into the attributes map, which is gone when this iteration
        // ends.
        if (i == 0) firstPath = path;
        bool last = false;
        if (type == L"local_err" && code == L"transient_error") {
            // The engine retries these itself; nothing to show.
            doNotNotify = kTrue;
            updateView = false;
            // Stops the whole list, not just this entry. For an ordinary error, a transient one
            // and another ordinary one, the first is stored, the third is never looked at, and
            // neither a notification nor a view goes out.
            break;
        }
        if (type == L"disk_full" && code == L"none") {
            // The cloud's storage is full: the details open the web site.
            last = true;
            // Has to be set before the node is turned into text below, or the stored item would
            // lack it.
            status.addAttributeToNode(error, L"forceOpenWeb", kTrue);
            setStatusText(SyncText::OutOfStorageStatusText);
            if (doNotNotify != kTrue) {
                doNotNotify = kTrue;
                p.showErrorTrayNotification(
                    cloudId, p.syncState.text(SyncText::Err_OutOfStorage_Notification));
                // Keeps stateErrorSteps from warning a second time if the engine reports quota
                // limited next. settleViewState leaves the flag alone for that state and clears it
                // for others.
                p.quotaLimitedAlertShown = true;
            }
        } else if (code == L"out_of_local_disk_space" || type == L"memory_full") {
            last = true;
            if (doNotNotify != kTrue) {
                doNotNotify = kTrue;
                p.showErrorTrayNotification(
                    cloudId, p.syncState.text(SyncText::Err_HardDriveFull_Notification));
                p.localSpaceLimitedAlertShown = true;
            }
        }
        std::wstring text;
        if (status.getXMLStringOfNode(error, text)) itemErrors.push_back(std::move(text));
        // A full disk or full storage closes the list with itself as the last entry: found at
        // index 2 of ten errors, it leaves at most three items.
        if (last) break;
    }
    // Still unset only if no storage warning was sent and no transient error was met, so the user
    // gets one notification per report at most.
    if (doNotNotify != kTrue) {
        std::wstring title;
        if (count == 1) {
            title = p.syncState.text(SyncText::ErrorString_One);
            // The title for a single error has "#" as the place of the file name, taken from the
            // path of the first node.
            StringUtils::replaceAll(title, L"#", FileUtils::fileNamePart(firstPath));
        } else {
            title = p.syncState.text(SyncText::ErrorString_Many);
        }
        p.showErrorTrayNotification(cloudId, title);
    }
    return Next::kPinAndIcon;
}

// Items are gathered in the pass and moved over in one go, so the guard is not held while XML is
// read or notifications are sent.
void ViewStatePass::storeItemErrors() {
    if (itemErrors.empty()) return;
    PanelStateGuard lock(p);
    std::list<std::wstring>& list = p.itemErrorsByCloud[cloudId];
    list.insert(list.end(), std::make_move_iterator(itemErrors.begin()),
                std::make_move_iterator(itemErrors.end()));
}

void ViewStatePass::updatePinAndIcon() {
    // Must come before the exchange below, or the flag would record a pin status that was never
    // sent.
    if (!p.isPanelOperational()) return;
    // Sends only on a change: going from false to true sends once, and a second error pass in a
    // row sends nothing.
    if (pinError != p.isPinErrorShown.exchange(pinError)) p.SendPinStatus(pinError);
    if (!keepIcon && p.blContainerClient) {
        NotificationIconData data;
        data.iconType = icon;
        p.blContainerClient->changeNotificationIcon(data);
    }
}

void ViewStatePass::setStatusText(SyncText text) {
    // The text is fetched before the guard is taken, so the lock covers just the store.
    std::wstring value = p.syncState.text(text);
    PanelStateGuard lock(p);
    p.syncState.record(cloudId).statusText = std::move(value);
}

void ViewStatePass::hideStatusBar() {
    if (p.blContainerClient) p.blContainerClient->hideStatusBar();
}

void ViewStatePass::showStatusBar(int imageType, SyncText message, int actionType,
                                  const wchar_t* onActionMessage, bool withReceiver) {
    StatusBarData bar;
    bar.imageType = imageType;
    bar.message = p.syncState.text(message);
    bar.actionType = actionType;
    bar.onActionMessage = onActionMessage;
    // Names this applet instance as the target of the bar's action. The migrating bar has no
    // action and so goes without a receiver.
    if (withReceiver) bar.actionReceiver = {kQuillbayBLId, L"1.0", p.appletInstanceID};
    if (p.blContainerClient) p.blContainerClient->showStatusBar(bar);
}

// Builds an item in the form of an error element, so it can share a list with those copied from
// the engine's status. If the document cannot be made or comes out empty, the item is dropped
// silently.
void ViewStatePass::appendItemError(const std::wstring& title, const std::wstring& description,
                                    const std::wstring& linkText, const wchar_t* isFileLocal) {
    PayloadDocument error(L"error");
    if (!error.isValid()) return;
    error.addAttribute(error.root(), L"title", title);
    error.addAttribute(error.root(), L"description", description);
    error.addAttribute(error.root(), L"linkText", linkText);
    error.addAttribute(error.root(), L"isfilelocal", isFileLocal);
    error.addAttribute(error.root(), L"cloudId", cloudId);
    std::wstring text = error.text();
    if (!text.empty()) itemErrors.push_back(std::move(text));
}

void ViewStatePass::folderNameAndLocation(std::wstring& name, std::wstring& location) {
    {
        PanelStateGuard lock(p);
        location = p.preferences.syncPreferences[cloudId].folderPath;
    }
    // The name has to be taken first, because the next call cuts location down to its parent in
    // place. A folder path C:\Data\Cloud gives the name Cloud and the location C:\Data.
    name = FileUtils::fileNamePart(location);
    FileUtils::getParentDirectory(location);
}

}  // namespace

void QuillbayBLMessageProcessor::showErrorTrayNotification(const std::wstring& cloudId,
                                                           const std::wstring& title) {
    TrayNotificationData notification;
    notification.iconType = TrayNotificationData::kIconError;
    notification.title = title;
    notification.onActionMessage = L"TrayNotificationclicked";
    // The cloud id travels with the notification, so whoever handles the click can tell which
    // cloud it was about.
    PayloadDocument context(L"clickAction");
    context.add(L"cloudId", cloudId);
    notification.context = context.text();
    showTrayNotification(notification);
}

void QuillbayBLMessageProcessor::UpdateViewState(BrindleState state, const SyncStatusReport& status,
                                                 const std::wstring& requestedCloudId) {
    ViewStatePass(*this, state, status, requestedCloudId).run();
}
