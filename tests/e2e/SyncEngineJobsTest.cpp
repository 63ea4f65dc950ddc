// The stand-in hub as the sync engine answering job requests: later, from
// another thread, from BRDL, naming the request it answers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "applet/CmdCtrClient.h"
#include "applet/DocumentReader.h"
#include "applet/ProcessMessageManager.h"
#include "host/HubTest.h"
#include "host/SyncEngineJobs.h"

namespace {

using hub::Delivered;
using hub::LaterMessage;
using hub::Origin;

class SyncEngineJobsTest : public hub::HubTest {
  protected:
    void SetUp() override {
        HubTest::SetUp();
        ASSERT_EQ(initializeModule(), 1);
        hub().clearRecords();
        slot = hub().context()->sendCallback;
        client = std::make_unique<CmdCtrClient>(&slot, L"Quillbay_BL", L"1.0", L"inst-1");
    }

    void request(const std::wstring& kind, const std::wstring& cloudId,
                 const std::wstring& requestId) {
        const std::wstring type = L"sync.in.request.job." + kind;
        client->sendToBRDL(type, L"<message><userid>u</userid><cloudid>" + cloudId +
                                     L"</cloudid><requestid>" + requestId +
                                     L"</requestid><job>files</job><type>" + type +
                                     L"</type></message>");
    }

    std::vector<Delivered> answers() {
        std::vector<Delivered> out;
        for (const Delivered& d : hub().deliveries()) {
            if (d.message.messageName.starts_with(L"sync.out.response.job.")) out.push_back(d);
        }
        return out;
    }

    HostSendCallback slot = nullptr;
    std::unique_ptr<CmdCtrClient> client;
};

TEST_F(SyncEngineJobsTest, AnswersAtAVirtualMomentWithTheRequestsIds) {
    hub::scriptJobAnswers(hub(), LaterMessage::When::kVirtualTime, 500);
    request(L"create", L"cloud-a", L"req-1");
    request(L"destroy", L"cloud-b", L"req-2");
    EXPECT_TRUE(answers().empty());
    clock().advance(499);
    EXPECT_TRUE(answers().empty());
    clock().advance(1);
    const std::vector<Delivered> delivered = answers();
    ASSERT_EQ(delivered.size(), 2u);
    for (const Delivered& d : delivered) {
        EXPECT_EQ(d.origin, Origin::kVirtual);
        EXPECT_EQ(d.message.senderId, L"BRDL");
    }
    DocumentReader create(delivered[0].message.payload);
    EXPECT_EQ(delivered[0].message.messageName, L"sync.out.response.job.create");
    EXPECT_EQ(create.text("cloudid"), L"cloud-a");
    EXPECT_EQ(create.text("requestid"), L"req-1");
    EXPECT_EQ(create.text("type"), L"sync.out.response.job.create");
    EXPECT_EQ(create.text("status"), L"success");
    DocumentReader destroy(delivered[1].message.payload);
    EXPECT_EQ(destroy.text("cloudid"), L"cloud-b");
    EXPECT_EQ(destroy.text("requestid"), L"req-2");
}

TEST_F(SyncEngineJobsTest, AnswersFromAnotherThreadWithTheScriptedStatus) {
    hub::JobAnswer refused;
    refused.kind = L"enable";
    refused.status = L"unauthorized";
    refused.when = LaterMessage::When::kRealDelay;
    refused.delayMs = 1;
    refused.times = 1;
    hub::scriptJobAnswer(hub(), refused);
    request(L"enable", L"cloud-a", L"r");
    request(L"enable", L"cloud-a", L"r");
    hub().waitIdle();
    const std::vector<Delivered> delivered = answers();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].origin, Origin::kDelayed);
    EXPECT_NE(delivered[0].thread, hub::StandInHub::threadLabel());
    EXPECT_EQ(DocumentReader(delivered[0].message.payload).text("status"), L"unauthorized");
}

TEST_F(SyncEngineJobsTest, APlaceholderWithoutItsElementIsEmptied) {
    hub::ScriptedReply reply;
    reply.targetId = L"BRDL";
    reply.messageName = L"sync.in.request.job.getquota";
    LaterMessage later;
    later.message = hub::jobAnswerMessage(L"getquota", L"success", L"{{cloudid}}", L"{{nothere}}");
    reply.later.push_back(later);
    hub().script(reply);
    request(L"getquota", L"c", L"r");
    hub().waitIdle();
    const std::vector<Delivered> delivered = answers();
    ASSERT_EQ(delivered.size(), 1u);
    DocumentReader doc(delivered[0].message.payload);
    EXPECT_EQ(doc.text("cloudid"), L"c");
    EXPECT_EQ(doc.text("requestid"), L"");
}

}  // namespace
