#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ClientHost.h"
#include "DocumentReader.h"
#include "applet/AlertData.h"
#include "applet/ContainerClient.h"
#include "applet/JumpUrlData.h"
#include "applet/NotificationIconData.h"
#include "applet/StatusBarData.h"

namespace {

constexpr const wchar_t* kContainer = L"K4Container_BL";

class ContainerClientTest : public ::testing::Test {
  protected:
    AppletInfo info(const std::wstring& alternative = L"", const std::wstring& kind = L"") {
        AppletInfo i;
        i.id = host.processor.appletID;
        i.version = host.processor.appletVersion;
        i.instanceId = host.processor.appletInstanceID;
        i.targetId = kContainer;
        i.alternativeTargetId = alternative;
        i.targetVersion = L"1.0";
        i.targetKind = kind;
        return i;
    }
    SentRecord only() {
        const std::vector<SentRecord> sent = host.sent();
        EXPECT_EQ(sent.size(), 1u);
        return sent.empty() ? SentRecord() : sent.back();
    }

    ClientHost host;
};

struct CommandCase {
    const char* label;
    const wchar_t* messageName;
    std::function<bool(ContainerClient&)> run;
    std::wstring payload;  // empty: the payload is checked by root name only
    std::wstring payloadRoot;
    int isAsync;
    int dialogFlag;
};

std::vector<CommandCase> commandCases() {
    return {
        {"showStatusBar", L"ShowStatusBar",
         [](ContainerClient& c) {
             StatusBarData d;
             d.message = L"Syncing & more";
             return c.showStatusBar(d);
         },
         L"", L"StatusBar", 1, 0},
        {"hideStatusBar", L"HideStatusBar", [](ContainerClient& c) { return c.hideStatusBar(); },
         L"<container/>", L"", 1, 0},
        {"showFileOpenDialogWithData", L"ShowFileOpenDialogWithData",
         [](ContainerClient& c) { return c.showFileOpenDialogWithData(L"<dialog>x</dialog>"); },
         L"<dialog>x</dialog>", L"", 1, 1},
        {"showProxyDialog", L"ShowProxyDialog",
         [](ContainerClient& c) { return c.showProxyDialog(); }, L"<container/>", L"", 1, 0},
        {"changeNotificationIcon", L"ChangeNotificationIcon",
         [](ContainerClient& c) {
             NotificationIconData d;
             d.iconType = NotificationIconData::kOffline;
             return c.changeNotificationIcon(d);
         },
         L"", L"NotificationIconData", 1, 0},
        {"showAlert", L"ShowAlert",
         [](ContainerClient& c) {
             AlertData d;
             return c.showAlert(d, false);
         },
         L"", L"AlertData", 0, 0},
    };
}

TEST_F(ContainerClientTest, CommandsCarryTheirNameFlagsAndIdentity) {
    for (const CommandCase& c : commandCases()) {
        SCOPED_TRACE(c.label);
        ClientHost fresh;
        fresh.reply(L"Applet", kContainer, c.messageName, L"true");
        AppletInfo i = info();
        i.instanceId = fresh.processor.appletInstanceID;
        ContainerClient client(i, fresh.processor.getSendCallbackSlot());
        EXPECT_TRUE(c.run(client));

        const std::vector<SentRecord> sent = fresh.sent();
        ASSERT_EQ(sent.size(), 1u);
        const SentRecord& r = sent[0];
        EXPECT_EQ(r.version, 3);
        EXPECT_EQ(r.targetKind, L"Applet");
        EXPECT_EQ(r.targetId, kContainer);
        EXPECT_EQ(r.targetVersion, L"1.0");
        EXPECT_EQ(r.targetInstanceId, L"");
        EXPECT_EQ(r.senderId, L"Quillbay_BL");
        EXPECT_EQ(r.senderVersion, L"1.0");
        EXPECT_EQ(r.senderInstanceId, L"inst-7");
        EXPECT_EQ(r.messageName, c.messageName);
        if (c.payload.empty()) {
            EXPECT_EQ(DocumentReader(r.payload).rootName(), c.payloadRoot) << r.payload;
        } else {
            EXPECT_EQ(r.payload, c.payload);
        }
        EXPECT_EQ(r.isAsync, c.isAsync);
        EXPECT_EQ(r.secondFlag, 1);
        EXPECT_EQ(r.dialogFlag, c.dialogFlag);
        EXPECT_EQ(r.extraString, L"");
        EXPECT_EQ(r.fourthFlag + r.fifthFlag + r.sixthFlag, 0);
    }
}

TEST_F(ContainerClientTest, BooleanCommandsSucceedOnlyOnTrue) {
    const std::vector<std::pair<const wchar_t*, bool>> answers = {
        {L"true", true}, {L"false", false}, {L"TRUE", false}, {L"", false}, {nullptr, false}};
    for (const CommandCase& c : commandCases()) {
        for (const auto& [answer, expected] : answers) {
            SCOPED_TRACE(std::string(c.label) + " answered " +
                         (answer ? StringUtils::toUTF8String(answer) : "null"));
            ClientHost fresh;
            if (answer) fresh.reply(L"Applet", kContainer, c.messageName, answer);
            ContainerClient client(info(), fresh.processor.getSendCallbackSlot());
            EXPECT_EQ(c.run(client), expected);
        }
    }
}

TEST_F(ContainerClientTest, NoHostCallbackMeansNothingSentAndFailure) {
    HostSendCallback none = nullptr;
    ContainerClient client(info(), &none);
    AlertData alert;
    EXPECT_FALSE(client.showAlert(alert, false));
    EXPECT_FALSE(client.hideStatusBar());
    EXPECT_EQ(client.launchYMTJumpURL(L"<JumpUrlData/>"), L"");
    std::wstring user = L"u", password = L"p";
    EXPECT_FALSE(client.getProxyCredentials(user, password));
    ContainerClient nullSlot(info(), nullptr);
    EXPECT_FALSE(nullSlot.showProxyDialog());
    EXPECT_TRUE(host.sent().empty());
}

TEST_F(ContainerClientTest, AlternativeTargetOnlyWhenAskedAndKnown) {
    struct Case {
        const char* label;
        std::wstring alternative;
        bool useAlternative;
        std::wstring expectedTarget;
    };
    for (const Case& c : std::vector<Case>{
             {"asked and known", L"K4Container_UINative", true, L"K4Container_UINative"},
             {"asked, none known", L"", true, kContainer},
             {"known, not asked", L"K4Container_UINative", false, kContainer},
         }) {
        SCOPED_TRACE(c.label);
        ClientHost fresh;
        ContainerClient client(info(c.alternative), fresh.processor.getSendCallbackSlot());
        AlertData alert;
        client.showAlert(alert, c.useAlternative);
        ASSERT_EQ(fresh.sent().size(), 1u);
        EXPECT_EQ(fresh.sent()[0].targetId, c.expectedTarget);
    }
}

TEST_F(ContainerClientTest, TargetKindDefaultsToApplet) {
    ContainerClient given(info(L"", L"Container"), host.processor.getSendCallbackSlot());
    std::wstring reply;
    given.send(reply, L"IsOnline", L"<container/>", false, false, false);
    ContainerClient empty(info(), host.processor.getSendCallbackSlot());
    empty.send(reply, L"IsOnline", L"<container/>", false, false, false);
    const std::vector<SentRecord> sent = host.sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].targetKind, L"Container");
    EXPECT_EQ(sent[1].targetKind, L"Applet");
}

TEST_F(ContainerClientTest, RecordCommandsNameThisClientAsActionReceiver) {
    ContainerClient client(info(), host.processor.getSendCallbackSlot());
    AlertData alert;
    alert.actionReceiver = {L"Someone_Else", L"9.9", L"other"};
    client.showAlert(alert, false);
    StatusBarData bar;
    bar.actionReceiver = {L"Someone_Else", L"", L""};
    client.showStatusBar(bar);

    ContainerClient keeping(info(), host.processor.getSendCallbackSlot());
    keeping.fillActionReceiver = false;
    AlertData kept;
    kept.actionReceiver = {L"Someone_Else", L"9.9", L"other"};
    keeping.showAlert(kept, false);

    const std::vector<SentRecord> sent = host.sent();
    ASSERT_EQ(sent.size(), 3u);
    for (int i : {0, 1}) {
        DocumentReader doc(sent[i].payload);
        EXPECT_EQ(doc.text("ActionReceiverClientInfo/id"), L"Quillbay_BL");
        EXPECT_EQ(doc.text("ActionReceiverClientInfo/version"), L"1.0");
        EXPECT_EQ(doc.text("ActionReceiverClientInfo/instanceId"), L"inst-7");
    }
    DocumentReader doc(sent[2].payload);
    EXPECT_EQ(doc.text("ActionReceiverClientInfo/id"), L"Someone_Else");
    EXPECT_EQ(doc.text("ActionReceiverClientInfo/instanceId"), L"other");
}

TEST_F(ContainerClientTest, JumpUrlReturnsTheReplyText) {
    host.reply(L"Applet", kContainer, L"LaunchYMTJumpURL", L"opened");
    ContainerClient client(info(), host.processor.getSendCallbackSlot());
    JumpUrlData jump;
    jump.redirectURI = L"https://example.test/a?b=1&c=2";
    EXPECT_EQ(client.launchYMTJumpURL(jump.toXML()), L"opened");
    const SentRecord r = only();
    EXPECT_EQ(r.messageName, L"LaunchYMTJumpURL");
    EXPECT_EQ(r.isAsync, 0);
    EXPECT_EQ(r.dialogFlag, 0);
    EXPECT_EQ(DocumentReader(r.payload).text("redirectURI"), L"https://example.test/a?b=1&c=2");
}

TEST_F(ContainerClientTest, ProxyCredentialsComeFromTheReplyDocument) {
    struct Case {
        const char* label;
        const wchar_t* reply;  // null: the host answers nothing
        bool ok;
        std::wstring user, password;
    };
    const std::vector<Case> cases = {
        {"no answer", nullptr, false, L"", L""},
        {"empty answer", L"", false, L"", L""},
        {"not XML", L"proxy-user=bob", false, L"", L""},
        {"user only", L"<proxy-preferences><proxy-user>bob</proxy-user></proxy-preferences>", true,
         L"bob", L""},
        {"both, escaped",
         L"<proxy-preferences><proxy-user>d&amp;b</proxy-user>"
         L"<proxy-password>p&lt;&amp;w</proxy-password></proxy-preferences>",
         true, L"d&b", L"p<&w"},
        {"other root", L"<other><proxy-user>bob</proxy-user></other>", true, L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ClientHost fresh;
        if (c.reply) fresh.reply(L"Applet", kContainer, L"GetProxyCredentials", c.reply);
        ContainerClient client(info(), fresh.processor.getSendCallbackSlot());
        std::wstring user, password;
        EXPECT_EQ(client.getProxyCredentials(user, password), c.ok);
        if (c.ok) {
            EXPECT_EQ(user, c.user);
            EXPECT_EQ(password, c.password);
        }
        const std::vector<SentRecord> sent = fresh.sent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].messageName, L"GetProxyCredentials");
        EXPECT_EQ(sent[0].payload, L"<container/>");
        EXPECT_EQ(sent[0].isAsync, 0);
    }
}

}  // namespace
