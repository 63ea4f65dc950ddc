// The host boundary: what the three exports accept and refuse, who owns the
// reply, and what the module's copy of an incoming record holds.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "AppletTestProcessor.h"
#include "applet/HostRecords.h"
#include "applet/Logging.h"

namespace {

using hub::Delivered;
using hub::MessageRecord;
using hub::ReleaseSlot;

class HostBoundaryTest : public AppletTest {};

// --- processMessage's argument checks ---------------------------------------

class NullStringFieldTest : public HostBoundaryTest,
                            public ::testing::WithParamInterface<hub::Field> {};

TEST_P(NullStringFieldTest, IsRefusedWithoutTouchingTheSlotOrDispatching) {
    MessageRecord m = toTest(L"Test.Payload", L"<p/>");
    m.nullFields = GetParam();
    const std::size_t logsBefore = hub().logs().size();

    const Delivered d = hub().deliver(m);

    EXPECT_EQ(d.reply, L"InvalidArguments");
    EXPECT_EQ(d.releaseSlot, ReleaseSlot::kUntouched);
    EXPECT_TRUE(processor_->payloads().empty());
    EXPECT_EQ(hub().logs().size(), logsBefore);
}

INSTANTIATE_TEST_SUITE_P(EveryStringBeforeTheFlags, NullStringFieldTest,
                         ::testing::Values(hub::kFieldTargetKind, hub::kFieldTargetId,
                                           hub::kFieldTargetVersion, hub::kFieldTargetInstanceId,
                                           hub::kFieldSenderId, hub::kFieldSenderVersion,
                                           hub::kFieldSenderInstanceId, hub::kFieldMessageName,
                                           hub::kFieldPayload),
                         [](const auto& info) { return std::string(hub::fieldName(info.param)); });

TEST_F(HostBoundaryTest, NullRecordIsRefused) {
    const Delivered d = hub().deliverRaw(nullptr);
    EXPECT_EQ(d.reply, L"InvalidArguments");
    EXPECT_EQ(d.releaseSlot, ReleaseSlot::kUntouched);
}

TEST_F(HostBoundaryTest, NullExtraStringIsTakenAsEmpty) {
    MessageRecord m = toTest(L"Test.Request");
    m.version = 2;
    m.nullFields = hub::kFieldExtraString;
    processor_->answer(L"", Status::kSuccess);

    EXPECT_EQ(hub().deliver(m).reply, L"Success");
    ASSERT_EQ(processor_->requests().size(), 1u);
    EXPECT_EQ(processor_->requests()[0].extraString, L"");
}

TEST_F(HostBoundaryTest, EmptyPayloadIsDispatchedLikeAnyOther) {
    processor_->answer(L"handled", nullptr);
    const Delivered d = hub().deliver(toTest(L"Test.Payload", L""));
    EXPECT_EQ(d.reply, L"handled");
    EXPECT_EQ(processor_->payloads(), std::vector<std::wstring>{L""});
}

// --- The reply and its release slot -------------------------------------------

struct ReplyCase {
    const char* name;
    std::wstring text;
    const wchar_t* status;
    std::wstring expectedReply;
    ReleaseSlot expectedSlot;
};

void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

class ReplyOwnershipTest : public HostBoundaryTest,
                           public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(ReplyOwnershipTest, StatusWinsOverTextAndOnlyTextIsHandedOver) {
    const ReplyCase& c = GetParam();
    processor_->answer(c.text, c.status);

    const Delivered d = hub().deliver(toTest(L"Test.Payload", L"<p/>"));

    EXPECT_EQ(d.reply, c.expectedReply);
    EXPECT_EQ(d.releaseSlot, c.expectedSlot);
    // The hub calls a stored release function once it copied the reply; the
    // module's ReleaseReply frees the copy and answers true.
    if (c.expectedSlot == ReleaseSlot::kStored) {
        EXPECT_TRUE(d.releaseResult);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplyOwnershipTest,
    ::testing::Values(
        ReplyCase{"SuccessWithText", L"ignored text", Status::kSuccess, L"Success",
                  ReleaseSlot::kCleared},
        ReplyCase{"FailureWithoutText", L"", Status::kFailure, L"Failure", ReleaseSlot::kCleared},
        ReplyCase{"TextOnly", L"<data>1</data>", nullptr, L"<data>1</data>", ReleaseSlot::kStored},
        ReplyCase{"WideText", L"K\u00f6ln \u6771\u4eac \U0001F600", nullptr,
                  L"K\u00f6ln \u6771\u4eac \U0001F600", ReleaseSlot::kStored},
        ReplyCase{"NothingToSay", L"", nullptr, L"", ReleaseSlot::kCleared}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostBoundaryTest, EveryConcurrentReplyIsItsOwnCopy) {
    // Each message is answered with its own payload, echoed by the container.
    hub().replyWith(L"Container", L"*", L"Test.EchoRequest",
                    [](const hub::SentMessage& sent) { return sent.record.payload; });
    std::vector<MessageRecord> messages;
    for (int i = 0; i < 16; ++i)
        messages.push_back(toTest(L"Test.Echo", L"<n>" + std::to_wstring(i) + L"</n>"));

    const std::vector<Delivered> results = hub().deliverConcurrently(messages);

    for (std::size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(results[i].reply, messages[i].payload);
        EXPECT_EQ(results[i].releaseSlot, ReleaseSlot::kStored);
    }
    const std::vector<hub::SentMessage> sent = hub().sentNamed(L"Test.EchoRequest");
    ASSERT_EQ(sent.size(), messages.size());
    for (const hub::SentMessage& s : sent) EXPECT_EQ(s.releaseCalls, 1) << hub().describe(s);
    EXPECT_EQ(hub().unreleasedReplies(), 0u);
}

// --- Unknown names -------------------------------------------------------------

class UnknownNameTest : public HostBoundaryTest,
                        public ::testing::WithParamInterface<std::wstring> {};

TEST_P(UnknownNameTest, AnswersEmptyAndWarns) {
    const std::wstring name = GetParam();
    const Delivered d = hub().deliver(toTest(name, L"<p/>"));

    EXPECT_EQ(d.reply, L"");
    EXPECT_EQ(d.releaseSlot, ReleaseSlot::kCleared);
    EXPECT_TRUE(processor_->payloads().empty()) << "a handler ran";
    const auto warning = findLog(L"WARN: " + name + L" message is not defined");
    ASSERT_TRUE(warning);
    EXPECT_EQ(warning->level, kLogWarning);
    EXPECT_EQ(warning->product, L"MerrinUI");
    EXPECT_EQ(warning->component, L"ProcessMessageManager");
    EXPECT_EQ(warning->tag3, L"");
    EXPECT_EQ(warning->tag4, L"MethodNotFound");
}

// Names match exactly: case and surrounding blanks count.
INSTANTIATE_TEST_SUITE_P(Names, UnknownNameTest,
                         ::testing::Values(L"Test.Unknown", L"test.payload", L"TEST.PAYLOAD",
                                           L"Test.Payload ", L" Test.Payload", L"Test.Payloa",
                                           L""));

TEST_F(HostBoundaryTest, NameInBothMapsIsServedByThePayloadMap) {
    EXPECT_EQ(hub().deliver(toTest(L"Test.Both")).reply, L"payload map");
}

// --- The module's copy of the record -------------------------------------------

struct VersionCase {
    const char* name;
    std::int32_t version;
    std::size_t bytes;  // what a host of that version allocates
    std::wstring extra;
    std::uint8_t fourth, fifth, sixth;
};

void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }

// Offsets on this platform; the 32-bit ones are checked at compile time.
constexpr std::size_t kVersion1Size = offsetof(HostMessage, extraString);
constexpr std::size_t kVersion2Size = offsetof(HostMessage, fourthFlag) + 1;

class RecordVersionTest : public HostBoundaryTest,
                          public ::testing::WithParamInterface<VersionCase> {};

// The record is built in a buffer exactly as long as its version's layout, so
// reading a field the version does not carry reads past the end (and the
// address sanitizer says so).
TEST_P(RecordVersionTest, CopiesOnlyWhatTheVersionCarries) {
    const VersionCase& c = GetParam();
    const std::wstring kind = L"Applet", id = L"Quillbay_BL", version = L"1.0";
    const std::wstring instance = AppletTestProcessor::kInstanceId;
    const std::wstring sender = L"K4Container_BL", name = L"Test.Request", payload = L"<p/>";
    const std::wstring extra = L"extra";
    void* buffer = std::calloc(1, c.bytes);
    ASSERT_NE(buffer, nullptr);
    auto put = [&](std::size_t offset, const auto& value) {
        if (offset + sizeof value <= c.bytes)
            std::memcpy(static_cast<char*>(buffer) + offset, &value, sizeof value);
    };
    put(offsetof(HostMessage, version), c.version);
    put(offsetof(HostMessage, targetKind), kind.c_str());
    put(offsetof(HostMessage, targetId), id.c_str());
    put(offsetof(HostMessage, targetVersion), version.c_str());
    put(offsetof(HostMessage, targetInstanceId), instance.c_str());
    put(offsetof(HostMessage, senderId), sender.c_str());
    put(offsetof(HostMessage, senderVersion), version.c_str());
    put(offsetof(HostMessage, senderInstanceId), instance.c_str());
    put(offsetof(HostMessage, messageName), name.c_str());
    put(offsetof(HostMessage, payload), payload.c_str());
    put(offsetof(HostMessage, isAsync), std::uint8_t{1});
    put(offsetof(HostMessage, secondFlag), std::uint8_t{1});
    put(offsetof(HostMessage, dialogFlag), std::uint8_t{1});
    put(offsetof(HostMessage, extraString), extra.c_str());
    put(offsetof(HostMessage, fourthFlag), std::uint8_t{1});
    put(offsetof(HostMessage, fifthFlag), std::uint8_t{1});
    put(offsetof(HostMessage, sixthFlag), std::uint8_t{1});
    processor_->answer(L"", Status::kSuccess);

    const Delivered d = hub().deliverRaw(static_cast<const HostMessage*>(buffer));
    std::free(buffer);

    EXPECT_EQ(d.reply, L"Success");
    const std::vector<MessageRequest> requests = processor_->requests();
    ASSERT_EQ(requests.size(), 1u);
    const MessageRequest& r = requests[0];
    EXPECT_EQ(r.targetKind, kind);
    EXPECT_EQ(r.targetId, id);
    EXPECT_EQ(r.targetVersion, version);
    EXPECT_EQ(r.targetInstanceId, instance);
    EXPECT_EQ(r.senderId, sender);
    EXPECT_EQ(r.senderVersion, version);
    EXPECT_EQ(r.senderInstanceId, instance);
    EXPECT_EQ(r.messageName, name);
    EXPECT_EQ(r.payload, payload);
    EXPECT_EQ(r.isAsync, 1);
    EXPECT_EQ(r.secondFlag, 1);
    EXPECT_EQ(r.dialogFlag, 1);
    EXPECT_EQ(r.extraString, c.extra);
    EXPECT_EQ(r.fourthFlag, c.fourth);
    EXPECT_EQ(r.fifthFlag, c.fifth);
    EXPECT_EQ(r.sixthFlag, c.sixth);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, RecordVersionTest,
    ::testing::Values(VersionCase{"Version0", 0, kVersion1Size, L"", 0, 0, 0},
                      VersionCase{"Version1", 1, kVersion1Size, L"", 0, 0, 0},
                      VersionCase{"Version2", 2, kVersion2Size, L"extra", 1, 0, 0},
                      VersionCase{"Version3", 3, sizeof(HostMessage), L"extra", 1, 1, 1},
                      VersionCase{"Version4", 4, sizeof(HostMessage), L"extra", 1, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostBoundaryTest, ThrowingHandlerAnswersFailureAndLogsSevere) {
    const Delivered d = hub().deliver(toTest(L"Test.Throw"));
    EXPECT_EQ(d.reply, L"Failure");
    EXPECT_EQ(d.releaseSlot, ReleaseSlot::kCleared);
    const auto line = findLog(L"handler failed on purpose");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->level, kLogSevere);
}

// --- initialize and finalize ----------------------------------------------------

void otherLogger(std::int32_t, const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*,
                 const wchar_t*, ...) {}

TEST_F(HostBoundaryTest, InitializeRefusesNullArgumentsAndKeepsTheLogger) {
    const HostLogFunction before = HostLogCallback.load();
    HostLogCallback.store(&otherLogger);

    EXPECT_EQ(hub().module().initialize(nullptr, hub().context()), 0);
    EXPECT_EQ(hub().module().initialize(initXml().c_str(), nullptr), 0);

    EXPECT_EQ(HostLogCallback.load(), &otherLogger);
    HostLogCallback.store(before);
}

TEST_F(HostBoundaryTest, InitializeLogsTheInitXmlAndHandsTheCallbacksOver) {
    const std::wstring xml = initXml();
    ASSERT_EQ(initializeModule(xml), 1);

    const auto line = findLog(L"Initialize called: ");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text, L"Initialize called: " + xml);
    EXPECT_EQ(line->level, kLogInfo);
    EXPECT_EQ(line->product, L"MerrinUI");
    EXPECT_EQ(line->component, L"");
    QuillbayBLMessageProcessor* panel = QuillbayBLMessageProcessor::GetInstance();
    EXPECT_EQ(panel->sendCallback, hub().context()->sendCallback);
    EXPECT_EQ(panel->logCallback, hub().context()->logCallback);
    EXPECT_EQ(panel->hostContextExtra1, hub().context()->extra1);
    EXPECT_EQ(panel->hostContextExtra2, hub().context()->extra2);
    EXPECT_EQ(UtilityLogger.callback.load(), hub().context()->logCallback);
    EXPECT_EQ(UtilityLogger.object.load(), nullptr);
}

TEST_F(HostBoundaryTest, FinalizeWithNullDoesNothing) {
    const std::size_t logsBefore = hub().logs().size();
    EXPECT_EQ(hub().module().finalize(nullptr), 0);
    EXPECT_EQ(hub().logs().size(), logsBefore);
    EXPECT_FALSE(processorRegistry().empty());
}

TEST_F(HostBoundaryTest, FinalizeLogsAndDestroysTheRegisteredProcessors) {
    const int destroyedBefore = AppletTestProcessor::destroyed.load();

    EXPECT_EQ(hub().finalize(L"any text"), 0);

    const auto line = findLog(L"Finalize called: any text");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->level, kLogInfo);
    EXPECT_TRUE(processorRegistry().empty());
    EXPECT_EQ(AppletTestProcessor::destroyed.load(), destroyedBefore + 1);
    processor_ = nullptr;
}

}  // namespace
