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
// and read by dispatch; mutex is taken shared to read, exclusive to write,
// and never held across a handler or a send.
struct HandlerTables {
    std::shared_mutex mutex;
    std::map<std::wstring, PayloadHandler> payloadHandlers;
    std::map<std::wstring, RequestHandler> requestHandlers;
};
// The one table of the process, made on first use. Any thread.
HandlerTables& handlerTables();

// The processors of the applet instances, by instance id. Every operation
// may be called from any thread; each holds mutex_ only for the map access.
class ProcessorRegistry {
  public:
    // Takes ownership; a processor already under the id is destroyed, under
    // mutex_, so its destructor must not call the registry.
    void add(const std::wstring& instanceId, std::unique_ptr<ProcessMessageManager> processor);
    // The processor under the id, nullptr when there is none. The pointer
    // stays valid until destroyAll, which only finalize calls.
    ProcessMessageManager* find(const std::wstring& instanceId);
    // Empties the table, then destroys the processors outside the lock, so a
    // destructor may still call find (and gets nullptr).
    void destroyAll();
    // True when no processor is registered.
    bool empty();

  private:
    platform::Mutex mutex_;
    std::map<std::wstring, std::unique_ptr<ProcessMessageManager>> processors_ GUARDED_BY(mutex_);
};
// The one registry of the process, made on first use. Any thread.
ProcessorRegistry& processorRegistry();

// The base of the module's message processors: the applet's identity, the
// host callbacks, dispatch, and every way of sending a message.
//
// Threads: initialize and finalize come from the host's loading thread, one
// at a time, with no message in flight; everything else may be called from
// any thread at once. The identity fields below are written by initialize
// only and read-only afterwards.
//
// Sends: every send fills in the sender (this applet's id, version and
// instance id where the request leaves them empty), hands the request to the
// host's send callback on the calling thread and copies the host's answer
// into reply, releasing the host's text. reply is cleared first and stays
// empty when there is no callback yet (before initialize) or the host
// answers nothing. A synchronous send blocks until the target has handled
// the message, so no caller may hold a lock that a handler takes (see the
// lock order on the processor). An asynchronous one (the ...Async variants,
// isAsync set) returns once the host has taken it; its reply is what the host
// answers at once, never the target's answer.
class ProcessMessageManager {
  public:
    ProcessMessageManager() = default;
    ProcessMessageManager(const ProcessMessageManager&) = delete;
    ProcessMessageManager& operator=(const ProcessMessageManager&) = delete;
    virtual ~ProcessMessageManager();

    // Takes the host's callbacks from context (kept as they are when it is
    // null) and the applet's identity from the init document (fields left
    // empty when it does not parse). Returns 1; a derived processor returns
    // its own result.
    virtual int initialize(const std::wstring& initXml, const HostContext* context);
    // Destroys every registered processor, this one too when it is
    // registered (the caller must not touch it afterwards); returns 0.
    virtual int finalize(const std::wstring& argument);
    // Runs the handler registered under messageName, the payload kind first,
    // and copies its answer into result. False, with result untouched and a
    // warning logged, when no handler has the name. What a handler throws
    // passes through.
    virtual bool dispatch(const std::wstring& messageName, const std::wstring& payload,
                          HandlerResult& result, const MessageRequest& request);
    // Where the host's send callback is kept; never null.
    virtual HostSendCallback* getSendCallbackSlot();
    // Sends the request as it stands (sender filled in, see above); the
    // variants below build one and come here.
    virtual void send(std::wstring& reply, MessageRequest& request);
    // To the hub itself ("Core"), waiting for its answer.
    virtual void sendToCore(std::wstring& reply, const std::wstring& name,
                            const std::wstring& payload);
    // To the hub itself, queued.
    virtual void sendToCoreAsync(std::wstring& reply, const std::wstring& name,
                                 const std::wstring& payload);
    // To the container this applet runs in, waiting for its answer.
    virtual void sendToContainer(std::wstring& reply, const std::wstring& name,
                                 const std::wstring& payload);
    // To the container, queued.
    virtual void sendToContainerAsync(std::wstring& reply, const std::wstring& name,
                                      const std::wstring& payload);
    // To the applet of that id and version, waiting for its answer.
    virtual void sendToApplet(std::wstring& reply, const std::wstring& targetId,
                              const std::wstring& targetVersion, const std::wstring& name,
                              const std::wstring& payload);
    // To the applet of that id and version, queued.
    virtual void sendToAppletAsync(std::wstring& reply, const std::wstring& targetId,
                                   const std::wstring& targetVersion, const std::wstring& name,
                                   const std::wstring& payload);
    // To the related applet (this one's UI or logic counterpart), as an
    // applet message, queued when isAsync.
    virtual void sendToRelatedApplet(std::wstring& reply, const std::wstring& name,
                                     const std::wstring& payload, bool isAsync);
    // Sends a copy of the request addressed to the related applet. The
    // relation is asked of the hub ("GetAppletRelation", a synchronous send)
    // the first time and kept once known; while the hub names none, the
    // request goes out with an empty target and the next call asks again.
    virtual void sendRequestToRelatedApplet(std::wstring& reply, const MessageRequest& request);
    // The host's reserved entry; returns 0.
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

    struct AppletRelation {
        std::wstring name;
        std::wstring version;
    };
    // The related applet as known so far: both empty until the hub has named
    // one. Any thread.
    AppletRelation relation() const;
    // Takes the relation as if the hub had named it, so that no send asks for
    // it. Any thread.
    void setRelation(const std::wstring& name, const std::wstring& version);

  protected:
    // Stores name to handler, replacing an earlier entry of the same name.
    // Any thread; a dispatch running at the time sees the old or the new one.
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
    mutable platform::Mutex relationMutex_;
    // The related applet, learnt on the first send to it.
    std::wstring relativeName GUARDED_BY(relationMutex_);
    std::wstring relativeVersion GUARDED_BY(relationMutex_);
};
