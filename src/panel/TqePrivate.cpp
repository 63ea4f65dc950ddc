/*
 * Turns the received cloud list into the list in use, keeps track of the active cloud, and tells
 * the UI, the container and other applets about both. refreshCloudState drives this: it compares
 * receivedClouds with clouds, takes a new list over, settles the active cloud or asks the user,
 * and then sends the list followed by the active cloud. The request handlers answer from the same
 * state, which is guarded by lock. Methods copy out what they need and send after their own guard
 * has ended.
 */
#include "panel/TqePrivate.h"

#include <initializer_list>
#include <utility>

#include "applet/AnalyticsEventData.h"
#include "applet/Logging.h"
#include "applet/MessageRequest.h"
#include "applet/PayloadDocument.h"
#include "applet/TrayNotificationData.h"
#include "utils/StringUtils.h"
#include "utils/XMLParser.h"

namespace {

constexpr const wchar_t* kComponent = L"TqePrivate";
constexpr const wchar_t* kFilesAppId = L"com.orvane.wex.files";
constexpr const wchar_t* kNotificationsAppId = L"com.orvane.wex.notifications";
constexpr const wchar_t* kShowTrayNotificationsKey = L"files.general.showTrayNotifications";
constexpr const wchar_t* kPublicCloudNameKey = L"$$$/Quillbay/PublicCloudName=Tessaly";
constexpr const wchar_t* kActiveCloudMessage = L"any.wexo.app.UpdateActiveCloud";
constexpr const wchar_t* kActiveCloudResponse = L"any.app.GetActiveCloudResponse";
// Both payloads go with ShowChooseCloudDialog: this one when a change of cloud was asked for, the
// other when no cloud is active and one has to be chosen.
constexpr const wchar_t* kChangeCloudDialogTrue =
    L"<isChangeCloudDialog>true</isChangeCloudDialog>";
constexpr const wchar_t* kChangeCloudDialogFalse =
    L"<isChangeCloudDialog>false</isChangeCloudDialog>";
constexpr const wchar_t* kCloudStorageError = L"Cloud Storage Error";

}  // namespace

// Keeps the address of the panel, which must still exist whenever a method here uses it.
TqePrivate::TqePrivate(Panel& panel) : panel_(&panel) {}

TqePrivate::Panel::Flags TqePrivate::panelFlags() { return panel_->flags(); }

// Masking by the service configuration wins over the enabled flag.
bool TqePrivate::publicCloudAllowed() {
    Panel::Flags flags = panelFlags();
    return !flags.maskedViaServiceConfig && flags.quillbayEnabled;
}

// Falls back to the fixed display name when the panel has no localized text.
std::wstring TqePrivate::publicCloudName() {
    std::wstring name = panel_->localizedText(kPublicCloudNameKey);
    return name.empty() ? std::wstring(kPublicCloudDisplayName) : name;
}

bool TqePrivate::sendToUI(const std::wstring& name, const std::wstring& payload) {
    return panel_->sendToUI(name, payload, true);
}

std::wstring TqePrivate::getPreference(const std::wstring& appId, const std::wstring& key,
                                       const std::wstring& defaultValue) {
    return panel_->getPreference(appId, key, defaultValue, false);
}

// An id already in memory is returned as it is; the check against clouds applies just when the id
// is loaded from the preferences. A loaded id that is not listed is cleared again, so the next
// call reads the preference once more. Skipping the check keeps a saved id while there is no list
// to check it against.
std::wstring TqePrivate::getActiveCloudId(bool skipValidation) {
    hostLog(kLogTrace, kComponent, L"", L"Inside getActiveCloudId");
    platform::LockGuard guard(lock);
    hostLog(kLogTrace, kComponent, L"", L"Inside getActiveCloudId:Lock acquired");
    if (activeCloudId.empty()) {
        activeCloudId = getPreference(kFilesAppId, L"activeCloudId", L"");
        if (!skipValidation && clouds.find(activeCloudId) == clouds.end()) activeCloudId.clear();
    }
    return activeCloudId;
}

// With an active id in memory the name comes from the list, and is empty if the id is not listed.
// Without one the saved name is used, by default on condition that the saved id is still in the
// list.
std::wstring TqePrivate::getActiveCloudName(bool preferenceOnly) {
    {
        platform::LockGuard guard(lock);
        if (!activeCloudId.empty()) {
            auto it = clouds.find(activeCloudId);
            return it != clouds.end() ? it->second.name : std::wstring();
        }
    }
    std::wstring name = getPreference(kFilesAppId, L"activeCloudName", L"");
    if (preferenceOnly) return name;
    // May also store the saved id as the active one. It takes the lock itself, which is why the
    // guard above is confined to its own block.
    std::wstring id = getActiveCloudId(false);
    platform::LockGuard guard(lock);
    return clouds.find(id) != clouds.end() ? name : std::wstring();
}

// Does not check the id against the list and sends nothing; refreshCloudState broadcasts
// separately. Id and name are saved as a pair because getActiveCloudName reads the name without
// the list.
void TqePrivate::setActiveCloud(const std::wstring& cloudId, const std::wstring& cloudName) {
    {
        platform::LockGuard guard(lock);
        activeCloudId = cloudId;
    }
    panel_->setPreference(kFilesAppId, L"activeCloudId", cloudId);
    panel_->setPreference(kFilesAppId, L"activeCloudName", cloudName);
}

// The public cloud is answered without a look at the list, with the fixed display name and not the
// localized one. For an unknown id the name is left unchanged.
bool TqePrivate::getCloudName(const std::wstring& cloudId, std::wstring& name) {
    if (cloudId == kPublicCloudId) {
        name = kPublicCloudDisplayName;
        return true;
    }
    platform::LockGuard guard(lock);
    auto it = clouds.find(cloudId);
    if (it == clouds.end()) return false;
    name = it->second.name;
    return true;
}

TqeCloudMap TqePrivate::getCloudsMap() {
    TqeCloudMap copy;
    {
        platform::LockGuard guard(lock);
        // Until a first list has been taken over, the received one stands in for it.
        copy = clouds.empty() ? receivedClouds : clouds;
    }
    // Added to the copy, so the stored lists do not change, and after the guard has ended, since
    // the flags and the name come from the panel.
    addDefaultCloud(copy, publicCloudAllowed());
    return copy;
}

// Looks in the list in use alone. An id from getCloudsMap may come from the received list or be
// the added public cloud, and then gives an empty record.
TqeCloudInfo TqePrivate::getCloudInfo(const std::wstring& cloudId) {
    platform::LockGuard guard(lock);
    auto it = clouds.find(cloudId);
    return it != clouds.end() ? it->second : TqeCloudInfo{};
}

std::map<std::wstring, std::wstring> TqePrivate::getCloudIdNameMap() {
    std::map<std::wstring, std::wstring> names;
    for (const auto& [id, cloud] : getCloudsMap()) names.emplace(id, cloud.name);
    return names;
}

std::vector<std::wstring> TqePrivate::getCloudIds() {
    std::vector<std::wstring> ids;
    for (const auto& entry : getCloudsMap()) ids.push_back(entry.first);
    return ids;
}

// An entry that is already in the list stays as it is.
void TqePrivate::addDefaultCloud(TqeCloudMap& list, bool add) {
    if (!add || list.find(kPublicCloudId) != list.end()) return;
    TqeCloudInfo cloud;
    cloud.name = publicCloudName();
    cloud.isPrivate = L"false";
    list.emplace(kPublicCloudId, std::move(cloud));
}

// Says whether the received list should replace the one in use. Outside state 3 the answer is
// false, but existing clouds move the state to 3, so the next call does compare.
bool TqePrivate::hasCloudListChanged() {
    platform::LockGuard guard(lock);
    if (cloudDataState != 3) {
        if (!clouds.empty()) cloudDataState = 3;
        return false;
    }
    // Without a new payload the received list holds at most the default
    // cloud, which must not replace the clouds the user has.
    if (!hasFreshPayload && !clouds.empty()) return false;
    if (receivedClouds.size() != clouds.size()) return true;
    // The sizes are equal here, so finding every received id means that both lists hold the same
    // ids. Content is compared by etag: a cloud going from etag 1 to etag 2 is a change, while a
    // new name under the same etag goes unnoticed.
    for (const auto& [id, cloud] : receivedClouds) {
        auto it = clouds.find(id);
        if (it == clouds.end() || it->second.etag != cloud.etag) return true;
    }
    return false;
}

// True when the state was reset, or when the list changed, even if that ended in asking the user.
// False when the list in use stays, and also when a first list is taken over quietly at the end.
bool TqePrivate::refreshCloudState(bool publicAllowed, bool privateCloudsEnabled) {
    bool masked;
    {
        platform::LockGuard guard(lock);
        // The clouds the user has, as last reported.
        const TqeCloudMap& latest = hasFreshPayload ? receivedClouds : clouds;
        // Masked means that the user has no cloud in the latest list and may not use the public
        // one.
        masked = latest.empty() && !publicAllowed;
    }
    if (masked) {
        AnalyticsEventData event;
        event.eventCode = L"WEXO_PANEL_MASKED";
        AnalyticsEventData::addParam(event.params, L"PanelName", L"QUILLBAY");
        panel_->sendAnalyticsEvent(event);
    }

    if (!privateCloudsEnabled || masked) {
        // Must come first: resetToDefaultCloud may put the public cloud into the list and make it
        // active, and clearing afterwards would remove both.
        clearCloudState();
        resetToDefaultCloud(masked, privateCloudsEnabled);
        return true;
    }

    bool haveClouds;
    {
        platform::LockGuard guard(lock);
        haveClouds = !clouds.empty();
    }
    // Called for its effect of loading the saved id into activeCloudId. Without a list the check
    // is skipped, as it would drop the saved id before there is anything to compare it with.
    getActiveCloudId(!haveClouds);
    {
        // Built before the lock is taken, because the name is fetched from the panel.
        TqeCloudMap defaults;
        addDefaultCloud(defaults, publicAllowed);
        platform::LockGuard guard(lock);
        // insert keeps an entry that the payload itself brought for the public cloud.
        receivedClouds.insert(defaults.begin(), defaults.end());
    }

    if (hasCloudListChanged()) {
        bool activeListed;
        {
            platform::LockGuard guard(lock);
            // Taking the list over and checking the active cloud share one guard, so the id is
            // checked against exactly the list just stored.
            clouds = receivedClouds;
            receivedClouds.clear();
            // Lowered together with the clearing, so the default cloud that the next refresh adds
            // is not mistaken for a new list.
            hasFreshPayload = false;
            activeListed = clouds.find(activeCloudId) != clouds.end();
            if (!activeListed) activeCloudId.clear();
        }
        if (!activeListed) {
            // Leaves before anything is sent: while the user is choosing, neither the new list nor
            // an active cloud is announced.
            if (showChooseCloudDialog()) return true;
            std::wstring firstId;
            std::wstring firstName;
            {
                platform::LockGuard guard(lock);
                if (!clouds.empty()) {
                    // The map is sorted by id, so this is the cloud with the lowest id, not the
                    // first one in the payload.
                    firstId = clouds.begin()->first;
                    firstName = clouds.begin()->second.name;
                }
            }
            if (!firstId.empty()) setActiveCloud(firstId, firstName);
        }
        // The list goes out before the broadcast that names one of its clouds.
        updateCloudList();
        std::wstring id;
        {
            platform::LockGuard guard(lock);
            // Read again, since setActiveCloud may have changed it since the check above.
            id = activeCloudId;
        }
        broadcastUpdateActiveCloud(id, true);
        return true;
    }

    std::wstring onlyId;
    std::wstring onlyName;
    {
        platform::LockGuard guard(lock);
        // Clouds in use that did not change stay. What follows is for an empty list, for instance
        // when the state was not yet 3 and hasCloudListChanged made no comparison.
        if (!clouds.empty()) return false;
        clouds = receivedClouds;
        receivedClouds.clear();
        hasFreshPayload = false;
        // A single cloud leaves nothing to choose, so it becomes active without a broadcast. With
        // two or more, the active cloud is left as it is.
        if (clouds.size() != 1) return false;
        onlyId = clouds.begin()->first;
        onlyName = clouds.begin()->second.name;
    }
    setActiveCloud(onlyId, onlyName);
    return false;
}

// An unavailable panel takes precedence: an empty id is broadcast and no cloud is set. Otherwise,
// with private clouds disabled, the public cloud becomes the active one. With private clouds
// enabled and the panel available nothing happens.
void TqePrivate::resetToDefaultCloud(bool panelUnavailable, bool privateCloudsEnabled) {
    if (!privateCloudsEnabled && !panelUnavailable) {
        TqeCloudMap defaults;
        addDefaultCloud(defaults, true);
        {
            platform::LockGuard guard(lock);
            // Set directly and not through setActiveCloud, so the cloud saved in the preferences
            // is not overwritten.
            activeCloudId = kPublicCloudId;
            clouds.insert(defaults.begin(), defaults.end());
        }
        broadcastUpdateActiveCloud(kPublicCloudId, true);
    } else if (panelUnavailable) {
        broadcastUpdateActiveCloud(L"", false);
    }
}

// Leaves cloudDataState, the last broadcast ids, the pending dialog and the job results alone;
// those have setters of their own or are replaced by the next broadcast.
void TqePrivate::clearCloudState() {
    platform::LockGuard guard(lock);
    activeCloudId.clear();
    lastPayload.clear();
    clouds.clear();
    // A list received for the user who leaves must not reach the next one.
    receivedClouds.clear();
    hasFreshPayload = false;
}

// Adds the same seven children for each cloud, even where a value is empty. If the cloud element
// itself cannot be added, nothing is written.
void TqePrivate::buildCloudNode(XMLParser& document, const XmlNode& parent, const std::wstring& id,
                                const std::wstring& name, const std::wstring& isPrivate,
                                const std::wstring& assetStorageUri,
                                const std::wstring& fileViewUri,
                                const std::wstring& jumpTargetClientId,
                                const std::wstring& jumpTargetScope) {
    XmlElement cloud;
    if (!document.addChildToNode(L"cloud", L"", parent, cloud)) return;
    document.addChildToNode(L"id", id, cloud);
    document.addChildToNode(L"name", name, cloud);
    document.addChildToNode(L"isPrivate", isPrivate, cloud);
    document.addChildToNode(L"assetStorageUri", assetStorageUri, cloud);
    document.addChildToNode(L"fileViewUri", fileViewUri, cloud);
    document.addChildToNode(L"jumpTargetClientId", jumpTargetClientId, cloud);
    document.addChildToNode(L"jumpTargetScope", jumpTargetScope, cloud);
}

void TqePrivate::updateCloudList() {
    const bool allowed = publicCloudAllowed();
    TqeCloudMap list;
    bool fromReceived;
    {
        platform::LockGuard guard(lock);
        fromReceived = clouds.empty();
        list = fromReceived ? receivedClouds : clouds;
    }
    // A list taken from clouds needs no such step: refreshCloudState merges the public cloud in
    // before it takes a list over.
    if (fromReceived) addDefaultCloud(list, allowed);

    PayloadDocument document(L"clouds");
    const XmlElement& root = document.root();
    // The public cloud is not counted: three entries with the public cloud allowed give 2. The
    // arithmetic is signed so that the subtraction cannot wrap around.
    const long count = static_cast<long>(list.size()) - (allowed ? 1 : 0);
    document.addAttribute(root, L"privateCloudCount", std::to_wstring(count < 0 ? 0 : count));
    // The public cloud is written first, wherever its id sorts, and always as not private and
    // without URIs. The loop below skips it.
    auto publicCloud = list.find(kPublicCloudId);
    if (publicCloud != list.end()) {
        buildCloudNode(document.parser(), root, kPublicCloudId, publicCloud->second.name, L"false",
                       L"", L"", L"", L"");
    }
    for (const auto& [id, cloud] : list) {
        if (id == kPublicCloudId) continue;
        buildCloudNode(document.parser(), root, id, cloud.name, cloud.isPrivate,
                       cloud.assetStorageUri, cloud.viewUri, cloud.jumpTargetClientId,
                       cloud.jumpTargetScope);
    }
    const std::wstring cloudList = document.text();
    sendToUI(L"UpdateCloudList", cloudList);

    panel_->sendToContainer(L"BroadCastMessageToAllPanels",
                            PayloadDocument::of(L"xmlData", {{L"message", L"UpdateCloudList"},
                                                             {L"payload", cloudList}}),
                            L"1.0");
}

// Builds the broadcast as well as the answer to a request; they differ in root name and type. An
// empty activeCloudToReport stands for the current active cloud.
bool TqePrivate::buildActiveCloudMessage(const std::wstring& rootName, const std::wstring& type,
                                         const std::wstring& requestId, std::wstring& out,
                                         const std::wstring& activeCloudToReport) {
    std::wstring payload;
    std::wstring reported;
    std::size_t trueCloudCount;
    {
        platform::LockGuard guard(lock);
        // Copied under one guard, so payload, active id and count describe the same moment. The
        // count includes the public cloud if it is in the list, unlike privateCloudCount in
        // updateCloudList.
        payload = lastPayload;
        reported = activeCloudToReport.empty() ? activeCloudId : activeCloudToReport;
        trueCloudCount = clouds.size();
    }
    std::string utf8;
    StringUtils::nativeToUTF8(payload, utf8);
    std::string encoded;
    // The JSON payload travels as Base64 of its UTF-8 bytes, so its quotes and angle brackets need
    // no escaping in the XML.
    StringUtils::utilEncodeDataInBase64(reinterpret_cast<const unsigned char*>(utf8.data()),
                                        utf8.size(), encoded);

    PayloadDocument document(rootName);
    document.add(L"type", type);
    document.add(L"requestid", requestId);
    XmlElement cloudsNode;
    if (document.add(L"clouds", StringUtils::fromUTF8String(encoded), document.root(),
                     cloudsNode)) {
        document.addAttribute(cloudsNode, L"activeCloud", reported);
        document.addAttribute(cloudsNode, L"trueCloudCount", std::to_wstring(trueCloudCount));
    }
    out = document.text();
    return true;
}

// Without a payload the message goes out with an empty document.
void TqePrivate::broadcastUpdateActiveCloud(const std::wstring& cloudId, bool withPayload) {
    const std::wstring requestId = newRequestId();
    std::wstring document;
    if (withPayload) {
        buildActiveCloudMessage(L"message", kActiveCloudMessage, requestId, document, cloudId);
    }
    {
        // Recorded before the broadcast, so a request that arrives in response to it already finds
        // this cloud as the switch target.
        platform::LockGuard guard(lock);
        lastBroadcastCloudId = cloudId;
        lastBroadcastRequestId = requestId;
    }
    hostLog(kLogInfo, kComponent, L"", L"Broadcasting UpdateActiveCloud Message");
    panel_->broadcast(kActiveCloudMessage, document);
}

// A request that is not XML gets no answer; one that parses gets either the active cloud or an
// error.
void TqePrivate::handleGetActiveCloudRequest(const MessageRequest& request, bool signedIn,
                                             bool switchInProgress) {
    hostLog(kLogInfo, kComponent, L"", L"Handling GetActiveCloudRequest");
    XMLParser requestDocument;
    if (!requestDocument.initWithXMLString(request.payload)) {
        hostLog(kLogError, kComponent, L"", L"Invalid Request XML");
        return;
    }
    std::wstring requestId;
    // The result is not checked: a request without an id is answered too.
    requestDocument.stringValueForXQuery(L"//request/requestid", requestId);

    std::wstring active;
    std::wstring switchingTo;
    {
        platform::LockGuard guard(lock);
        active = activeCloudId;
        // During a switch the cloud last broadcast is reported instead of the active one. If none
        // was broadcast, this is empty and buildActiveCloudMessage falls back to the active cloud.
        switchingTo = lastBroadcastCloudId;
    }
    std::wstring answer;
    if (!active.empty() && signedIn) {
        buildActiveCloudMessage(L"response", kActiveCloudResponse, requestId, answer,
                                switchInProgress ? switchingTo : active);
    } else {
        PayloadDocument document(L"response");
        document.add(L"type", kActiveCloudResponse);
        document.add(L"requestid", requestId);
        XmlElement error;
        if (document.add(L"error", L"", document.root(), error)) {
            // A missing sign-in is reported ahead of a missing cloud, so a user with neither gets
            // Err_SignInPending.
            document.addAttribute(error, L"code",
                                  signedIn ? L"Err_NoCloudAvailable" : L"Err_SignInPending");
            document.addAttribute(
                error, L"desc",
                signedIn ? L"Cloud Data is currently un-available" : L"User is not Signed In");
        }
        answer = document.text();
    }
    panel_->sendToApplet(kActiveCloudResponse, answer, request.senderId, request.senderVersion);
}

// The payload is parsed just to reject invalid XML; no value is read from it.
void TqePrivate::handleChangeActiveCloudRequest(const std::wstring& payload) {
    hostLog(kLogInfo, kComponent, L"", L"Handling ChangeActiveCloudRequest");
    XMLParser requestDocument;
    if (!requestDocument.initWithXMLString(payload)) {
        hostLog(kLogError, kComponent, L"", L"Invalid Request XML");
        return;
    }
    // With one cloud or none there is nothing to change to.
    if (cloudCount() <= 1) return;
    const bool taken = sendToUI(L"ShowChooseCloudDialog", kChangeCloudDialogTrue);
    // A dialog the UI did not take is remembered, and showChooseCloudDialog sends it on a later
    // call. One that was taken clears an earlier reminder.
    setChooseCloudDialogPending(!taken);
    panel_->sendToContainer(L"ShowContainerWindow", L"", panel_->appletVersion());
}

// True when a dialog was sent, which tells refreshCloudState to stop. Having several clouds and no
// active one comes before a pending change request. The pending flag is read here but not cleared.
bool TqePrivate::showChooseCloudDialog() {
    if (cloudCount() > 1 && getActiveCloudId(false).empty()) {
        sendToUI(L"ShowChooseCloudDialog", kChangeCloudDialogFalse);
        return true;
    }
    if (isChooseCloudDialogPending()) {
        sendToUI(L"ShowChooseCloudDialog", kChangeCloudDialogTrue);
        panel_->sendToContainer(L"ShowContainerWindow", L"", panel_->appletVersion());
        return true;
    }
    return false;
}

void TqePrivate::sendSwitchCloudNotification(const std::wstring& cloudId, bool failed,
                                             bool suppress) {
    if (suppress) return;
    // A preference that was never set counts as 1, so notifications are on by default.
    if (panel_->getPreference(kNotificationsAppId, kShowTrayNotificationsKey, L"1", false) != L"1")
        return;
    {
        platform::LockGuard guard(lock);
        // A mismatch is logged and nothing more; the notification is still shown, for the cloud
        // that was passed in.
        if (cloudId != activeCloudId) {
            hostLog(
                kLogError, kComponent, L"",
                L"sendSwitchCloudNotification: Input ActiveCloudID doesn't match with the current "
                L"ActiveCloudID");
        }
    }
    TrayNotificationData data;
    if (failed) {
        data.iconType = TrayNotificationData::kIconError;
        data.message = panel_->localizedText(L"$$$/Quillbay/CloudSwitchFailure");
    } else {
        data.iconType = TrayNotificationData::kIconInfo;
        data.title = panel_->localizedText(L"$$$/Quillbay/CloudSwitchTitle");
        data.message = panel_->localizedText(L"$$$/Quillbay/CloudSwitchSuccess");
        std::wstring name;
        // For an id that is not listed the name stays empty, and the message then shows an empty
        // pair of quotes.
        getCloudName(cloudId, name);
        StringUtils::replaceAll(data.message, L"@#<cloudName>@#", L"\"" + name + L"\"");
    }
    data.onActionMessage = L"TQEPrivateTrayNotificationClicked";
    panel_->showTrayNotification(data);
}

// A general failure, state 0, outranks the result stored for this cloud. Otherwise result 1 gives
// the full error screen and 2 the error bar; any other value, or none stored, shows nothing and
// returns false.
bool TqePrivate::showCloudStorageError(const std::wstring& cloudId) {
    std::int32_t state;
    std::int32_t jobResult;
    {
        platform::LockGuard guard(lock);
        state = cloudDataState;
        auto it = jobCreationResults.find(cloudId);
        jobResult = it != jobCreationResults.end() ? it->second : 0;
    }
    if (state == 0) {
        sendToUI(L"ShowErrorScreen", L"<data>Cloud Storage Error</data>");
        return true;
    }
    const wchar_t* message = jobResult == 1   ? L"ShowErrorScreen"
                             : jobResult == 2 ? L"ShowErrorBar"
                                              : nullptr;
    if (message == nullptr) return false;
    sendToUI(message, PayloadDocument::of(L"message",
                                          {{L"data", kCloudStorageError}, {L"cloudId", cloudId}}));
    return true;
}

// Counts the list in use, including the public cloud once it has been merged in. The lock is
// released on return, so the number may be out of date by the time it is used.
std::size_t TqePrivate::cloudCount() {
    platform::LockGuard guard(lock);
    return clouds.size();
}

// Drops to zero when refreshCloudState takes the received list over.
std::size_t TqePrivate::receivedCloudCount() {
    platform::LockGuard guard(lock);
    return receivedClouds.size();
}

std::int32_t TqePrivate::getCloudDataState() {
    platform::LockGuard guard(lock);
    return cloudDataState;
}

// Two values carry meaning here: 3 lets hasCloudListChanged compare the lists, and 0 makes
// showCloudStorageError show the error screen.
void TqePrivate::setCloudDataState(std::int32_t state) {
    platform::LockGuard guard(lock);
    cloudDataState = state;
}

bool TqePrivate::isChooseCloudDialogPending() {
    platform::LockGuard guard(lock);
    return isChooseCloudDialogPending_;
}

void TqePrivate::setChooseCloudDialogPending(bool pending) {
    platform::LockGuard guard(lock);
    isChooseCloudDialogPending_ = pending;
}

std::wstring TqePrivate::getLastBroadcastCloudId() {
    platform::LockGuard guard(lock);
    return lastBroadcastCloudId;
}

std::wstring TqePrivate::getLastBroadcastRequestId() {
    platform::LockGuard guard(lock);
    return lastBroadcastRequestId;
}

std::wstring TqePrivate::getLastPayload() {
    platform::LockGuard guard(lock);
    return lastPayload;
}

// A cloud without a stored result gives 0, the same as a stored 0.
std::int32_t TqePrivate::getJobCreationResult(const std::wstring& cloudId) {
    platform::LockGuard guard(lock);
    auto it = jobCreationResults.find(cloudId);
    return it != jobCreationResults.end() ? it->second : 0;
}

// Replaces an earlier result for the same cloud.
void TqePrivate::setJobCreationResult(const std::wstring& cloudId, std::int32_t result) {
    platform::LockGuard guard(lock);
    jobCreationResults[cloudId] = result;
}

// Separate from clearCloudState, which keeps these results.
void TqePrivate::clearJobCreationResults() {
    platform::LockGuard guard(lock);
    jobCreationResults.clear();
}
