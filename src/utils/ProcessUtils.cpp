#include "utils/ProcessUtils.h"

#include "platform/Platform.h"
#include "platform/Threads.h"
#include "utils/FileUtils.h"
#include "utils/StringUtils.h"

namespace {

// Path letters compare without case; only A to Z are folded.
std::wstring lowerAscii(std::wstring text) {
    for (wchar_t& c : text) {
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return text;
}

std::shared_ptr<HandleScanContext> makeContext(const platform::SystemHandleList& handles,
                                               platform::HandlePathFunction pathFunction,
                                               std::size_t firstIndex) {
    auto context = std::make_shared<HandleScanContext>();
    context->handles = &handles;
    context->handleCount = handles.size();
    context->pathFunction = pathFunction;
    context->nextIndex = static_cast<std::uint32_t>(firstIndex);
    return context;
}

// Lets a worker go without stopping it: a thread stopped from outside could
// die holding the heap's or the loader's lock and take the host down later.
void abandonWorker(HandleScanContext& context, platform::Thread& worker) {
    {
        std::lock_guard lock(context.entryMutex);
        context.abandoned = true;
    }
    context.startEvent.set();  // a worker still waiting for work sees it and leaves
    worker.abandon();
}

}  // namespace

namespace ProcessUtils {

std::uint32_t handlePathWorker(const std::shared_ptr<HandleScanContext>& contextReference) {
    HandleScanContext& context = *contextReference;
    for (;;) {
        {
            std::lock_guard lock(context.entryMutex);
            if (context.abandoned || context.nextIndex >= context.handleCount) break;
        }
        // Waiting for work has no limit; the scanning thread bounds its own waits.
        while (!context.startEvent.waitReal(60000)) {
        }
        platform::HandleEntry entry;
        {
            std::lock_guard lock(context.entryMutex);
            if (context.abandoned) break;
            entry = (*context.handles)[context.nextIndex];
            ++context.nextIndex;
        }
        context.resolved = false;
        std::string resolved;
        if (context.pathFunction(entry, resolved)) {
            StringUtils::utf8ToNative(resolved, context.buffer);
            context.resolved = true;
        }
        context.doneEvent.set();
    }
    return 0;
}

bool scanHandlesForPath(const std::wstring& path, ProcessPathMap& result,
                        const platform::SystemHandleList& handles) {
    const std::wstring keptPath = lowerAscii(path);
    const platform::HandlePathFunction pathFunction = platform::handlePathFunction();
    if (pathFunction == nullptr) return false;

    std::shared_ptr<HandleScanContext> context;
    platform::Thread worker;
    bool ranToEnd = true;
    std::size_t index = 0;
    while (index < handles.size()) {
        if (!worker.running()) {
            context = makeContext(handles, pathFunction, index);
            if (!worker.start([context] { handlePathWorker(context); })) {
                ranToEnd = false;
                break;
            }
        }
        context->doneEvent.reset();
        context->startEvent.set();
        const bool done = platform::clock().waitFor(context->doneEvent, kHandleResolveLimitMs);
        const platform::HandleEntry entry = handles[index];
        ++index;  // a handle that hung is skipped
        if (!done) {
            abandonWorker(*context, worker);
            continue;
        }
        if (!context->resolved) continue;

        const std::wstring& resolved = context->buffer;
        if (resolved.size() < keptPath.size() ||
            lowerAscii(resolved.substr(0, keptPath.size())) != keptPath) {
            continue;  // no separator is required after the path: "Folder (1)" matches "Folder"
        }
        std::string image;
        if (!platform::processImagePath(entry.processId, image)) continue;
        result.emplace(resolved, FileUtils::fileNamePart(StringUtils::fromUTF8String(image)));
    }
    if (worker.running() && !worker.waitForExit(kWorkerExitLimitMs)) {
        abandonWorker(*context, worker);
    }
    return ranToEnd;
}

bool scanModulesForPath(const std::wstring& path, ProcessPathMap& result) {
    const std::wstring loweredPath = lowerAscii(path);
    for (const int processId : platform::listProcessIds()) {
        std::vector<std::string> modules;
        if (!platform::listProcessModules(processId, modules)) continue;
        std::wstring imagePath;
        bool imageRead = false;
        for (const auto& module : modules) {
            const std::wstring loweredModule = lowerAscii(StringUtils::fromUTF8String(module));
            std::wstring key;
            if (loweredModule == loweredPath) {
                key = FileUtils::fileNamePart(loweredPath);
            } else {
                // Anywhere in the name, and with no separator required after it.
                const std::size_t found = loweredModule.find(loweredPath);
                if (found == std::wstring::npos) continue;
                key = loweredModule.substr(found + loweredPath.size());
            }
            if (!imageRead) {
                std::string image;
                if (!platform::processImagePath(processId, image)) break;
                imagePath = StringUtils::fromUTF8String(image);
                imageRead = true;
            }
            result.emplace(std::move(key), imagePath);
        }
    }
    return true;
}

bool findProcessesUsingPath(const std::wstring& path, ProcessPathMap& result) {
    platform::SystemHandleList handles;
    if (!platform::querySystemHandles(handles)) return false;
    scanHandlesForPath(path, result, handles);
    handles.clear();

    ProcessPathMap modules;
    scanModulesForPath(path, modules);
    for (const auto& [file, image] : modules) result.emplace(file, FileUtils::fileNamePart(image));
    return true;
}

}  // namespace ProcessUtils
