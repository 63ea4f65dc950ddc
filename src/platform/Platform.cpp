#include "platform/Platform.h"

#include <cerrno>

namespace platform {

namespace {
thread_local int lastErrorValue = 0;
}  // namespace

int mapErrno(int e) {
    switch (e) {
        case 0:
            return kErrorSuccess;
        case ENOENT:
            return kErrorFileNotFound;
        case ENOTDIR:
            return kErrorPathNotFound;
        case EMFILE:
        case ENFILE:
            return kErrorTooManyOpenFiles;
        case EACCES:
        case EPERM:
            return kErrorAccessDenied;
        case ENOMEM:
            return kErrorNotEnoughMemory;
        case EXDEV:
            return kErrorNotSameDevice;
        case EROFS:
            return kErrorWriteProtect;
        case EBUSY:
            return kErrorSharingViolation;
        case ENOSPC:
        case EDQUOT:
            return kErrorDiskFull;
        case EEXIST:
            return kErrorAlreadyExists;
        case EINVAL:
            return kErrorInvalidParameter;
        case ENAMETOOLONG:
            return kErrorFilenameExcedRange;
        case ENOTEMPTY:
            return kErrorDirNotEmpty;
        case EISDIR:
            return kErrorDirectory;
        case ENOTSUP:
            return kErrorNotSupported;
        default:
            return kErrorInvalidFunction;
    }
}

int lastError() { return lastErrorValue; }

void setLastError(int windowsError) { lastErrorValue = windowsError; }

int setLastErrorFromErrno() {
    lastErrorValue = mapErrno(errno);
    return lastErrorValue;
}

}  // namespace platform
