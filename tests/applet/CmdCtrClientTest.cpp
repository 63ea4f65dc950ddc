/*
 * Checks the records that CmdCtrClient hands to the hub and the values it returns. A test scripts
 * an answer if it needs one, calls the client, then reads back what the hub recorded. Plain
 * messages carry the target kind CmdCtr with the final recipient in the target id, while tray
 * notifications go to an applet directly and return its answer. The table-driven tests reset per
 * row, because records and scripted answers pile up in the hub.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ClientTest.h"
#include "DocumentReader.h"
#include "applet/CmdCtrClient.h"
#include "applet/TrayNotificationData.h"

namespace {

class CmdCtrClientTest : public ClientTest {
  protected:
    void SetUp() override {
        ClientTest::SetUp();
        // Built after the base SetUp, when the processor already holds its identity and callback.
        client = std::make_unique<CmdCtrClient>(processor);
    }
    std::unique_ptr<CmdCtrClient> client;
};

struct RouteCase {
    const char* label;
    std::function<bool(const CmdCtrClient&)> run;
    std::wstring messageName, payload, targetId, targetVersion, targetInstanceId;
};

// Broadcast and BRDL are target ids like a panel's, with empty version and instance. No answer is
// scripted, so the true result does not depend on one.
TEST_F(CmdCtrClientTest, MessagesGoThroughTheCommandCentreAsynchronously) {
    const std::vector<RouteCase> cases = {
        {"sendToBRDL",
         [](const CmdCtrClient& c) {
             return c.sendToBRDL(L"sync.in.request.job.getquota", L"<message/>");
         },
         L"sync.in.request.job.getquota", L"<message/>", L"BRDL", L"", L""},
        {"broadcast",
         [](const CmdCtrClient& c) {
             return c.broadcast(L"orvproduct.files.cloudsChanged", L"<clouds/>");
         },
         L"orvproduct.files.cloudsChanged", L"<clouds/>", L"Broadcast", L"", L""},
        {"send to a panel",
         [](const CmdCtrClient& c) {
             return c.send(L"orvproduct.files.status", L"<status/>", L"Velmorra_BL", L"2.0",
                           L"vel-1");
         },
         L"orvproduct.files.status", L"<status/>", L"Velmorra_BL", L"2.0", L"vel-1"},
        {"registration, empty target",
         [](const CmdCtrClient& c) {
             return c.send(L"WEXO.CmdCntr.registerMsg", L"<msgs/>", L"", L"", L"");
         },
         L"WEXO.CmdCntr.registerMsg", L"<msgs/>", L"", L"", L""},
    };
    for (const RouteCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Without this the second row would see two records and fail the size check.
        reset();
        EXPECT_TRUE(c.run(*client));
        const std::vector<hub::MessageRecord> records = sent();
        ASSERT_EQ(records.size(), 1u);
        const hub::MessageRecord& r = records[0];
        EXPECT_EQ(r.version, 3);
        expectAddressing(r, L"CmdCtr", c.targetId, c.targetVersion, c.targetInstanceId,
                         c.messageName);
        EXPECT_EQ(r.payload, c.payload);
        EXPECT_EQ(r.isAsync, 1);
        EXPECT_EQ(r.secondFlag, 1);
        EXPECT_EQ(r.dialogFlag, 0);
        EXPECT_EQ(r.extraString, L"");
    }
}

// An empty name is refused before the host is reached, whatever the payload and target; the last
// check proves that nothing was sent.
TEST_F(CmdCtrClientTest, EmptyMessageNameSendsNothing) {
    EXPECT_FALSE(client->send(L"", L"<x/>", L"BRDL", L"", L""));
    EXPECT_FALSE(client->sendToBRDL(L"", L"<x/>"));
    EXPECT_FALSE(client->broadcast(L"", L""));
    EXPECT_TRUE(sent().empty());
}

TEST_F(CmdCtrClientTest, SendIsTrueWhateverTheHostAnswers) {
    // A valid slot holding a null callback: the send still reports true, as it does below when the
    // host answers false. The result therefore tells neither delivery nor the answer.
    HostSendCallback none = nullptr;
    CmdCtrClient unwired(&none, L"Quillbay_BL", L"1.0", L"inst-7");
    EXPECT_TRUE(unwired.sendToBRDL(L"sync.in.request.job.getquota", L""));
    reply(L"CmdCtr", L"BRDL", L"sync.in.request.job.getquota", L"false");
    EXPECT_TRUE(client->sendToBRDL(L"sync.in.request.job.getquota", L""));
}

TEST_F(CmdCtrClientTest, TrayNotificationGoesToTheTrayServiceWithAReceiver) {
    struct Case {
        const char* label;
        ActionReceiverClientInfo given;
        ActionReceiverClientInfo expected;
    };
    // Fields are filled one by one: {Dunmere_BL, empty, empty} becomes {Dunmere_BL, 1.0, inst-7},
    // the missing parts coming from the sending processor.
    const std::vector<Case> cases = {
        {"empty receiver gets this applet", {}, {L"Quillbay_BL", L"1.0", L"inst-7"}},
        {"named receiver is kept",
         {L"Dunmere_BL", L"3.0", L"dun-2"},
         {L"Dunmere_BL", L"3.0", L"dun-2"}},
        {"only the empty fields are filled",
         {L"Dunmere_BL", L"", L""},
         {L"Dunmere_BL", L"1.0", L"inst-7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        reset();
        // Scripted after reset(), which would have dropped it.
        reply(L"Applet", L"TrayNotificationManager_CoreExt", L"ShowTrayNotification", L"shown");
        TrayNotificationData data;
        // Markup characters in the title show that it is escaped on the way out, since the reader
        // parses the payload and must get the same text back.
        data.title = L"Storage & <quota>";
        data.iconType = TrayNotificationData::kIconWarning;
        data.actionReceiver = c.given;
        std::wstring answer;
        EXPECT_EQ(client->showTrayNotification(answer, data), L"shown");
        EXPECT_EQ(answer, L"shown");

        const std::vector<hub::MessageRecord> records = sent();
        ASSERT_EQ(records.size(), 1u);
        const hub::MessageRecord& r = records[0];
        expectAddressing(r, L"Applet", L"TrayNotificationManager_CoreExt", L"1.0", L"",
                         L"ShowTrayNotification");
        EXPECT_EQ(r.isAsync, 1);
        EXPECT_EQ(r.dialogFlag, 0);
        DocumentReader doc(r.payload);
        EXPECT_EQ(doc.rootName(), L"TrayNotificationData");
        EXPECT_EQ(doc.text("title"), L"Storage & <quota>");
        EXPECT_EQ(doc.text("iconType"), L"warning");
        EXPECT_EQ(doc.text("ActionReceiverClientInfo/id"), c.expected.id);
        EXPECT_EQ(doc.text("ActionReceiverClientInfo/version"), c.expected.version);
        EXPECT_EQ(doc.text("ActionReceiverClientInfo/instanceId"), c.expected.instanceId);
    }
}

}  // namespace
