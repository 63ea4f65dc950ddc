#pragma once

#include <string>

// Renaming and moving sync folders, with the fallbacks a refused rename needs:
// a numbered archived name, one more attempt, and a copy for a move.
namespace FileSyncUtils {

inline constexpr const wchar_t* kDefaultFolderName = L"Tessaly Files";

// A cloud name as a part of a folder name: separators and NUL become "_",
// so a name from the server never points outside the folder's parent.
std::wstring safeFolderNamePart(const std::wstring& name);
// The default sync folder name of a cloud: "Tessaly Files" for the public
// cloud, "Tessaly Files (<name>)" for any other.
std::wstring defaultFolderName(const std::wstring& cloudId, const std::wstring& cloudName);
// The folder name for a cloud name stored in the database: empty for an
// empty name, "Tessaly Files" for "Tessaly", else "Tessaly Files (<name>)".
std::wstring folderNameForCloudName(const std::wstring& cloudName);

// The first archived name of path at which nothing exists, or the one
// numbered 100 when all one hundred are taken.
std::wstring makeArchivedName(const std::wstring& path);

// Renames path to the first free archived name that the rename accepts.
bool renameToArchivedName(const std::wstring& path);

// Moves a folder: a rename when possible, else a copy of the tree and the
// deletion of the source. cleanUpFailed is only ever set: the copy stands at
// the destination but the old folder could not be removed completely.
bool moveFolder(const std::wstring& source, const std::wstring& destination, bool& cleanUpFailed);

// Renames source to destination; when the destination is taken the source
// takes the destination's archived name instead. out receives the path that
// now holds the source; it is left alone on failure.
bool renamePathToPath(const std::wstring& source, const std::wstring& destination,
                      std::wstring& out);

}  // namespace FileSyncUtils
