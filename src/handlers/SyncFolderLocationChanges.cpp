// The user chooses a new place for the sync folders in the preferences: the
// container's folder picker answers, the panel UI asks the user to confirm
// (or says that a network drive cannot hold the folders), and the answer
// moves the folders. Also the panel's entry in the hub preferences.

#include <mutex>
#include <string>
#include <vector>

#include "applet/AlertWithListData.h"
#include "applet/AppletIds.h"
#include "applet/ContainerClient.h"
#include "applet/Logging.h"
#include "applet/PayloadDocument.h"
#include "data/FileSyncDataManager.h"
#include "panel/QuillbayBLMessageProcessor.h"
#include "platform/FileShell.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "utils/XMLParser.h"

namespace {

constexpr const wchar_t* kComponent = L"VantorUIContainerMessageProcessor";
constexpr const wchar_t* kSamePath = L"Fail: new path is same as old path";

bool isWithin(const std::wstring& path, const std::wstring& folder) {
    if (path == folder) return true;
    const std::wstring prefix =
        folder == platform::kPathSeparatorString ? folder : folder + platform::kPathSeparator;
    return path.starts_with(prefix);
}

// A parent folder that is a sync folder or lies inside one: the folder would
// be copied into its own tree and then deleted.
bool liesInSyncFolder(const std::wstring& path, const std::vector<std::wstring>& syncFolders) {
    std::wstring chosen;
    if (!platform::canonicalPath(path, chosen)) return false;
    for (const std::wstring& folder : syncFolders) {
        std::wstring resolved;
        if (!folder.empty() && platform::canonicalPath(folder, resolved) &&
            isWithin(chosen, resolved))
            return true;
    }
    return false;
}

// What tells the two location dialogs apart.
struct LocationDialog {
    PrefText title;
    PrefText heading;
    PrefText okText;
    const wchar_t* onActionMessage;
    const wchar_t* messageName;
};

const LocationDialog kChangeLocation{PrefText::DirectoryChangeConfirmationTitle,
                                     PrefText::DirectoryChangeConfirmationText,
                                     PrefText::DirectoryChangeConfirmationOK,
                                     L"MoveSyncFolderClicked", L"CHANGE_SYNC_LOCATION_DIALOG"};
const LocationDialog kNetworkDrive{
    PrefText::NetworkDriveErrorTitle, PrefText::NetworkDriveErrorText,
    PrefText::NetworkDriveErrorConfirmationText, L"NetworkDriveErrorDialogClicked",
    L"CHANGE_SYNC_LOCATION_NETWORK_ERROR_DIALOG"};

// Shows the dialog; the confirmation dialog's offer (cloud and path) becomes
// the one its answer may act on, the network-drive dialog withdraws any.
void showLocationDialog(QuillbayBLMessageProcessor& p, const LocationDialog& kind,
                        const std::wstring& cloudId, const std::wstring* path) {
    AlertWithListData dialog;
    dialog.type = AlertWithListData::kModal;
    dialog.iconType = AlertWithListData::kIconFilesError;
    dialog.title = p.preferences.text(kind.title);
    dialog.heading = p.preferences.text(kind.heading);
    dialog.okText = p.preferences.text(kind.okText);
    dialog.cancelText = p.preferences.text(PrefText::DirectoryChangeConfirmationCancel);
    dialog.onActionMessage = kind.onActionMessage;
    PayloadDocument context(L"filePath");
    context.add(L"cloudID", cloudId);
    if (path != nullptr) context.add(L"path", *path);
    dialog.context = context.text();
    {
        PanelStateGuard lock(p);
        if (path != nullptr) {
            p.pendingLocationChange =
                QuillbayBLMessageProcessor::PendingLocationChange{cloudId, *path};
        } else {
            p.pendingLocationChange.reset();
        }
    }
    p.canSelfUpdate = false;
    std::wstring reply;
    p.sendToAppletAsync(reply, kQuillbayUIId, kQuillbayUIVersion, kind.messageName, dialog.toXML());
}

}  // namespace

HandlerResult& QuillbayBLMessageProcessor::ShowFileOpenDialog_Response(
    HandlerResult& result, const std::wstring& payload) {
    canSelfUpdate = true;
    XMLParser document;
    if (!document.initWithXMLString(payload)) {
        hostLog(kLogError, kComponent, L"",
                L"Unable to parse xml inside ShowFileOpenDialog_Response");
        return answerStatus(result, Status::kFailure);
    }
    std::wstring cloudId, path;
    document.stringValueForXQuery(L"//data/cloudID", cloudId);
    if (cloudId.empty()) cloudId = tqePrivate.getActiveCloudId(false);
    document.stringValueForXQuery(L"//data/path", path);
    if (path.empty()) {
        hostLog(kLogError, kComponent, L"",
                L"FilePath recieve as empty in ShowFileOpenDialog_Response");
        return answerStatus(result, Status::kFailure);
    }
    // A relative path would name another folder in every process that reads it.
    if (path.front() != platform::kPathSeparator) {
        hostLog(kLogError, kComponent, L"", L"The filepath %ls is not an absolute path", path);
        return answerStatus(result, Status::kFailure);
    }

    std::vector<std::wstring> syncFolders;
    {
        PanelStateGuard lock(this);
        auto it = preferences.syncPreferences.find(cloudId);
        if (it != preferences.syncPreferences.end()) syncFolders.push_back(it->second.folderPath);
    }
    if (!syncFolders.empty() && path == syncFolders.front()) return answerStatus(result, kSamePath);
    if (dataManager) {
        for (const std::wstring& id : tqePrivate.getCloudIds()) {
            std::wstring folder;
            if (dataManager->getSyncFolderPath(id, folder)) syncFolders.push_back(folder);
        }
    }
    if (liesInSyncFolder(path, syncFolders)) {
        hostLog(kLogInfo, kComponent, L"", L"The filepath %ls lies in a sync folder", path);
        return answerStatus(result, kSamePath);
    }

    if (platform::isNetworkPath(path)) {
        hostLog(kLogInfo, kComponent, L"",
                L"The filepath you selected is on a network drive and therefore can't be moved");
        ShowNetworkDriveErrorDialog(cloudId);
        return answerStatus(result, Status::kSuccess);
    }
    // The move would record the place even where no folder can be made (the
    // sync folders may be missing and have nothing to move), and the jobs
    // would find no folder after the next start.
    if (!platform::isWritableDirectory(path)) {
        hostLog(kLogError, kComponent, L"",
                L"The filepath %ls is not a folder that can be written. Error: %d", path,
                platform::lastError());
        return answerStatus(result, Status::kFailure);
    }
    hostLog(kLogInfo, kComponent, L"",
            L"The filepath you selected is fine and not on a network drive");
    ShowChangeLocationDialog(cloudId, path);
    return answerStatus(result, Status::kSuccess);
}

void QuillbayBLMessageProcessor::ShowChangeLocationDialog(const std::wstring& cloudId,
                                                          const std::wstring& newPath) {
    showLocationDialog(*this, kChangeLocation, cloudId, &newPath);
}

void QuillbayBLMessageProcessor::ShowNetworkDriveErrorDialog(const std::wstring& cloudId) {
    showLocationDialog(*this, kNetworkDrive, cloudId, nullptr);
}

void QuillbayBLMessageProcessor::showFolderPicker(const std::wstring& cloudId) {
    PayloadDocument picker(L"data");
    picker.add(L"cloudID", cloudId);
    if (nativeContainerClient) nativeContainerClient->showFileOpenDialogWithData(picker.text());
}

HandlerResult& QuillbayBLMessageProcessor::MoveSyncFolderClicked(HandlerResult& result,
                                                                 const std::wstring& payload) {
    XMLParser document;
    std::wstring path, cloudId;
    if (document.initWithXMLString(payload)) {
        document.stringValueForXQuery(L"//filePath/path", path);
        document.stringValueForXQuery(L"//filePath/cloudID", cloudId);
    }
    // Any applet can send this message: only the answer to the dialog on
    // screen moves folders, and only to the place that dialog offered.
    PendingLocationChange pending;
    {
        PanelStateGuard lock(this);
        if (!pendingLocationChange || pendingLocationChange->cloudId != cloudId ||
            pendingLocationChange->path != path) {
            hostLog(kLogWarning, kComponent, L"",
                    L"No confirmation dialog offers %ls for cloudId %ls: the answer is ignored",
                    path, cloudId);
            return answerStatus(result, Status::kFailure);
        }
        pending = *pendingLocationChange;
        pendingLocationChange.reset();
    }
    canSelfUpdate = true;
    if (moveSyncFolder(pending.cloudId, pending.path))
        sendChangeFolderLocationInPrefUI(pending.path);
    BroadcastUpdateCloudsList();
    return answerStatus(result, Status::kSuccess);
}

HandlerResult& QuillbayBLMessageProcessor::MoveSyncFolderClickedCancel(
    HandlerResult& result, const std::wstring& /*payload*/) {
    {
        PanelStateGuard lock(this);
        pendingLocationChange.reset();
    }
    canSelfUpdate = true;
    return answerStatus(result, Status::kSuccess);
}

HandlerResult& QuillbayBLMessageProcessor::NetworkDriveErrorDialogClicked(
    HandlerResult& result, const std::wstring& payload) {
    canSelfUpdate = true;
    XMLParser document;
    std::wstring cloudId;
    if (document.initWithXMLString(payload))
        document.stringValueForXQuery(L"//filePath/cloudID", cloudId);
    showFolderPicker(cloudId);
    return answerStatus(result, Status::kSuccess);
}

HandlerResult& QuillbayBLMessageProcessor::GetPreferencesMetadata(HandlerResult& result,
                                                                  const std::wstring& /*payload*/) {
    result.status = nullptr;
    result.text.clear();
    if (isPanelUIHidden()) return result;
    PayloadDocument metadata(L"PanelPreferencesMetadata");
    metadata.add(L"icon", L"Files");
    metadata.add(L"tabName", syncState.text(SyncText::Title));
    result.text = metadata.text();
    return result;
}
