#pragma once

// What the original took from the desktop shell: the special folders, the
// hidden state of a folder and opening a folder in the file manager.

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// The shell folder ids the module asks for, with the XDG places they stand for.
inline constexpr int kCsidlAppData = 26;       // $XDG_CONFIG_HOME, else ~/.config
inline constexpr int kCsidlLocalAppData = 28;  // $XDG_DATA_HOME, else ~/.local/share
inline constexpr int kCsidlProfile = 40;       // $HOME
inline constexpr int kCsidlProgramFilesCommonX86 =
    44;  // first of $XDG_DATA_DIRS, else /usr/local/share

// The folder's path without a trailing separator; whether it exists is not
// checked. Flag bits above the folder id are ignored. False (with
// kErrorInvalidParameter) for an id without a place.
bool specialFolderPath(int csidl, std::wstring& out);

// A folder is hidden when its name is a line of the ".hidden" file of the
// folder that holds it, as the Linux file managers read it.
bool isHidden(const std::wstring& path);
bool setHidden(const std::wstring& path, bool hidden);

// Opens the folder in the desktop's file manager. The default runs xdg-open
// with the path as its only argument; tests install a recorder instead.
using FolderOpener = std::function<bool(const std::wstring& path)>;
// An empty opener restores the default.
void setFolderOpener(FolderOpener opener);
bool openFolderInFileManager(const std::wstring& path);

// The last component of a path, as the shell's file-name function gives it:
// a trailing separator stays with the component before it ("a/b/" gives
// "b/"); a path without a separator is its own name.
std::wstring pathFileName(const std::wstring& path);

// The file system that holds an existing path: statfs's f_type and, for a
// FUSE mount, its type in the mount table ("fuseblk", "fuse.sshfs"; empty
// when the table does not say).
struct FileSystemType {
    std::uint64_t magic = 0;
    std::wstring mountType;
};
// False when the type cannot be read. Tests install a probe in its place.
using FileSystemTypeProbe = std::function<bool(const std::wstring& path, FileSystemType& type)>;
// An empty probe restores the default.
void setFileSystemTypeProbe(FileSystemTypeProbe probe);
// The type that the mount table (/proc/self/mountinfo) gives the mount that
// holds an existing path; empty when the path or the table cannot be read.
std::wstring mountTableType(const std::wstring& path);
// The path lies on another machine: it begins with "//", or its nearest
// existing folder is on a network file system (NFS, SMB/CIFS, 9p), or on a
// FUSE mount that is not backed by a block device (sshfs, rclone, s3fs, the
// desktop's network mounts).
bool isNetworkPath(const std::wstring& path);

}  // namespace platform
