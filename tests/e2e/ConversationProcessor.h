#pragma once

// A processor whose handlers hold whole conversations with the hub: they
// ask the container, notify the sync engine and wait for its answer. It is
// registered under an instance id of its own, so the messages addressed to
// that instance reach it.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "applet/Logging.h"
#include "applet/ProcessMessageManager.h"
#include "host/HubTest.h"
#include "panel/QuillbayBLMessageProcessor.h"
#include "platform/Clock.h"

class ConversationProcessor : public QuillbayBLMessageProcessor {
  public:
    static constexpr const wchar_t* kInstanceId = L"conversation-test";

    static void registerHandlers() {
        RegisterPayloadHandler<ConversationProcessor>(L"Test.Credentials",
                                                      &ConversationProcessor::onCredentials);
        RegisterPayloadHandler<ConversationProcessor>(L"Test.Notify",
                                                      &ConversationProcessor::onNotify);
        RegisterPayloadHandler<ConversationProcessor>(L"Test.Arrived",
                                                      &ConversationProcessor::onArrived);
        RegisterPayloadHandler<ConversationProcessor>(L"Test.Ask", &ConversationProcessor::onAsk);
        RegisterPayloadHandler<ConversationProcessor>(L"Test.Wait", &ConversationProcessor::onWait);
        RegisterPayloadHandler<ConversationProcessor>(L"Test.Answer",
                                                      &ConversationProcessor::onAnswer);
    }

    // Asks the container for the proxy credentials, logs the answer (which a
    // careless handler might) and answers with it.
    HandlerResult& onCredentials(HandlerResult& result, const std::wstring&) {
        sendToContainer(result.text, L"GetProxyCredentials", L"<container/>");
        hostLog(kLogTrace, L"ConversationProcessor", L"", L"Recieved proxy answer: %ls",
                result.text);
        return result;
    }
    // Tells the sync engine, whose answers come later as messages of their own.
    HandlerResult& onNotify(HandlerResult& result, const std::wstring& payload) {
        std::wstring ignored;
        sendToAppletAsync(ignored, L"BRDL", L"1.0", L"sync.in.request.job.create", payload);
        result.status = Status::kSuccess;
        return result;
    }
    HandlerResult& onArrived(HandlerResult& result, const std::wstring& payload) {
        std::lock_guard lock(mutex_);
        arrived_.push_back(payload);
        result.status = Status::kSuccess;
        return result;
    }
    // Asks the container and answers with its reply.
    HandlerResult& onAsk(HandlerResult& result, const std::wstring& payload) {
        sendToContainer(result.text, L"Test.Question", payload);
        return result;
    }
    // Asks the sync engine and waits up to 20 s for "Test.Answer".
    HandlerResult& onWait(HandlerResult& result, const std::wstring&) {
        std::wstring ignored;
        sendToAppletAsync(ignored, L"BRDL", L"1.0", L"Test.AskEngine", L"");
        result.text = platform::clock().waitFor(*answered_, 20000) ? L"answered" : L"timed out";
        return result;
    }
    HandlerResult& onAnswer(HandlerResult& result, const std::wstring&) {
        answered_->set();
        result.status = Status::kSuccess;
        return result;
    }

    std::vector<std::wstring> arrived() {
        std::lock_guard lock(mutex_);
        return arrived_;
    }

  private:
    std::mutex mutex_;
    std::vector<std::wstring> arrived_;
    std::shared_ptr<platform::Event> answered_ = std::make_shared<platform::Event>();
};

// The hub fixture with a ConversationProcessor in the registry, its base part
// initialised with the hub's callbacks; the module's log sink is set as
// initialize sets it.
class ConversationTest : public hub::HubTest {
  protected:
    void SetUp() override {
        HubTest::SetUp();
        ConversationProcessor::registerHandlers();
        auto owned = std::make_unique<ConversationProcessor>();
        processor_ = owned.get();
        processorRegistry().add(ConversationProcessor::kInstanceId, std::move(owned));
        seams_.setHostLog(hub().context()->logCallback);
        ASSERT_EQ(processor_->ProcessMessageManager::initialize(
                      initXml(ConversationProcessor::kInstanceId), hub().context()),
                  1);
    }

    static hub::MessageRecord toTest(const std::wstring& name, const std::wstring& payload = L"") {
        hub::MessageRecord m = hub::incomingMessage(name, payload);
        m.targetInstanceId = ConversationProcessor::kInstanceId;
        return m;
    }

    ConversationProcessor* processor_ = nullptr;
};
