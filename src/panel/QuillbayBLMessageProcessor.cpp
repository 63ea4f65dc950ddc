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
    if (signInEvent) {
        QUIBEvents::DestroyEvent(signInEvent);
        signInEvent.reset();
    }
}

QuillbayBLMessageProcessor* QuillbayBLMessageProcessor::GetInstance() {
    panel_detail::InstanceHolder& h = panel_detail::holder();
    std::lock_guard lock(h.mutex);
    return h.instance.get();
}
