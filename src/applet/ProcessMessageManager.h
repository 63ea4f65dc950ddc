#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "applet/HostRecords.h"
#include "applet/MessageRequest.h"
#include "platform/ThreadSafety.h"

class ProcessMessageManager;

// Handlers are member functions of the processor.
using PayloadHandler = HandlerResult& (ProcessMessageManager::*)(HandlerResult&,
                                                                 const std::wstring&);
using RequestHandler = HandlerResult& (ProcessMessageManager::*)(HandlerResult&,
                                                                 const MessageRequest&);

// The process-wide tables: message name to handler, and target instance id
// to processor. The handler maps are filled while a processor initialises
// and read by dispatch.
struct HandlerTables {
    std::shared_mutex mutex;
    std::map<std::wstring, PayloadHandler> payloadHandlers;
    std::map<std::wstring, RequestHandler> requestHandlers;
};
HandlerTables& handlerTables();

class ProcessorRegistry {
  public:
    // Takes ownership.
    void add(const std::wstring& instanceId, std::unique_ptr<ProcessMessageManager> processor);
    ProcessMessageManager* find(const std::wstring& instanceId);
    void destroyAll();
    bool empty();

  private:
    platform::Mutex mutex_;
    std::map<std::wstring, std::unique_ptr<ProcessMessageManager>> processors_ GUARDED_BY(mutex_);
};
ProcessorRegistry& processorRegistry();

// The base of the module's message processors: the applet's identity, the
// host callbacks, dispatch, and every way of sending a message.
class ProcessMessageManager {
  public:
    ProcessMessageManager() = default;
    ProcessMessageManager(const ProcessMessageManager&) = delete;
    ProcessMessageManager& operator=(const ProcessMessageManager&) = delete;
    virtual ~ProcessMessageManager();

    virtual int initialize(const std::wstring& initXml, const HostContext* context);
    virtual int finalize(const std::wstring& argument);
    virtual bool dispatch(const std::wstring& messageName, const std::wstring& payload,
                          HandlerResult& result, const MessageRequest& request);
    virtual HostSendCallback* getSendCallbackSlot();
    virtual void send(std::wstring& reply, MessageRequest& request);
    virtual void sendToCore(std::wstring& reply, const std::wstring& name,
                            const std::wstring& payload);
    virtual void sendToCoreAsync(std::wstring& reply, const std::wstring& name,
                                 const std::wstring& payload);
    virtual void sendToContainer(std::wstring& reply, const std::wstring& name,
                                 const std::wstring& payload);
    virtual void sendToContainerAsync(std::wstring& reply, const std::wstring& name,
                                      const std::wstring& payload);
    virtual void sendToApplet(std::wstring& reply, const std::wstring& targetId,
                              const std::wstring& targetVersion, const std::wstring& name,
                              const std::wstring& payload);
    virtual void sendToAppletAsync(std::wstring& reply, const std::wstring& targetId,
                                   const std::wstring& targetVersion, const std::wstring& name,
                                   const std::wstring& payload);
    virtual void sendToRelatedApplet(std::wstring& reply, const std::wstring& name,
                                     const std::wstring& payload, bool isAsync);
    virtual void sendRequestToRelatedApplet(std::wstring& reply, const MessageRequest& request);
    virtual int reserved();

    bool isHighDPI = false;
    std::wstring appletID;
    std::wstring appletVersion;
    std::wstring appletInstanceID;
    std::wstring appletDIR;
    HostSendCallback sendCallback = nullptr;
    HostLogFunction logCallback = nullptr;
    void* hostContextExtra1 = nullptr;
    void* hostContextExtra2 = nullptr;
    std::wstring relativeName GUARDED_BY(relationMutex_);
    std::wstring relativeVersion GUARDED_BY(relationMutex_);

  protected:
    // Stores name to handler, replacing an earlier entry of the same name.
    template <typename Derived>
    static void storePayloadHandler(const std::wstring& name,
                                    HandlerResult& (Derived::*handler)(HandlerResult&,
                                                                       const std::wstring&)) {
        HandlerTables& tables = handlerTables();
        std::unique_lock lock(tables.mutex);
        tables.payloadHandlers[name] = static_cast<PayloadHandler>(handler);
    }
    template <typename Derived>
    static void storeRequestHandler(const std::wstring& name,
                                    HandlerResult& (Derived::*handler)(HandlerResult&,
                                                                       const MessageRequest&)) {
        HandlerTables& tables = handlerTables();
        std::unique_lock lock(tables.mutex);
        tables.requestHandlers[name] = static_cast<RequestHandler>(handler);
    }

  private:
    void sendVariant(std::wstring& reply, const wchar_t* kind, const std::wstring* targetId,
                     const std::wstring* targetVersion, const std::wstring& name,
                     const std::wstring& payload, bool isAsync);
    platform::Mutex relationMutex_;
};
