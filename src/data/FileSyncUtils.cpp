/*
 * Builds sync folder names and moves folders on disk, falling back step by step when a plain
 * rename is refused. Cloud names pass through safeFolderNamePart before they are put in a folder
 * name. Both archiving functions draw on the same numbered pattern, so they agree on which names
 * count as archived. The functions keep no state between calls and report failure through their
 * results, with log entries in renamePathToPath alone.
 */
#include "data/FileSyncUtils.h"

#include <list>
#include <map>

#include "applet/Logging.h"
#include "data/TqeCloudInfo.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "utils/FileUtils.h"
#include "utils/ProcessUtils.h"

namespace FileSyncUtils {

namespace {

constexpr const wchar_t* kComponent = L"FileSyncUtils";
constexpr int kMaxArchivedNumber = 100;
constexpr std::int64_t kRenameRetryDelayMs = 500;

std::wstring archivedName(const std::wstring& path, int number) {
    return path + L" (archived) (" + std::to_wstring(number) + L")";
}

// The list of leftovers is dropped; callers learn only whether the deletion succeeded.
bool deleteTree(const std::wstring& path) {
    std::list<std::wstring> leftBehind;
    return FileUtils::DeleteDirectoryAtPath(path, leftBehind, true, true, true);
}

// The cloud name "R/D" gives "Tessaly Files (R_D)", one folder rather than two nested ones.
std::wstring wrappedName(const std::wstring& cloudName) {
    std::wstring name = kDefaultFolderName;
    name += L" (";
    name += safeFolderNamePart(cloudName);
    name += L")";
    return name;
}

}  // namespace

std::wstring safeFolderNamePart(const std::wstring& name) {
    std::wstring safe = name;
    for (wchar_t& c : safe) {
        if (c == L'/' || c == L'\\' || c == L'\0') c = L'_';
    }
    // These two contain no separator, so the loop leaves them alone, yet as path components they
    // mean the folder itself and its parent; ".." becomes "__".
    if (safe == L"." || safe == L"..") safe.assign(safe.size(), L'_');
    return safe;
}

std::wstring defaultFolderName(const std::wstring& cloudId, const std::wstring& cloudName) {
    if (cloudId == kPublicCloudId) return kDefaultFolderName;
    return wrappedName(cloudName);
}

std::wstring folderNameForCloudName(const std::wstring& cloudName) {
    // An empty result lets the caller tell an unknown name from a usable one; moveSyncFolders
    // refuses to move on it.
    if (cloudName.empty()) return std::wstring();
    if (cloudName == kPublicCloudDisplayName) return kDefaultFolderName;
    return wrappedName(cloudName);
}

std::wstring makeArchivedName(const std::wstring& path) {
    std::wstring name;
    for (int number = 1; number <= kMaxArchivedNumber; ++number) {
        name = archivedName(path, number);
        if (!platform::pathExists(name)) break;
    }
    // After a full run of taken numbers this is still the last candidate, so a caller has to check
    // that nothing exists there, as renamePathToPath does.
    return name;
}

bool renameToArchivedName(const std::wstring& path) {
    for (int number = 1; number <= kMaxArchivedNumber; ++number) {
        const std::wstring name = archivedName(path, number);
        // A refused rename does not end the search: if (1) exists and the rename to (2) fails, (3)
        // is tried next.
        if (!platform::pathExists(name) && FileUtils::renamePath(path, name)) return true;
    }
    return false;
}

bool moveFolder(const std::wstring& source, const std::wstring& destination, bool& cleanUpFailed) {
    if (FileUtils::renamePath(source, destination)) return true;
    // The copy below handles directories only, so a file or a missing source ends here.
    if (!platform::isDirectory(source)) return false;

    bool createdDestination = false;
    bool ok = true;
    if (!platform::isDirectory(destination)) {
        ok = FileUtils::createDirectoryAtPath(destination);
        createdDestination = ok;
    }
    if (ok) ok = FileUtils::copyDirectoryRecursively(true, true, source, destination);
    if (ok) {
        // The copy is complete by now, so a source that cannot be fully deleted does not undo the
        // move; the flag reports it while the result stays true.
        if (!deleteTree(source)) cleanUpFailed = true;
        return true;
    }
    // Only a folder this call made is taken away again; one that stood there
    // before keeps what it held.
    if (createdDestination) deleteTree(destination);
    return false;
}

bool renamePathToPath(const std::wstring& source, const std::wstring& destination,
                      std::wstring& out) {
    if (FileUtils::renamePath(source, destination)) {
        // out and destination may be the same object, in which case it already holds the right
        // path.
        if (&out != &destination) out = destination;
        return true;
    }
    hostLog(kLogError, kComponent, L"",
            L"Our renamePathToPath api failed. We should try one more time after 500 millisecods");

    if (platform::pathExists(destination)) {
        hostLog(
            kLogError, kComponent, L"",
            L"Our renamePathToPath api failed because we already have the folder with same name in "
            L"destination, we will rename it with (archived) (no.)");
        const std::wstring name = makeArchivedName(destination);
        // True here means that all the archived names are taken.
        if (platform::pathExists(name)) return false;
        if (!FileUtils::renamePath(source, name)) return false;
        out = name;
        return true;
    }

    // Reached only with the destination free, so waiting may help, for instance when another
    // process briefly holds the source.
    platform::clock().sleepMs(kRenameRetryDelayMs);
    if (FileUtils::renamePath(source, destination)) {
        if (&out != &destination) out = destination;
        return true;
    }

    std::multimap<std::wstring, std::wstring> lockedFiles;
    ProcessUtils::findProcessesUsingPath(source, lockedFiles);
    for (const auto& [fileName, processName] : lockedFiles) {
        hostLog(kLogError, kComponent, L"",
                L"The fileName : %ls is locked by the process : %ls and therfore our rename api "
                L"got failed",
                fileName, processName);
    }
    hostLog(kLogInfo, kComponent, L"", L"The sync folder %ls is in use and cannot be renamed now",
            source);
    return false;
}

}  // namespace FileSyncUtils
