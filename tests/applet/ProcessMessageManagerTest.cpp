// The processor base: the identity it reads from the init XML, dispatch, and
// the records its send operations hand to the host, as the hub recorded them.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "AppletTestProcessor.h"
#include "applet/MessageRequest.h"

namespace {

using hub::ReleaseMode;
using hub::SentMessage;

class ProcessMessageManagerTest : public AppletTest {
  protected:
    // The one message of that name the hub saw.
    SentMessage onlySent(const std::wstring& name) {
        const std::vector<SentMessage> sent = hub().sentNamed(name);
        EXPECT_EQ(sent.size(), 1u) << "sends of that name";
        return sent.empty() ? SentMessage{} : sent.front();
    }
};

// --- Identity from the init XML ----------------------------------------------

struct HighDpiCase {
    const char* name;
    std::wstring element;  // the isHighDPI element as written, or empty for none
    bool expected;
};

void PrintTo(const HighDpiCase& c, std::ostream* os) { *os << c.name; }

class HighDpiTest : public ProcessMessageManagerTest,
                    public ::testing::WithParamInterface<HighDpiCase> {};

TEST_P(HighDpiTest, OnlyTheTextOneCounts) {
    const HighDpiCase& c = GetParam();
    const std::wstring xml = L"<CommandLineArguments><appletID>Quillbay_BL</appletID>" + c.element +
                             L"</CommandLineArguments>";
    AppletTestProcessor processor;
    processor.isHighDPI = !c.expected;
    EXPECT_EQ(processor.ProcessMessageManager::initialize(xml, hub().context()), 1);
    EXPECT_EQ(processor.isHighDPI, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Values, HighDpiTest,
    ::testing::Values(HighDpiCase{"One", L"<isHighDPI>1</isHighDPI>", true},
                      HighDpiCase{"Zero", L"<isHighDPI>0</isHighDPI>", false},
                      HighDpiCase{"True", L"<isHighDPI>true</isHighDPI>", false},
                      HighDpiCase{"TrueUpper", L"<isHighDPI>TRUE</isHighDPI>", false},
                      HighDpiCase{"Empty", L"<isHighDPI></isHighDPI>", false},
                      HighDpiCase{"Padded", L"<isHighDPI> 1 </isHighDPI>", false},
                      HighDpiCase{"Eleven", L"<isHighDPI>11</isHighDPI>", false},
                      HighDpiCase{"Absent", L"", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProcessMessageManagerTest, InitializeReadsTheIdentity) {
    AppletTestProcessor processor;
    const std::wstring xml =
        L"<CommandLineArguments><appletID>Quillbay_BL</appletID><appletVersion>2.5</appletVersion>"
        L"<appletInstanceID>inst-9</appletInstanceID><appletDIR>/opt/quillbay/applet</appletDIR>"
        L"<isHighDPI>1</isHighDPI></CommandLineArguments>";
    EXPECT_EQ(processor.ProcessMessageManager::initialize(xml, hub().context()), 1);
    EXPECT_EQ(processor.appletID, L"Quillbay_BL");
    EXPECT_EQ(processor.appletVersion, L"2.5");
    EXPECT_EQ(processor.appletInstanceID, L"inst-9");
    EXPECT_EQ(processor.appletDIR, L"/opt/quillbay/applet");
    EXPECT_TRUE(processor.isHighDPI);
    EXPECT_EQ(processor.sendCallback, hub().context()->sendCallback);
}

TEST_F(ProcessMessageManagerTest, InitializeWithAnUnreadableDocumentStillSucceeds) {
    AppletTestProcessor processor;
    EXPECT_EQ(processor.ProcessMessageManager::initialize(L"<CommandLineArguments><appletID>",
                                                          hub().context()),
              1);
    EXPECT_EQ(processor.appletID, L"");
    EXPECT_FALSE(processor.isHighDPI);
    // The callbacks are kept even so.
    EXPECT_EQ(processor.sendCallback, hub().context()->sendCallback);
}

// --- The send operations --------------------------------------------------------

struct SendCase {
    const char* name;
    std::function<void(ProcessMessageManager&, std::wstring&)> send;
    std::wstring kind;
    std::wstring targetId;
    std::wstring targetVersion;
    std::uint8_t isAsync;
};

void PrintTo(const SendCase& c, std::ostream* os) { *os << c.name; }

class SendVariantTest : public ProcessMessageManagerTest,
                        public ::testing::WithParamInterface<SendCase> {};

TEST_P(SendVariantTest, BuildsItsRecord) {
    const SendCase& c = GetParam();
    hub().replyTo(c.kind, L"*", L"Test.Sent", L"answer of " + c.kind);
    std::wstring reply = L"stale";

    c.send(*processor_, reply);

    EXPECT_EQ(reply, L"answer of " + c.kind);
    const SentMessage s = onlySent(L"Test.Sent");
    const hub::MessageRecord& r = s.record;
    EXPECT_EQ(r.version, 3);
    EXPECT_EQ(r.targetKind, c.kind);
    EXPECT_EQ(r.targetId, c.targetId);
    EXPECT_EQ(r.targetVersion, c.targetVersion);
    EXPECT_EQ(r.targetInstanceId, L"");
    EXPECT_EQ(r.senderId, L"Quillbay_BL");
    EXPECT_EQ(r.senderVersion, L"1.0");
    EXPECT_EQ(r.senderInstanceId, AppletTestProcessor::kInstanceId);
    EXPECT_EQ(r.payload, L"<p>1</p>");
    EXPECT_EQ(r.isAsync, c.isAsync);
    EXPECT_EQ(r.secondFlag, 1);
    EXPECT_EQ(r.dialogFlag, 0);
    EXPECT_EQ(r.extraString, L"");
    EXPECT_EQ(r.nullFields, 0u) << "no string of the record may be null";
    EXPECT_EQ(r.fourthFlag, 0);
    EXPECT_EQ(r.fifthFlag, 0);
    EXPECT_EQ(r.sixthFlag, 0);
    EXPECT_EQ(r.padding1, 0);
    EXPECT_EQ(r.padding2, 0);
    EXPECT_EQ(s.releaseCalls, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Variants, SendVariantTest,
    ::testing::Values(SendCase{"Core",
                               [](ProcessMessageManager& p, std::wstring& r) {
                                   p.sendToCore(r, L"Test.Sent", L"<p>1</p>");
                               },
                               L"Core", L"", L"", 0},
                      SendCase{"CoreAsync",
                               [](ProcessMessageManager& p, std::wstring& r) {
                                   p.sendToCoreAsync(r, L"Test.Sent", L"<p>1</p>");
                               },
                               L"Core", L"", L"", 1},
                      SendCase{"Container",
                               [](ProcessMessageManager& p, std::wstring& r) {
                                   p.sendToContainer(r, L"Test.Sent", L"<p>1</p>");
                               },
                               L"Container", L"", L"", 0},
                      SendCase{"ContainerAsync",
                               [](ProcessMessageManager& p, std::wstring& r) {
                                   p.sendToContainerAsync(r, L"Test.Sent", L"<p>1</p>");
                               },
                               L"Container", L"", L"", 1},
                      SendCase{"Applet",
                               [](ProcessMessageManager& p, std::wstring& r) {
                                   p.sendToApplet(r, L"Quillbay_UI", L"1.2", L"Test.Sent",
                                                  L"<p>1</p>");
                               },
                               L"Applet", L"Quillbay_UI", L"1.2", 0},
                      SendCase{"AppletAsync",
                               [](ProcessMessageManager& p, std::wstring& r) {
                                   p.sendToAppletAsync(r, L"Quillbay_UI", L"1.2", L"Test.Sent",
                                                       L"<p>1</p>");
                               },
                               L"Applet", L"Quillbay_UI", L"1.2", 1}),
    [](const auto& info) { return std::string(info.param.name); });

struct SenderCase {
    const char* name;
    std::wstring id, version, instance;                          // preset in the request
    std::wstring expectedId, expectedVersion, expectedInstance;  // as sent
};

void PrintTo(const SenderCase& c, std::ostream* os) { *os << c.name; }

class SenderFieldsTest : public ProcessMessageManagerTest,
                         public ::testing::WithParamInterface<SenderCase> {};

TEST_P(SenderFieldsTest, OnlyEmptyOnesAreFilledIn) {
    const SenderCase& c = GetParam();
    MessageRequest request;
    request.targetKind = L"Applet";
    request.messageName = L"Test.Sent";
    request.senderId = c.id;
    request.senderVersion = c.version;
    request.senderInstanceId = c.instance;
    std::wstring reply;

    processor_->send(reply, request);

    const SentMessage s = onlySent(L"Test.Sent");
    EXPECT_EQ(s.record.senderId, c.expectedId);
    EXPECT_EQ(s.record.senderVersion, c.expectedVersion);
    EXPECT_EQ(s.record.senderInstanceId, c.expectedInstance);
    // A request that is new keeps the target kind "Invalid" until set; here it was.
    EXPECT_EQ(s.record.targetKind, L"Applet");
}

INSTANTIATE_TEST_SUITE_P(Cases, SenderFieldsTest,
                         ::testing::Values(SenderCase{"AllEmpty", L"", L"", L"", L"Quillbay_BL",
                                                      L"1.0", AppletTestProcessor::kInstanceId},
                                           SenderCase{"IdSet", L"Other_BL", L"", L"", L"Other_BL",
                                                      L"1.0", AppletTestProcessor::kInstanceId},
                                           SenderCase{"AllSet", L"Other_BL", L"9.9", L"other-1",
                                                      L"Other_BL", L"9.9", L"other-1"},
                                           SenderCase{"InstanceSet", L"", L"", L"other-1",
                                                      L"Quillbay_BL", L"1.0", L"other-1"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProcessMessageManagerTest, NewRequestIsInvalidUntilTargeted) {
    MessageRequest request;
    EXPECT_EQ(request.targetKind, L"Invalid");
    EXPECT_EQ(request.secondFlag, 1);
    EXPECT_EQ(request.isAsync + request.dialogFlag + request.fourthFlag + request.fifthFlag +
                  request.sixthFlag,
              0);
    request.messageName = L"Test.Sent";
    std::wstring reply;
    processor_->send(reply, request);
    EXPECT_EQ(onlySent(L"Test.Sent").record.targetKind, L"Invalid");
}

// --- The reply of a send ----------------------------------------------------------

struct AnswerCase {
    const char* name;
    ReleaseMode mode;
    bool answerNull;
    std::wstring text;
    int expectedReleaseCalls;
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class SendReplyTest : public ProcessMessageManagerTest,
                      public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(SendReplyTest, ReplyIsCopiedThenReleasedOnce) {
    const AnswerCase& c = GetParam();
    hub().setReleaseMode(c.mode);
    hub::ScriptedReply answer;
    answer.messageName = L"Test.Sent";
    answer.text = c.text;
    answer.answerNull = c.answerNull;
    hub().script(answer);
    std::wstring reply = L"stale";

    processor_->sendToContainer(reply, L"Test.Sent", L"");

    // The hub overwrites a released reply, so a copy taken after the release
    // would not read as the text.
    EXPECT_EQ(reply, c.answerNull ? L"" : c.text);
    EXPECT_EQ(onlySent(L"Test.Sent").releaseCalls, c.expectedReleaseCalls);
    EXPECT_EQ(hub().unreleasedReplies(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SendReplyTest,
    ::testing::Values(
        AnswerCase{"TextWithRelease", ReleaseMode::kStoreReleaseFunction, false, L"<ok/>", 1},
        AnswerCase{"EmptyWithRelease", ReleaseMode::kStoreReleaseFunction, false, L"", 1},
        AnswerCase{"TextWithoutRelease", ReleaseMode::kNoReleaseFunction, false, L"<ok/>", 0},
        AnswerCase{"NullAnswer", ReleaseMode::kStoreReleaseFunction, true, L"", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProcessMessageManagerTest, NoSendCallbackMeansAnEmptyReplyAndNothingSent) {
    HostSendCallback none = nullptr;
    MessageRequest request;
    request.messageName = L"Test.Sent";
    std::wstring reply = L"stale";

    SendHostMessage(&none, reply, request);
    EXPECT_EQ(reply, L"");
    SendHostMessage(nullptr, reply, request);
    EXPECT_EQ(reply, L"");
    EXPECT_TRUE(hub().sent().empty());
}

// --- The related applet -----------------------------------------------------------

constexpr const wchar_t* kRelation =
    L"<relation><relative_name>Quillbay_UI</relative_name><relative_version>2.0</"
    L"relative_version></relation>";

TEST_F(ProcessMessageManagerTest, RelatedAppletIsAskedForOnceThenCached) {
    hub().replyTo(L"Core", L"*", L"GetAppletRelation", kRelation);
    std::wstring reply;

    processor_->sendToRelatedApplet(reply, L"Test.Related", L"<a/>", false);
    processor_->sendToRelatedApplet(reply, L"Test.Related", L"<b/>", true);

    const SentMessage query = onlySent(L"GetAppletRelation");
    EXPECT_EQ(query.record.targetKind, L"Core");
    EXPECT_EQ(query.record.payload, L"");
    EXPECT_EQ(query.record.isAsync, 0);
    const std::vector<SentMessage> related = hub().sentNamed(L"Test.Related");
    ASSERT_EQ(related.size(), 2u);
    for (const SentMessage& s : related) {
        EXPECT_EQ(s.record.targetKind, L"Applet");
        EXPECT_EQ(s.record.targetId, L"Quillbay_UI");
        EXPECT_EQ(s.record.targetVersion, L"2.0");
        EXPECT_EQ(s.record.senderId, L"Quillbay_BL");
    }
    EXPECT_EQ(related[0].record.isAsync, 0);
    EXPECT_EQ(related[1].record.isAsync, 1);
    EXPECT_EQ(processor_->relation().name, L"Quillbay_UI");
    EXPECT_EQ(processor_->relation().version, L"2.0");
}

TEST_F(ProcessMessageManagerTest, KnownRelationSendsNoQueryAndKeepsTheRequest) {
    processor_->setRelation(L"Quillbay_UI", L"3.0");
    MessageRequest request;
    request.targetKind = L"Applet";
    request.messageName = L"Test.Related";
    request.payload = L"<c/>";
    request.dialogFlag = 1;
    std::wstring reply;

    processor_->sendRequestToRelatedApplet(reply, request);

    EXPECT_EQ(hub().countSent(L"GetAppletRelation"), 0u);
    const SentMessage s = onlySent(L"Test.Related");
    EXPECT_EQ(s.record.targetId, L"Quillbay_UI");
    EXPECT_EQ(s.record.targetVersion, L"3.0");
    EXPECT_EQ(s.record.payload, L"<c/>");
    EXPECT_EQ(s.record.dialogFlag, 1);
    // The caller's request is left as it was.
    EXPECT_EQ(request.targetId, L"");
}

TEST_F(ProcessMessageManagerTest, RelationLearntMeanwhileIsNotForgotten) {
    // The first query hangs until a second one has learnt the relation, and
    // then comes back empty.
    std::promise<void> firstAsked;
    std::promise<void> releaseFirst;
    std::shared_future<void> released = releaseFirst.get_future().share();
    std::atomic<int> queries{0};
    hub().replyWith(L"Core", L"*", L"GetAppletRelation",
                    [&](const SentMessage&) -> std::optional<std::wstring> {
                        if (queries.fetch_add(1) == 0) {
                            firstAsked.set_value();
                            released.wait();
                            return std::wstring();
                        }
                        return std::wstring(kRelation);
                    });
    std::thread first([&] {
        std::wstring reply;
        processor_->sendToRelatedApplet(reply, L"Test.Related", L"<first/>", false);
    });
    firstAsked.get_future().wait();
    std::wstring reply;
    processor_->sendToRelatedApplet(reply, L"Test.Related", L"<second/>", false);
    releaseFirst.set_value();
    first.join();
    processor_->sendToRelatedApplet(reply, L"Test.Related", L"<third/>", false);

    EXPECT_EQ(hub().countSent(L"GetAppletRelation"), 2u);
    EXPECT_EQ(processor_->relation().name, L"Quillbay_UI");
    for (const SentMessage& s : hub().sentNamed(L"Test.Related")) {
        EXPECT_EQ(s.record.targetId, L"Quillbay_UI") << s.record.payload;
        EXPECT_EQ(s.record.targetVersion, L"2.0") << s.record.payload;
    }
}

struct RelationCase {
    const char* name;
    std::wstring reply;
    std::wstring expectedVersion;
};

void PrintTo(const RelationCase& c, std::ostream* os) { *os << c.name; }

class UnknownRelationTest : public ProcessMessageManagerTest,
                            public ::testing::WithParamInterface<RelationCase> {};

TEST_P(UnknownRelationTest, IsAskedForAgainAndTheRequestGoesOutUntargeted) {
    hub().replyTo(L"Core", L"*", L"GetAppletRelation", GetParam().reply);
    std::wstring reply;

    processor_->sendToRelatedApplet(reply, L"Test.Related", L"", false);
    processor_->sendToRelatedApplet(reply, L"Test.Related", L"", false);

    EXPECT_EQ(hub().countSent(L"GetAppletRelation"), 2u);
    const std::vector<SentMessage> related = hub().sentNamed(L"Test.Related");
    ASSERT_EQ(related.size(), 2u);
    EXPECT_EQ(related[1].record.targetId, L"");
    EXPECT_EQ(related[1].record.targetVersion, GetParam().expectedVersion);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, UnknownRelationTest,
    ::testing::Values(RelationCase{"Empty", L"", L""},
                      RelationCase{"NotXml", L"relative_name=Quillbay_UI", L""},
                      RelationCase{"NoElements", L"<relation/>", L""},
                      RelationCase{"VersionOnly",
                                   L"<relation><relative_version>2.0</relative_version></relation>",
                                   L"2.0"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Dispatch ----------------------------------------------------------------------

TEST_F(ProcessMessageManagerTest, DispatchHandsTheWholeRequestToARequestHandler) {
    hub::MessageRecord m = toTest(L"Test.Request", L"<q/>");
    m.senderId = L"Dunmere_BL";
    m.senderVersion = L"4.1";
    m.senderInstanceId = L"dunmere-2";
    processor_->answer(L"<answer/>", nullptr);

    EXPECT_EQ(hub().deliver(m).reply, L"<answer/>");
    const std::vector<MessageRequest> requests = processor_->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].senderId, L"Dunmere_BL");
    EXPECT_EQ(requests[0].senderVersion, L"4.1");
    EXPECT_EQ(requests[0].senderInstanceId, L"dunmere-2");
    EXPECT_EQ(requests[0].payload, L"<q/>");
}

TEST_F(ProcessMessageManagerTest, DispatchReportsWhetherAHandlerRan) {
    HandlerResult result;
    MessageRequest request;
    processor_->answer(L"text", Status::kSuccess);
    EXPECT_TRUE(processor_->dispatch(L"Test.Payload", L"<p/>", result, request));
    EXPECT_EQ(result.status, Status::kSuccess);
    EXPECT_EQ(result.text, L"text");

    HandlerResult untouched;
    EXPECT_FALSE(processor_->dispatch(L"Test.Nothing", L"<p/>", untouched, request));
    EXPECT_EQ(untouched.status, nullptr);
    EXPECT_EQ(untouched.text, L"");
}

}  // namespace
