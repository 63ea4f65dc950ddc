#pragma once

#include <string>

namespace platform {

// The separator that joins and splits native paths.
inline constexpr wchar_t kPathSeparator = L'/';
inline constexpr const wchar_t* kPathSeparatorString = L"/";

// Windows error numbers that the module's logic branches on.
enum ErrorCode : int {
    kErrorSuccess = 0,
    kErrorInvalidFunction = 1,
    kErrorFileNotFound = 2,
    kErrorPathNotFound = 3,
    kErrorTooManyOpenFiles = 4,
    kErrorAccessDenied = 5,
    kErrorNotEnoughMemory = 8,
    kErrorNotSameDevice = 17,
    kErrorNoMoreFiles = 18,
    kErrorWriteProtect = 19,
    kErrorSharingViolation = 32,
    kErrorLockViolation = 33,
    kErrorHandleDiskFull = 39,
    kErrorNotSupported = 50,
    kErrorFileExists = 80,
    kErrorInvalidParameter = 87,
    kErrorDiskFull = 112,
    kErrorInvalidName = 123,
    kErrorDirNotEmpty = 145,
    kErrorBadPathname = 161,
    kErrorBusy = 170,
    kErrorAlreadyExists = 183,
    kErrorFilenameExcedRange = 206,
    kErrorDirectory = 267,
    kErrorCantAccessFile = 1920,
};

// Maps a POSIX errno value to the Windows error number the module expects.
int mapErrno(int posixErrno);

// The calling thread's last error, as a Windows error number. Platform calls
// that fail store it; it is not cleared by later successes.
int lastError();
void setLastError(int windowsError);
// Stores the mapped value of the current errno and returns it.
int setLastErrorFromErrno();

}  // namespace platform
