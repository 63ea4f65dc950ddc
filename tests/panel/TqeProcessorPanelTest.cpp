/*
 * Drives the message processor's tqePrivate member against a fake host and checks the messages it
 * sends. The fixture hands recordSend to the processor as its send function, so outgoing messages
 * land in gSent, and sentNamed picks them out by name. Preference reads are answered from
 * file-level globals that outlive a test, so a test that fills them also empties them. SetUp
 * clears the record last, leaving the startup messages out of the counts.
 */
#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "applet/HostRecords.h"
#include "panel/QuillbayBLMessageProcessor.h"
#include "panel/TqePrivate.h"
#include "panel/TqePrivateTestSupport.h"
#include "support/TestSeams.h"
#include "utils/XMLParser.h"

namespace {

// Holds the message fields as its own strings, so a test can still read them after the send call
// has returned.
struct Sent {
    std::wstring targetKind, targetId, targetVersion, name, payload;
    bool async;
};

// Guards gSent and the reply globals inside recordSend. The tests set the replies without taking
// it, so they must do so before the call that reads them.
std::mutex gMutex;
std::vector<Sent> gSent;
std::wstring gPreferenceReply;
// Replies to the next preference reads, before gPreferenceReply answers.
std::deque<std::wstring> gNextPreferenceReplies;
// Keeps the last answer alive after recordSend returns, because the host function hands out a bare
// pointer. The next GetValue overwrites it.
std::wstring gLastReply;

// Records every message, then answers GetValue alone; other names get null. Each read uses up one
// queued reply, and gPreferenceReply answers once the queue is empty.
const wchar_t* recordSend(const HostMessage* m, ReleaseFunction*) {
    std::lock_guard guard(gMutex);
    gSent.push_back({m->targetKind, m->targetId, m->targetVersion, m->messageName, m->payload,
                     m->isAsync != 0});
    if (std::wstring(m->messageName) != L"GetValue") return nullptr;
    gLastReply = gPreferenceReply;
    if (!gNextPreferenceReplies.empty()) {
        gLastReply = gNextPreferenceReplies.front();
        gNextPreferenceReplies.pop_front();
    }
    return gLastReply.c_str();
}

// Returns copies in sending order, so a test can index the result without holding the lock.
std::vector<Sent> sentNamed(const std::wstring& name) {
    std::lock_guard guard(gMutex);
    std::vector<Sent> found;
    for (const Sent& s : gSent)
        if (s.name == name) found.push_back(s);
    return found;
}

class TqeProcessorPanelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The fresh processor has to be in place before GetInstance, or the test would pick up
        // state from an earlier one.
        seams.useFreshProcessor();
        processor = QuillbayBLMessageProcessor::GetInstance();
        HostContext context{0, &recordSend, nullptr, nullptr, nullptr};
        processor->initialize(
            L"<CommandLineArguments><appletID>Quillbay_BL</appletID><appletVersion>3.4</"
            L"appletVersion>"
            L"<appletInstanceID>i1</appletInstanceID></CommandLineArguments>",
            &context);
        std::lock_guard guard(gMutex);
        gSent.clear();
    }
    void TearDown() override { seams.reset(); }

    test_support::TestSeams seams;
    QuillbayBLMessageProcessor* processor = nullptr;
};

TEST_F(TqeProcessorPanelTest, ActiveCloudIsStoredAndReadThroughTheHubPreferences) {
    processor->tqePrivate.setActiveCloud(L"c1", L"Design Team");
    auto writes = sentNamed(L"SetValue");
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].targetId, L"K4Prefs_CoreExt");
    EXPECT_EQ(writes[0].targetVersion, L"1.0");
    EXPECT_FALSE(writes[0].async);
    EXPECT_EQ(xpath(writes[0].payload, L"/k4prefs/appID"), L"com.orvane.wex.files");
    EXPECT_EQ(xpath(writes[0].payload, L"/k4prefs/key"), L"activeCloudId");
    EXPECT_EQ(xpath(writes[0].payload, L"/k4prefs/value"), L"c1");
    EXPECT_EQ(xpath(writes[0].payload, L"/k4prefs/encrypted"), L"false");
    EXPECT_EQ(xpath(writes[0].payload, L"/k4prefs/persist"), L"true");
    EXPECT_EQ(xpath(writes[1].payload, L"/k4prefs/value"), L"Design Team");

    // Drops the state held since setActiveCloud. The host now answers c9 instead of the stored c1,
    // which proves that the value comes from the read.
    processor->tqePrivate.clearCloudState();
    gPreferenceReply = L"c9";
    EXPECT_EQ(processor->tqePrivate.getActiveCloudId(true), L"c9");
    auto reads = sentNamed(L"GetValue");
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(xpath(reads[0].payload, L"/k4prefs/key"), L"activeCloudId");
    EXPECT_EQ(xpath(reads[0].payload, L"/k4prefs/default"), L"");
    EXPECT_EQ(xpath(reads[0].payload, L"/k4prefs/global"), L"<missing>");
    // The reply is a global, so c9 would otherwise answer unqueued reads in later tests.
    gPreferenceReply.clear();
}

TEST_F(TqeProcessorPanelTest, UiMessagesWaitForTheUiToStart) {
    processor->tqePrivate.setCloudDataState(0);
    // The call reports true although no error screen goes out: a request to launch the UI is sent
    // in its place.
    EXPECT_TRUE(processor->tqePrivate.showCloudStorageError(L"c1"));
    EXPECT_TRUE(sentNamed(L"ShowErrorScreen").empty());
    auto launches = sentNamed(L"LaunchUIIfNotRunning");
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].targetId, L"K4Container_BL");
    EXPECT_EQ(launches[0].targetVersion, L"3.4");
    EXPECT_TRUE(launches[0].async);
    EXPECT_EQ(xpath(launches[0].payload, L"/arguments/appletID"), L"Quillbay_BL");

    processor->isUIInitialized = true;
    EXPECT_TRUE(processor->tqePrivate.showCloudStorageError(L"c1"));
    auto screens = sentNamed(L"ShowErrorScreen");
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(screens[0].targetId, L"Quillbay_UI");
    EXPECT_EQ(screens[0].targetVersion, L"1.0");
    EXPECT_TRUE(screens[0].async);
}

TEST_F(TqeProcessorPanelTest, SwitchNotificationPassesThePanelsTrayGate) {
    // One notification takes two preference reads, so two answers are queued for it.
    gNextPreferenceReplies = {L"1", L"1"};
    processor->tqePrivate.sendSwitchCloudNotification(kPublicCloudId, false, false);
    auto trays = sentNamed(L"ShowTrayNotification");
    ASSERT_EQ(trays.size(), 1u);
    EXPECT_EQ(trays[0].targetId, L"TrayNotificationManager_CoreExt");

    // The preference turned off between the two reads: the panel's one gate
    // refuses it and says so under its own name.
    CapturedLog log;
    gNextPreferenceReplies = {L"1", L"0"};
    processor->tqePrivate.sendSwitchCloudNotification(kPublicCloudId, false, false);
    // The count includes the tray message from the first call, so 1 means that the second call
    // added none.
    EXPECT_EQ(sentNamed(L"ShowTrayNotification").size(), 1u);
    EXPECT_EQ(log.find(L"VantorUIBrindleMessageProcessor",
                       L"Not showing notification as off from preferences")
                  .size(),
              1u);
    gNextPreferenceReplies.clear();
}

TEST_F(TqeProcessorPanelTest, ActiveCloudIsBroadcastThroughTheCommandCentre) {
    processor->tqePrivate.broadcastUpdateActiveCloud(L"", false);
    auto broadcasts = sentNamed(L"any.wexo.app.UpdateActiveCloud");
    ASSERT_EQ(broadcasts.size(), 1u);
    EXPECT_EQ(broadcasts[0].targetKind, L"CmdCtr");
    EXPECT_EQ(broadcasts[0].payload, L"");
}

}  // namespace
