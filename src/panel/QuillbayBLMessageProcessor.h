#pragma once

#include <string>

#include "applet/ProcessMessageManager.h"

// The panel's processor and the owner of all panel state; one instance for
// the life of the library.
class QuillbayBLMessageProcessor : public ProcessMessageManager {
public:
    QuillbayBLMessageProcessor();
    ~QuillbayBLMessageProcessor() override;

    static QuillbayBLMessageProcessor* GetInstance();
    // Replaces the instance with a fresh one, so each test starts from a new
    // processor. Not for use while other threads hold the old instance.
    static void ResetInstanceForTesting();

    int initialize(const std::wstring& initXml, const HostContext* context) override;

    template <typename Derived>
    static void RegisterPayloadHandler(const std::wstring& name,
                                       HandlerResult& (Derived::*handler)(HandlerResult&,
                                                                          const std::wstring&)) {
        storePayloadHandler(name, handler);
    }
    template <typename Derived>
    static void RegisterRequestHandler(const std::wstring& name,
                                       HandlerResult& (Derived::*handler)(HandlerResult&,
                                                                          const MessageRequest&)) {
        storeRequestHandler(name, handler);
    }
};
