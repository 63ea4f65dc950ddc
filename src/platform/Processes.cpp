#include "platform/Processes.h"

#include <dirent.h>
#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <unordered_set>

namespace platform {

namespace {

std::mutex rootMutex;
std::string processTableRoot = "/proc";

std::string root() {
    std::lock_guard lock(rootMutex);
    return processTableRoot;
}

std::atomic<HandlePathFunction> installedResolver{nullptr};

// A directory entry that is a plain decimal number (a process id or a descriptor).
bool parseNumber(const char* name, int& value) {
    if (*name == '\0') return false;
    long result = 0;
    for (const char* p = name; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        result = result * 10 + (*p - '0');
        if (result > INT_MAX) return false;
    }
    value = static_cast<int>(result);
    return true;
}

template <typename Visit>
bool forEachNumberedEntry(const std::string& folder, Visit visit) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return false;
    while (const dirent* entry = readdir(dir)) {
        int number;
        if (parseNumber(entry->d_name, number)) visit(number);
    }
    closedir(dir);
    return true;
}

bool readLink(const std::string& link, std::string& target) {
    char buffer[PATH_MAX];
    const ssize_t length = readlink(link.c_str(), buffer, sizeof buffer);
    // A full buffer may hold a truncated path: treat it as unreadable.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) return false;
    target.assign(buffer, static_cast<std::size_t>(length));
    return true;
}

std::string processFolder(int processId) { return root() + "/" + std::to_string(processId); }

}  // namespace

bool querySystemHandles(SystemHandleList& out) {
    std::vector<int> processes;
    if (!forEachNumberedEntry(root(), [&](int pid) { processes.push_back(pid); })) return false;
    SystemHandleList handles;
    for (const int pid : processes) {
        forEachNumberedEntry(processFolder(pid) + "/fd", [&](int fd) {
            handles.push_back(HandleEntry{pid, fd});
        });
    }
    out = std::move(handles);
    return true;
}

bool resolveHandlePath(const HandleEntry& entry, std::string& path) {
    std::string target;
    if (!readLink(processFolder(entry.processId) + "/fd/" + std::to_string(entry.handle), target)) {
        return false;
    }
    // Sockets, pipes and anonymous objects read as "socket:[...]" and the like.
    if (target.empty() || target.front() != '/') return false;
    path = std::move(target);
    return true;
}

HandlePathFunction handlePathFunction() {
    const HandlePathFunction installed = installedResolver.load(std::memory_order_acquire);
    return installed ? installed : &resolveHandlePath;
}

void setHandlePathFunction(HandlePathFunction function) {
    installedResolver.store(function, std::memory_order_release);
}

std::vector<int> listProcessIds() {
    std::vector<int> processes;
    forEachNumberedEntry(root(), [&](int pid) { processes.push_back(pid); });
    return processes;
}

bool processImagePath(int processId, std::string& path) {
    std::string target;
    if (!readLink(processFolder(processId) + "/exe", target) || target.empty()) return false;
    path = std::move(target);
    return true;
}

bool listProcessModules(int processId, std::vector<std::string>& modules) {
    std::ifstream maps(processFolder(processId) + "/maps");
    if (!maps) return false;
    std::vector<std::string> found;
    std::unordered_set<std::string> seen;
    std::string line;
    while (std::getline(maps, line)) {
        // address perms offset device inode [path]; the path may hold spaces.
        std::size_t position = 0;
        for (int field = 0; field < 5 && position != std::string::npos; ++field) {
            position = line.find_first_not_of(' ', position);
            if (position != std::string::npos) position = line.find(' ', position);
        }
        if (position == std::string::npos) continue;
        position = line.find_first_not_of(' ', position);
        if (position == std::string::npos || line[position] != '/')
            continue;  // [heap], [stack], ...
        std::string file = line.substr(position);
        if (seen.insert(file).second) found.push_back(std::move(file));
    }
    // An unreadable maps file (inspection refused) opens but yields nothing.
    if (maps.bad()) return false;
    modules = std::move(found);
    return true;
}

int currentProcessId() { return static_cast<int>(getpid()); }

void setProcessTableRoot(const std::string& newRoot) {
    std::lock_guard lock(rootMutex);
    processTableRoot = newRoot.empty() ? std::string("/proc") : newRoot;
}

}  // namespace platform
