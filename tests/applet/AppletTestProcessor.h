#pragma once

// A processor of the tests' own, registered under an instance id of its own,
// so that messages addressed to that instance reach its handlers; and the
// fixture that puts it in place behind the stand-in hub.

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "applet/MessageRequest.h"
#include "applet/ProcessMessageManager.h"
#include "host/HubTest.h"
#include "panel/QuillbayBLMessageProcessor.h"

class AppletTestProcessor : public QuillbayBLMessageProcessor {
  public:
    static constexpr const wchar_t* kInstanceId = L"applet-test-instance";

    ~AppletTestProcessor() override { destroyed.fetch_add(1); }

    // The names the handlers are registered under. Unlike the panel's, they
    // exist in the tests only.
    static void registerHandlers() {
        RegisterPayloadHandler<AppletTestProcessor>(L"Test.Payload",
                                                    &AppletTestProcessor::onPayload);
        RegisterRequestHandler<AppletTestProcessor>(L"Test.Request",
                                                    &AppletTestProcessor::onRequest);
        RegisterPayloadHandler<AppletTestProcessor>(L"Test.Both",
                                                    &AppletTestProcessor::onBothPayload);
        RegisterRequestHandler<AppletTestProcessor>(L"Test.Both",
                                                    &AppletTestProcessor::onBothRequest);
        RegisterPayloadHandler<AppletTestProcessor>(L"Test.Throw", &AppletTestProcessor::onThrow);
        RegisterPayloadHandler<AppletTestProcessor>(L"Test.Echo", &AppletTestProcessor::onEcho);
    }

    // What the payload and request handlers answer.
    void answer(const std::wstring& text, const wchar_t* status) {
        std::lock_guard lock(mutex_);
        answerText_ = text;
        answerStatus_ = status;
    }
    std::vector<std::wstring> payloads() {
        std::lock_guard lock(mutex_);
        return payloads_;
    }
    std::vector<MessageRequest> requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }

    HandlerResult& onPayload(HandlerResult& result, const std::wstring& payload) {
        std::lock_guard lock(mutex_);
        payloads_.push_back(payload);
        result.text = answerText_;
        result.status = answerStatus_;
        return result;
    }
    HandlerResult& onRequest(HandlerResult& result, const MessageRequest& request) {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
        result.text = answerText_;
        result.status = answerStatus_;
        return result;
    }
    HandlerResult& onBothPayload(HandlerResult& result, const std::wstring&) {
        result.text = L"payload map";
        return result;
    }
    HandlerResult& onBothRequest(HandlerResult& result, const MessageRequest&) {
        result.text = L"request map";
        return result;
    }
    HandlerResult& onThrow(HandlerResult& result, const std::wstring&) {
        throw std::runtime_error("handler failed on purpose");
        return result;
    }
    // Asks the container and answers with what it said.
    HandlerResult& onEcho(HandlerResult& result, const std::wstring& payload) {
        sendToContainer(result.text, L"Test.EchoRequest", payload);
        return result;
    }

    static inline std::atomic<int> destroyed{0};

  private:
    std::mutex mutex_;
    std::wstring answerText_;
    const wchar_t* answerStatus_ = nullptr;
    std::vector<std::wstring> payloads_;
    std::vector<MessageRequest> requests_;
};

// The hub fixture with the module initialised through its export and an
// AppletTestProcessor in the registry, its base part initialised (identity
// Quillbay_BL 1.0 applet-test-instance, the hub's callbacks). The records of
// the start-up are cleared.
class AppletTest : public hub::HubTest {
  protected:
    void SetUp() override {
        HubTest::SetUp();
        ASSERT_EQ(initializeModule(), 1);
        AppletTestProcessor::registerHandlers();
        auto owned = std::make_unique<AppletTestProcessor>();
        processor_ = owned.get();
        processorRegistry().add(AppletTestProcessor::kInstanceId, std::move(owned));
        ASSERT_EQ(processor_->ProcessMessageManager::initialize(
                      initXml(AppletTestProcessor::kInstanceId), hub().context()),
                  1);
        hub().clearRecords();
    }

    // A message for the test processor, as the container sends it.
    static hub::MessageRecord toTest(const std::wstring& name, const std::wstring& payload = L"") {
        hub::MessageRecord m = hub::incomingMessage(name, payload);
        m.targetInstanceId = AppletTestProcessor::kInstanceId;
        return m;
    }

    AppletTestProcessor* processor_ = nullptr;
};
