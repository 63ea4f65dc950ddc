// The stand-in hub itself: that it hides secrets in what it prints, delivers
// scripted messages when and where it was told, and notices a module that
// misuses the boundary.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ConversationProcessor.h"
#include "host/SecretMask.h"
#include "host/StandInHub.h"
#include "host/TestEnvironment.h"

namespace {

using hub::Delivered;
using hub::LaterMessage;
using hub::Origin;
using hub::ScriptedReply;

// --- Masking --------------------------------------------------------------------

struct MaskCase {
    const char* name;
    std::wstring text;
    std::wstring masked;
};

void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.name; }

class SecretMaskTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(SecretMaskTest, HidesTheValueAndKeepsTheRest) {
    EXPECT_EQ(hub::maskSecrets(GetParam().text), GetParam().masked);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SecretMaskTest,
    ::testing::Values(
        MaskCase{
            "ProxyCredentials",
            L"<proxy-preferences><proxy-user>bob</proxy-user><proxy-password>hunter2</"
            L"proxy-password></"
            L"proxy-preferences>",
            L"<proxy-preferences><proxy-user>bob</proxy-user><proxy-password>***</proxy-password></"
            L"proxy-preferences>"},
        MaskCase{
            "JumpUrlData",
            L"<JumpUrlData><proxyUserName>bob</proxyUserName><proxyPassword>a&amp;b</proxyPassword>"
            L"<errorHandlingEnabled>true</errorHandlingEnabled></JumpUrlData>",
            L"<JumpUrlData><proxyUserName>bob</proxyUserName><proxyPassword>***</proxyPassword>"
            L"<errorHandlingEnabled>true</errorHandlingEnabled></JumpUrlData>"},
        MaskCase{"EscapedXmlInALogLine",
                 L"got &lt;proxy-password&gt;hunter2&lt;/proxy-password&gt; back",
                 L"got &lt;proxy-password&gt;***&lt;/proxy-password&gt; back"},
        MaskCase{"UpperCaseName", L"<PROXY-Password>x1</PROXY-Password>",
                 L"<PROXY-Password>***</PROXY-Password>"},
        MaskCase{"CutOffElement", L"<proxy-password>hunt", L"<proxy-password>***"},
        MaskCase{"Attribute", L"<cred password=\"hunter2\" user=\"bob\"/>",
                 L"<cred password=\"***\" user=\"bob\"/>"},
        MaskCase{"JsonMember", L"{\"accessToken\": \"abc.def\", \"user\": \"bob\"}",
                 L"{\"accessToken\": \"***\", \"user\": \"bob\"}"},
        MaskCase{"JsonInsideAString", L"{\\\"refresh_token\\\":\\\"xyz\\\"}",
                 L"{\\\"refresh_token\\\":\\\"***\\\"}"},
        MaskCase{"QueryString", L"https://example.test/cb?code=1&token=abc123&state=2",
                 L"https://example.test/cb?code=1&token=***&state=2"},
        MaskCase{"ProseWithAColon", L"proxy password: hunter2, retrying",
                 L"proxy password: ***, retrying"},
        MaskCase{"SelfClosingElement", L"<proxy-password/>", L"<proxy-password/>"},
        MaskCase{"EmptyElement", L"<proxy-password></proxy-password>",
                 L"<proxy-password></proxy-password>"},
        MaskCase{"NothingSecret",
                 L"<proxy-user>bob</proxy-user><msgType>sync.out.response.auth.grant</msgType>",
                 L"<proxy-user>bob</proxy-user><msgType>sync.out.response.auth.grant</msgType>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SecretMaskKnownValuesTest, ASecretSeenOnceIsHiddenEverywhere) {
    std::vector<std::wstring> secrets;
    hub::collectSecrets(
        L"<proxy-preferences><proxy-password>hunter2</proxy-password></proxy-preferences>",
        secrets);
    hub::collectSecrets(L"<proxy-password>hunter2</proxy-password>", secrets);
    ASSERT_EQ(secrets, std::vector<std::wstring>{L"hunter2"});
    EXPECT_EQ(hub::maskSecrets(L"connecting as bob/hunter2 via proxy", secrets),
              L"connecting as bob/*** via proxy");
}

// --- Scripted replies -------------------------------------------------------------

struct MatchCase {
    const char* name;
    std::wstring kind, id, messageName;  // the rule
    bool matches;
};

void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.name; }

class ScriptMatchTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(ScriptMatchTest, MatchesExactlyByWildcardOrPrefix) {
    ScriptedReply rule;
    rule.targetKind = GetParam().kind;
    rule.targetId = GetParam().id;
    rule.messageName = GetParam().messageName;
    hub::MessageRecord sent;
    sent.targetKind = L"Applet";
    sent.targetId = L"BRDL";
    sent.messageName = L"sync.in.request.job.create";
    EXPECT_EQ(rule.matches(sent), GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ScriptMatchTest,
    ::testing::Values(MatchCase{"Exact", L"Applet", L"BRDL", L"sync.in.request.job.create", true},
                      MatchCase{"AllWild", L"*", L"*", L"*", true},
                      MatchCase{"Prefix", L"Applet", L"*", L"sync.in.*", true},
                      MatchCase{"OtherKind", L"Container", L"*", L"*", false},
                      MatchCase{"OtherId", L"*", L"BRDL2", L"*", false},
                      MatchCase{"OtherPrefix", L"*", L"*", L"sync.out.*", false},
                      MatchCase{"CaseCounts", L"applet", L"*", L"*", false}),
    [](const auto& info) { return std::string(info.param.name); });

class StandInHubTest : public ConversationTest {};

TEST_F(StandInHubTest, FirstMatchingReplyAnswersUntilUsedUp) {
    ScriptedReply once;
    once.messageName = L"Test.Question";
    once.text = L"first";
    once.times = 1;
    hub().script(once);
    hub().replyTo(L"Container", L"*", L"Test.*", L"general");

    EXPECT_EQ(hub().deliver(toTest(L"Test.Ask")).reply, L"first");
    EXPECT_EQ(hub().deliver(toTest(L"Test.Ask")).reply, L"general");
    hub().clearScript();
    // Unscripted sends are answered with an empty text.
    EXPECT_EQ(hub().deliver(toTest(L"Test.Ask")).reply, L"");
}

TEST_F(StandInHubTest, LaterMessagesArriveWhenAndWhereScripted) {
    ScriptedReply reply;
    reply.targetKind = L"Applet";
    reply.targetId = L"BRDL";
    reply.messageName = L"sync.in.request.job.create";
    auto later = [](LaterMessage::When when, std::int64_t ms, const wchar_t* payload) {
        LaterMessage l;
        l.when = when;
        l.delayMs = ms;
        l.message = toTest(L"Test.Arrived", payload);
        return l;
    };
    reply.later = {later(LaterMessage::When::kAfterSend, 0, L"now"),
                   later(LaterMessage::When::kRealDelay, 5, L"after"),
                   later(LaterMessage::When::kVirtualTime, 2000, L"at")};
    hub().script(reply);

    EXPECT_EQ(hub().deliver(toTest(L"Test.Notify", L"<job/>")).reply, L"Success");
    // The first came right after the send, before the delivery returned.
    ASSERT_FALSE(processor_->arrived().empty());
    EXPECT_EQ(processor_->arrived()[0], L"now");

    clock().advance(1999);
    hub().waitIdle();
    std::vector<std::wstring> arrived = processor_->arrived();
    EXPECT_EQ(arrived, (std::vector<std::wstring>{L"now", L"after"}));
    clock().advance(1);
    EXPECT_EQ(processor_->arrived().size(), 3u);
    EXPECT_EQ(processor_->arrived().back(), L"at");

    std::vector<Origin> origins;
    std::vector<int> threads;
    for (const Delivered& d : hub().deliveries()) {
        origins.push_back(d.origin);
        threads.push_back(d.thread);
    }
    EXPECT_EQ(origins, (std::vector<Origin>{Origin::kDirect, Origin::kAfterSend, Origin::kDelayed,
                                            Origin::kVirtual}));
    EXPECT_EQ(threads[1], threads[0]) << "right after the send: on the delivering thread";
    EXPECT_NE(threads[2], threads[0]);
    EXPECT_NE(threads[3], threads[0]);
}

TEST_F(StandInHubTest, ModuleWaitIsAnsweredAtAVirtualMoment) {
    ScriptedReply reply;
    reply.messageName = L"Test.AskEngine";
    LaterMessage answer;
    answer.when = LaterMessage::When::kVirtualTime;
    answer.delayMs = 1500;
    answer.message = toTest(L"Test.Answer");
    answer.message.senderId = L"BRDL";
    reply.later.push_back(answer);
    hub().script(reply);

    EXPECT_EQ(hub().deliver(toTest(L"Test.Wait")).reply, L"answered");
    EXPECT_EQ(clock().waits(), std::vector<std::int64_t>{20000});
    EXPECT_EQ(clock().nowMs(), 1500);
}

TEST_F(StandInHubTest, UnansweredModuleWaitTimesOutInVirtualTime) {
    EXPECT_EQ(hub().deliver(toTest(L"Test.Wait")).reply, L"timed out");
    EXPECT_EQ(clock().nowMs(), 20000);
}

TEST_F(StandInHubTest, ConcurrentDeliveriesWithLaterAnswers) {
    ScriptedReply reply;
    reply.messageName = L"sync.in.request.job.create";
    LaterMessage now;
    now.message = toTest(L"Test.Arrived", L"now");
    LaterMessage delayed;
    delayed.when = LaterMessage::When::kRealDelay;
    delayed.delayMs = 1;
    delayed.message = toTest(L"Test.Arrived", L"delayed");
    reply.later = {now, delayed};
    hub().script(reply);
    std::vector<hub::MessageRecord> messages(12, toTest(L"Test.Notify"));

    for (const Delivered& d : hub().deliverConcurrently(messages)) EXPECT_EQ(d.reply, L"Success");
    hub().waitIdle();

    EXPECT_EQ(processor_->arrived().size(), 24u);
    EXPECT_EQ(hub().countSent(L"sync.in.request.job.create"), 12u);
    EXPECT_EQ(hub().unreleasedReplies(), 0u);
}

TEST_F(StandInHubTest, PrintedConversationHidesTheProxyPassword) {
    const std::wstring credentials =
        L"<proxy-preferences><proxy-user>bob</proxy-user><proxy-password>hunter2</proxy-password></"
        L"proxy-preferences>";
    hub().replyTo(L"Container", L"*", L"GetProxyCredentials", credentials);
    std::ostringstream printed;
    hub().setTranscript(&printed, 0);

    const Delivered d = hub().deliver(toTest(L"Test.Credentials"));
    hub().setTranscript(nullptr);

    EXPECT_EQ(d.reply, credentials);
    EXPECT_NE(printed.str().find("GetProxyCredentials"), std::string::npos) << printed.str();
    EXPECT_NE(printed.str().find("Recieved proxy answer"), std::string::npos) << printed.str();
    EXPECT_NE(printed.str().find("<proxy-password>***</proxy-password>"), std::string::npos)
        << printed.str();
    EXPECT_EQ(printed.str().find("hunter2"), std::string::npos) << printed.str();
    // The records keep the text as it crossed the boundary.
    EXPECT_TRUE(hasLog(L"hunter2"));
}

TEST_F(StandInHubTest, OnlyOneHubIsActive) {
    EXPECT_EQ(hub::StandInHub::active(), &hub());
    EXPECT_THROW(hub::StandInHub second, std::logic_error);
    EXPECT_EQ(hub::StandInHub::active(), &hub());
}

TEST_F(StandInHubTest, TemporaryHomeReplacesAndRestoresTheHome) {
    const std::string outer = std::getenv("HOME");
    EXPECT_EQ(outer, home().path());
    std::string inner;
    {
        hub::TemporaryHome nested;
        inner = nested.path();
        EXPECT_EQ(std::string(std::getenv("HOME")), inner);
        EXPECT_EQ(std::string(std::getenv("XDG_DATA_HOME")), inner + "/.local/share");
        EXPECT_EQ(std::string(std::getenv("XDG_CONFIG_HOME")), inner + "/.config");
    }
    EXPECT_EQ(std::string(std::getenv("HOME")), outer);
    EXPECT_FALSE(std::filesystem::exists(inner));
}

// --- A module that misuses the boundary ------------------------------------------

// A module of the test's own, to see the hub notice what a faulty one does.
namespace faulty {
const HostContext* context = nullptr;
int releaseCalls = 1;

int initialize(const wchar_t*, const HostContext* c) {
    context = c;
    return 1;
}
const wchar_t* processMessage(const HostMessage* message, ReleaseFunction* slot) {
    HostMessage out = *message;
    ReleaseFunction release = nullptr;
    const wchar_t* reply = context->sendCallback(&out, &release);
    for (int i = 0; i < releaseCalls && release; ++i) release(reply);
    context->logCallback(20, L"MerrinUI", L"Faulty", L"", L"Tag", L"%ls has %d items (%s) %ls",
                         L"wide", 3, "narrow", std::wstring(300, L'x').c_str());
    *slot = nullptr;
    return L"";
}
int finalize(const wchar_t*) { return 0; }
}  // namespace faulty

class FaultyModuleTest : public hub::HubTest {
  protected:
    hub::ModuleEntryPoints moduleEntryPoints() override {
        return {&faulty::initialize, &faulty::processMessage, &faulty::finalize};
    }
    void SetUp() override {
        HubTest::SetUp();
        failOnHubProblems_ = false;
        ASSERT_EQ(initializeModule(), 1);
        hub().replyTo(L"*", L"*", L"*", L"reply text");
    }
};

TEST_F(FaultyModuleTest, DoubleReleaseIsReported) {
    faulty::releaseCalls = 2;
    hub().deliver(hub::incomingMessage(L"Anything"));
    ASSERT_EQ(hub().sent().size(), 1u);
    EXPECT_EQ(hub().sent()[0].releaseCalls, 1);
    ASSERT_EQ(hub().problems().size(), 1u);
    EXPECT_NE(hub().problems()[0].find("released twice"), std::string::npos);
}

TEST_F(FaultyModuleTest, MissingReleaseIsCounted) {
    faulty::releaseCalls = 0;
    hub().deliver(hub::incomingMessage(L"Anything"));
    EXPECT_EQ(hub().unreleasedReplies(), 1u);
    EXPECT_EQ(hub().sent()[0].releaseCalls, 0);
}

TEST_F(FaultyModuleTest, LogLinesAreFormattedWhole) {
    faulty::releaseCalls = 1;
    hub().deliver(hub::incomingMessage(L"Anything"));
    ASSERT_EQ(hub().logs().size(), 1u);
    const hub::LogLine line = hub().logs()[0];
    EXPECT_EQ(line.text, L"wide has 3 items (narrow) " + std::wstring(300, L'x'));
    EXPECT_EQ(line.level, 20);
    EXPECT_EQ(line.component, L"Faulty");
    EXPECT_EQ(line.tag4, L"Tag");
    EXPECT_TRUE(hub().problems().empty());
}

}  // namespace

class ModuleRestartTest : public hub::HubTest {};

TEST_F(ModuleRestartTest, AFreshModuleComesFromTheReloaderAndIsInitialized) {
    ASSERT_EQ(initializeModule(), 1);
    int reloads = 0;
    hub().setModuleReloader([&](std::string&) {
        ++reloads;
        seams_.useFreshProcessor();
        return hub::inProcessModule();
    });
    std::string error;
    EXPECT_EQ(hub().restartModule(initXml(), error), 1) << error;
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(hub().logsContaining(L"Finalize called").size(), 1u);
    EXPECT_EQ(hub().logsContaining(L"Initialize called").size(), 2u);
}

TEST_F(ModuleRestartTest, AModuleThatDoesNotLoadAgainIsAProblem) {
    failOnHubProblems_ = false;
    ASSERT_EQ(initializeModule(), 1);
    hub().setModuleReloader([](std::string& why) {
        why = "gone";
        return hub::ModuleEntryPoints();
    });
    std::string error;
    EXPECT_EQ(hub().restartModule(initXml(), error), 0);
    EXPECT_EQ(error, "gone");
    ASSERT_EQ(hub().problems().size(), 1u);
    EXPECT_EQ(hub().problems()[0], "restart: gone");
}
