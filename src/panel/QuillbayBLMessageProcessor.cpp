#include "panel/QuillbayBLMessageProcessor.h"

#include <memory>
#include <mutex>

#include "applet/CmdCtrClient.h"
#include "applet/ContainerClient.h"
#include "applet/K4ConfigClient.h"
#include "data/FileSyncDataManager.h"

namespace {
struct InstanceHolder {
    std::mutex mutex;
    std::unique_ptr<QuillbayBLMessageProcessor> instance =
        std::make_unique<QuillbayBLMessageProcessor>();
};

InstanceHolder& holder() {
    // A function-local static: constructed once, thread-safely, on first use
    // and destroyed when the library is unloaded.
    static InstanceHolder h;
    return h;
}
}  // namespace

QuillbayBLMessageProcessor::QuillbayBLMessageProcessor()
    : fileEventTypes{{L"create", 0}, {L"delete", 1}, {L"move", 2}, {L"overwrite", 3}} {}

QuillbayBLMessageProcessor::~QuillbayBLMessageProcessor() {
    // Clients first, then the database, then the configuration client; the
    // locks and the embedded state go with the members.
    nativeContainerClient.reset();
    blContainerClient.reset();
    cmdCtrClient.reset();
    trayClient.reset();
    dataManager.reset();
    hubConfigClient.reset();
    if (signInEvent) {
        QUIBEvents::DestroyEvent(signInEvent);
        signInEvent.reset();
    }
}

QuillbayBLMessageProcessor* QuillbayBLMessageProcessor::GetInstance() {
    InstanceHolder& h = holder();
    std::lock_guard lock(h.mutex);
    return h.instance.get();
}

void QuillbayBLMessageProcessor::ResetInstanceForTesting() {
    InstanceHolder& h = holder();
    std::unique_ptr<QuillbayBLMessageProcessor> fresh =
        std::make_unique<QuillbayBLMessageProcessor>();
    std::lock_guard lock(h.mutex);
    h.instance.swap(fresh);
}
