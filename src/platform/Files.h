#pragma once

// The file system as the module sees it: native paths as wide strings, and
// every failure stored as a Windows error number (platform::lastError()).
// Symbolic links are never followed unless a call says so.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum class FileType { kMissing, kRegular, kDirectory, kSymlink, kOther };

struct FileStatus {
    FileType type = FileType::kMissing;
    std::uint32_t mode = 0;  // permission bits (07777)
    std::uint64_t size = 0;
    std::uint64_t device = 0;  // with inode: the same file under two names
    std::uint64_t inode = 0;
};

// The item at the path itself (a link is described as a link).
bool linkStatus(const std::wstring& path, FileStatus& out);
// The item a link leads to.
bool fileStatus(const std::wstring& path, FileStatus& out);
// Something is at the path (a dangling link counts).
bool pathExists(const std::wstring& path);
// A folder is at the path, or a link to one.
bool isDirectory(const std::wstring& path);
// The path is absolute and names a folder (or a link to one) in which this
// process may make new entries: its permissions and its file system allow
// writing there. Root passes the permission check, but not a read-only file
// system or a folder the kernel serves (such as /proc/1).
bool isWritableDirectory(const std::wstring& path);

// File attributes in the Windows bit layout, for code and log lines that
// speak of them. Read-only is a missing owner write bit; hidden is a listing
// in the parent's ".hidden" file; a link reports only kAttributeReparsePoint.
inline constexpr std::uint32_t kAttributeReadOnly = 0x1;
inline constexpr std::uint32_t kAttributeHidden = 0x2;
inline constexpr std::uint32_t kAttributeDirectory = 0x10;
inline constexpr std::uint32_t kAttributeNormal = 0x80;
inline constexpr std::uint32_t kAttributeReparsePoint = 0x400;
inline constexpr std::uint32_t kInvalidAttributes = 0xFFFFFFFF;
std::uint32_t fileAttributes(const std::wstring& path);

// Read-only on: every write bit removed. Off: the owner's write bit added.
// Never acts through a link.
bool setReadOnly(const std::wstring& path, bool readOnly);

// Creates the folder and every missing parent. Returns 0 when it was created,
// kErrorAlreadyExists when a folder (or a link to one) is there already,
// kErrorFileExists when something else is there, kErrorBadPathname for a
// relative path, otherwise the error of the call that failed.
int createDirectoryTree(const std::wstring& path);

// Renames without copying across file systems. With replaceExisting, a file
// at the destination is replaced; a folder at the destination never is
// (kErrorAccessDenied, as the original platform answers). With writeThrough
// the folders that hold both names are flushed to disk.
bool moveFile(const std::wstring& source, const std::wstring& destination, bool replaceExisting,
              bool writeThrough);

// Removes a file or a link (never a folder).
bool deleteFile(const std::wstring& path);
// Removes an empty folder (never through a link).
bool removeDirectory(const std::wstring& path);

struct CopyOptions {
    // Read through a link at the source; otherwise a link source is refused.
    bool followSourceLink = false;
    // Flush the copy to disk before it is closed.
    bool writeThrough = false;
};
// Copies a regular file over any file at the destination, keeping the
// source's permission bits and times. A link at the destination is replaced,
// never written through; a folder there, or the source itself, is refused.
bool copyFile(const std::wstring& source, const std::wstring& destination,
              const CopyOptions& options = {});
// Makes a link at the destination with the source link's target text,
// replacing a file or link that is there.
bool copySymlink(const std::wstring& source, const std::wstring& destination);

struct DirEntry {
    std::wstring name;
    FileType type = FileType::kOther;  // of the entry itself, links not followed
    // False when the on-disk name is not valid UTF-8, so the wide name does
    // not lead back to the entry.
    bool nameIsExact = true;
};
// The folder's entries without "." and "..", sorted by name. A link at the
// path is refused unless followLink is set.
bool listDirectory(const std::wstring& path, std::vector<DirEntry>& out, bool followLink = false);

// The absolute path with links, "." and ".." resolved. A missing tail is
// resolved as text, so a path that does not exist yet still has one.
bool canonicalPath(const std::wstring& path, std::wstring& out);

// The whole file's bytes.
bool readFile(const std::wstring& path, std::string& out);

// A well-known account for a permission repair. POSIX has no group above a
// file's owner, so every repair grants the owner.
inline constexpr int kWinBuiltinAdministratorsSid = 26;
struct Sid {
    int wellKnownType = 0;
};
bool createWellKnownSid(int wellKnownType, Sid& out);

// Adds the owner's read and write permissions (and search on folders),
// leaving group and other bits alone; with recursive, also everything under
// a folder. Links are neither changed nor followed; a link at the path is
// refused. `error` holds the last failure (0 when none).
bool grantOwnerAccess(const std::wstring& path, bool recursive, int& error);

}  // namespace platform
