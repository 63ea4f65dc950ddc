// Moving every sync folder under a new parent folder while the jobs are
// stopped, with the container's modal alert on screen, and the dialog that
// reports a move that failed.

#include <map>
#include <optional>
#include <set>
#include <string>

#include "applet/AlertData.h"
#include "applet/ContainerClient.h"
#include "applet/Logging.h"
#include "data/FileSyncDataManager.h"
#include "data/FileSyncUtils.h"
#include "panel/QuillbayBLMessageProcessor.h"
#include "platform/FileShell.h"
#include "utils/FileUtils.h"

namespace {

constexpr const wchar_t* kComponent = L"VantorBLMessageProcessor";
// The alert's action leads nowhere: the alert has no button.
constexpr const wchar_t* kAlertAction = L"dummyName";
constexpr int kWaitAfterMoveRounds = 5;

// Where a cloud's sync folder stood before a move, so a failed move can put
// it back.
struct FolderPlace {
    std::wstring folder;
    std::optional<std::wstring> customLocation;
};

std::map<std::wstring, FolderPlace> placesOf(FileSyncDataManager& data,
                                             const FolderManager::MoveList& moves) {
    std::map<std::wstring, FolderPlace> places;
    for (const auto& [cloudId, newParent] : moves) {
        FolderPlace place;
        if (!data.getSyncFolderPath(cloudId, place.folder)) continue;
        std::wstring location;
        if (data.getCustomFolderLocation(cloudId, location) && !location.empty())
            place.customLocation = location;
        places.emplace(cloudId, std::move(place));
    }
    return places;
}

std::wstring syncFolderOf(FileSyncDataManager& data, const std::wstring& cloudId) {
    std::wstring path;
    data.getSyncFolderPath(cloudId, path);
    return path;
}

// Moves the folders that did move back to where they were; what cannot go
// back is added to the clouds that failed.
void putSyncFoldersBack(QuillbayBLMessageProcessor& p,
                        const std::map<std::wstring, FolderPlace>& before) {
    FileSyncDataManager& data = *p.dataManager;
    FolderManager& folderManager = p.folderManager;
    std::set<std::wstring> failed = folderManager.getFailedMoveCloudIds();

    FolderManager::MoveList back;
    for (const auto& [cloudId, place] : before) {
        if (syncFolderOf(data, cloudId) != place.folder)
            back.emplace_back(cloudId, FileUtils::parentOf(place.folder));
    }
    if (!back.empty() && !folderManager.moveSyncFolders(back, false)) {
        // A folder that cannot go back stays where it went, and the database
        // says so; the failure dialog may name it.
        for (const std::wstring& cloudId : folderManager.getFailedMoveCloudIds()) {
            hostLog(kLogError, kComponent, L"",
                    L"Sync folder of cloudId %ls stays at its new location", cloudId);
            failed.insert(cloudId);
        }
    }
    // The move recorded the new location of every cloud before it began; a
    // cloud whose folder is where it was keeps the location it had.
    for (const auto& [cloudId, place] : before) {
        if (syncFolderOf(data, cloudId) != place.folder) continue;
        if (place.customLocation) {
            data.addCustomFolderLocation(cloudId, *place.customLocation);
        } else {
            data.deleteCustomFolderLocation(cloudId);
        }
    }
    folderManager.setFailedMoveCloudIds(std::move(failed));
}

}  // namespace

bool QuillbayBLMessageProcessor::moveSyncFolder(const std::wstring& cloudId,
                                                const std::wstring& newParent) {
    showFolderMoveAlert();
    const bool moved = relocateSyncFolders(cloudId, newParent, false);
    if (!moved) onFolderMoveFailed(cloudId, newParent);
    hideFolderMoveAlert();
    return moved;
}

bool QuillbayBLMessageProcessor::relocateSyncFolders(const std::wstring& activeCloudId,
                                                     const std::wstring& newParent, bool restore) {
    FolderManager::MoveList moves;
    for (const std::wstring& cloudId : tqePrivate.getCloudIds()) {
        if (cloudId == activeCloudId) {
            moves.emplace_front(cloudId, newParent);
        } else {
            moves.emplace_back(cloudId, newParent);
        }
    }
    std::map<std::wstring, FolderPlace> before;
    if (dataManager) before = placesOf(*dataManager, moves);

    // Each turn-off clears canStartJobs before its destroy goes out; clearing
    // it again afterwards would lose an answer that came first.
    TurnOffAllJobs(false);
    const bool moved = folderManager.moveSyncFolders(moves, true);
    if (!moved && dataManager) putSyncFoldersBack(*this, before);

    // Also after a failure: the jobs were stopped for the move, and leaving
    // them stopped would end syncing for every cloud.
    waitForJobsToStop(kWaitAfterMoveRounds);
    if (restore) {
        {
            PanelStateGuard guard(this);
            jobStates.erase(activeCloudId);
        }
        CreateOrResumeJobForCloud(activeCloudId, true, L"");
    } else {
        RestartAllJobs();
    }
    return moved;
}

void QuillbayBLMessageProcessor::showFolderMoveAlert() {
    canSelfUpdate = false;
    if (!blContainerClient) return;
    AlertData alert;
    alert.visibilityState = AlertData::kModal;
    alert.showIcon = true;
    alert.iconType = AlertData::kIconWarn;
    alert.alertText = preferences.text(PrefText::DirectoryChanging);
    alert.isModal = true;
    alert.onActionMessage = kAlertAction;
    blContainerClient->showAlert(alert, false);
}

void QuillbayBLMessageProcessor::hideFolderMoveAlert() {
    if (blContainerClient) {
        AlertData alert;
        alert.visibilityState = AlertData::kHideModal;
        alert.onActionMessage = kAlertAction;
        blContainerClient->showAlert(alert, false);
    }
    // The alert held off self-updates only while the folders moved.
    canSelfUpdate = true;
}

void QuillbayBLMessageProcessor::onFolderMoveFailed(const std::wstring& cloudId,
                                                    const std::wstring& attemptedParent) {
    const std::set<std::wstring> failed = folderManager.getFailedMoveCloudIds();
    const std::wstring activeCloudId = tqePrivate.getActiveCloudId(false);

    std::wstring described = activeCloudId;
    if (!failed.empty() && failed.count(activeCloudId) == 0)
        described = failed.count(cloudId) != 0 ? cloudId : *failed.begin();

    std::wstring name;
    std::wstring cloudName;
    if (tqePrivate.getCloudName(described, cloudName))
        name = FileSyncUtils::folderNameForCloudName(cloudName);

    // A move that failed put the recorded locations back, so the location it
    // tried is the one to offer again.
    std::wstring location = attemptedParent;
    if (location.empty() && dataManager) dataManager->getCustomFolderLocation(described, location);
    if (location.empty()) FileUtils::getSpecialFolderPath(platform::kCsidlProfile, location);

    hostLog(kLogWarning, kComponent, L"",
            L"Showing FolderCreationFailedDialog due to move operation failure");
    ShowFolderCreationFailedDialog(cloudId, L"MoveFailure", name, location);
    folderManager.takeFailedMoveCloudIds();
}
