/*
 * Keeps a mutex-guarded list of planted failures for file calls to consult before they touch the
 * system. Planting appends an entry and raises an atomic flag; taking finds the first entry whose
 * operation and trimmed path match, counts it down and stores its error as the last error. The
 * flag changes only under the mutex, so it stays in step with the list.
 */
#include "platform/FileFaults.h"

#include <atomic>
#include <list>
#include <mutex>

#include "platform/Platform.h"

namespace platform {

namespace {

struct Fault {
    FileOperation operation;
    std::wstring path;
    int error;
    int remaining;
};

std::mutex faultMutex;
std::list<Fault> faults;
// Lets the common case (no fault planted) skip the lock.
std::atomic<bool> anyFault{false};

std::wstring withoutTrailingSeparators(const std::wstring& path) {
    std::wstring result = path;
    while (result.size() > 1 && result.back() == kPathSeparator) result.pop_back();
    return result;
}

}  // namespace

void injectFileFault(FileOperation operation, const std::wstring& path, int windowsError,
                     int count) {
    if (count <= 0) return;
    std::lock_guard lock(faultMutex);
    faults.push_back({operation, withoutTrailingSeparators(path), windowsError, count});
    anyFault.store(true, std::memory_order_release);
}

void clearFileFaults() {
    std::lock_guard lock(faultMutex);
    faults.clear();
    anyFault.store(false, std::memory_order_release);
}

bool takeFileFault(FileOperation operation, const std::wstring& path) {
    if (!anyFault.load(std::memory_order_acquire)) return false;
    const std::wstring key = withoutTrailingSeparators(path);
    std::lock_guard lock(faultMutex);
    for (auto it = faults.begin(); it != faults.end(); ++it) {
        if (it->operation != operation || it->path != key) continue;
        const int error = it->error;
        // A fault planted with count 2 fails two matching calls and is then erased. The error was
        // copied out first because the entry may be gone after this line.
        if (--it->remaining == 0) faults.erase(it);
        if (faults.empty()) anyFault.store(false, std::memory_order_release);
        setLastError(error);
        return true;
    }
    return false;
}

}  // namespace platform
