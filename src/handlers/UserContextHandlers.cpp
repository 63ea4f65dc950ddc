// The user context the container hands over (the feature flags and, with
// them, the user's private clouds) and the panel's hidden state.

#include <map>
#include <mutex>
#include <string>

#include "applet/AppletIds.h"
#include "applet/ContainerClient.h"
#include "applet/Logging.h"
#include "applet/NotificationIconData.h"
#include "applet/PayloadDocument.h"
#include "data/FileSyncDataManager.h"
#include "handlers/HandlerSupport.h"
#include "panel/QuillbayBLMessageProcessor.h"
#include "utils/XMLParser.h"

namespace {

constexpr const wchar_t* kComponent = L"VantorUIContainerMessageProcessor";
constexpr const wchar_t* kQuillbayComponent = L"QUILLBAY";

constexpr const wchar_t* kPolicyAppliedFeature = L"com.orvane.quib.wex.v1.PolicyApplied";
constexpr const wchar_t* kDefaultFileSyncFeature = L"com.orvane.quib.wex.v1.files.defaultFileSync";
constexpr const wchar_t* kCloudSyncLoadFeature = L"com.orvane.quib.tqd.TQDCloudSyncLoad";
constexpr const wchar_t* kQuillbayEnabledFeature = L"com.orvane.quib.wex.v1.quillbayEnabled";
constexpr const wchar_t* kPrivateCloudFeature = L"com.orvane.quib.wex.v1.tqePrivate";

// The cloud list of the private-cloud entry: the text of its data child.
std::wstring privateCloudData(XMLParser& payload, const XmlNode& entry) {
    std::wstring entryXml;
    if (!payload.getXMLStringOfNode(entry, entryXml)) return std::wstring();
    XMLParser document;
    if (!document.initWithXMLString(entryXml)) return std::wstring();
    std::wstring data;
    document.stringValueForXQuery(L"//feature-entry/data", data);
    return data;
}

}  // namespace

HandlerResult& QuillbayBLMessageProcessor::UserContextData(HandlerResult& result,
                                                           const std::wstring& payload) {
    hostLog(kLogInfo, kComponent, L"", L"Inside UserContextData");
    XMLParser document;
    if (!document.initWithXMLString(payload)) return answerStatus(result, Status::kFailure);

    long count = 0;
    XmlNodeList entries =
        document.getNodeListForXQuery(L"//feature-response/feature-entry", &count);
    if (count > 0) {
        isPolicyServiceEnabled = false;
        for (long i = 0; i < count; ++i) {
            XmlNode entry = document.getNodeAtIndexFromNodeList(entries, i);
            const std::map<std::wstring, std::wstring> attributes =
                document.getAttrsMapOfNode(entry);
            const std::wstring id = handlers::attributeOf(attributes, L"id");
            const std::wstring state = handlers::attributeOf(attributes, L"state");
            if (id.empty() || id == kPolicyAppliedFeature) continue;
            if (id == kDefaultFileSyncFeature) {
                preferences.isDefaultFileSyncOn = state == L"ON";
            } else if (id == kCloudSyncLoadFeature) {
                isQuillbayHidden = state != L"ENABLED";
            } else if (id == kQuillbayEnabledFeature) {
                isQuillbayEnabled = state != L"false";
            } else if (id == kPrivateCloudFeature) {
                isTQEPEnabled = state == L"ENABLED";
                if (isTQEPEnabled && !isQuillbayMaskedViaServiceConfig) {
                    tqePrivate.parseCloudFeatureData(privateCloudData(document, entry));
                }
            }
        }

        hostLog(kLogInfo, kComponent, L"",
                L"UserContextData: isPolicyServiceEnabled: %d, isQuillbayMaskedViaServiceConfig: "
                L"%d, isQuillbayHidden: %d, isQuillbayEnabled: %d",
                isPolicyServiceEnabled ? 1 : 0, isQuillbayMaskedViaServiceConfig ? 1 : 0,
                isQuillbayHidden ? 1 : 0, isQuillbayEnabled ? 1 : 0);

        bool haveUI;
        {
            PanelStateGuard lock(this);
            haveUI = !uiInstanceIds.empty();
        }
        if (haveUI) {
            if (!isTQEPEnabled || isQuillbayMaskedViaServiceConfig) {
                sendTabDisplayName(L"DisableTQEPFeature", syncState.text(SyncText::Title));
            } else {
                sendTabDisplayName(L"EnableTQEPFeature", tqePrivate.getActiveCloudName());
            }
        }
    }

    postUserContextData();
    return answerStatus(result, Status::kSuccess);
}

void QuillbayBLMessageProcessor::sendTabDisplayName(const std::wstring& messageName,
                                                    const std::wstring& tabDisplayName) {
    PayloadDocument document(L"data");
    // Written as element text, so markup in a cloud's name arrives escaped.
    if (!document.add(L"tabDisplayName", tabDisplayName)) return;
    const std::wstring text = document.text();
    if (text.empty()) return;
    std::wstring reply;
    sendToAppletAsync(reply, kQuillbayUIId, kQuillbayUIVersion, messageName, text);
}

void QuillbayBLMessageProcessor::postUserContextData() {
    hostLog(kLogInfo, kComponent, L"", L"Inside postUserContextData");
    if (!isSignedIn) return;
    if (isPinErrorShown.exchange(false)) SendPinStatus(false);

    if (blContainerClient) {
        NotificationIconData icon;
        icon.iconType = NotificationIconData::kNormal;
        icon.showCount = false;
        icon.count = 0;
        blContainerClient->changeNotificationIcon(icon);
    }
    if (dataManager) dataManager->updateCurrentUserCloudsData(tqePrivate.getCloudIdNameMap());
    InitCloudEntries();

    const std::wstring previousActiveCloudId = tqePrivate.getActiveCloudId();
    const bool cloudListChanged = tqePrivate.hasCloudListChanged();
    const bool usable = !isQuillbayMaskedViaServiceConfig && isQuillbayEnabled;
    const bool privateUsable = !isQuillbayMaskedViaServiceConfig && isTQEPEnabled;
    tqePrivate.refreshCloudState(usable, privateUsable);

    if (cloudListChanged) {
        const std::wstring activeCloudId = tqePrivate.getActiveCloudId();
        if (activeCloudId != previousActiveCloudId) {
            TurnSyncOffOrPause(false, std::wstring(L"Files"), previousActiveCloudId, true);
            ApplyStoredSyncPreference(activeCloudId);
        }
        BroadcastUpdateCloudsList();
    }
}

HandlerResult& QuillbayBLMessageProcessor::PanelsHUVData(HandlerResult& result,
                                                         const std::wstring& /*payload*/) {
    hostLog(kLogInfo, kQuillbayComponent, L"", L"Inside PanelsHUVData");
    if (!isSignedIn) return answerStatus(result, Status::kSuccess);

    const bool wasHidden = isPanelHidden;
    if (isPanelUIHidden() == wasHidden) {
        isPanelHidden = wasHidden;
        hostLog(kLogInfo, kQuillbayComponent, L"",
                L"postUserContextData: Visibility of files panel same");
        return answerStatus(result, Status::kSuccess);
    }
    hostLog(kLogInfo, kQuillbayComponent, L"",
            L"postUserContextData: Visibility of files panel changed");
    isPanelHidden = isPanelUIHidden();

    const std::wstring activeCloudId = tqePrivate.getActiveCloudId();
    if (!isPanelUIHidden()) {
        ApplyStoredSyncPreference(activeCloudId);
    } else {
        DestroyJobsOfAllClouds(activeCloudId);
        PanelStateGuard lock(this);
        jobStates.clear();
        viewPublisher.clear();
    }
    return answerStatus(result, Status::kSuccess);
}
