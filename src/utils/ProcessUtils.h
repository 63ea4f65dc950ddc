#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/Clock.h"
#include "platform/Processes.h"

// File (or, from the module scan, its part below the folder) to the name of
// the process image that holds it. Equal keys are all kept, in the order found.
using ProcessPathMap = std::multimap<std::wstring, std::wstring>;

// What a handle scan shares with its worker thread. The worker takes the
// entry at nextIndex after each start signal, resolves it into buffer and
// resolved, and signals done; the scanning thread reads them only after the
// done signal. A worker that misses its time limit is abandoned: it keeps this
// context alive through its own reference and leaves as soon as its call
// returns, while the scan goes on with a fresh context and worker.
struct HandleScanContext {
    const platform::SystemHandleList* handles = nullptr;
    std::size_t handleCount = 0;
    platform::HandlePathFunction pathFunction = nullptr;
    std::wstring buffer;
    platform::Event startEvent;
    platform::Event doneEvent;
    bool resolved = false;
    std::uint32_t nextIndex = 0;
    // Guards the taking of an entry against abandonment, so that an
    // abandoned worker never touches the handle list again.
    std::mutex entryMutex;
    bool abandoned = false;
};

namespace ProcessUtils {

// The longest a single handle may take to resolve, and the longest the scan
// waits for its worker to end.
inline constexpr std::int64_t kHandleResolveLimitMs = 250;
inline constexpr std::int64_t kWorkerExitLimitMs = 1000;

// Adds every open file under the path (prefix match, letters compared without
// case) and every module loaded from under it, with the process image names.
// False when the system's handles cannot be listed; the map is then unchanged.
// The handle scan's waits run on the installed clock: under a manual clock
// that moves by itself they end at once, so a test that needs the handles
// found keeps the real clock (the module scan does not wait).
bool findProcessesUsingPath(const std::wstring& path, ProcessPathMap& result);
// Adds (resolved path, image file name) for each handle whose path begins
// with the given one. False when the scan could not run to its end.
bool scanHandlesForPath(const std::wstring& path, ProcessPathMap& result,
                        const platform::SystemHandleList& handles);
// The worker thread's body; answers 0.
std::uint32_t handlePathWorker(const std::shared_ptr<HandleScanContext>& context);
// Adds (lower-case key, full image path) for each module whose lower-case
// path contains the lower-case given path. Always true.
bool scanModulesForPath(const std::wstring& path, ProcessPathMap& result);

}  // namespace ProcessUtils
