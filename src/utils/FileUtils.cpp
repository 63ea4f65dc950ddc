#include "utils/FileUtils.h"

#include <vector>

#include "platform/FileShell.h"
#include "platform/Platform.h"
#include "utils/StringUtils.h"
#include "utils/UtilityLog.h"

namespace {

constexpr const wchar_t* kComponent = L"FileUtils";
constexpr wchar_t kSep = platform::kPathSeparator;

template <typename... Args>
void log(int level, const wchar_t* fmt, const Args&... args) {
    utilLog(level, kComponent, fmt, args...);
}

void stripTrailingSeparators(std::wstring& path) {
    while (!path.empty() && path.back() == kSep) path.pop_back();
}

bool isAllSeparators(const std::wstring& path) {
    return !path.empty() && path.find_first_not_of(kSep) == std::wstring::npos;
}

// `inner` is `outer` or lies somewhere under it.
bool isSameOrInside(const std::wstring& inner, const std::wstring& outer) {
    if (inner == outer) return true;
    if (outer == platform::kPathSeparatorString) return !inner.empty() && inner[0] == kSep;
    return inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
           inner[outer.size()] == kSep;
}

// Folders of the operating system itself, by the file-system hierarchy
// standard: the top-level ones and the first level of /usr and /var.
bool isSystemFolder(const std::wstring& canonical) {
    static const wchar_t* const kTopLevel[] = {
        L"bin",   L"boot",   L"dev",   L"etc", L"home", L"lib",  L"lib32",
        L"lib64", L"libx32", L"media", L"mnt", L"opt",  L"proc", L"root",
        L"run",   L"sbin",   L"srv",   L"sys", L"tmp",  L"usr",  L"var"};
    if (canonical.size() < 2 || canonical[0] != kSep) return false;
    const std::wstring rest = canonical.substr(1);
    const auto slash = rest.find(kSep);
    const std::wstring top = rest.substr(0, slash);
    bool known = false;
    for (const wchar_t* name : kTopLevel) known = known || top == name;
    if (!known) return false;
    if (slash == std::wstring::npos) return true;
    const std::wstring below = rest.substr(slash + 1);
    return (top == L"usr" || top == L"var") && !below.empty() &&
           below.find(kSep) == std::wstring::npos;
}

bool isDirectoryEntry(const std::wstring& path) {
    platform::FileStatus st;
    return platform::linkStatus(path, st) && st.type == platform::FileType::kDirectory;
}

bool isLinkEntry(const std::wstring& path) {
    platform::FileStatus st;
    return platform::linkStatus(path, st) && st.type == platform::FileType::kSymlink;
}

}  // namespace

namespace FileUtils {

bool getSpecialFolderPath(int folderId, std::wstring& path) {
    return platform::specialFolderPath(folderId, path);
}

bool normalizePath(std::wstring& path) {
    if (path.empty()) return false;
    // The only separator is the native one, so there is none to convert.
    stripTrailingSeparators(path);
    return true;
}

bool getParentDirectory(std::wstring& path) {
    if (path.empty() || isAllSeparators(path)) return false;
    stripTrailingSeparators(path);
    const auto slash = path.find_last_of(kSep);
    if (slash == std::wstring::npos) {
        path.clear();
        return true;
    }
    path.erase(slash);
    stripTrailingSeparators(path);
    if (path.empty()) path = platform::kPathSeparatorString;
    return true;
}

std::wstring parentOf(std::wstring path) {
    getParentDirectory(path);
    return path;
}

std::wstring fileNamePart(const std::wstring& path) {
    const std::size_t separator = path.rfind(platform::kPathSeparator);
    return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

bool appendPath(std::wstring& path, const std::wstring& component) {
    if (path.empty() || component.empty()) return false;
    std::wstring base = path;
    if (!isAllSeparators(base))
        stripTrailingSeparators(base);
    else
        base = platform::kPathSeparatorString;
    const auto start = component.find_first_not_of(kSep);
    const std::wstring tail = start == std::wstring::npos ? L"" : component.substr(start);
    if (!tail.empty() && base.back() != kSep) base += kSep;
    path = base + tail;
    return true;
}

bool createDirectoryAtPath(const std::wstring& path) {
    if (platform::pathExists(path)) return platform::isDirectory(path);
    const int code = platform::createDirectoryTree(path);
    if (code == platform::kErrorSuccess) return true;
    // Another thread or program may have made it in the meantime.
    if (code == platform::kErrorAlreadyExists && platform::isDirectory(path)) return true;
    log(kLogSevere, L"SHCreateDirectoryEx failed. Error: %d", code);
    return false;
}

bool grantAdministratorsAccess(const std::wstring& path, const platform::Sid* sid, int& errorCode) {
    if (path.empty() || sid == nullptr) {
        errorCode = platform::kErrorInvalidParameter;
        return false;
    }
    int error = 0;
    const bool ok = platform::grantOwnerAccess(path, true, error);
    errorCode = error;
    return ok;
}

bool renamePath(const std::wstring& source, const std::wstring& destination) {
    constexpr bool kReplaceExisting = true;
    constexpr bool kWriteThrough = true;
    if (platform::moveFile(source, destination, kReplaceExisting, kWriteThrough)) return true;
    int error = platform::lastError();
    if (error == platform::kErrorAccessDenied) {
        log(kLogInfo,
            L"Failed to rename path '%ls' to '%ls'. Trying to set administrative permissions.",
            source, destination);
        platform::Sid administrators;
        if (!platform::createWellKnownSid(platform::kWinBuiltinAdministratorsSid, administrators)) {
            log(kLogSevere, L"Failed to set permissions for path '%ls'. LastError: %d", source,
                platform::lastError());
            return false;
        }
        int grantError = 0;
        grantAdministratorsAccess(source, &administrators, grantError);
        log(kLogInfo, L"Trying to back up folder '%ls' after setting permissions", source);
        if (platform::moveFile(source, destination, kReplaceExisting, kWriteThrough)) return true;
        error = platform::lastError();
    }
    log(kLogSevere, L"Failed to rename path '%ls' to '%ls'. LastError: %d", source, destination,
        error);
    return false;
}

bool copyDirectoryRecursively(bool grantOnRefusal, bool longPath, const std::wstring& source,
                              const std::wstring& destination) {
    std::wstring sourceRoot = source;
    std::wstring destinationRoot = destination;
    if (longPath) {
        // No long-path prefix exists here; the roots are only normalised.
        normalizePath(sourceRoot);
        normalizePath(destinationRoot);
    }

    // Copying a tree into itself would never end, and onto itself would
    // truncate every file it reads.
    std::wstring canonicalSource, canonicalDestination;
    if (platform::canonicalPath(sourceRoot, canonicalSource) &&
        platform::canonicalPath(destinationRoot, canonicalDestination) &&
        isSameOrInside(canonicalDestination, canonicalSource)) {
        log(kLogError,
            L"Destination folder '%ls' lies inside the source folder '%ls'. Not copying.",
            destinationRoot, sourceRoot);
        platform::setLastError(platform::kErrorInvalidParameter);
        return false;
    }

    platform::Sid administrators;
    platform::createWellKnownSid(platform::kWinBuiltinAdministratorsSid, administrators);
    auto grant = [&](const std::wstring& path) {
        int error = 0;
        grantAdministratorsAccess(path, &administrators, error);
    };

    std::vector<std::wstring> sourceStack{sourceRoot};
    std::vector<std::wstring> destinationStack{destinationRoot};
    std::vector<platform::DirEntry> entries;
    while (!sourceStack.empty() && !destinationStack.empty()) {
        const std::wstring sourceFolder = std::move(sourceStack.back());
        const std::wstring destinationFolder = std::move(destinationStack.back());
        sourceStack.pop_back();
        destinationStack.pop_back();

        // Folders are listed without following a link, so a link swapped in
        // for a folder during the walk is not entered.
        if (!platform::listDirectory(sourceFolder, entries)) return false;

        for (const platform::DirEntry& entry : entries) {
            if (!entry.nameIsExact) {
                platform::setLastError(platform::kErrorInvalidName);
                return false;
            }
            const std::wstring from = sourceFolder + kSep + entry.name;
            const std::wstring to = destinationFolder + kSep + entry.name;
            switch (entry.type) {
                case platform::FileType::kDirectory: {
                    sourceStack.push_back(from);
                    destinationStack.push_back(to);
                    auto created = [&]() {
                        const int code = platform::createDirectoryTree(to);
                        return code == platform::kErrorSuccess ||
                                       code == platform::kErrorAlreadyExists ||
                                       code == platform::kErrorFileExists
                                   ? platform::kErrorSuccess
                                   : code;
                    };
                    int code = created();
                    if (code == platform::kErrorAccessDenied && grantOnRefusal) {
                        grant(to);
                        code = created();
                    }
                    if (code != platform::kErrorSuccess) return false;
                    if (isLinkEntry(to)) {
                        // Copying on into it would write wherever the link points.
                        log(kLogError,
                            L"Destination '%ls' is a symbolic link. Not copying into it.", to);
                        platform::setLastError(platform::kErrorAccessDenied);
                        return false;
                    }
                    break;
                }
                case platform::FileType::kRegular: {
                    const platform::CopyOptions options{.followSourceLink = false,
                                                        .writeThrough = true};
                    bool copied = platform::copyFile(from, to, options);
                    if (!copied && platform::lastError() == platform::kErrorAccessDenied &&
                        grantOnRefusal) {
                        grant(to);
                        copied = platform::copyFile(from, to, options);
                    }
                    if (!copied) return false;
                    platform::setReadOnly(to, false);
                    break;
                }
                case platform::FileType::kSymlink: {
                    // A link is copied as a link; whatever it names stays where it is.
                    bool copied = platform::copySymlink(from, to);
                    if (!copied && platform::lastError() == platform::kErrorAccessDenied &&
                        grantOnRefusal) {
                        grant(to);
                        copied = platform::copySymlink(from, to);
                    }
                    if (!copied) return false;
                    break;
                }
                case platform::FileType::kMissing:  // gone since the listing
                case platform::FileType::kOther:    // sockets, pipes, devices: nothing to copy
                    break;
            }
        }
    }
    return true;
}

bool deleteFileAtPath(const std::wstring& path, bool clearReadOnly) {
    if (!platform::pathExists(path)) return true;
    if (platform::deleteFile(path)) return true;
    if (platform::lastError() == platform::kErrorAccessDenied && clearReadOnly) {
        const std::uint32_t attributes = platform::fileAttributes(path);
        if (attributes != platform::kInvalidAttributes &&
            (attributes & platform::kAttributeReadOnly) != 0) {
            log(kLogWarning,
                L"File '%ls' is with read-only. Its attribute is: '%d'. UnSetting its read-only "
                L"attr and retry deleting",
                path, static_cast<int>(attributes));
            platform::setReadOnly(path, false);
            if (platform::deleteFile(path)) return true;
        }
    }
    log(kLogSevere, L"Failed to delete file: '%ls' LastError:%d", path, platform::lastError());
    return false;
}

bool DeleteDirectoryAtPath(const std::wstring& path, std::list<std::wstring>& failures,
                           bool recursive, bool clearReadOnly, bool logSuccess) {
    if (path.empty()) {
        log(kLogError, L"DeleteDirectoryAtPath: Path should not be empty.");
        return false;
    }
    if (isSpecialPath(path)) {
        log(kLogError, L"Directory to delete: %ls is a special path, skipping.", path);
        return false;
    }
    auto removed = [&](bool ok) {
        if (!ok) {
            failures.push_back(L"RemoveDirectoryFailed:" + path);
            log(kLogInfo, L"Failed to remove directory %ls Error %d", path, platform::lastError());
            return false;
        }
        if (logSuccess) {
            log(kLogInfo, L"Successfully deleted directory from path: %ls. Recursive: %d", path,
                recursive ? 1 : 0);
        }
        return true;
    };

    if (isLinkEntry(path) && platform::isDirectory(path)) {
        // A link to a folder goes as a link; the folder it names is not emptied.
        return removed(platform::deleteFile(path));
    }
    if (!platform::isDirectory(path)) {
        log(kLogError, L"Directory to delete not present at location '%ls'", path);
        return false;
    }

    // A folder without write permission keeps its entries, so the permission
    // comes back before they are deleted, not after.
    if (clearReadOnly) {
        const std::uint32_t attributes = platform::fileAttributes(path);
        if (attributes != platform::kInvalidAttributes &&
            (attributes & platform::kAttributeReadOnly) != 0) {
            log(kLogWarning,
                L"Directory '%ls' is with read-only. Its attribute is: '%d'. UnSetting its "
                L"read-only attr and retry deleting",
                path, static_cast<int>(attributes));
            platform::setReadOnly(path, false);
        }
    }

    if (recursive) {
        std::vector<platform::DirEntry> entries;
        platform::listDirectory(path, entries);
        for (const platform::DirEntry& entry : entries) {
            std::wstring full = path;
            appendPath(full, entry.name);
            if (entry.nameIsExact && entry.type == platform::FileType::kDirectory &&
                isDirectoryEntry(full)) {
                DeleteDirectoryAtPath(full, failures, recursive, clearReadOnly, false);
            } else if (!entry.nameIsExact || !deleteFileAtPath(full, clearReadOnly)) {
                log(kLogError, L"File %ls failed to delete", full);
                failures.push_back(full);
            }
        }
    }

    return removed(platform::removeDirectory(path));
}

bool CopyFileFromSourceToDestination(const std::wstring& source, const std::wstring& destination) {
    platform::FileStatus from;
    if (!platform::fileStatus(source, from)) {
        log(kLogSevere, L"Source file does not exist in CopyFileFromSourceToDestination");
        return false;
    }
    platform::FileStatus to;
    if (platform::fileStatus(destination, to) && to.device == from.device &&
        to.inode == from.inode) {
        // Deleting the destination first would delete the source.
        log(kLogSevere, L"Failed to copy file at the destination:'%ls'. LastError: %d", destination,
            static_cast<int>(platform::kErrorSharingViolation));
        platform::setLastError(platform::kErrorSharingViolation);
        return false;
    }
    if (platform::pathExists(destination) && !deleteFileAtPath(destination, true)) return false;
    std::wstring parent = destination;
    if (getParentDirectory(parent) && !parent.empty()) createDirectoryAtPath(parent);
    const platform::CopyOptions options{.followSourceLink = true, .writeThrough = false};
    if (!platform::copyFile(source, destination, options)) {
        log(kLogSevere, L"Failed to copy file at the destination:'%ls'. LastError: %d", destination,
            platform::lastError());
        return false;
    }
    platform::setReadOnly(destination, false);
    return true;
}

bool readFileContents(const std::wstring& path, std::wstring& out) {
    std::string bytes;
    if (!platform::readFile(path, bytes)) return false;
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        text.push_back(bytes[i]);
    }
    std::wstring wide;
    StringUtils::utf8ToNative(text, wide);
    out += wide;
    return true;
}

bool hideDirectory(const std::wstring& path) {
    if (!platform::isDirectory(path)) {
        log(kLogError, L"Directory to hide not present at location '%ls'", path);
        return false;
    }
    return platform::setHidden(path, true);
}

bool unhideDirectory(const std::wstring& path) {
    if (!platform::isDirectory(path)) {
        log(kLogError, L"Directory to un-hide not present at location '%ls'", path);
        return false;
    }
    return platform::setHidden(path, false);
}

bool openDirectoryInShell(const std::wstring& path) {
    if (!platform::isDirectory(path)) {
        log(kLogError, L"Directory to open not present at location '%ls'", path);
        return false;
    }
    return platform::openFolderInFileManager(path);
}

std::wstring fileNameOf(const std::wstring& path) {
    const std::size_t separator = path.rfind(platform::kPathSeparator);
    return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

}  // namespace FileUtils

bool isVolumeRoot(const std::wstring& path) {
    std::wstring copy = path;
    if (copy.empty() || copy.back() != platform::kPathSeparator) copy += platform::kPathSeparator;
    return isAllSeparators(copy);
}

bool isSpecialPath(const std::wstring& path) {
    std::wstring canonical;
    const bool resolved = platform::canonicalPath(path, canonical);
    if (isVolumeRoot(path) || (resolved && isVolumeRoot(canonical))) {
        utilLog(kLogError, kComponent, L"Path %ls is a special path: Volume Root", path);
        return true;
    }
    if (resolved && isSystemFolder(canonical)) {
        utilLog(kLogError, kComponent, L"Path %ls is a special path: system folder", path);
        return true;
    }
    std::wstring home, canonicalHome;
    if (FileUtils::getSpecialFolderPath(platform::kCsidlProfile, home) &&
        platform::canonicalPath(home, canonicalHome)) {
        // The folder that holds the home folder would take it along.
        if (resolved && isSameOrInside(canonicalHome, canonical)) {
            utilLog(kLogError, kComponent, L"Path %ls is a special path: user home folder", path);
            return true;
        }
    }
    return false;
}
