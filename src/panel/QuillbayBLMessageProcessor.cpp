#include "panel/QuillbayBLMessageProcessor.h"

#include <memory>
#include <mutex>

#include "applet/AppletIds.h"
#include "applet/CmdCtrClient.h"
#include "applet/ContainerClient.h"
#include "applet/K4ConfigClient.h"
#include "data/FileSyncDataManager.h"
#include "panel/ProcessorInstance.h"

QuillbayBLMessageProcessor::QuillbayBLMessageProcessor()
    : fileEventTypes{{L"create", 0}, {L"delete", 1}, {L"move", 2}, {L"overwrite", 3}},
      viewPublisher([this](const std::wstring& name, const std::wstring& payload) {
          std::wstring reply;
          sendToAppletAsync(reply, kQuillbayUIId, kQuillbayUIVersion, name, payload);
      }) {}

QuillbayBLMessageProcessor::~QuillbayBLMessageProcessor() {
    // Clients first, then the database, then the configuration client; the
    // locks and the embedded state go with the members.
    nativeContainerClient.reset();
    blContainerClient.reset();
    cmdCtrClient.reset();
    trayClient.reset();
    dataManager.reset();
    hubConfigClient.reset();
}

QuillbayBLMessageProcessor* QuillbayBLMessageProcessor::GetInstance() {
    panel_detail::InstanceHolder& h = panel_detail::holder();
    std::lock_guard lock(h.mutex);
    return h.instance.get();
}

std::shared_ptr<QuillbayBLMessageProcessor> QuillbayBLMessageProcessor::SharedInstance() {
    panel_detail::InstanceHolder& h = panel_detail::holder();
    std::lock_guard lock(h.mutex);
    return h.instance;
}

std::shared_ptr<QuillbayBLMessageProcessor> QuillbayBLMessageProcessor::StartInstance() {
    panel_detail::InstanceHolder& h = panel_detail::holder();
    std::lock_guard lock(h.mutex);
    // The library stays loaded when the hub reloads the panel, and with it
    // this holder: only a new processor brings every flag and map of the
    // session back to its start.
    if (!h.instance) h.instance = std::make_shared<QuillbayBLMessageProcessor>();
    return h.instance;
}

void QuillbayBLMessageProcessor::EndInstance() {
    panel_detail::InstanceHolder& h = panel_detail::holder();
    std::shared_ptr<QuillbayBLMessageProcessor> ended;
    {
        std::lock_guard lock(h.mutex);
        ended.swap(h.instance);
    }
    // Destroyed here, outside the lock, unless a message still running holds
    // it; then it goes when that message is done.
}
