#pragma once

// The client tests run against the stand-in hub: a processor takes the
// hub's callbacks and identity from its init XML, the clients send through
// the processor's send-callback slot, and the hub records every record.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "applet/ProcessMessageManager.h"
#include "host/HubTest.h"

class ClientTest : public hub::HubTest {
  protected:
    static constexpr const wchar_t* kInitXml =
        L"<CommandLineArguments><appletID>Quillbay_BL</appletID>"
        L"<appletVersion>1.0</appletVersion><appletInstanceID>inst-7</appletInstanceID>"
        L"</CommandLineArguments>";

    void SetUp() override {
        HubTest::SetUp();
        processor.initialize(kInitXml, hub().context());
    }

    HostSendCallback* slot() { return processor.getSendCallbackSlot(); }

    void reply(const std::wstring& kind, const std::wstring& id, const std::wstring& name,
               const std::wstring& text) {
        hub().replyTo(kind, id, name, text);
    }
    void replyNull(const std::wstring& kind, const std::wstring& id, const std::wstring& name) {
        hub::ScriptedReply r;
        r.targetKind = kind;
        r.targetId = id;
        r.messageName = name;
        r.answerNull = true;
        hub().script(r);
    }
    // Starts a case of a table afresh: no records, no scripted replies.
    void reset() {
        hub().clearRecords();
        hub().clearScript();
    }
    std::vector<hub::MessageRecord> sent() {
        std::vector<hub::MessageRecord> out;
        for (const hub::SentMessage& s : hub().sent()) out.push_back(s.record);
        return out;
    }

    // The addressing of a record a client built: the target, the message
    // name, and the processor's identity from kInitXml as the sender.
    static void expectAddressing(const hub::MessageRecord& r, const std::wstring& targetKind,
                                 const std::wstring& targetId, const std::wstring& targetVersion,
                                 const std::wstring& targetInstanceId,
                                 const std::wstring& messageName) {
        EXPECT_EQ(r.targetKind, targetKind);
        EXPECT_EQ(r.targetId, targetId);
        EXPECT_EQ(r.targetVersion, targetVersion);
        EXPECT_EQ(r.targetInstanceId, targetInstanceId);
        EXPECT_EQ(r.senderId, L"Quillbay_BL");
        EXPECT_EQ(r.senderVersion, L"1.0");
        EXPECT_EQ(r.senderInstanceId, L"inst-7");
        EXPECT_EQ(r.messageName, messageName);
    }

    ProcessMessageManager processor;
};
