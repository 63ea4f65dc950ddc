// The panel's place in the hub's container: shown or hidden, its entries in
// the tray and context menu and the clicks on them, and opening its folder.

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "applet/AnalyticsEventData.h"
#include "applet/Logging.h"
#include "applet/PayloadDocument.h"
#include "data/FileSyncDataManager.h"
#include "panel/QuillbayBLMessageProcessor.h"
#include "platform/Files.h"
#include "utils/FileUtils.h"
#include "utils/StringUtils.h"
#include "utils/XMLParser.h"

namespace {

constexpr const wchar_t* kComponent = L"VantorUIContainerMessageProcessor";
constexpr const wchar_t* kTrue = L"true";
constexpr const wchar_t* kFalse = L"false";
// The view states in which the container shows none of the panel's entries.
constexpr std::int32_t kNoMenuStates = WV_STATE_UNDEFINED | WV_STATE_MIGRATING | WV_STATE_DISABLED;
constexpr std::int32_t kFolderStates = WV_STATE_NOT_SYNCED | WV_STATE_SYNCED | WV_STATE_SYNCING |
                                       WV_STATE_SYNC_PAUSED | WV_STATE_SYNC_ERROR;
constexpr std::int32_t kSyncStates =
    WV_STATE_SYNCED | WV_STATE_SYNCING | WV_STATE_SYNC_PAUSED | WV_STATE_SYNC_ERROR;
// How many changed and how many deleted files the recent-files menu lists.
constexpr std::size_t kRecentFilesShown = 10;

std::vector<std::wstring> firstOf(const std::list<std::wstring>& paths) {
    std::vector<std::wstring> first;
    for (const std::wstring& path : paths) {
        if (first.size() == kRecentFilesShown) break;
        first.push_back(path);
    }
    return first;
}

// What the menu shows of the active cloud, copied in one step so the menu is
// built from one moment's state.
struct MenuState {
    std::int32_t viewState = 0;
    std::vector<std::wstring> changedFiles;
    std::vector<std::wstring> deletedFiles;
    std::int64_t totalSpace = 0;
    double usedPercentage = 0;
    std::wstring statusText;
    bool syncOn = false;
    bool toggleInFlight = false;
};

// A menu entry; an entry without a context is a line of text only.
struct MenuEntry {
    const wchar_t* context = nullptr;
    bool enabled = true;
    std::wstring displayText;
    const wchar_t* order = L"";
};

XmlElement appendEntry(XMLParser& menu, const XmlNode& list, const MenuEntry& entry) {
    XmlElement item;
    if (!menu.addChildToNode(L"menuitem", L"", list, item)) return item;
    if (entry.context != nullptr) menu.addChildToNode(L"context", entry.context, item);
    menu.addChildToNode(L"enabled", entry.enabled ? kTrue : kFalse, item);
    menu.addChildToNode(L"displayText", entry.displayText, item);
    menu.addChildToNode(L"order", entry.order, item);
    return item;
}

// A file's entry names its path inside the context, for the click to open.
void appendFileEntry(XMLParser& menu, const XmlNode& list, const std::wstring& path, bool enabled) {
    XmlElement item;
    XmlElement context;
    XmlElement recentFile;
    if (!menu.addChildToNode(L"menuitem", L"", list, item)) return;
    if (menu.addChildToNode(L"context", L"", item, context) &&
        menu.addChildToNode(L"recentfile", L"", context, recentFile)) {
        menu.addChildToNode(L"filePath", path, recentFile);
    }
    menu.addChildToNode(L"enabled", enabled ? kTrue : kFalse, item);
    menu.addChildToNode(L"displayText", FileUtils::fileNameOf(path), item);
    menu.addChildToNode(L"order", L"", item);
}

}  // namespace

HandlerResult& QuillbayBLMessageProcessor::ShowView(HandlerResult& result,
                                                    const std::wstring& payload) {
    std::wstring visible;
    XMLParser document;
    if (document.initWithXMLString(payload)) document.stringValueForXQuery(L"//isvisible", visible);
    if (visible == L"1") {
        isPanelVisible = true;
        hostLog(kLogInfo, kComponent, L"", L"Panel is shown, refreshing all information");
        refreshCloudInfo(false, L"");
        UpdateViewState(BrindleStateNone, L"", L"");
    } else {
        isPanelVisible = false;
        if (isPinErrorShown.exchange(false)) SendPinStatus(false);
    }
    std::wstring reply;
    sendToRelatedApplet(reply, L"ShowView", payload, true);
    return answerStatus(result, Status::kSuccess);
}

HandlerResult& QuillbayBLMessageProcessor::GetMenuList(HandlerResult& result, const std::wstring&) {
    const std::wstring cloudId = tqePrivate.getActiveCloudId();
    MenuState state;
    {
        NamedLockGuard filesGuard(recentlyChangedFilesLock);
        PanelStateGuard guard(this);
        CloudSyncRecord& record = syncState.record(cloudId);
        state.viewState = record.viewState;
        state.changedFiles = firstOf(record.changedFiles);
        state.deletedFiles = firstOf(record.deletedFiles);
        state.totalSpace = record.totalSpace;
        state.statusText = record.statusText;
        state.usedPercentage = syncState.GetUsedSpacePercentage(cloudId);
        auto preference = preferences.syncPreferences.find(cloudId);
        state.syncOn = preference != preferences.syncPreferences.end() &&
                       preference->second.preference == L"on";
        auto toggle = syncToggleInFlight.find(cloudId);
        state.toggleInFlight = toggle != syncToggleInFlight.end() && toggle->second;
    }
    result.status = nullptr;
    result.text.clear();
    const std::int32_t v = state.viewState;
    if ((v & kNoMenuStates) != 0) return result;

    PayloadDocument document(L"menuItemList");
    if (!document.isValid()) return result;
    XMLParser& menu = document.parser();
    const XmlElement list = document.root();
    if ((v & WV_STATE_SYNC_OFF) != 0) {
        appendEntry(menu, list,
                    {L"MenuSyncOff", false, syncState.text(SyncText::MenuSyncOff), L"10"});
    }
    if ((v & kFolderStates) != 0) {
        appendEntry(menu, list,
                    {L"MenuOpenTQFolder", true, syncState.text(SyncText::MenuOpenTQFolder), L"10"});
    }
    const bool syncing = (v & kSyncStates) != 0;
    if (syncing && !(state.changedFiles.empty() && state.deletedFiles.empty())) {
        const XmlElement recent =
            appendEntry(menu, list,
                        {L"MenuRecentlyChangedFiles", true,
                         syncState.text(SyncText::MenuRecentlyChangedFiles), L"20"});
        XmlElement files;
        if (recent && menu.addChildToNode(L"menuItemList", L"", recent, files)) {
            for (const std::wstring& path : state.changedFiles) {
                appendFileEntry(menu, files, path, true);
            }
            for (const std::wstring& path : state.deletedFiles) {
                appendFileEntry(menu, files, path, false);
            }
        }
    }
    if (syncing && !state.statusText.empty()) {
        appendEntry(
            menu, list,
            {state.syncOn ? L"ContextMenuPauseSync" : L"ContextMenuResumeSync",
             !state.toggleInFlight,
             syncState.text(state.syncOn ? SyncText::MenuPauseSync : SyncText::MenuResumeSync),
             L"25"});
        if (cloudId == kPublicCloudId && state.totalSpace > 0) {
            std::wstring quota = syncState.text(SyncText::MenuQuotaInfo);
            std::wstring percentage;
            formatOneDecimal(percentage, state.usedPercentage);
            std::wstring total;
            formatByteSize(total, static_cast<std::uint64_t>(state.totalSpace));
            StringUtils::replaceAll(quota, L"@#<percentage>@#", percentage);
            StringUtils::replaceAll(quota, L"@#<totalSpace>@#", total);
            appendEntry(menu, list, {nullptr, false, quota, L"30"});
        }
        appendEntry(menu, list, {nullptr, false, state.statusText, L"40"});
    }
    result.text = document.text();
    return result;
}

HandlerResult& QuillbayBLMessageProcessor::ContainerMenuItemClicked(HandlerResult& result,
                                                                    const std::wstring& payload) {
    XMLParser document;
    const bool loaded = document.initWithXMLString(payload);
    std::wstring context;
    if (loaded) document.stringValueForXQuery(L"//context", context);
    const std::wstring cloudId = tqePrivate.getActiveCloudId();

    AnalyticsParamList params;
    AnalyticsEventData::addParam(params, L"event.workflow", L"Settings");
    AnalyticsEventData::addParam(params, L"event.subcategory", L"Menu");
    AnalyticsEventData::addParam(params, L"event.type", L"click");
    if (context == L"MenuOpenTQFolder") {
        AnalyticsEventData::addParam(params, L"event.subtype", L"tq-files");
        OpenSyncFolder(cloudId, L"");
    } else if (context == L"ContextMenuPauseSync") {
        AnalyticsEventData::addParam(params, L"event.subtype", L"pause-file-sync");
        TurnSyncOffOrPause(true, L"Settings", cloudId, true);
    } else if (context == L"ContextMenuResumeSync") {
        AnalyticsEventData::addParam(params, L"event.subtype", L"resume-file-sync");
        TurnSyncOnOrResume(true, L"Settings", cloudId, false);
    } else {
        AnalyticsEventData::addParam(params, L"event.subtype", L"tq-files");
        std::wstring path;
        if (loaded) document.stringValueForXQuery(L"//context/recentfile/filePath", path);
        OpenSyncFolder(cloudId, path);
    }
    SendIngestAnalyticsEvent(params);
    return answerStatus(result, Status::kSuccess);
}

HandlerResult& QuillbayBLMessageProcessor::CanOpenTQFFolder(HandlerResult& result,
                                                            const MessageRequest&) {
    const std::wstring cloudId = tqePrivate.getActiveCloudId();
    std::wstring folder;
    const bool canOpen = !cloudId.empty() && dataManager &&
                         dataManager->getSyncFolderPath(cloudId, folder) &&
                         platform::pathExists(folder);
    return answerStatus(result, canOpen ? kTrue : kFalse);
}

HandlerResult& QuillbayBLMessageProcessor::OpenTQFFolder(HandlerResult& result,
                                                         const MessageRequest&) {
    const std::wstring cloudId = tqePrivate.getActiveCloudId();
    if (!cloudId.empty()) OpenSyncFolder(cloudId, L"");
    return answerStatus(result, Status::kSuccess);
}

HandlerResult& QuillbayBLMessageProcessor::OpenTQFFolder(HandlerResult& result,
                                                         const std::wstring&) {
    return OpenTQFFolder(result, MessageRequest());
}
