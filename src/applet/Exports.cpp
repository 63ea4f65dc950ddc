// The three functions the hub calls. No exception may leave them: one that
// crossed an extern "C" boundary would end the host process.

#include <cstring>
#include <exception>
#include <memory>
#include <new>

#include "applet/HostRecords.h"
#include "applet/Logging.h"
#include "applet/MessageRequest.h"
#include "panel/QuillbayBLMessageProcessor.h"

#define QUILLBAY_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr const wchar_t* kEmptyReply = L"";

bool ReleaseReply(const wchar_t* reply) {
    delete[] reply;
    return true;
}

void logEscaped(const char* where, const char* what) {
    hostLog(kLogSevere, L"", L"", L"Caught exception in %s: %s", where, what);
}

}  // namespace

QUILLBAY_EXPORT int initialize(const wchar_t* initXml, const HostContext* context) {
    if (initXml == nullptr || context == nullptr) return 0;
    try {
        HostLogCallback.store(context->logCallback, std::memory_order_release);
        hostLog(kLogInfo, L"", L"", L"Initialize called: %ls", initXml);
        return QuillbayBLMessageProcessor::StartInstance()->initialize(initXml, context);
    } catch (const std::exception& e) {
        logEscaped("initialize", e.what());
    } catch (...) {
        logEscaped("initialize", "unknown exception");
    }
    return 0;
}

QUILLBAY_EXPORT const wchar_t* processMessage(const HostMessage* message,
                                              ReleaseFunction* releaseSlot) {
    if (message == nullptr || message->targetKind == nullptr || message->targetId == nullptr ||
        message->targetVersion == nullptr || message->targetInstanceId == nullptr ||
        message->senderId == nullptr || message->senderVersion == nullptr ||
        message->senderInstanceId == nullptr || message->messageName == nullptr ||
        message->payload == nullptr) {
        return Status::kInvalidArguments;
    }
    try {
        PooledRequest request;
        request->assign(*message);
        HandlerResult result;
        ProcessMessageManager* processor = processorRegistry().find(request->targetInstanceId);
        // Held to the end of the call, so that a finalize meanwhile does not
        // free it under the handler.
        std::shared_ptr<QuillbayBLMessageProcessor> panel;
        if (processor == nullptr) {
            panel = QuillbayBLMessageProcessor::SharedInstance();
            processor = panel.get();
        }
        if (processor == nullptr) {
            // Finalized, not initialized again: no session to act for.
            hostLog(kLogWarning, L"", L"", L"WARN: %ls message after finalize is not handled",
                    request->messageName);
        } else {
            processor->dispatch(request->messageName, request->payload, result, *request);
        }
        if (releaseSlot) *releaseSlot = nullptr;
        if (result.status != nullptr) return result.status;
        if (result.text.empty()) return kEmptyReply;
        auto* copy = new wchar_t[result.text.size() + 1];
        std::memcpy(copy, result.text.c_str(), (result.text.size() + 1) * sizeof(wchar_t));
        if (releaseSlot) {
            *releaseSlot = &ReleaseReply;
        }
        return copy;
    } catch (const std::exception& e) {
        logEscaped("processMessage", e.what());
    } catch (...) {
        logEscaped("processMessage", "unknown exception");
    }
    if (releaseSlot) *releaseSlot = nullptr;
    return Status::kFailure;
}

QUILLBAY_EXPORT int finalize(const wchar_t* argument) {
    if (argument == nullptr) return 0;
    try {
        hostLog(kLogInfo, L"", L"", L"Finalize called: %ls", argument);
        int result = 0;
        if (std::shared_ptr<QuillbayBLMessageProcessor> panel =
                QuillbayBLMessageProcessor::SharedInstance()) {
            result = panel->finalize(argument);
        } else {
            processorRegistry().destroyAll();
        }
        // The session ends with the hub's finalize: a later initialize
        // starts from a fresh processor, as the first one did.
        QuillbayBLMessageProcessor::EndInstance();
        return result;
    } catch (const std::exception& e) {
        logEscaped("finalize", e.what());
    } catch (...) {
        logEscaped("finalize", "unknown exception");
    }
    return 0;
}
