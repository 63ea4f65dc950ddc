#pragma once

// The module's file and folder operations. Paths are native wide strings;
// every operation logs its refusals under the component "FileUtils" and
// reports success as a bool. Symbolic links inside a tree are copied and
// deleted as links, never followed.

#include <list>
#include <string>

#include "platform/Files.h"

namespace FileUtils {

// The path of a shell special folder (a CSIDL number: 26, 28, 40, 44), with
// no trailing separator.
bool getSpecialFolderPath(int folderId, std::wstring& path);

// Drops trailing separators; false for an empty path.
bool normalizePath(std::wstring& path);
// Removes the last component; false when there is none to remove.
bool getParentDirectory(std::wstring& path);
// getParentDirectory on a copy: the path itself when it has no parent.
std::wstring parentOf(std::wstring path);
// The last component of a path; the whole path when it has no separator.
std::wstring fileNamePart(const std::wstring& path);
// Joins with exactly one separator; both parts must be non-empty.
bool appendPath(std::wstring& path, const std::wstring& component);

// True when a folder is at the path, or was created with all its parents.
bool createDirectoryAtPath(const std::wstring& path);

// Renames, replacing a file (never a folder) at the destination. A refusal
// repairs the source's owner permissions and tries once more.
bool renamePath(const std::wstring& source, const std::wstring& destination);

// Copies the source folder's tree into the destination folder depth-first,
// flushing each copied file. A destination inside the source is refused.
bool copyDirectoryRecursively(bool grantOnRefusal, bool longPath, const std::wstring& source,
                              const std::wstring& destination);

// Deletes a folder (with everything in it when recursive). Refuses special
// paths; `failures` collects what could not be removed.
bool DeleteDirectoryAtPath(const std::wstring& path, std::list<std::wstring>& failures,
                           bool recursive, bool clearReadOnly, bool logSuccess);

// A missing file counts as deleted.
bool deleteFileAtPath(const std::wstring& path, bool clearReadOnly);

// Copies one file, creating the destination's folder, and leaves the copy
// writable.
bool CopyFileFromSourceToDestination(const std::wstring& source, const std::wstring& destination);

// Appends the file's text (UTF-8, a byte-order mark dropped, CR LF read as
// LF) to out; false only when the file cannot be opened.
bool readFileContents(const std::wstring& path, std::wstring& out);

// Hiding lists the folder's name in its parent's ".hidden" file; un-hiding
// takes it out again.
bool hideDirectory(const std::wstring& path);
bool unhideDirectory(const std::wstring& path);

// Shows the folder in the desktop's file manager.
bool openDirectoryInShell(const std::wstring& path);

// The last component of a path (the whole path when it has no separator).
std::wstring fileNameOf(const std::wstring& path);

// Gives the file's owner read, write and (on folders) search permission, on
// everything under a folder too. Group and other permissions are left as
// they are, and a link is refused. A missing path or SID gives error 87.
bool grantAdministratorsAccess(const std::wstring& path, const platform::Sid* sid, int& errorCode);

}  // namespace FileUtils

// The root folder, written with any number of separators.
bool isVolumeRoot(const std::wstring& path);
// The root, a system folder, the user's home folder or any folder that holds
// it (compared after resolving links, "." and ".."). Such paths are never
// deleted.
bool isSpecialPath(const std::wstring& path);
