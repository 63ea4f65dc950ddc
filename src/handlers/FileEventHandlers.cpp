// The sync engine's file events: the paths behind the recently-changed-files
// menu, and the one tray notification that sums up a span of local changes.

#include <array>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <vector>

#include "applet/Logging.h"
#include "applet/PayloadDocument.h"
#include "applet/TrayNotificationData.h"
#include "panel/QuillbayBLMessageProcessor.h"
#include "platform/FileShell.h"
#include "utils/NamedLock.h"
#include "utils/StringUtils.h"
#include "utils/XMLParser.h"

namespace {

constexpr const wchar_t* kComponent = L"VantorUIBrindleMessageProcessor";
constexpr std::int32_t kDeleteType = 1;
constexpr std::size_t kTypeCount = 4;  // create, delete, move, overwrite

// One finished operation of the engine, as the lists keep it.
struct FinishedEvent {
    std::int32_t type = 0;
    std::wstring target;
    bool isFolder = false;
    bool isLocal = false;
};

std::wstring attributeOf(const std::map<std::wstring, std::wstring>& attributes,
                         const wchar_t* name) {
    auto it = attributes.find(name);
    return it != attributes.end() ? it->second : std::wstring();
}

// The events that count, in document order: after the operation, and
// without an error.
std::vector<FinishedEvent> finishedEvents(XMLParser& document,
                                          const std::map<std::wstring, std::int32_t>& types) {
    std::vector<FinishedEvent> events;
    const XmlNodeList list = document.getNodeListForXQuery(L"//message/events/event");
    for (long i = 0; i < list.length(); ++i) {
        const auto attributes = document.getAttrsMapOfNode(list.item(i));
        if (attributeOf(attributes, L"stage") != L"after") continue;
        const std::wstring operation = attributeOf(attributes, L"operation");
        const std::wstring error = attributeOf(attributes, L"err_type");
        if (!error.empty() && error != L"success") continue;
        FinishedEvent event;
        auto type = types.find(operation);
        event.type = type != types.end() ? type->second : 0;
        event.target = attributeOf(attributes, operation == L"move" ? L"to" : L"path");
        event.isFolder = attributeOf(attributes, L"is_folder") == L"true";
        event.isLocal = attributeOf(attributes, L"side") == L"local";
        events.push_back(std::move(event));
    }
    return events;
}

enum class ItemWord { kSingleFile, kMultipleFiles, kSingleFolder, kMultipleFolders, kItems };

struct KindTexts {
    SyncText one;
    SyncText files;
    SyncText folders;
    SyncText items;
};

// By type: moved and overwritten items read as updated.
constexpr std::array<KindTexts, kTypeCount> kKindTexts = {{
    {SyncText::FileOrFolderAdded_One, SyncText::MultipleFilesAdded, SyncText::MultipleFoldersAdded,
     SyncText::MultipleItemsAdded},
    {SyncText::FileOrFolderRemoved_One, SyncText::MultipleFilesRemoved,
     SyncText::MultipleFoldersRemoved, SyncText::MultipleItemsRemoved},
    {SyncText::FileOrFolderUpdated_One, SyncText::MultipleFilesUpdated,
     SyncText::MultipleFoldersUpdated, SyncText::MultipleItemsUpdated},
    {SyncText::FileOrFolderUpdated_One, SyncText::MultipleFilesUpdated,
     SyncText::MultipleFoldersUpdated, SyncText::MultipleItemsUpdated},
}};

ItemWord itemWord(std::int64_t files, std::int64_t folders) {
    if (folders == 0) return files == 1 ? ItemWord::kSingleFile : ItemWord::kMultipleFiles;
    if (files == 0) return folders == 1 ? ItemWord::kSingleFolder : ItemWord::kMultipleFolders;
    return ItemWord::kItems;
}

}  // namespace

HandlerResult& QuillbayBLMessageProcessor::FileEventFromSyncCore(HandlerResult& result,
                                                                 const std::wstring& payload) {
    hostLog(kLogInfo, kComponent, L"", L"Recieved sync.out.notify.job.fileevent from Brindle: %ls",
            payload);
    XMLParser document;
    if (!document.initWithXMLString(payload)) return answerStatus(result, Status::kFailure);
    std::wstring cloudId;
    document.stringValueForXQuery(L"//message/cloudid", cloudId);
    const std::vector<FinishedEvent> events = finishedEvents(document, fileEventTypes);

    NamedLockGuard guard(recentlyChangedFilesLock);
    std::list<LocalFileOperation>& local = recentlyChangedFiles[cloudId];
    PanelStateGuard lock(this);
    CloudSyncRecord& record = syncState.record(cloudId);
    if (auto idle = idleCompleteByCloud.find(cloudId);
        idle != idleCompleteByCloud.end() && idle->second) {
        // The first event after idle and complete starts a new span.
        record.changedFiles.clear();
        record.deletedFiles.clear();
        local.clear();
        idle->second = false;
    }
    for (const FinishedEvent& event : events) {
        if (event.isLocal) local.push_back({event.type, event.target, event.isFolder});
        (event.type == kDeleteType ? record.deletedFiles : record.changedFiles)
            .push_back(event.target);
    }
    return answerStatus(result, Status::kSuccess);
}

void QuillbayBLMessageProcessor::showFileOperationTrayNotification(
    const std::wstring& cloudId, std::list<LocalFileOperation> operations) {
    if (operations.empty()) return;
    std::array<std::int64_t, kTypeCount> counts{};
    std::int64_t files = 0;
    std::int64_t folders = 0;
    for (const LocalFileOperation& operation : operations) {
        const bool known = operation.type >= 0 && operation.type < std::int32_t{kTypeCount};
        ++counts[known ? static_cast<std::size_t>(operation.type) : 0];
        ++(operation.isFolder ? folders : files);
    }
    const std::wstring& lastPath = operations.back().path;

    // The first type that occurred names the kind; a second one makes it mixed.
    std::size_t kindType = kTypeCount;
    bool mixed = false;
    for (std::size_t type = 0; type < kTypeCount; ++type) {
        if (counts[type] == 0) continue;
        if (kindType != kTypeCount) {
            mixed = true;
            break;
        }
        kindType = type;
    }
    const ItemWord word = itemWord(files, folders);

    PayloadDocument clickAction(L"clickAction");
    clickAction.add(L"cloudId", cloudId);
    // A click opens the item's place, which only one kind of a file or a
    // folder that still exists has.
    if (!mixed && kindType != kDeleteType && word != ItemWord::kItems)
        clickAction.add(L"path", lastPath);

    SyncText text = SyncText::MultipleItemsUpdated;
    std::wstring value = std::to_wstring(counts[0] + counts[1] + counts[2] + counts[3]);
    if (!mixed) {
        const KindTexts& texts = kKindTexts[kindType];
        value = std::to_wstring(counts[kindType]);
        switch (word) {
            case ItemWord::kSingleFile:
            case ItemWord::kSingleFolder:
                text = texts.one;
                value = platform::pathFileName(lastPath);
                break;
            case ItemWord::kMultipleFiles:
                text = texts.files;
                break;
            case ItemWord::kMultipleFolders:
                text = texts.folders;
                break;
            case ItemWord::kItems:
                text = texts.items;
                break;
        }
    }
    std::wstring message = syncState.text(text);
    StringUtils::replaceAll(message, L"#", value);

    TrayNotificationData notification;
    notification.iconType = TrayNotificationData::kIconInfo;
    notification.onActionMessage = L"TrayNotificationClickedForFileOperation";
    notification.context = clickAction.text();
    notification.message = std::move(message);
    showTrayNotification(notification);
}
