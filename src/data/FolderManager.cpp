/*
 * Keeps each cloud's sync folder on disk in step with the path and parent recorded in the
 * database. initializeFolders drives sign-in: it collects folders standing under the wrong parent,
 * moves them, stores the cloud data, then refreshes icons and favorites. moveSyncFolders does the
 * moving and leaves the ids that failed in failedMoveCloudIds, which initializeFolders reads
 * afterwards. That set and userProfile are accessed under mutex_, held only for the access itself
 * and not across disk or database work. initialize has to supply the data manager first, since
 * without it the folder operations do nothing or fail.
 */
#include "data/FolderManager.h"

#include <algorithm>

#include "applet/AnalyticsEventData.h"
#include "applet/ContainerClient.h"
#include "applet/Logging.h"
#include "data/FileSyncDataManager.h"
#include "data/FileSyncUtils.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "utils/FileUtils.h"
#include "utils/StringUtils.h"

namespace {

constexpr const wchar_t* kComponent = L"FolderManager";
constexpr int kProfileFolderId = 40;

// The path with "." and ".." components and repeated separators resolved as
// text, without a trailing separator.
std::wstring lexicallyNormal(const std::wstring& path) {
    // With "/" as separator, "/a//b/../c/." collects a and b, drops b at "..", adds c and yields
    // "/a/c".
    std::vector<std::wstring> parts;
    std::size_t start = 0;
    // The bound includes size() so that a last part without a trailing separator, or an empty one
    // after it, still goes through the loop; start then passes size() and the loop ends.
    while (start <= path.size()) {
        std::size_t end = path.find(platform::kPathSeparator, start);
        if (end == std::wstring::npos) end = path.size();
        std::wstring part = path.substr(start, end - start);
        if (part == L"..") {
            // A ".." with nothing left to remove is ignored, so "/../a" becomes "/a".
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != L".") {
            parts.push_back(std::move(part));
        }
        start = end + 1;
    }
    std::wstring result;
    for (const std::wstring& part : parts) {
        result += platform::kPathSeparator;
        result += part;
    }
    return result.empty() ? std::wstring(platform::kPathSeparatorString) : result;
}

bool isWithin(const std::wstring& path, const std::wstring& folder) {
    if (path == folder) return true;
    // The separator belongs to the prefix so that "/u/Files2" is not taken to lie in "/u/Files".
    // The root already is a separator and must not get a second one.
    const std::wstring prefix =
        folder == platform::kPathSeparatorString ? folder : folder + platform::kPathSeparator;
    return path.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

// Taken by reference, so panel_ is never null and is used without a check.
FolderManager::FolderManager(Panel& panel) : panel_(&panel) {}

void FolderManager::initialize(FileSyncDataManager* databaseManager,
                               ContainerClient* containerClient,
                               CmdCtrClient* commandCentreClient) {
    // The three pointers are stored as given. The methods test dataManager and blContainerClient
    // for null before use.
    dataManager = databaseManager;
    blContainerClient = containerClient;
    cmdCtrClient = commandCentreClient;
    fsuiManager.initialize(commandCentreClient, databaseManager);
}

std::set<std::wstring> FolderManager::getFailedMoveCloudIds() {
    platform::LockGuard guard(mutex_);
    // Returns a copy, so the caller can go through the ids without holding the lock.
    return failedMoveCloudIds;
}

std::set<std::wstring> FolderManager::takeFailedMoveCloudIds() {
    platform::LockGuard guard(mutex_);
    std::set<std::wstring> taken;
    // Reading and emptying happen under one lock, so an id added by another thread is either in
    // this result or left for the next call.
    taken.swap(failedMoveCloudIds);
    return taken;
}

void FolderManager::setFailedMoveCloudIds(std::set<std::wstring> cloudIds) {
    platform::LockGuard guard(mutex_);
    failedMoveCloudIds = std::move(cloudIds);
}

// The default parent of sync folders: collectFoldersToMove falls back to it when a cloud has no
// custom location.
std::wstring FolderManager::profileFolder() {
    std::wstring path;
    FileUtils::getSpecialFolderPath(kProfileFolderId, path);
    return path;
}

bool FolderManager::initializeFolders(const UserProfile& profile,
                                      const std::map<std::wstring, std::wstring>& clouds,
                                      const std::wstring& bucketId) {
    {
        platform::LockGuard guard(mutex_);
        userProfile = profile;
    }
    if (profile.userId.empty()) {
        hostLog(kLogInfo, kComponent, L"",
                L"Folder initialization failed due to empty user profile");
        return false;
    }
    std::vector<std::wstring> cloudIds;
    for (const auto& entry : clouds) cloudIds.push_back(entry.first);

    MoveList moves;
    // Moves come before the cloud data is stored, because their outcome decides which clouds go
    // into it.
    if (collectFoldersToMove(cloudIds, moves)) moveSyncFolders(moves, false);

    std::map<std::wstring, std::wstring> settled = clouds;
    // Clouds whose move failed are left out of the stored data, but cloudIds still holds them for
    // the favorites loop below.
    for (const std::wstring& failed : getFailedMoveCloudIds()) settled.erase(failed);

    if (dataManager == nullptr || !dataManager->updateCurrentUserCloudsData(settled)) {
        hostLog(kLogSevere, kComponent, L"", L"Failed in update Current user cloud data");
        return false;
    }
    if (!dataManager->updateBucketIdForCurrentUser(bucketId)) {
        hostLog(kLogSevere, kComponent, L"", L"Failed in update bucket id for Current user");
        AnalyticsEventData event;
        event.eventCode = L"WEXO_USER_UPDATE_BUCKET_FAILED";
        panel_->sendAnalyticsEvent(event);
        return false;
    }
    // Has to run before runOwnStatement(true) records the current user as active, since it
    // compares that user with the last active one.
    resetFavoritesOnUserSwitch();

    for (const std::wstring& cloudId : cloudIds) {
        std::wstring path;
        // A cloud without a recorded path is skipped and does not fail the initialization.
        if (!dataManager->getSyncFolderPath(cloudId, path)) continue;
        // Logs for itself when no folder is there.
        FileUtils::unhideDirectory(path);
        if (!platform::pathExists(path)) continue;
        if (cloudId != panel_->activeCloudId()) fsuiManager.setFolderIconOffline(path);
        fsuiManager.createFavorite(path, cloudId);
    }

    runOwnStatement(true);

    // Failed moves are reported to the panel, but the initialization still counts as successful.
    if (!getFailedMoveCloudIds().empty()) panel_->onFolderMoveFailed(*this, L"");
    return true;
}

// The flag picks one of two fixed statements: true records the active user, false sets favorite to
// 'yes' for all bucket rows of that user.
void FolderManager::runOwnStatement(bool recordActiveUser) {
    if (dataManager == nullptr) return;
    const std::string userId = StringUtils::toUTF8String(dataManager->getCurrentUser().userId);
    if (recordActiveUser) {
        // In SQLite formats %q doubles single quotes, so an id such as a'b stays inside its
        // literal. An UPDATE changes an existing row only; without one for this key nothing is
        // stored.
        dataManager->runStatement("UPDATE global_data SET value='%q' WHERE key='active_userID'",
                                  userId);
    } else {
        dataManager->runStatement(
            "UPDATE user_bucket_mapping SET favorite='yes'  WHERE user_id='%q'", userId);
    }
}

// Returns true only when the user has changed and the reset statement was issued. An unknown last
// user counts as no change.
bool FolderManager::resetFavoritesOnUserSwitch() {
    std::wstring lastUser;
    if (dataManager != nullptr) dataManager->getLastActiveUserId(lastUser);
    if (lastUser.empty()) {
        hostLog(
            kLogInfo, kComponent, L"",
            L"Ignore the resetting of favorites as we are updating from GM to Thresk therefore we "
            L"can't have lastloggedinuserid");
        return false;
    }
    std::wstring currentUser;
    {
        // Copies the id that initializeFolders stored, so the lock is released before the database
        // is used.
        platform::LockGuard guard(mutex_);
        currentUser = userProfile.userId;
    }
    if (lastUser == currentUser) {
        hostLog(kLogInfo, kComponent, L"",
                L"Ignore the creation of favorites as the same user has been signedIn again");
        return false;
    }
    runOwnStatement(false);
    return true;
}

bool FolderManager::collectFoldersToMove(const std::vector<std::wstring>& cloudIds,
                                         MoveList& moves) {
    if (dataManager == nullptr) return !moves.empty();
    const std::wstring profile = profileFolder();
    // Three lookups a cloud: one transaction for all of them instead of one each.
    FileSyncDataManager::WriteBatch lookups(dataManager);
    // Appends to whatever moves already holds; the result tells whether the list has entries, not
    // whether this call added some.
    for (const std::wstring& cloudId : cloudIds) {
        std::wstring wanted;
        if (!dataManager->getCustomFolderLocation(cloudId, wanted) || wanted.empty())
            wanted = profile;
        std::wstring current;
        if (!dataManager->getSyncFolderPath(cloudId, current)) continue;
        // Already under the wanted parent, so there is nothing to move.
        if (FileUtils::parentOf(current) == wanted) continue;
        // Folders that exist go first, so a folder that is only recorded
        // never takes the place one of them needs.
        if (platform::pathExists(current) && !moves.empty()) {
            // If A is missing and B and C exist, the list grows as A, then B A, then C B A.
            // Existing folders therefore end up in reverse order.
            moves.emplace_front(cloudId, wanted);
        } else {
            moves.emplace_back(cloudId, wanted);
        }
    }
    return !moves.empty();
}

bool FolderManager::isFolderMoveNeeded(const std::wstring& cloudId, const std::wstring& newParent) {
    std::wstring current;
    // A cloud with no recorded path needs no move.
    if (dataManager == nullptr || !dataManager->getSyncFolderPath(cloudId, current)) return false;
    return FileUtils::parentOf(current) != newParent;
}

// With newLocation true the parents in moves are new choices and are recorded before anything is
// moved; otherwise they came from the records. Entries that need no move are then removed from the
// caller's list. Returns false when a location could not be recorded or a move failed.
bool FolderManager::moveSyncFolders(MoveList& moves, bool newLocation) {
    disableSignOutAndQuit();
    // Sign-out and quit come back on every way out.
    struct Reenable {
        // The destructor runs on the early returns as well, so no return path may enable them a
        // second time.
        FolderManager& manager;
        ~Reenable() { manager.enableSignOutAndQuit(); }
    } reenable{*this};

    bool result = true;
    {
        platform::LockGuard guard(mutex_);
        // Afterwards the set describes this run alone.
        failedMoveCloudIds.clear();
    }
    if (dataManager == nullptr) return result;
    const std::wstring profile = profileFolder();

    if (newLocation) {
        for (auto it = moves.begin(); it != moves.end();) {
            const auto& [cloudId, newParent] = *it;
            if (newParent != profile) {
                if (!dataManager->addCustomFolderLocation(cloudId, newParent)) {
                    platform::LockGuard guard(mutex_);
                    failedMoveCloudIds.insert(cloudId);
                    // Stops before any folder is touched; locations recorded for earlier entries
                    // stay recorded.
                    return false;
                }
            } else {
                // The profile folder is the default, so it is expressed by having no custom entry.
                dataManager->deleteCustomFolderLocation(cloudId);
            }
            if (!isFolderMoveNeeded(cloudId, newParent)) {
                // cloudId and newParent refer into the list element, so they must be used before
                // the erase below.
                hostLog(kLogInfo, kComponent, L"",
                        L"TQF folder for cloudID: %ls already existing at path: %ls ", cloudId,
                        newParent);
                it = moves.erase(it);
            } else {
                ++it;
            }
        }
    }

    bool anyFailed = false;
    for (const auto& [cloudId, newParent] : moves) {
        std::wstring current;
        std::wstring name;
        // Without a record there is neither a source nor a name; the cloud is passed over and not
        // counted as failed.
        if (!dataManager->getCloudNameAndPath(cloudId, current, name)) continue;

        // Stays false when no destination could be named or cleared, so a missing source cannot
        // pass for a completed move in those cases.
        bool tried = false;
        bool moved = false;
        bool cleanUpFailed = false;
        const std::wstring folderName = FileSyncUtils::folderNameForCloudName(name);
        std::wstring destination = newParent;
        // Without a name the folder would be moved onto the new parent itself.
        const bool haveDestination =
            !folderName.empty() && FileUtils::appendPath(destination, folderName);
        if (!haveDestination) {
            hostLog(kLogError, kComponent, L"", L"No folder name is known for CloudID - %ls",
                    cloudId);
        } else {
            bool cleared = true;
            if (platform::pathExists(destination)) {
                // The checks run in this order and stop at the first success. Whatever stands at
                // the destination is archived only if it is not the path of a known user; if it
                // cannot be cleared, no move is attempted.
                cleared = dataManager->renameSyncFolderForAccountType(destination, true) ||
                          (!dataManager->isPathOfKnownUser(destination) &&
                           FileSyncUtils::renameToArchivedName(destination));
            }
            if (cleared) {
                tried = true;
                moved = FileSyncUtils::moveFolder(current, destination, cleanUpFailed);
            }
        }

        // A folder that was never there counts as moved, unless an earlier
        // move failed.
        const bool done = moved || (tried && !anyFailed && !platform::pathExists(current));
        if (!done) {
            result = false;
            // From here on a missing source no longer counts as moved, so later entries need a
            // real move to succeed.
            anyFailed = true;
            {
                platform::LockGuard guard(mutex_);
                failedMoveCloudIds.insert(cloudId);
            }
            hostLog(kLogError, kComponent, L"", L"Unable to move folder - %ls for CloudID - %ls",
                    current, cloudId);
            continue;
        }

        // The cache and the database are updated together, and only once the move is settled, so a
        // failed move leaves the old path in both.
        panel_->setCachedSyncFolderPath(cloudId, destination);
        dataManager->setSyncFolderPath(cloudId, destination);
        const std::wstring destinationParent = FileUtils::parentOf(destination);
        // Brings the custom entry in line with the folder's real parent, so the next
        // collectFoldersToMove finds nothing to do for this cloud.
        if (destinationParent == profile) {
            dataManager->deleteCustomFolderLocation(cloudId);
        } else {
            dataManager->addCustomFolderLocation(cloudId, destinationParent);
        }
        // current still holds the old path here, which is needed to remove the old favorite before
        // the new one is made.
        fsuiManager.destroyFavorite(current, cloudId, true);
        fsuiManager.createFavorite(destination, cloudId);
        hostLog(kLogInfo, kComponent, L"", L"Successfully moved sync folder from %ls to %ls ",
                current, newParent);
        // The folder already works at its new place; the dialog concerns only what remains at the
        // old path.
        if (cleanUpFailed) panel_->showCleanUpFailedDialogAfterMove(current);
    }
    return result;
}

// Creates the recorded folder if it is missing. path is an output and stays filled even when the
// creation fails, so the result has to be checked.
bool FolderManager::ensureSyncFolder(const std::wstring& cloudId, std::wstring& path) {
    if (cloudId.empty() || dataManager == nullptr) return false;
    if (!dataManager->getSyncFolderPath(cloudId, path)) return false;
    bool result = true;
    if (!platform::pathExists(path)) {
        result = FileUtils::createDirectoryAtPath(path);
        if (result) fsuiManager.createFavorite(path, cloudId);
    }
    // The cache receives the recorded path whether or not the folder could be created.
    panel_->setCachedSyncFolderPath(cloudId, path);
    return result;
}

bool FolderManager::openFolderForCloud(const std::wstring& cloudId,
                                       const std::wstring& relativePath) {
    if (cloudId.empty() || dataManager == nullptr) return false;
    std::wstring folder;
    if (!dataManager->getSyncFolderPath(cloudId, folder)) return false;

    // The relative path comes with the message: whatever it says, only the
    // sync folder and what lies under it are opened.
    const std::wstring base = lexicallyNormal(folder);
    // No separator is added, so relativePath has to bring its own: "/docs" leads into the folder,
    // while "docs" would extend the folder's name.
    std::wstring target = folder + relativePath;
    FileUtils::normalizePath(target);
    target = lexicallyNormal(target);
    if (!isWithin(target, base)) {
        hostLog(kLogError, kComponent, L"",
                L"Path %ls lies outside the sync folder; opening the sync folder", relativePath);
        target = base;
    }
    // If the target cannot be opened, its parent is tried once, for example when the target has
    // been deleted.
    if (FileUtils::openDirectoryInShell(target)) return true;
    const std::wstring parent = FileUtils::parentOf(target);
    // When the target is the sync folder itself its parent lies outside, so there is no second
    // attempt.
    if (parent == target || !isWithin(parent, base)) return false;
    return FileUtils::openDirectoryInShell(parent);
}

// Without a client the message is dropped silently; the reply is discarded, so callers cannot tell
// whether it took effect.
void FolderManager::sendToContainer(const wchar_t* name, bool useAlternativeTarget) {
    if (blContainerClient == nullptr) return;
    std::wstring reply;
    blContainerClient->send(reply, name, L"<container/>", true, false, useAlternativeTarget);
}

// Sign-out goes to the default target and quit to the alternative one; enableSignOutAndQuit must
// use the same pairing to undo this.
void FolderManager::disableSignOutAndQuit() {
    sendToContainer(L"DisableSignOut", false);
    sendToContainer(L"DisableQuit", true);
}

void FolderManager::enableSignOutAndQuit() {
    sendToContainer(L"EnableSignOut", false);
    sendToContainer(L"EnableQuit", true);
}
