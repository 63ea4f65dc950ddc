// The preference screens sent to the panel UI, the actions the UI sends
// back from them, and the two preference messages of the hub's other parts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "applet/AppletIds.h"
#include "applet/ContainerClient.h"
#include "applet/Logging.h"
#include "applet/PayloadDocument.h"
#include "data/FileSyncDataManager.h"
#include "panel/K4Prefs.h"
#include "panel/QuillbayBLMessageProcessor.h"
#include "utils/FileUtils.h"
#include "utils/XMLParser.h"

namespace {

constexpr const wchar_t* kComponent = L"QuillbayBLMessageProcessor";
constexpr const wchar_t* kPreferencesSource = L"Preferences";
// "Succcess" is what the callers of "TurnFileSyncOn" have always been given.
constexpr const wchar_t* kTurnFileSyncOnStatus = L"Succcess";

// What both preference screens show of the panel's state.
struct PreferenceScreenState {
    std::optional<std::wstring> versionText;
    bool syncDisabled = false;
    bool syncOn = false;
    std::wstring syncLocation;
    std::wstring downloadSpeed;
    std::wstring uploadSpeed;
    bool showTrayNotifications = false;
    std::optional<bool> waitingForActiveCloud;
};

const wchar_t* checkedText(bool checked) { return checked ? L"checked" : L"unchecked"; }

void addSyncVersion(PayloadDocument& document, const PreferenceScreenState& state,
                    const std::wstring& label) {
    if (!state.versionText) return;
    document.add(L"syncVersionText", label);
    document.add(L"syncVersionValue", *state.versionText);
}

void addSyncSetting(PayloadDocument& document, const PreferenceScreenState& state,
                    const std::wstring& offDescription) {
    // A disabled control shows no description, no choice and no location.
    const bool enabled = !state.syncDisabled;
    document.add(L"fileSyncOffDescText", enabled ? offDescription : std::wstring());
    document.add(L"userPreferenceIsFileSyncOn", PayloadDocument::boolText(enabled && state.syncOn));
    document.add(L"syncLocation", enabled ? state.syncLocation : std::wstring());
}

const wchar_t* controlState(const PreferenceScreenState& state) {
    return state.syncDisabled ? L"disabled" : L"undisabled";
}

void addSpeeds(PayloadDocument& document, const PreferenceScreenState& state) {
    document.add(L"downloadSpeed", state.downloadSpeed);
    document.add(L"uploadSpeed", state.uploadSpeed);
}

// The closing elements of both screens; they name the switch differently.
void addNotificationsAndWaiting(PayloadDocument& document, const PreferenceScreenState& state,
                                const wchar_t* switchElement) {
    document.add(switchElement, checkedText(state.showTrayNotifications));
    if (state.waitingForActiveCloud)
        document.add(L"isWaitingForUpdateActiveCloudCompleted",
                     PayloadDocument::boolText(*state.waitingForActiveCloud));
}

// A rate the sync engine understands: "max" or a whole number of the
// engine's unit that fits in 32 signed bits.
bool isTransferRate(std::wstring_view text) {
    if (text == L"max") return true;
    if (text.empty() || text.size() > 10) return false;
    std::int64_t value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') return false;
        value = value * 10 + (c - L'0');
    }
    return value <= INT32_MAX;
}

PreferenceScreenState screenState(QuillbayBLMessageProcessor& p, const std::wstring& cloudId) {
    PreferenceScreenState state;
    std::wstring version;
    if (p.GetSyncVersionDisplayText(version)) state.versionText = version;
    state.syncDisabled = p.IsSyncDisabledForUser();
    {
        PanelStateGuard lock(p);
        auto it = p.preferences.syncPreferences.find(cloudId);
        if (it != p.preferences.syncPreferences.end()) {
            state.syncOn = it->second.preference != L"off";
            state.syncLocation = it->second.folderPath;
        }
        state.downloadSpeed = p.preferences.downloadSpeed;
        state.uploadSpeed = p.preferences.uploadSpeed;
    }
    // The screens offer the folder that holds the sync folder.
    if (!state.syncLocation.empty() && (!FileUtils::normalizePath(state.syncLocation) ||
                                        !FileUtils::getParentDirectory(state.syncLocation)))
        state.syncLocation.clear();
    state.showTrayNotifications = p.preferences.showTrayNotifications;
    if (!p.isQuillbayMaskedViaServiceConfig && p.isTQEPEnabled)
        state.waitingForActiveCloud = p.isWaitingForUpdateActiveCloudCompleted.load();
    return state;
}

}  // namespace

HandlerResult& QuillbayBLMessageProcessor::HandleShowingPreferences(HandlerResult& result,
                                                                    const std::wstring&) {
    const std::wstring cloudId = tqePrivate.getActiveCloudId(false);
    // The storage error screen is up instead of the preferences.
    if (tqePrivate.getCloudDataState() == 0 || tqePrivate.getJobCreationResult(cloudId) == 1)
        return answerStatus(result, Status::kSuccess);

    const PreferenceScreenState state = screenState(*this, cloudId);
    PayloadDocument document(L"data");
    addSyncVersion(document, state, syncState.text(SyncText::SyncVersionText));
    document.add(L"syncOnOffControlState", controlState(state));
    addSyncSetting(document, state, preferences.text(PrefText::PreferencesFileSyncOffDesc));
    addSpeeds(document, state);
    addNotificationsAndWaiting(document, state, L"notificationPref1Value");

    std::wstring reply;
    sendToApplet(reply, kQuillbayUIId, kQuillbayUIVersion, L"ShowingPreferences", document.text());
    return answerStatus(result, Status::kSuccess);
}

HandlerResult& QuillbayBLMessageProcessor::HandleCreatePrefsView(HandlerResult& result,
                                                                 const std::wstring&) {
    initPrefsLocalization();
    isTrayNotificationEnabled();
    const std::wstring cloudId = tqePrivate.getActiveCloudId(false);
    const PreferenceScreenState state = screenState(*this, cloudId);
    const auto text = [this](PrefText id) { return preferences.text(id); };

    PayloadDocument document(L"data");
    addSyncVersion(document, state, syncState.text(SyncText::SyncVersionText));
    document.add(L"chooseCloudTitle", text(PrefText::PreferencesChooseCloudTitle));
    document.add(L"chooseCloudDesc", text(PrefText::PreferencesChooseCloudDesc));
    document.add(L"textSyncOnOffSetting", text(PrefText::PreferencesSyncing));
    document.add(L"textOnSetting", text(PrefText::PreferencesRadioButtonOn));
    document.add(L"textOffSetting", text(PrefText::PreferencesRadioButtonOff));
    addSyncSetting(document, state, text(PrefText::PreferencesFileSyncOffDesc));
    document.add(L"syncOnOffControlState", controlState(state));
    document.add(L"textSyncLocation", text(PrefText::PreferencesFolderLocation));
    document.add(L"textSyncLocationButton", text(PrefText::PreferencesChangeButtonWin));
    document.add(L"textTransferSpeed", text(PrefText::PreferencesTransferSpeed));
    document.add(L"textDownload", text(PrefText::PreferencesDownload));
    document.add(L"textUpload", text(PrefText::PreferencesUpload));
    document.add(L"transferSpeedOption1", text(PrefText::PreferencesOption1));
    document.add(L"transferSpeedOption2", text(PrefText::PreferencesOption2));
    document.add(L"transferSpeedOption3", text(PrefText::PreferencesOption3));
    document.add(L"transferSpeedOption4", text(PrefText::PreferencesOption4));
    addSpeeds(document, state);
    document.add(L"textShowHideNotifications", text(PrefText::PreferencesNotifyTitle));
    document.add(L"notificationPref1Name", text(PrefText::PreferencesNotifyArea));
    addNotificationsAndWaiting(document, state, L"notificationPref1");

    std::wstring reply;
    sendToApplet(reply, kQuillbayUIId, kQuillbayUIVersion, L"CreatePrefView", document.text());
    return answerStatus(result, Status::kSuccess);
}

HandlerResult& QuillbayBLMessageProcessor::HandlePrefMessagesFromUI(HandlerResult& result,
                                                                    const std::wstring& payload) {
    hostLog(kLogInfo, kComponent, L"", L"HandlePrefMessagesFromUI....%ls", payload);
    XMLParser document;
    if (!document.initWithXMLString(payload)) return answerStatus(result, Status::kFailure);
    const std::wstring action = document.textForXQuery(L"//userAction");
    if (action.empty()) return answerStatus(result, Status::kFailure);

    if (action == L"SyncVersionStringClicked") {
        launchJumpURL(syncState.text(SyncText::ReleaseNotesLinkStr));
    }
    const std::wstring value = document.textForXQuery(L"//value");
    const std::wstring cloudId = document.textForXQuery(L"//cloudID");
    if (value.empty() || cloudId.empty()) return answerStatus(result, Status::kFailure);

    if (action == L"SyncOn") {
        // Only clouds of the user: any applet can send this message.
        if (!isInCloudList(cloudId)) {
            hostLog(kLogWarning, kComponent, L"",
                    L"HandlePrefMessagesFromUI: cloudId %ls is not one of the user's clouds",
                    cloudId);
            return answerStatus(result, Status::kFailure);
        }
        if (value == L"true") {
            TurnSyncOnOrResume(false, kPreferencesSource, cloudId, false);
        } else {
            TurnSyncOffOrPause(false, kPreferencesSource, cloudId, true);
        }
    } else if (action == L"fileShowOsNotification") {
        const bool show = value == L"true";
        if (!K4Prefs::setValue(PrefKeys::kNotificationsAppId, PrefKeys::kShowTrayNotifications,
                               show ? L"1" : L"0")) {
            hostLog(kLogError, kComponent, L"",
                    L"HandlePrefMessagesFromUI: the notification preference could not be saved");
            return answerStatus(result, Status::kFailure);
        }
        preferences.showTrayNotifications = show;
        AnalyticsParamList params;
        AnalyticsEventData::addParam(params, L"event.workflow", L"Settings");
        AnalyticsEventData::addParam(params, L"event.subcategory", L"Preferences:Tessaly");
        AnalyticsEventData::addParam(params, L"event.type", L"click");
        AnalyticsEventData::addParam(params, L"event.subtype", L"show-os-notifications");
        AnalyticsEventData::addParam(params, L"event.value", checkedText(show));
        AnalyticsEventData::addParam(params, L"ui.view_type", L"Files");
        SendIngestAnalyticsEvent(params);
    } else if (action == L"ChangeDownloadSpeed" || action == L"ChangeUploadSpeed") {
        const bool download = action == L"ChangeDownloadSpeed";
        if (!isTransferRate(value)) {
            hostLog(kLogError, kComponent, L"",
                    L"HandlePrefMessagesFromUI: transfer rate %ls refused, %ls kept", value,
                    download ? L"download rate" : L"upload rate");
            return answerStatus(result, Status::kFailure);
        }
        {
            PanelStateGuard lock(this);
            (download ? preferences.downloadSpeed : preferences.uploadSpeed) = value;
        }
        if (!updateBrindlePreferences()) {
            hostLog(kLogError, kComponent, L"",
                    L"HandlePrefMessagesFromUI: transfer rates could not be sent to brindle");
            return answerStatus(result, Status::kFailure);
        }
    } else if (action == L"ChangeFolderLocation") {
        canSelfUpdate = false;
        showFolderPicker(cloudId);
    }
    return answerStatus(result, Status::kSuccess);
}

HandlerResult& QuillbayBLMessageProcessor::TurnFileSyncOn(HandlerResult& result,
                                                          const std::wstring& payload) {
    XMLParser document;
    std::wstring source, cloudId;
    if (document.initWithXMLString(payload)) {
        source = document.textForXQuery(L"/filePrefs/source");
        cloudId = document.textForXQuery(L"/filePrefs/cloudId");
    }
    if (cloudId.empty()) cloudId = tqePrivate.getActiveCloudId(false);
    if (!isInCloudList(cloudId)) {
        hostLog(kLogWarning, kComponent, L"",
                L"TurnFileSyncOn: cloudId %ls is not one of the user's clouds", cloudId);
        return answerStatus(result, Status::kFailure);
    }
    TurnSyncOnOrResume(false, source.empty() ? SyncTrigger() : SyncTrigger(source), cloudId, false);
    return answerStatus(result, kTurnFileSyncOnStatus);
}

HandlerResult& QuillbayBLMessageProcessor::GetFileSyncPref(HandlerResult& result,
                                                           const std::wstring& payload) {
    XMLParser request;
    std::wstring cloudId;
    if (request.initWithXMLString(payload)) cloudId = request.textForXQuery(L"//cloudId");
    if (cloudId.empty()) cloudId = tqePrivate.getActiveCloudId(false);
    std::wstring status;
    if (dataManager && !dataManager->getSyncStatus(cloudId, status)) status.clear();
    PayloadDocument document(L"filePrefs");
    document.add(L"fileSync", status);
    result.text = document.text();
    result.status = nullptr;
    if (result.text.empty()) return answerStatus(result, Status::kFailure);
    return result;
}
