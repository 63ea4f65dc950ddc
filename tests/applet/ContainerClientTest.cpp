/*
 * Runs ContainerClient against the hub and checks both sides of a call: the record that reaches
 * the host and what the client makes of the answer. Tests build a client from info() and slot(),
 * script replies by target and message name, call a command and read the records back. Two of them
 * share the table from commandCases(), one for the records sent and one for the answers. The
 * password test instead takes the client of the module's own processor, so that the module's logs
 * are covered too.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ClientTest.h"
#include "DocumentReader.h"
#include "applet/AlertData.h"
#include "applet/ContainerClient.h"
#include "applet/JumpUrlData.h"
#include "applet/NotificationIconData.h"
#include "applet/StatusBarData.h"
#include "panel/QuillbayBLMessageProcessor.h"

namespace {

constexpr const wchar_t* kContainer = L"K4Container_BL";

class ContainerClientTest : public ClientTest {
  protected:
    // The sender identity is read from the processor, so this is called after SetUp has
    // initialised it. An empty alternative or kind leaves the client to its defaults.
    AppletInfo info(const std::wstring& alternative = L"", const std::wstring& kind = L"") {
        AppletInfo i;
        i.id = processor.appletID;
        i.version = processor.appletVersion;
        i.instanceId = processor.appletInstanceID;
        i.targetId = kContainer;
        i.alternativeTargetId = alternative;
        i.targetVersion = L"1.0";
        i.targetKind = kind;
        return i;
    }
    // EXPECT does not stop the function, and ASSERT cannot be used where a value is returned, so a
    // blank record is returned when nothing was sent; back() on an empty vector would be
    // undefined.
    hub::MessageRecord only() {
        const std::vector<hub::MessageRecord> records = sent();
        EXPECT_EQ(records.size(), 1u);
        return records.empty() ? hub::MessageRecord() : records.back();
    }
};

// One command and the record it should produce. Fixed documents are compared as text; for those
// built from a data record, payloadRoot names the expected root element.
struct CommandCase {
    const char* label;
    const wchar_t* messageName;
    std::function<bool(ContainerClient&)> run;
    std::wstring payload;  // empty: the payload is checked by root name only
    std::wstring payloadRoot;
    int isAsync;
    int dialogFlag;
};

// Two rows differ in their flags: showFileOpenDialogWithData sets dialogFlag, and showAlert is
// sent with isAsync 0. For the asynchronous rows too the answer decides the result, as
// BooleanCommandsSucceedOnlyOnTrue shows.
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
        reset();
        // The commands succeed only on the answer true, so it has to be scripted, under the same
        // kind, target and name the client will use.
        reply(L"Applet", kContainer, c.messageName, L"true");
        ContainerClient client(info(), slot());
        EXPECT_TRUE(c.run(client));

        const std::vector<hub::MessageRecord> records = sent();
        ASSERT_EQ(records.size(), 1u);
        const hub::MessageRecord& r = records[0];
        EXPECT_EQ(r.version, 3);
        expectAddressing(r, L"Applet", kContainer, L"1.0", L"", c.messageName);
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

// Six commands with five answers give thirty runs. The comparison is exact: TRUE in capitals fails
// just like false, an empty text or null.
TEST_F(ContainerClientTest, BooleanCommandsSucceedOnlyOnTrue) {
    const std::vector<std::pair<const wchar_t*, bool>> answers = {
        {L"true", true}, {L"false", false}, {L"TRUE", false}, {L"", false}, {nullptr, false}};
    for (const CommandCase& c : commandCases()) {
        for (const auto& [answer, expected] : answers) {
            SCOPED_TRACE(std::string(c.label) + " answered " +
                         (answer ? StringUtils::toUTF8String(answer) : "null"));
            reset();
            if (answer) {
                reply(L"Applet", kContainer, c.messageName, answer);
            } else {
                replyNull(L"Applet", kContainer, c.messageName);
            }
            ContainerClient client(info(), slot());
            EXPECT_EQ(c.run(client), expected);
        }
    }
}

TEST_F(ContainerClientTest, NoHostCallbackMeansNothingSentAndFailure) {
    // The slot is valid but the callback in it is null; nullSlot below has no slot at all. Both
    // must fail without reaching the hub.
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
    EXPECT_TRUE(sent().empty());
}

// An alternative is used only if the caller asks for it and info carries one; asking with none
// known falls back to K4Container_BL. No reply is scripted, so the result of showAlert is ignored
// and the recorded target is what counts.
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
        reset();
        ContainerClient client(info(c.alternative), slot());
        AlertData alert;
        client.showAlert(alert, c.useAlternative);
        ASSERT_EQ(sent().size(), 1u);
        EXPECT_EQ(sent()[0].targetId, c.expectedTarget);
    }
}

TEST_F(ContainerClientTest, TargetKindDefaultsToApplet) {
    ContainerClient given(info(L"", L"Container"), slot());
    // Hides the fixture's reply() for the rest of this test.
    std::wstring reply;
    given.send(reply, L"IsOnline", L"<container/>", false, false, false);
    ContainerClient empty(info(), slot());
    empty.send(reply, L"IsOnline", L"<container/>", false, false, false);
    const std::vector<hub::MessageRecord> records = sent();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].targetKind, L"Container");
    EXPECT_EQ(records[1].targetKind, L"Applet");
}

// By default a receiver named by the caller is replaced as a whole: {Someone_Else, 9.9, other}
// goes out as {Quillbay_BL, 1.0, inst-7}. The tray notifications of CmdCtrClient, by contrast,
// fill just the empty fields.
TEST_F(ContainerClientTest, RecordCommandsNameThisClientAsActionReceiver) {
    ContainerClient client(info(), slot());
    AlertData alert;
    alert.actionReceiver = {L"Someone_Else", L"9.9", L"other"};
    client.showAlert(alert, false);
    StatusBarData bar;
    bar.actionReceiver = {L"Someone_Else", L"", L""};
    client.showStatusBar(bar);

    // With fillActionReceiver off the caller's receiver goes out as given. The flag belongs to the
    // client, hence a second one here.
    ContainerClient keeping(info(), slot());
    keeping.fillActionReceiver = false;
    AlertData kept;
    kept.actionReceiver = {L"Someone_Else", L"9.9", L"other"};
    keeping.showAlert(kept, false);

    const std::vector<hub::MessageRecord> records = sent();
    ASSERT_EQ(records.size(), 3u);
    for (int i : {0, 1}) {
        DocumentReader doc(records[i].payload);
        EXPECT_EQ(doc.text("ActionReceiverClientInfo/id"), L"Quillbay_BL");
        EXPECT_EQ(doc.text("ActionReceiverClientInfo/version"), L"1.0");
        EXPECT_EQ(doc.text("ActionReceiverClientInfo/instanceId"), L"inst-7");
    }
    DocumentReader doc(records[2].payload);
    EXPECT_EQ(doc.text("ActionReceiverClientInfo/id"), L"Someone_Else");
    EXPECT_EQ(doc.text("ActionReceiverClientInfo/instanceId"), L"other");
}

TEST_F(ContainerClientTest, JumpUrlReturnsTheReplyText) {
    reply(L"Applet", kContainer, L"LaunchYMTJumpURL", L"opened");
    ContainerClient client(info(), slot());
    JumpUrlData jump;
    jump.redirectURI = L"https://example.test/a?b=1&c=2";
    EXPECT_EQ(client.launchYMTJumpURL(jump.toXML()), L"opened");
    const hub::MessageRecord r = only();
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
    // Success means that the reply parsed as XML, not that it held credentials: a missing password
    // or another root still gives true, with empty values. Entities are decoded, so the escaped
    // row yields d&b and p<&w.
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
        reset();
        if (c.reply) {
            reply(L"Applet", kContainer, L"GetProxyCredentials", c.reply);
        } else {
            replyNull(L"Applet", kContainer, L"GetProxyCredentials");
        }
        ContainerClient client(info(), slot());
        std::wstring user, password;
        EXPECT_EQ(client.getProxyCredentials(user, password), c.ok);
        if (c.ok) {
            EXPECT_EQ(user, c.user);
            EXPECT_EQ(password, c.password);
        }
        const hub::MessageRecord r = only();
        EXPECT_EQ(r.messageName, L"GetProxyCredentials");
        EXPECT_EQ(r.payload, L"<container/>");
        EXPECT_EQ(r.isAsync, 0);
    }
}

// The credentials travel in the clear to the container, as the protocol
// has it, but no log line of the module and nothing the hub prints shows
// the password.
TEST_F(ContainerClientTest, ProxyPasswordNeverShowsInLogsOrTranscript) {
    // The part before the ampersand, s3cr, reads the same raw and XML-escaped, so the searches
    // below find the password in either form; the whole text would miss the escaped one.
    const std::wstring password = L"s3cr&t<pw";
    std::ostringstream printed;
    hub().setTranscript(&printed, 0);
    reply(L"Applet", kContainer, L"GetProxyCredentials",
          L"<proxy-preferences><proxy-user>bob</proxy-user><proxy-password>s3cr&amp;t&lt;pw"
          L"</proxy-password></proxy-preferences>");
    reply(L"Applet", kContainer, L"LaunchYMTJumpURL", L"true");
    // Has to succeed first, since the processor from GetInstance() below is dereferenced at once.
    ASSERT_EQ(initializeModule(), 1);

    ContainerClient& client = *QuillbayBLMessageProcessor::GetInstance()->blContainerClient;
    JumpUrlData jump;
    jump.clientId = L"client";
    jump.redirectURI = L"https://example.test/";
    ASSERT_TRUE(client.getProxyCredentials(jump.proxyUserName, jump.proxyPassword));
    EXPECT_EQ(jump.proxyUserName, L"bob");
    EXPECT_EQ(jump.proxyPassword, password);
    EXPECT_EQ(client.launchYMTJumpURL(jump.toXML()), L"true");
    // Detached here because the stream is local and the hub would otherwise keep a pointer to it.
    hub().setTranscript(nullptr);

    auto jumpSent = hub().findSent(L"LaunchYMTJumpURL");
    ASSERT_TRUE(jumpSent.has_value());
    // The record itself must hold the real password; otherwise the searches below could pass
    // simply because it was never sent.
    EXPECT_EQ(DocumentReader(jumpSent->record.payload).text("proxyPassword"), password);

    // An empty log would let the loop pass without checking anything.
    ASSERT_FALSE(hub().logs().empty());
    for (const hub::LogLine& line : hub().logs()) {
        EXPECT_EQ(line.text.find(L"s3cr"), std::wstring::npos) << hub().describe(line);
    }
    const std::string text = printed.str();
    // Both names must appear, which proves that the transcript was recording while the password
    // went through.
    EXPECT_NE(text.find("GetProxyCredentials"), std::string::npos);
    EXPECT_NE(text.find("LaunchYMTJumpURL"), std::string::npos);
    EXPECT_EQ(text.find("s3cr"), std::string::npos) << text;
}

TEST_F(ContainerClientTest, ThreadsMaySendThroughOneClient) {
    reply(L"Applet", kContainer, L"ShowAlert", L"true");
    ContainerClient client(info(), slot());
    constexpr int kThreads = 4;
    constexpr int kSends = 25;
    std::vector<std::thread> threads;
    std::atomic<int> succeeded{0};
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value, since the loop changes it while the thread runs; client and
        // succeeded are shared by reference and outlive the threads, which are joined below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kSends; ++i) {
                AlertData alert;
                // Gives a text unique to the send, such as 2-7 for the eighth send of the third
                // thread.
                alert.context = std::to_wstring(t) + L"-" + std::to_wstring(i);
                if (client.showAlert(alert, false)) ++succeeded;
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(succeeded.load(), kThreads * kSends);
    const std::vector<hub::MessageRecord> records = sent();
    ASSERT_EQ(records.size(), static_cast<std::size_t>(kThreads * kSends));
    // Four threads with 25 sends make 100 records. The set drops duplicates, so its size reaches
    // 100 only if no payload was overwritten by another thread's.
    std::set<std::wstring> contexts;
    for (const hub::MessageRecord& r : records) {
        EXPECT_EQ(r.messageName, L"ShowAlert");
        EXPECT_EQ(r.senderInstanceId, L"inst-7");
        contexts.insert(DocumentReader(r.payload).text("context"));
    }
    EXPECT_EQ(contexts.size(), static_cast<std::size_t>(kThreads * kSends));
}

}  // namespace
