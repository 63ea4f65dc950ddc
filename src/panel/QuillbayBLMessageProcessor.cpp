#include "panel/QuillbayBLMessageProcessor.h"

#include <memory>
#include <mutex>

namespace {
struct InstanceHolder {
    std::mutex mutex;
    std::unique_ptr<QuillbayBLMessageProcessor> instance = std::make_unique<QuillbayBLMessageProcessor>();
};

InstanceHolder& holder() {
    // A function-local static: constructed once, thread-safely, on first use
    // and destroyed when the library is unloaded.
    static InstanceHolder h;
    return h;
}
}  // namespace

QuillbayBLMessageProcessor::QuillbayBLMessageProcessor() = default;

QuillbayBLMessageProcessor::~QuillbayBLMessageProcessor() = default;

QuillbayBLMessageProcessor* QuillbayBLMessageProcessor::GetInstance() {
    InstanceHolder& h = holder();
    std::lock_guard lock(h.mutex);
    return h.instance.get();
}

void QuillbayBLMessageProcessor::ResetInstanceForTesting() {
    InstanceHolder& h = holder();
    std::unique_ptr<QuillbayBLMessageProcessor> fresh = std::make_unique<QuillbayBLMessageProcessor>();
    std::lock_guard lock(h.mutex);
    h.instance.swap(fresh);
}

int QuillbayBLMessageProcessor::initialize(const std::wstring& initXml, const HostContext* context) {
    return ProcessMessageManager::initialize(initXml, context);
}
