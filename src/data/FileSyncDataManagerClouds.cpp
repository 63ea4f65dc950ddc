// The signed-in user's clouds in the database and their sync folders on disk:
// new cloud rows with their default folders, renamed clouds, folders that
// must make room, and the public cloud's bucket.

#include "applet/AnalyticsEventData.h"
#include "applet/Logging.h"
#include "data/FileSyncDataManager.h"
#include "data/FileSyncUtils.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "utils/FileUtils.h"
#include "utils/StringUtils.h"

namespace {

// Keeps the signed-in user's cloud rows and the sync folders on disk in line with each other. A
// cloud reaches its folder through a bucket id: user_bucket_mapping holds cloud, user and bucket,
// and folders holds bucket and path. Before a cloud is given a path,
// renameSyncFolderForAccountType makes room there; after a rename on disk, the path it really
// produced is recorded, not the one asked for. The database calls take dbLock one by one, so these
// methods do not hold it while folders are renamed.
constexpr const wchar_t* kComponent = L"FileSyncDataManager";
constexpr const wchar_t* kPublicCloud = L"00000000-0000-0000-0000-000000000000";
constexpr int kProfileFolderId = 40;

template <typename... Args>
void cloudsLog(int level, const wchar_t* format, const Args&... args) {
    hostLog(level, kComponent, L"", format, args...);
}

std::string toUtf8(const std::wstring& text) { return StringUtils::toUTF8String(text); }

std::wstring profileFolder() {
    std::wstring path;
    FileUtils::getSpecialFolderPath(kProfileFolderId, path);
    return path;
}

// The parent joined with a folder name; empty when either part is missing,
// so a missing name never leaves the parent itself as the target.
std::wstring joined(const std::wstring& parent, const std::wstring& name) {
    std::wstring path = parent;
    if (parent.empty() || name.empty() || !FileUtils::appendPath(path, name)) return std::wstring();
    return path;
}

AnalyticsEventData bucketEvent(const wchar_t* code) {
    AnalyticsEventData event;
    event.eventCode = code;
    return event;
}

}  // namespace

bool FileSyncDataManager::updateCurrentUserCloudsData(
    const std::map<std::wstring, std::wstring>& clouds) {
    cloudsLog(kLogInfo, L"Inside updateCurrentUserCloudsData");
    // Every cloud's rows in one commit.
    WriteBatch batch(this);
    // Read once, before the loop: for a new user every cloud takes the first branch, even after
    // the user's own row has been written.
    const bool known = hasUserRecord();
    for (const auto& [cloudId, cloudName] : clouds) {
        if (!known) {
            if (!addNewRecordInFolderTable(cloudId, cloudName, L"", L"off")) return false;
            // Written after the cloud, so a failure on the first cloud leaves no user row and the
            // next call starts again as for a new user.
            addNewRecordInUsersTable();
            continue;
        }
        std::wstring storedPath;
        std::wstring storedName;
        // Also false for a cloud that has its row but no folder row, such as the public cloud
        // still waiting for its bucket.
        if (!getCloudNameAndPath(cloudId, storedPath, storedName)) {
            if (!addNewRecordInFolderTable(cloudId, cloudName, L"", L"off")) return false;
            continue;
        }

        const std::wstring parent = FileUtils::parentOf(storedPath);
        // Built on the folder's present parent, so a folder kept elsewhere is renamed where it is
        // and not taken back to the profile folder.
        std::wstring candidate =
            joined(parent, FileSyncUtils::defaultFolderName(cloudId, storedName));
        bool move = false;
        if (!candidate.empty() && candidate != storedPath) {
            if (renameSyncFolderForAccountType(candidate, true)) {
                move = true;
            } else if (isPathOfKnownUser(candidate)) {
                // A known owner's folder that could not make room ends the whole update; clouds
                // handled earlier keep their changes.
                return false;
            } else {
                // A folder the database does not know holds the default name
                // (the cloud's folder took an archived name before): the
                // cloud keeps the folder it has.
                cloudsLog(kLogInfo, L"Sync folder %ls stays in place as %ls is taken", storedPath,
                          candidate);
            }
        }
        if (cloudId != kPublicCloud && cloudName != storedName) {
            setCloudName(cloudId, cloudName);
            // Replaces the candidate worked out above, so a renamed cloud goes straight from its
            // stored path to the new default name.
            candidate = joined(parent, FileSyncUtils::defaultFolderName(cloudId, cloudName));
            // The new name's place is cleared as for the stored name; when it
            // stays taken the rename below picks an archived name.
            if (!candidate.empty() && candidate != storedPath && platform::pathExists(candidate)) {
                renameSyncFolderForAccountType(candidate, true);
            }
            move = !candidate.empty();
        }
        if (!move) continue;

        // Stays the candidate when there is no folder on disk to move; then just the record
        // changes.
        std::wstring used = candidate;
        if (platform::isDirectory(storedPath) && candidate != storedPath) {
            if (!FileSyncUtils::renamePathToPath(storedPath, candidate, used)) {
                cloudsLog(kLogError, L"Unable to rename user Tessaly folder name for cloudID : %ls",
                          cloudId);
                // The new name may be recorded already. The next call then sees no name change,
                // but still finds the folder without its default name and tries the rename again.
                return false;
            }
        }
        // The path that really holds the folder, which may be an archived name.
        setSyncFolderPath(cloudId, used);
    }
    return true;
}

bool FileSyncDataManager::addNewRecordInFolderTable(const std::wstring& cloudId,
                                                    const std::wstring& cloudName,
                                                    const std::wstring& path,
                                                    const std::wstring& syncStatus) {
    if (!isDatabaseOpen() || cloudId.empty()) return false;
    const UserProfile user = getCurrentUser();
    const bool isPublic = cloudId == kPublicCloud;
    // User "u1" and cloud "c7" give "u1_c7". The public cloud gets the placeholder "x", which
    // updateBucketIdForCurrentUser looks for later.
    const std::wstring bucketId = isPublic ? std::wstring(L"x") : user.userId + L"_" + cloudId;

    std::wstring folder = path;
    if (folder.empty()) {
        std::wstring first;
        // A new folder goes beside the user's existing sync folder when there is one, otherwise
        // into the profile folder.
        const std::wstring base =
            getFirstSyncFolderPathForUser(first) ? FileUtils::parentOf(first) : profileFolder();
        folder = joined(base, FileSyncUtils::defaultFolderName(cloudId, cloudName));
        if (folder.empty()) return false;
    }

    bool ok = renameSyncFolderForAccountType(folder, true);
    if (!ok) {
        if (!isPathOfKnownUser(folder)) {
            // Something the database has no known user for stands here. It is archived, and
            // records still naming this path are dropped so that no old bucket shares it with the
            // new cloud.
            ok = FileSyncUtils::renameToArchivedName(folder);
            deleteRecordsForPath(folder);
        } else {
            ok = renameSyncFolderForAccountType(folder, true);
        }
    }
    if (!ok) return false;

    // Taken only now, after the work on disk. A shut-down may have come since the first check, so
    // the database is checked again.
    NamedLockGuard guard(dbLock);
    if (!isOpenLocked()) return false;
    ok = dbWrapper->insertOrReplaceMap({{"bucket_id", toUtf8(bucketId)},
                                        {"cloud_id", toUtf8(cloudId)},
                                        {"cloud_name", toUtf8(cloudName)},
                                        {"sync_status", toUtf8(syncStatus)},
                                        {"user_id", toUtf8(user.userId)}},
                                       "user_bucket_mapping");
    if (!ok) {
        logStatementFailure(
            kLogError,
            L"Not able to add record in folder table. Error code : %d, and Error msg : %ls");
    }
    // The public cloud's folder row waits until its bucket is known.
    if (ok && !isPublic) ok = addNewRecordInBucketTable(bucketId, folder);
    // Outside a group, addNewRecordInBucketTable has already committed both rows together and
    // nothing is open here. The public cloud skips that call, so its row is committed by this one.
    if (!commitChanges()) ok = false;
    return ok;
}

bool FileSyncDataManager::renameSyncFolderForAccountType(const std::wstring& path,
                                                         bool forCurrentUser) {
    std::wstring ownerCloudId;
    std::wstring ownerEmail;
    std::wstring ownerAccountType;
    std::wstring ownerUserId;
    // Without a known owner nothing is renamed, and the answer depends on the disk alone.
    if (!getUserInfoForPath(path, ownerCloudId, ownerEmail, ownerAccountType, ownerUserId)) {
        return !platform::pathExists(path);
    }

    std::wstring trimmed = path;
    FileUtils::normalizePath(trimmed);
    const std::size_t cut = trimmed.rfind(platform::kPathSeparator);
    const std::wstring parent = cut == std::wstring::npos ? std::wstring() : trimmed.substr(0, cut);
    const std::wstring oldName = cut == std::wstring::npos ? trimmed : trimmed.substr(cut + 1);
    // With owner e-mail E, folder "Docs" becomes "E Docs", or "E Docs (enterprise)" for type2 and
    // type3.
    std::wstring newName = ownerEmail + L" " + oldName;
    if (ownerAccountType == L"type3" || ownerAccountType == L"type2") newName += L" (enterprise)";

    std::wstring target;
    // getCloudName reads the current user's row, so its answer fits only a folder which that user
    // owns.
    if (forCurrentUser && ownerUserId == getCurrentUser().userId) {
        std::wstring storedName;
        getCloudName(ownerCloudId, storedName);
        const std::wstring rightName = FileSyncUtils::folderNameForCloudName(storedName);
        if (!rightName.empty()) {
            // The folder still stands at path here, so true does not promise callers a free place.
            if (rightName == oldName) return true;
            target = joined(parent, rightName);
        }
    }
    // A folder of another user, or one whose cloud has no name, is named
    // after its owner.
    if (target.empty()) target = joined(parent, FileSyncUtils::safeFolderNamePart(newName));
    if (target.empty()) return false;

    cloudsLog(kLogTrace, L"Renaming folder: %ls to %ls", path, target);
    std::wstring used = target;
    bool rename = true;
    if (!platform::pathExists(path)) {
        cloudsLog(kLogInfo, L"Source folder not present so creating it at location : %ls", path);
        if (FileUtils::createDirectoryAtPath(path)) {
            FileUtils::hideDirectory(path);
        } else {
            cloudsLog(kLogError, L"Not able to create source folder at location : %ls", path);
            // With no source there is nothing to move, but the record still changes to target, so
            // the database gives up path.
            rename = false;
        }
    }
    if (rename && !FileSyncUtils::renamePathToPath(path, target, used)) {
        cloudsLog(kLogError, L"Unable to rename existing folder : %ls to %ls", path, target);
        return false;
    }
    return setSyncFolderPathForUser(ownerUserId, ownerCloudId, used);
}

bool FileSyncDataManager::updateBucketIdForCurrentUser(const std::wstring& bucketId) {
    cloudsLog(kLogInfo, L"Inside updateBucketIdForCurrentUser %ls", bucketId);
    const UserProfile user = getCurrentUser();
    std::wstring oldBucket;
    {
        // The block lets dbLock go before folders are renamed and events are sent, which must not
        // happen under it.
        NamedLockGuard guard(dbLock);
        if (!isOpenLocked()) return true;
        if (!getBucketIdForUserIdAndCloudID(user.userId, kPublicCloud, oldBucket)) return true;
    }
    const std::wstring newBucket =
        (bucketId.empty() ? user.userId : bucketId) + L"_" + kPublicCloud;

    std::wstring existingPath;
    // First bucket: just records are written and nothing moves. When the new bucket already has a
    // folder row, the code below takes that folder over instead.
    if (oldBucket == L"x" && !getPathForBucketId(newBucket, existingPath)) {
        if (!setBucketIdForUserIdAndCloudID(user.userId, kPublicCloud, newBucket)) {
            cloudsLog(kLogError, L"Unable to update bucketId -[%ls] for user: %ls", newBucket,
                      user.userId);
            return false;
        }
        addNewRecordInBucketTable(newBucket,
                                  joined(profileFolder(), FileSyncUtils::kDefaultFolderName));
        return true;
    }
    // Returns before the start event, so that event is sent only when a change is really tried.
    if (bucketId.empty() || oldBucket == newBucket) return true;

    sendAnalyticsEvent(bucketEvent(L"WEXO_USER_UPDATE_BUCKET_START"));

    std::wstring bucketPath;
    std::wstring candidate;
    bool alreadyInPlace = false;
    if (getPathForBucketId(newBucket, bucketPath)) {
        std::wstring base;
        if (!getCustomFolderLocation(kPublicCloud, base) || base.empty()) base = profileFolder();
        candidate = joined(base, FileSyncUtils::kDefaultFolderName);
        alreadyInPlace = candidate == bucketPath;
    } else {
        bucketPath.clear();
        std::wstring first;
        const std::wstring base =
            getFirstSyncFolderPathForUser(first) ? FileUtils::parentOf(first) : profileFolder();
        candidate = joined(base, FileSyncUtils::kDefaultFolderName);
    }

    if (!alreadyInPlace) {
        // Passing false matters: with true, this user's own folder already bearing its right name
        // would stay in place and still answer true. Here it is renamed after its owner's e-mail.
        if (!renameSyncFolderForAccountType(candidate, false)) {
            cloudsLog(kLogError, L"Unable to rename existing Tessaly folder for path %ls",
                      candidate);
            return false;
        }
        // An existing folder of the new bucket is moved to the candidate; otherwise the bucket's
        // row is written with the candidate as its path.
        if (!bucketPath.empty() && platform::isDirectory(bucketPath)) {
            std::wstring used = candidate;
            if (!FileSyncUtils::renamePathToPath(bucketPath, candidate, used)) {
                cloudsLog(kLogError, L"Unable to rename user Tessaly folder : %ls", bucketPath);
                return false;
            }
            if (!setPathForBucketId(newBucket, used)) {
                cloudsLog(kLogError, L"Unable to set path for bucketId : %ls", newBucket);
                return false;
            }
        } else if (!addNewRecordInBucketTable(newBucket, candidate)) {
            cloudsLog(kLogError, L"Unable to add new record for bucketId : %ls", newBucket);
            return false;
        }
    }

    // Switched last: if an earlier step fails, the user's cloud still has the old bucket and the
    // next call tries again.
    if (!setBucketIdForUserIdAndCloudID(user.userId, kPublicCloud, newBucket)) {
        cloudsLog(kLogError, L"Unable to update bucketId -[%ls] for user: %ls", newBucket,
                  user.userId);
        return false;
    }
    sendAnalyticsEvent(bucketEvent(L"WEXO_USER_UPDATE_BUCKET_SUCCESS"));
    return true;
}
