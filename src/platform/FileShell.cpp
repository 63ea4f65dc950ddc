/*
 * Answers desktop questions from plain files and system calls: folder places come from the
 * environment or the user database, the hidden state from a ".hidden" list, and the network test
 * from statfs and the mount table. Edits of a hidden list run under one mutex from reading to
 * writing. The folder opener and the file system probe can be replaced; each has its own mutex,
 * and callers copy the function under the lock and call it after letting go. Failures mostly come
 * back as false with the last error set.
 */
#include "platform/FileShell.h"

#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/Opener.h"
#include "platform/Platform.h"
#include "platform/Utf8.h"

namespace platform {

namespace {

// A relative or empty value counts as unset, so callers go on to their fallback. `out` is written
// only on success.
bool absoluteEnv(const char* name, std::string& out) {
    const char* value = ::getenv(name);
    if (value == nullptr || value[0] != '/') return false;
    out = value;
    return true;
}

// HOME wins over the user database, so a process can be pointed at another home. The database
// entry must also be absolute, and its strings live in `buffer`, so the path is copied out before
// return.
bool homeFolder(std::string& out) {
    if (absoluteEnv("HOME", out)) return true;
    std::vector<char> buffer(4096);
    passwd entry;
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        out = found->pw_dir;
        return true;
    }
    setLastError(kErrorPathNotFound);
    return false;
}

// `fallback` must begin with a separator. With a home of "/home/u/" the trailing one is dropped
// first, so "/.config" gives "/home/u/.config" and no doubled separator.
bool underHome(const char* variable, const char* fallback, std::string& out) {
    if (absoluteEnv(variable, out)) return true;
    if (!homeFolder(out)) return false;
    if (out.size() > 1 && out.back() == '/') out.pop_back();
    out += fallback;
    return true;
}

// Takes the first absolute entry and passes over empty and relative ones:
// "rel::/opt/share:/usr/share" gives "/opt/share". It cannot fail, since the fixed default covers
// an unset or unusable list.
bool firstDataDir(std::string& out) {
    const char* dirs = ::getenv("XDG_DATA_DIRS");
    if (dirs != nullptr) {
        std::string all(dirs);
        std::size_t pos = 0;
        while (pos <= all.size()) {
            std::size_t next = all.find(':', pos);
            if (next == std::string::npos) next = all.size();
            const std::string entry = all.substr(pos, next - pos);
            if (!entry.empty() && entry[0] == '/') {
                out = entry;
                return true;
            }
            pos = next + 1;
        }
    }
    out = "/usr/local/share";
    return true;
}

// The hidden list of the folder that holds `native`, and the name to look for.
bool hiddenListFor(const std::wstring& path, std::string& list, std::string& name) {
    if (path.find(L'\0') != std::wstring::npos) {
        setLastError(kErrorInvalidName);
        return false;
    }
    std::string native;
    native = toUtf8(path);
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    const auto slash = native.find_last_of('/');
    name = slash == std::string::npos ? native : native.substr(slash + 1);
    // Such names cannot be hidden: the root and the dot names have no entry of their own to list,
    // and a name with a newline would read back as two lines.
    if (name.empty() || name == "/" || name == "." || name == ".." ||
        name.find('\n') != std::string::npos) {
        setLastError(kErrorInvalidName);
        return false;
    }
    // "/a" has an empty parent, which yields "/.hidden" for the root, while a bare "a" yields
    // "./.hidden" in the current folder.
    const std::string parent = slash == std::string::npos ? "." : native.substr(0, slash);
    list = (parent.empty() ? "" : parent) + "/.hidden";
    return true;
}

// Reads the list's lines; a missing list has none. The list is never read
// through a link, since a synced folder may carry a planted one.
bool readLines(const std::string& list, std::vector<std::string>& lines, bool& endsWithNewline) {
    lines.clear();
    endsWithNewline = true;
    // O_NOFOLLOW checks only the last component; links among the parent folders are still
    // resolved. A link in the list's place makes the open fail, and the caller gets false instead
    // of an empty list.
    const int fd = ::open(list.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return true;
        setLastErrorFromErrno();
        return false;
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    // An empty list counts as properly ended, so the first name appended to it is not preceded by
    // a blank line.
    endsWithNewline = text.empty() || text.back() == '\n';
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t next = text.find('\n', pos);
        if (next == std::string::npos) next = text.size();
        std::string line = text.substr(pos, next - pos);
        // Lists saved with CRLF endings still match, because names are compared without the
        // carriage return.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        pos = next + 1;
    }
    return true;
}

// A write may take only part of the text, so it resumes at `done`. On failure errno is left for
// the caller to record.
bool writeAllFd(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Edits of ".hidden" files are read-modify-write; one at a time.
std::mutex hiddenMutex;

// Guards only the stored function, never a call to it.
std::mutex openerMutex;
FolderOpener installedOpener;

std::mutex probeMutex;
FileSystemTypeProbe installedProbe;

// statfs's f_type of the network file systems.
constexpr std::uint64_t kNetworkFileSystems[] = {
    0x6969,      // NFS
    0x517B,      // SMB
    0xFF534D42,  // CIFS
    0xFE534D42,  // SMB2
    0x01021997,  // 9p
};
constexpr std::uint64_t kFuse = 0x65735546;

// FUSE serves disks of this machine (ntfs-3g, exfat-fuse) as well as shares
// and cloud stores (sshfs, rclone, s3fs, gvfs), and the second kind has no end
// of members. The kernel names a FUSE mount backed by a block device
// "fuseblk": that one is local. Every other FUSE mount is taken for a network
// one, since refusing a local folder costs the user less than syncing into a
// share.
bool isNetworkFuseMount(const std::wstring& mountType) { return mountType != L"fuseblk"; }

bool statfsType(const std::wstring& path, FileSystemType& type) {
    const std::string native = toUtf8(path);
    struct statfs info {};
    if (::statfs(native.c_str(), &info) != 0) {
        setLastErrorFromErrno();
        return false;
    }
    // f_type is signed, and where it is 32 bits wide 0xFF534D42 is negative. Going through
    // uint32_t stops the sign from spreading into the upper half, which would match no entry of
    // the table.
    type.magic = static_cast<std::uint64_t>(static_cast<std::uint32_t>(info.f_type));
    // One magic number covers every FUSE file system, so only here is the mount table needed to
    // tell them apart.
    if (type.magic == kFuse) type.mountType = mountTableType(path);
    return true;
}

// The path itself when something is there, else its nearest ancestor that
// exists; "/" or "." when none does.
std::wstring nearestExisting(std::wstring path) {
    // With only "/a" present, "/a/b/c" shrinks to "/a/b" and then "/a". The slash of a first-level
    // path is kept, so "/x" becomes "/" and the loop ends there; a relative path runs out of
    // separators and ends as ".".
    while (!path.empty() && !pathExists(path)) {
        const auto slash = path.find_last_of(L'/');
        if (slash == std::wstring::npos) {
            path.clear();
        } else {
            path.erase(slash == 0 ? 1 : slash);
            if (path == L"/") break;
        }
    }
    return path.empty() ? std::wstring(L".") : path;
}

bool spawnXdgOpen(const std::wstring& path) {
    std::wstring absolute;
    if (!canonicalPath(path, absolute)) return false;
    // An absolute path never starts with "-", so xdg-open cannot take it for an option.
    std::string native;
    native = toUtf8(absolute);
    return spawnDetached("xdg-open", {native}) > 0;
}

}  // namespace

bool specialFolderPath(int csidl, std::wstring& out) {
    std::string path;
    bool ok = false;
    // Only the low byte names the folder: 0x8000 | 26 still selects kCsidlAppData.
    switch (csidl & 0xFF) {
        case kCsidlAppData:
            ok = underHome("XDG_CONFIG_HOME", "/.config", path);
            break;
        case kCsidlLocalAppData:
            ok = underHome("XDG_DATA_HOME", "/.local/share", path);
            break;
        case kCsidlProfile:
            ok = homeFolder(path);
            break;
        case kCsidlProgramFilesCommonX86:
            ok = firstDataDir(path);
            break;
        default:
            setLastError(kErrorInvalidParameter);
            return false;
    }
    if (!ok) return false;
    // The environment may supply "/opt/share/", which becomes "/opt/share"; the root keeps its
    // only character.
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    out = fromUtf8(path.c_str());
    return true;
}

// False also covers a name that cannot be listed and a list that cannot be read, so the answer
// alone does not prove the folder is visible. It takes no lock.
bool isHidden(const std::wstring& path) {
    std::string list, name;
    if (!hiddenListFor(path, list, name)) return false;
    std::vector<std::string> lines;
    bool endsWithNewline = true;
    if (!readLines(list, lines, endsWithNewline)) return false;
    for (const std::string& line : lines) {
        if (line == name) return true;
    }
    return false;
}

bool setHidden(const std::wstring& path, bool hidden) {
    std::string list, name;
    if (!hiddenListFor(path, list, name)) return false;
    // The lock must be held before the list is read. Otherwise two callers could start from the
    // same lines, and the later rewrite would drop the other's change. It covers this process
    // only.
    std::lock_guard lock(hiddenMutex);
    std::vector<std::string> lines;
    bool endsWithNewline = true;
    if (!readLines(list, lines, endsWithNewline)) return false;
    bool listed = false;
    for (const std::string& line : lines) listed = listed || line == name;
    // Nothing is written when the state is already right, so hiding twice adds no duplicate line
    // and un-hiding never creates a list.
    if (listed == hidden) return true;

    if (hidden) {
        // Hiding only appends, so existing lines are untouched and O_CREAT covers a folder without
        // a list.
        const int fd =
            ::open(list.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            setLastErrorFromErrno();
            return false;
        }
        // A list holding "a" without a final newline gets "\nb\n", so "b" starts its own line
        // instead of turning the entry into "ab".
        const bool ok = writeAllFd(fd, (endsWithNewline ? "" : "\n") + name + "\n");
        // errno is recorded before the close, which may overwrite it.
        if (!ok) setLastErrorFromErrno();
        ::close(fd);
        return ok;
    }

    // Un-hiding rewrites the list beside itself and swaps it in, so a reader
    // never sees half of it.
    std::string text;
    // Every copy of the name goes, so a list with duplicates is fully un-hidden. Lines that stay
    // are written with plain newlines, whatever ending they had.
    for (const std::string& line : lines) {
        if (line != name) text += line + "\n";
    }
    struct stat st;
    // mkostemp creates its file for the owner alone, so the old list's permissions are read here
    // and put on the new one; without this, other users could lose sight of the list.
    const mode_t mode = ::lstat(list.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0644;
    // The temporary file sits in the same folder because rename cannot cross file systems.
    std::string temp = list + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        setLastErrorFromErrno();
        return false;
    }
    // The order matters: contents and mode reach the disk before the rename makes them visible, so
    // a crash should not leave the list's name on unwritten data.
    bool ok = writeAllFd(fd, text) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    if (!ok) setLastErrorFromErrno();
    ::close(fd);
    if (ok && ::rename(temp.c_str(), list.c_str()) != 0) {
        setLastErrorFromErrno();
        ok = false;
    }
    // Until the rename succeeds the old list is whole, so a failure costs only the temporary file.
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

void setFolderOpener(FolderOpener opener) {
    std::lock_guard lock(openerMutex);
    installedOpener = std::move(opener);
}

bool openFolderInFileManager(const std::wstring& path) {
    FolderOpener opener;
    {
        std::lock_guard lock(openerMutex);
        // The copy lets the opener run without the lock, so it may itself call setFolderOpener and
        // a slow one does not block others.
        opener = installedOpener;
    }
    if (opener) return opener(path);
    return spawnXdgOpen(path);
}

std::wstring pathFileName(const std::wstring& path) {
    // Paths shorter than two characters return here because the search below starts at size - 2,
    // which would wrap around for them.
    if (path.size() < 2) return path;
    // Starting one before the last character skips a trailing separator: for "a/b/" the search
    // starts at index 2, finds the separator at 1 and returns "b/".
    const auto separator = path.find_last_of(kPathSeparator, path.size() - 2);
    return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

void setFileSystemTypeProbe(FileSystemTypeProbe probe) {
    std::lock_guard lock(probeMutex);
    installedProbe = std::move(probe);
}

// The mount is found by the device number that it and the path share.
std::wstring mountTableType(const std::wstring& path) {
    struct stat info {};
    if (::stat(toUtf8(path).c_str(), &info) != 0) return {};
    const std::string device =
        std::to_string(major(info.st_dev)) + ":" + std::to_string(minor(info.st_dev));
    std::vector<std::string> lines;
    bool endsWithNewline = true;
    // /proc/self is itself a link, but the reader refuses a link only in the last place, so the
    // table still opens.
    if (!readLines("/proc/self/mountinfo", lines, endsWithNewline)) return {};
    // "id parent major:minor root mount-point options [tags] - type source ..."
    for (const std::string& line : lines) {
        std::istringstream fields(line);
        std::string id, parent, numbers;
        fields >> id >> parent >> numbers;
        if (numbers != device) continue;
        // The number of optional tags varies, so the type is found after the lone dash and not by
        // counting fields. In "40 25 0:52 / /mnt rw shared:3 - fuse.sshfs host:/d rw" it is
        // "fuse.sshfs". Spaces inside mount points are escaped in this table, so they cannot form
        // the separator.
        const std::size_t separator = line.find(" - ");
        if (separator == std::string::npos) return {};
        std::istringstream rest(line.substr(separator + 3));
        std::string type;
        rest >> type;
        return fromUtf8(type.c_str());
    }
    return {};
}

bool isNetworkPath(const std::wstring& path) {
    // Decided from the text alone, before any probe, so no file system call is made for such a
    // path.
    if (path.starts_with(L"//")) return true;
    FileSystemTypeProbe probe;
    {
        std::lock_guard lock(probeMutex);
        probe = installedProbe;
    }
    // The path may be a folder yet to be made, so the file system that would hold it is asked
    // about.
    const std::wstring existing = nearestExisting(path);
    FileSystemType type;
    // An unreadable type counts as local. A FUSE mount whose type is missing from the table goes
    // the other way: its empty name is not "fuseblk", so it counts as network.
    if (!(probe ? probe(existing, type) : statfsType(existing, type))) return false;
    if (type.magic == kFuse) return isNetworkFuseMount(type.mountType);
    for (std::uint64_t network : kNetworkFileSystems) {
        if (type.magic == network) return true;
    }
    return false;
}

}  // namespace platform
