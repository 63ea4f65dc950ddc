/*
 * Performs file operations on wide paths with Linux calls and reports failures as false, or as an
 * error number, with lastError() set. A path is first turned into bytes and checked, then opened
 * or examined. Where a name could change between a check and its use, the code holds a descriptor
 * and works through that. Operations that tests can make fail ask takeFileFault before any system
 * call. Error numbers must be recorded before cleanup calls, since those may overwrite errno.
 */
#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/FileFaults.h"
#include "platform/FileShell.h"
#include "platform/Platform.h"
#include "platform/Utf8.h"

namespace platform {

namespace {

// Wide path to the bytes the kernel takes. A NUL inside the path would
// silently cut it short, so such a path is refused outright.
bool toNative(const std::wstring& path, std::string& out) {
    // Refusing the empty path here lets callers look at native.front() without a check of their
    // own.
    if (path.empty()) {
        setLastError(kErrorPathNotFound);
        return false;
    }
    if (path.find(L'\0') != std::wstring::npos) {
        setLastError(kErrorInvalidName);
        return false;
    }
    out = toUtf8(path);
    return true;
}

// Owns one descriptor and closes it on destruction, so early returns leak nothing. Any negative
// value means empty. Copying is deleted because two owners would close the same number twice, the
// second time perhaps hitting a file opened since.
class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Hands the descriptor to the caller, who must close it; copyFile uses this to see the result
    // of close.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

  private:
    int fd_;
};

// Sockets, pipes and devices all fall into kOther. kMissing is never returned, as a mode exists
// only for something found.
FileType typeOf(mode_t mode) {
    if (S_ISREG(mode)) return FileType::kRegular;
    if (S_ISDIR(mode)) return FileType::kDirectory;
    if (S_ISLNK(mode)) return FileType::kSymlink;
    return FileType::kOther;
}

// A trailing separator makes the kernel resolve a link in the last place of
// the path, O_NOFOLLOW and lstat notwithstanding. Calls that promise not to
// follow a link at the path name that place without it, so "link/" is the
// link itself, as it is to the original platform.
std::string withoutTrailingSeparators(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

bool statNative(const std::string& path, bool follow, struct stat& st) {
    const int rc = follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    if (rc != 0) {
        setLastErrorFromErrno();
        return false;
    }
    return true;
}

// `out` is reset first, so after a failure it holds the defaults and not an earlier answer.
bool describe(const std::wstring& path, bool follow, FileStatus& out) {
    out = FileStatus{};
    std::string native;
    if (!toNative(path, native)) return false;
    if (!follow) native = withoutTrailingSeparators(native);
    struct stat st;
    if (!statNative(native, follow, st)) return false;
    out.type = typeOf(st.st_mode);
    // The mask keeps the permission, set-id and sticky bits and drops the type bits, which are
    // already in `type`.
    out.mode = st.st_mode & 07777;
    out.size = static_cast<std::uint64_t>(st.st_size);
    out.device = static_cast<std::uint64_t>(st.st_dev);
    out.inode = static_cast<std::uint64_t>(st.st_ino);
    return true;
}

// Splits a native path into its folder and last name, trailing separators
// aside. The root names itself.
void splitNative(std::string path, std::string& parent, std::string& name) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const auto slash = path.find_last_of('/');
    // "/a/b/" splits into "/a" and "b", "/a" into "/" and "a", and "b" into "." and "b". For the
    // root the parent is irrelevant, because an *at call given the absolute name "/" ignores its
    // folder descriptor.
    if (path == "/" || slash == std::string::npos) {
        parent = ".";
        name = path;
        return;
    }
    parent = slash == 0 ? "/" : path.substr(0, slash);
    name = path.substr(slash + 1);
}

// The parent of "/" is "/", which canonicalPath relies on to keep ".." from climbing above the
// root.
std::string parentOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// A rename is stored in the folder, not in the file, so the folder must be synced for it to last
// through a crash. This is a best effort: the move is already done, and a failure here is not
// reported.
void flushDirectory(const std::string& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid()) ::fsync(fd.get());
}

// Continues after short writes and interruptions. On false, errno still holds the cause, and part
// of the data may have been written.
bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Changes the mode of the inode an O_PATH descriptor holds, so that no name
// lookup can be redirected between the check and the change.
bool chmodHeld(int fd, int parentFd, const char* name, mode_t mode) {
    // fchmod refuses an O_PATH descriptor, but the /proc entry leads straight to the inode it
    // holds, even if the name has since been given to something else.
    const std::string viaProc = "/proc/self/fd/" + std::to_string(fd);
    if (::chmod(viaProc.c_str(), mode) == 0) return true;
    if (errno != ENOENT) return false;
    // Without /proc: the name lookup refuses links, which is the part that
    // matters.
    return ::fchmodat(parentFd, name, mode, AT_SYMLINK_NOFOLLOW) == 0;
}

// Adds `bits` to the entry (folders also get search), recursing into
// folders when asked. Returns false when anything failed; error keeps the
// last failure.
bool grantAt(int parentFd, const char* name, bool recursive, int& error) {
    // O_PATH needs no permission on the entry itself, so a file with mode 0000 can still be held
    // and repaired.
    Fd held(::openat(parentFd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!held.valid()) {
        error = setLastErrorFromErrno();
        return false;
    }
    struct stat st;
    if (::fstat(held.get(), &st) != 0) {
        error = setLastErrorFromErrno();
        return false;
    }
    if (S_ISLNK(st.st_mode)) return true;  // links are left as they are
    const bool isDir = S_ISDIR(st.st_mode);
    // Bits are only added: a file at 0444 becomes 0644 and a folder at 0500 becomes 0700. Group
    // and other bits stay as they were.
    const mode_t add = isDir ? S_IRWXU : (S_IRUSR | S_IWUSR);
    bool ok = true;
    if ((st.st_mode & add) != add) {
        if (!chmodHeld(held.get(), parentFd, name, (st.st_mode & 07777) | add)) {
            error = setLastErrorFromErrno();
            ok = false;
        }
    }
    if (!recursive || !isDir) return ok;
    // Reopened for reading only after the mode change, since listing may need the permission just
    // granted. Opening "." relative to the held folder keeps to the same inode.
    Fd dirFd(::openat(held.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dirFd.valid()) {
        error = setLastErrorFromErrno();
        return false;
    }
    std::vector<std::string> names;
    {
        // closedir closes the descriptor its stream was given, so the stream gets a duplicate and
        // dirFd stays open for reaching the children.
        DIR* dir = ::fdopendir(::dup(dirFd.get()));
        if (dir == nullptr) {
            error = setLastErrorFromErrno();
            return false;
        }
        while (dirent* entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            names.emplace_back(entry->d_name);
        }
        ::closedir(dir);
    }
    // The names were collected and the stream closed first, so deep recursion does not keep a
    // stream open at each level. A failing child does not stop its siblings.
    for (const std::string& child : names) {
        if (!grantAt(dirFd.get(), child.c_str(), true, error)) ok = false;
    }
    return ok;
}

}  // namespace

bool linkStatus(const std::wstring& path, FileStatus& out) { return describe(path, false, out); }

bool fileStatus(const std::wstring& path, FileStatus& out) { return describe(path, true, out); }

// A link whose target is gone still exists here, because the link itself is examined. False can
// also mean that a parent folder could not be searched; the last error tells which.
bool pathExists(const std::wstring& path) {
    FileStatus st;
    return linkStatus(path, st);
}

// Unlike pathExists this follows links, so a link to a folder counts as a folder.
bool isDirectory(const std::wstring& path) {
    FileStatus st;
    return fileStatus(path, st) && st.type == FileType::kDirectory;
}

bool isWritableDirectory(const std::wstring& path) {
    if (takeFileFault(FileOperation::kWriteAccess, path)) return false;
    std::string native;
    if (!toNative(path, native)) return false;
    if (native.front() != '/') {
        setLastError(kErrorBadPathname);
        return false;
    }
    FileStatus st;
    if (!fileStatus(path, st)) return false;
    if (st.type != FileType::kDirectory) {
        setLastError(kErrorDirectory);
        return false;
    }
    // The effective ids decide, as they do for the writes that follow.
    if (::faccessat(AT_FDCWD, native.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        setLastErrorFromErrno();
        return false;
    }
    return true;
}

// A link is reported as a reparse point and nothing else; its target, its mode and the hidden list
// are not consulted.
std::uint32_t fileAttributes(const std::wstring& path) {
    FileStatus st;
    if (!linkStatus(path, st)) return kInvalidAttributes;
    if (st.type == FileType::kSymlink) return kAttributeReparsePoint;
    std::uint32_t attributes = 0;
    // Only the owner's write bit counts, so mode 0466 is read-only even though group and others
    // may write.
    if ((st.mode & S_IWUSR) == 0) attributes |= kAttributeReadOnly;
    if (st.type == FileType::kDirectory) attributes |= kAttributeDirectory;
    if (isHidden(path)) attributes |= kAttributeHidden;
    // Zero is never returned: a visible, writable regular file has no bit set and gets
    // kAttributeNormal instead.
    return attributes == 0 ? kAttributeNormal : attributes;
}

bool setReadOnly(const std::wstring& path, bool readOnly) {
    std::string native;
    if (!toNative(path, native)) return false;
    native = withoutTrailingSeparators(native);
    Fd held(::open(native.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!held.valid()) {
        setLastErrorFromErrno();
        return false;
    }
    struct stat st;
    if (::fstat(held.get(), &st) != 0) {
        setLastErrorFromErrno();
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        // Changing the mode through a link would alter its target, so links are refused.
        setLastError(kErrorAccessDenied);
        return false;
    }
    const mode_t mode = st.st_mode & 07777;
    // The two directions are not exact opposites: 0664 becomes 0444 when made read-only, and
    // clearing that gives 0644, because write permission returns to the owner alone.
    const mode_t wanted = readOnly ? (mode & ~static_cast<mode_t>(0222)) : (mode | S_IWUSR);
    if (wanted == mode) return true;
    std::string parent, name;
    splitNative(native, parent, name);
    // The parent is needed only for the fallback without /proc. If it cannot be opened, the full
    // path relative to the current folder serves instead.
    Fd parentFd(::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!chmodHeld(held.get(), parentFd.valid() ? parentFd.get() : AT_FDCWD,
                   parentFd.valid() ? name.c_str() : native.c_str(), wanted)) {
        setLastErrorFromErrno();
        return false;
    }
    return true;
}

// Returns the error number that is also left in lastError(). An existing tree gives
// kErrorAlreadyExists, so callers content with that must accept it beside kErrorSuccess. A failure
// partway leaves the folders made so far.
int createDirectoryTree(const std::wstring& path) {
    if (takeFileFault(FileOperation::kCreateDirectory, path)) return lastError();
    std::string native;
    if (!toNative(path, native)) return lastError();
    if (native.front() != '/') {
        setLastError(kErrorBadPathname);
        return kErrorBadPathname;
    }
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    if (native == "/") {
        setLastError(kErrorAlreadyExists);
        return kErrorAlreadyExists;
    }

    // Walk down from the root, making each missing folder.
    std::size_t pos = 0;
    // For "/a/b" the first round finds the separator at 2 and makes "/a"; the second finds none,
    // so it makes "/a/b" and returns.
    for (;;) {
        const std::size_t next = native.find('/', pos + 1);
        const bool last = next == std::string::npos;
        const std::string prefix = last ? native : native.substr(0, next);
        // Doubled separators give a prefix such as "/a/", which names a folder already handled.
        if (prefix.size() > 1 && prefix.back() != '/') {
            // Making the folder first and asking questions after means one created meanwhile by
            // another process is accepted, not reported as a failure.
            if (::mkdir(prefix.c_str(), 0777) != 0) {
                const int mkdirErrno = errno;
                struct stat st;
                // stat follows links, so a link to a folder serves as a parent like a real one.
                if (mkdirErrno == EEXIST && ::stat(prefix.c_str(), &st) == 0) {
                    if (!S_ISDIR(st.st_mode)) {
                        // With a file at "/a/b", asking for "/a/b" gives kErrorFileExists, while
                        // "/a/b/c" gives kErrorPathNotFound.
                        const int code = last ? kErrorFileExists : kErrorPathNotFound;
                        setLastError(code);
                        return code;
                    }
                    if (last) {
                        setLastError(kErrorAlreadyExists);
                        return kErrorAlreadyExists;
                    }
                } else {
                    // The stat above may have replaced errno, so the cause reported by mkdir is
                    // put back before it is translated.
                    errno = mkdirErrno;
                    return setLastErrorFromErrno();
                }
            }
        }
        if (last) return kErrorSuccess;
        pos = next;
    }
}

bool moveFile(const std::wstring& source, const std::wstring& destination, bool replaceExisting,
              bool writeThrough) {
    // A match on the source ends the test, so one call consumes at most one planted fault even
    // when both paths have one.
    if (takeFileFault(FileOperation::kRename, source) ||
        takeFileFault(FileOperation::kRename, destination))
        return false;
    std::string from, to;
    if (!toNative(source, from) || !toNative(destination, to)) return false;
    struct stat src;
    if (!statNative(from, false, src)) return false;

    struct stat dst;
    const bool destinationExists = ::lstat(to.c_str(), &dst) == 0;
    if (destinationExists && S_ISDIR(dst.st_mode)) {
        // The original platform never lets a rename replace a folder.
        setLastError(kErrorAccessDenied);
        return false;
    }
    if (destinationExists && !replaceExisting) {
        setLastError(kErrorAlreadyExists);
        return false;
    }

    int rc;
    if (S_ISDIR(src.st_mode) || !replaceExisting) {
        // A folder rename must not replace a folder that appeared since the
        // check above; rename(2) would take an empty one in its stead.
        rc = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
        // These codes mean the flag is not supported, not that the move is refused, so only they
        // lead to the plain rename.
        if (rc != 0 && (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP)) {
            // File systems without the flag: the check above has to do.
            rc = ::rename(from.c_str(), to.c_str());
        }
        if (rc != 0 && errno == EEXIST) {
            setLastError(S_ISDIR(src.st_mode) ? kErrorAccessDenied : kErrorAlreadyExists);
            return false;
        }
    } else {
        rc = ::rename(from.c_str(), to.c_str());
    }
    if (rc != 0) {
        // A folder may have taken the destination's place after the check above; the caller sees
        // the same error as if it had been there all along.
        if (errno == EISDIR) {
            setLastError(kErrorAccessDenied);
        } else {
            setLastErrorFromErrno();
        }
        return false;
    }
    // Moving between folders changes both, so both are flushed, the destination first. Within one
    // folder a single flush is enough.
    if (writeThrough) {
        flushDirectory(parentOf(to));
        if (parentOf(from) != parentOf(to)) flushDirectory(parentOf(from));
    }
    return true;
}

// Dropping trailing separators makes "link/" remove the link itself. Folders are refused by unlink
// and need removeDirectory.
bool deleteFile(const std::wstring& path) {
    if (takeFileFault(FileOperation::kDelete, path)) return false;
    std::string native;
    if (!toNative(path, native)) return false;
    if (::unlink(withoutTrailingSeparators(native).c_str()) != 0) {
        setLastErrorFromErrno();
        return false;
    }
    return true;
}

bool removeDirectory(const std::wstring& path) {
    if (takeFileFault(FileOperation::kDelete, path)) return false;
    std::string native;
    if (!toNative(path, native)) return false;
    // rmdir(2) refuses a link to a folder by itself (ENOTDIR).
    if (::rmdir(native.c_str()) != 0) {
        setLastErrorFromErrno();
        return false;
    }
    return true;
}

// Copies contents, permission bits and times of a regular file. Checks run on the open descriptors
// and not on the paths, and nothing in an existing destination file is changed until they have
// passed.
bool copyFile(const std::wstring& source, const std::wstring& destination,
              const CopyOptions& options) {
    if (takeFileFault(FileOperation::kCopy, source) ||
        takeFileFault(FileOperation::kCopy, destination))
        return false;
    std::string from, to;
    if (!toNative(source, from) || !toNative(destination, to)) return false;

    // O_NONBLOCK keeps a FIFO swapped in for the file from blocking the open.
    Fd in(::open(from.c_str(),
                 O_RDONLY | O_CLOEXEC | O_NONBLOCK | (options.followSourceLink ? 0 : O_NOFOLLOW)));
    if (!in.valid()) {
        // With O_NOFOLLOW this is how a link at the source shows itself when the options do not
        // allow following it.
        if (errno == ELOOP) {
            setLastError(kErrorAccessDenied);
        } else {
            setLastErrorFromErrno();
        }
        return false;
    }
    struct stat src;
    if (::fstat(in.get(), &src) != 0) {
        setLastErrorFromErrno();
        return false;
    }
    if (!S_ISREG(src.st_mode)) {
        setLastError(S_ISDIR(src.st_mode) ? kErrorDirectory : kErrorAccessDenied);
        return false;
    }
    // The flag was wanted for the open alone; the source is now known to be a regular file and is
    // read in the ordinary way.
    const int flags = ::fcntl(in.get(), F_GETFL);
    if (flags >= 0) ::fcntl(in.get(), F_SETFL, flags & ~O_NONBLOCK);

    // A new destination gets owner write while it is being filled. For a source at 0444 the
    // requested mode is 0644, and the fchmod after the last write brings it to 0444.
    const mode_t mode = (src.st_mode & 0777) | S_IWUSR;
    // O_NONBLOCK again: a FIFO at the destination would otherwise hold the
    // open until someone reads it.
    Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode));
    if (!out.valid() && errno == ELOOP) {
        // A link at the destination is replaced by the copy, its target untouched.
        if (::unlink(to.c_str()) != 0) {
            setLastErrorFromErrno();
            return false;
        }
        // O_EXCL makes the open fail if anything has appeared under the name since the unlink, so
        // a new link is not followed.
        out.reset(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    }
    if (!out.valid()) {
        if (errno == EISDIR) {
            setLastError(kErrorAccessDenied);
        } else {
            setLastErrorFromErrno();
        }
        return false;
    }
    struct stat dst;
    if (::fstat(out.get(), &dst) != 0) {
        setLastErrorFromErrno();
        return false;
    }
    if (!S_ISREG(dst.st_mode)) {
        setLastError(kErrorAccessDenied);
        return false;
    }
    if (dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) {
        // Truncating the destination would wipe the source.
        setLastError(kErrorSharingViolation);
        return false;
    }
    // errno is recorded first, because closing and unlinking may change it. The destination is
    // removed so that no partial copy is left; if it existed before the call, its old contents are
    // gone as well.
    auto fail = [&]() {
        setLastErrorFromErrno();
        out.reset();
        ::unlink(to.c_str());
        return false;
    };
    // Truncation waits until here. O_TRUNC in the open would have emptied the file before the
    // checks above could find that it is the source itself.
    if (::ftruncate(out.get(), 0) != 0) return fail();

    std::unique_ptr<char[]> buffer(new char[1 << 16]);
    for (;;) {
        const ssize_t n = ::read(in.get(), buffer.get(), 1 << 16);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail();
        }
        if (n == 0) break;
        if (!writeAll(out.get(), buffer.get(), static_cast<std::size_t>(n))) return fail();
    }
    // fchmod is not subject to the umask, so the permissions match the source exactly. Set-id and
    // sticky bits are masked out and not carried over.
    if (::fchmod(out.get(), src.st_mode & 0777) != 0) return fail();
    // Times are set after the last write, which would otherwise move the modification time again.
    // A failure to set them does not fail the copy.
    const struct timespec times[2] = {src.st_atim, src.st_mtim};
    ::futimens(out.get(), times);
    if (options.writeThrough && ::fsync(out.get()) != 0) return fail();
    // Some file systems report a delayed write error only at close, so its result counts.
    // Releasing first keeps the destructor from closing the same number again.
    if (::close(out.release()) != 0) {
        setLastErrorFromErrno();
        return false;
    }
    return true;
}

// Copies the link's text and not what it names, so a relative target is resolved from the new
// folder afterwards. The target need not exist.
bool copySymlink(const std::wstring& source, const std::wstring& destination) {
    if (takeFileFault(FileOperation::kCopy, source) ||
        takeFileFault(FileOperation::kCopy, destination))
        return false;
    std::string from, to;
    if (!toNative(source, from) || !toNative(destination, to)) return false;
    std::string target(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink(from.c_str(), target.data(), target.size());
        if (n < 0) {
            setLastErrorFromErrno();
            return false;
        }
        // readlink cuts a long target silently, so a full buffer may mean a truncated one. A
        // target of 300 bytes fills the first 256, the buffer grows to 512, and the second read
        // returns 300, which is known to be whole.
        if (static_cast<std::size_t>(n) < target.size()) {
            target.resize(static_cast<std::size_t>(n));
            break;
        }
        target.resize(target.size() * 2);
    }
    struct stat dst;
    // symlink never replaces an existing entry, so a file or link at the destination is removed
    // first, while a folder is refused.
    if (::lstat(to.c_str(), &dst) == 0) {
        if (S_ISDIR(dst.st_mode)) {
            setLastError(kErrorAccessDenied);
            return false;
        }
        if (::unlink(to.c_str()) != 0) {
            setLastErrorFromErrno();
            return false;
        }
    }
    if (::symlink(target.c_str(), to.c_str()) != 0) {
        setLastErrorFromErrno();
        return false;
    }
    return true;
}

bool listDirectory(const std::wstring& path, std::vector<DirEntry>& out, bool followLink) {
    out.clear();
    std::string native;
    if (!toNative(path, native)) return false;
    if (!followLink) native = withoutTrailingSeparators(native);
    const int fd =
        ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        if (errno == ELOOP || errno == ENOTDIR) {
            setLastError(kErrorDirectory);
        } else {
            setLastErrorFromErrno();
        }
        return false;
    }
    // From here the stream owns fd, and closedir closes it; only when this call fails must it be
    // closed by hand. It stays usable for fstatat while the stream is open.
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        setLastErrorFromErrno();
        ::close(fd);
        return false;
    }
    bool ok = true;
    for (;;) {
        // readdir returns null both at the end and on an error. Clearing errno before each call is
        // what tells them apart, since earlier calls in the loop may have left a value there.
        errno = 0;
        dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            if (errno != 0) {
                setLastErrorFromErrno();
                ok = false;
            }
            break;
        }
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        DirEntry item;
        switch (entry->d_type) {
            case DT_REG:
                item.type = FileType::kRegular;
                break;
            case DT_DIR:
                item.type = FileType::kDirectory;
                break;
            case DT_LNK:
                item.type = FileType::kSymlink;
                break;
            // Some file systems do not give the type while listing, so the entry is examined by
            // itself. If that fails, for example because it was deleted meanwhile, it is still
            // listed, as kMissing.
            case DT_UNKNOWN: {
                struct stat st;
                item.type = ::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0
                                ? typeOf(st.st_mode)
                                : FileType::kMissing;
                break;
            }
            default:
                item.type = FileType::kOther;
                break;
        }
        const std::string raw(entry->d_name);
        item.name = fromUtf8(raw.c_str());
        // The name is converted to wide form and back. If the bytes differ, the wide name does not
        // lead back to this entry, and nameIsExact warns callers of that.
        std::string back;
        back = toUtf8(item.name);
        item.nameIsExact = back == raw;
        out.push_back(std::move(item));
    }
    ::closedir(dir);
    // The kernel gives entries in no fixed order; sorting makes the result repeatable. After a
    // read error the entries gathered so far are sorted and kept, although false is returned.
    std::sort(out.begin(), out.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return ok;
}

// Gives an absolute path with links resolved, even when its last parts do not exist yet. A path
// that exists in full is settled by the first realpath; otherwise it is built up part by part.
bool canonicalPath(const std::wstring& path, std::wstring& out) {
    std::string native;
    if (!toNative(path, native)) return false;
    if (native.front() != '/') {
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd) == nullptr) {
            setLastErrorFromErrno();
            return false;
        }
        native = std::string(cwd) + "/" + native;
    }
    if (char* real = ::realpath(native.c_str(), nullptr)) {
        out = fromUtf8(real);
        ::free(real);
        return true;
    }
    // Resolve one component at a time while they exist; the rest is text.
    std::string resolved = "/";
    // Turns false at the first part that cannot be resolved and stays so, because nothing below a
    // missing folder can be looked up. With "/link" pointing to "/data", "/link/new/x" becomes
    // "/data/new/x".
    bool physical = true;
    std::size_t pos = 0;
    while (pos < native.size()) {
        std::size_t next = native.find('/', pos);
        if (next == std::string::npos) next = native.size();
        const std::string part = native.substr(pos, next - pos);
        pos = next + 1;
        if (part.empty() || part == ".") continue;
        // Links before this part are already resolved, so ".." leaves the link's target as the
        // kernel would: with "/link" pointing to "/data/d", "/link/../x" becomes "/data/x".
        if (part == "..") {
            resolved = parentOf(resolved);
            continue;
        }
        std::string candidate = resolved == "/" ? "/" + part : resolved + "/" + part;
        if (physical) {
            if (char* real = ::realpath(candidate.c_str(), nullptr)) {
                candidate = real;
                ::free(real);
            } else {
                physical = false;
            }
        }
        resolved = candidate;
    }
    out = fromUtf8(resolved.c_str());
    return true;
}

bool readFile(const std::wstring& path, std::string& out) {
    if (takeFileFault(FileOperation::kOpen, path)) return false;
    std::string native;
    if (!toNative(path, native)) return false;
    Fd fd(::open(native.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        setLastErrorFromErrno();
        return false;
    }
    struct stat st;
    // Linux lets a folder be opened for reading and fails only at the read, so it is caught here
    // and given its own error.
    if (::fstat(fd.get(), &st) == 0 && S_ISDIR(st.st_mode)) {
        setLastError(kErrorAccessDenied);
        return false;
    }
    // Collected apart from `out`, so a read that fails halfway leaves the caller's string as it
    // was.
    std::string bytes;
    char buffer[1 << 14];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            setLastErrorFromErrno();
            return false;
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    out = std::move(bytes);
    return true;
}

// Only the administrators' group is known; any other type is refused and leaves `out` unchanged.
bool createWellKnownSid(int wellKnownType, Sid& out) {
    if (wellKnownType != kWinBuiltinAdministratorsSid) {
        setLastError(kErrorInvalidParameter);
        return false;
    }
    out.wellKnownType = wellKnownType;
    return true;
}

// The cause of a failure is given both in `error` and in lastError(). In a recursive run the work
// goes on past failures, so false may still mean that most entries were changed.
bool grantOwnerAccess(const std::wstring& path, bool recursive, int& error) {
    error = kErrorSuccess;
    std::string native;
    if (!toNative(path, native)) {
        error = lastError();
        return false;
    }
    native = withoutTrailingSeparators(native);
    struct stat st;
    if (::lstat(native.c_str(), &st) != 0) {
        error = setLastErrorFromErrno();
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        // A repair never reaches through a link to whatever it names.
        error = kErrorAccessDenied;
        setLastError(error);
        return false;
    }
    std::string parent, name;
    splitNative(native, parent, name);
    // Holding the parent fixes the folder in which the name is looked up. grantAt opens the name
    // again without following links, so if a link replaces the entry after the check above, it is
    // left alone.
    Fd parentFd(::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!parentFd.valid()) {
        error = setLastErrorFromErrno();
        return false;
    }
    return grantAt(parentFd.get(), name.c_str(), recursive, error);
}

}  // namespace platform
