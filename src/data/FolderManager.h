#pragma once

#include <list>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "data/FSUIManager.h"
#include "data/UserProfile.h"
#include "platform/ThreadSafety.h"

class AnalyticsEventData;
class CmdCtrClient;
class ContainerClient;
class FileSyncDataManager;

// The sync folders of the signed-in user's clouds: where they must lie, their
// moves, their favourites and icons, and opening them.
class FolderManager {
  public:
    // What the manager needs of the panel around it. The processor provides
    // the real one; tests put a recorder in its place.
    class Panel {
      public:
        virtual ~Panel() = default;
        // The validated active cloud.
        virtual std::wstring activeCloudId() = 0;
        virtual void sendAnalyticsEvent(const AnalyticsEventData& event) = 0;
        // Shows the failure of the last moves; empties failedMoveCloudIds.
        virtual void onFolderMoveFailed(FolderManager& manager, const std::wstring& cloudId) = 0;
        // The old folder was copied but could not be removed.
        virtual void showCleanUpFailedDialogAfterMove(const std::wstring& oldPath) = 0;
        // The sync-folder path in the cloud's cached sync preference.
        virtual void setCachedSyncFolderPath(const std::wstring& cloudId,
                                             const std::wstring& path) = 0;
    };

    // A cloud id and the parent folder its sync folder is to move under.
    using Move = std::pair<std::wstring, std::wstring>;
    using MoveList = std::list<Move>;

    // The panel outlives the manager.
    explicit FolderManager(Panel& panel);

    // The pointers are owned by the panel processor and set by its
    // initialisation; so are the favourites manager's.
    void initialize(FileSyncDataManager* databaseManager, ContainerClient* containerClient,
                    CmdCtrClient* commandCentreClient);

    bool initializeFolders(const UserProfile& profile,
                           const std::map<std::wstring, std::wstring>& clouds,
                           const std::wstring& bucketId);
    bool resetFavoritesOnUserSwitch();
    bool collectFoldersToMove(const std::vector<std::wstring>& cloudIds, MoveList& moves);
    bool moveSyncFolders(MoveList& moves, bool newLocation);
    bool isFolderMoveNeeded(const std::wstring& cloudId, const std::wstring& newParent);
    bool ensureSyncFolder(const std::wstring& cloudId, std::wstring& path);
    bool openFolderForCloud(const std::wstring& cloudId, const std::wstring& relativePath);
    void disableSignOutAndQuit();
    void enableSignOutAndQuit();

    // The clouds whose folder failed to move in the last moveSyncFolders.
    std::set<std::wstring> getFailedMoveCloudIds();
    // Hands out the set and empties it.
    std::set<std::wstring> takeFailedMoveCloudIds();
    // Puts the set back after moves that undid a failed move emptied it.
    void setFailedMoveCloudIds(std::set<std::wstring> cloudIds);

    FSUIManager& favoritesManager() { return fsuiManager; }

  private:
    std::wstring profileFolder();
    void sendToContainer(const wchar_t* name, bool useAlternativeTarget);
    void runOwnStatement(bool recordActiveUser);

    Panel* const panel_;
    // Guards userProfile and failedMoveCloudIds; never held across a call
    // out of the manager.
    platform::Mutex mutex_;
    UserProfile userProfile GUARDED_BY(mutex_);
    FileSyncDataManager* dataManager = nullptr;
    ContainerClient* blContainerClient = nullptr;
    CmdCtrClient* cmdCtrClient = nullptr;
    std::set<std::wstring> failedMoveCloudIds GUARDED_BY(mutex_);
    FSUIManager fsuiManager;
};
