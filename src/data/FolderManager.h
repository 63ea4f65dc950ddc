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
//
// Threads: initialize runs first, during the processor's initialisation;
// after it any thread may call any operation. The operations are not
// serialised against each other, and each takes the database's lock only
// through the database calls it makes, so another thread's work may come
// between their steps. They send to the host and call the panel, which takes
// the processor's locks, so a caller holds none of them.
//
// Failure: nothing throws; a bool operation answers false as it says, with
// the log line of its own step or of the database call that failed.
class FolderManager {
  public:
    // What the manager needs of the panel around it. The processor provides
    // the real one; tests put a recorder in its place. Called on the thread
    // of the manager's operation.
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

    // The work after sign-in for the user's clouds (id to name): moves their
    // folders under their chosen parents, records the clouds and the public
    // cloud's bucket, resets the favourites on a user switch, makes each
    // folder's favourite, records the user as the last active one and shows
    // the moves that failed. False (logged) when the profile has no user id
    // or the cloud or bucket records could not be brought up to date (the
    // latter also sent as a "WEXO_USER_UPDATE_BUCKET_FAILED" event); the
    // steps after that are then not done.
    bool initializeFolders(const UserProfile& profile,
                           const std::map<std::wstring, std::wstring>& clouds,
                           const std::wstring& bucketId);
    // Marks every cloud of the current user as a favourite to make again,
    // when the user signing in is not the last active one. True when that
    // was due; false (logged) when there is no last user or it is this one.
    bool resetFavoritesOnUserSwitch();
    // Adds to moves each of the clouds whose sync folder does not lie under
    // its chosen parent (its custom location, else the profile folder),
    // folders that exist ahead of those only recorded. True when moves is
    // not empty; clouds without a folder are left out.
    bool collectFoldersToMove(const std::vector<std::wstring>& cloudIds, MoveList& moves);
    // Moves each cloud's sync folder under its new parent and records it,
    // with sign-out and quit disabled in the container meanwhile. With
    // newLocation, first records each new parent as the cloud's custom
    // location and drops the moves not needed. True when no move failed;
    // the clouds that failed are in getFailedMoveCloudIds (emptied at the
    // start). A custom location that cannot be recorded ends it at once with
    // false. A move may copy a whole tree, holding the thread that long.
    bool moveSyncFolders(MoveList& moves, bool newLocation);
    // True when the cloud has a sync folder whose parent is not newParent.
    bool isFolderMoveNeeded(const std::wstring& cloudId, const std::wstring& newParent);
    // The cloud's sync folder into path, made (with its favourite) when it is
    // missing, and cached in the cloud's sync preference. False for an empty
    // cloud id, a cloud without a folder, or a folder that cannot be made.
    bool ensureSyncFolder(const std::wstring& cloudId, std::wstring& path);
    // Opens relativePath under the cloud's sync folder in the shell, else its
    // parent within the folder; a path leading outside the folder opens the
    // folder itself (logged). False when the cloud has no folder or nothing
    // could be opened.
    bool openFolderForCloud(const std::wstring& cloudId, const std::wstring& relativePath);
    // Asynchronous requests to the container; nothing without its client.
    void disableSignOutAndQuit();
    void enableSignOutAndQuit();

    // The clouds whose folder failed to move in the last moveSyncFolders.
    std::set<std::wstring> getFailedMoveCloudIds();
    // Hands out the set and empties it.
    std::set<std::wstring> takeFailedMoveCloudIds();
    // Puts the set back after moves that undid a failed move emptied it.
    void setFailedMoveCloudIds(std::set<std::wstring> cloudIds);

    // Lives as long as the manager.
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
