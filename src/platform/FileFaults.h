#pragma once

// Tests run as root, where the file system refuses nothing, so the refusals
// the module must survive are planted here instead: the next operations of a
// kind on a path fail with a chosen Windows error number, before any real
// call is made. Only the test library can plant them: the shipped module
// links an inert takeFileFault.

#include <string>

namespace platform {

enum class FileOperation {
    kRename,           // moveFile (matches the source or the destination)
    kDelete,           // deleteFile, removeDirectory
    kCopy,             // copyFile, copySymlink (matches the source or the destination)
    kOpen,             // readFile
    kCreateDirectory,  // createDirectoryTree (matches the path asked for)
    kWriteAccess,      // isWritableDirectory (matches the path asked for)
};

// The next `count` operations of that kind on the path fail with the error.
// Paths compare as written, trailing separators aside.
void injectFileFault(FileOperation operation, const std::wstring& path, int windowsError,
                     int count = 1);
// Drops every planted fault.
void clearFileFaults();

// Used by the platform's file calls: when a fault is planted for the
// operation on the path, consumes it, stores its error as the last error and
// returns true.
bool takeFileFault(FileOperation operation, const std::wstring& path);

}  // namespace platform
