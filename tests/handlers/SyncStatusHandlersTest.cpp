/*
 * Follows the sync engine's status, progress and quota messages through the processor into the
 * cloud's record and on to the view, the status bar and the tray. Each test sets up the record or
 * the processor's flags, delivers a message as the engine, and checks the reply, the record, the
 * messages sent and the log lines. The log also shows how far a message got, which tells one that
 * was ignored at the door from one that was processed without effect. Tests with several cases
 * restart the fixture where an earlier case would leave flags or counts behind.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "panel/MainRoadFixture.h"
#include "platform/ThreadSafety.h"

namespace {

using namespace mainroad_test;

class SyncStatusHandlersTest : public MainRoadTest {
  protected:
    // Takes the figures as text so that tests can also send values that are negative, too large or
    // not numbers.
    static std::wstring progress(const std::wstring& cloudId, const std::wstring& items,
                                 const std::wstring& total, const std::wstring& timeLeft) {
        return message(cloudId, L"<items>" + items + L"</items><total>" + total +
                                    L"</total><timeleft>" + timeLeft + L"</timeleft>");
    }
    // Counts the log line written once a status is let through. It stays 0 for a status ignored at
    // the door and is 1 even for a status that then changes nothing.
    std::size_t applied() const {
        return hub_->logsContaining(L"syncstatus in sync status from Brindle.").size();
    }
    std::wstring viewState() const {
        auto sent = hub_->lastSent(L"UPDATE_VIEW");
        return sent ? xpath(sent->record.payload, L"//currentViewState") : L"<none>";
    }
};

TEST_F(SyncStatusHandlersTest, TheRoadFromTheEnginesStatusToTheView) {
    // Syncing, with progress and time left.
    EXPECT_EQ(
        fromEngine(L"sync.out.notify.job.status", status(kPublicCloud, L"syncing", L"transferring"))
            .reply,
        L"Success");
    EXPECT_EQ(viewState(), L"WV_STATE_SYNCING");
    EXPECT_EQ(record().brindleState, BrindleStateSyncing);

    EXPECT_EQ(
        fromEngine(L"sync.out.notify.job.progress", progress(kPublicCloud, L"3", L"10", L"125"))
            .reply,
        L"Success");
    auto bar = hub_->lastSent(L"ShowStatusBar");
    ASSERT_TRUE(bar.has_value());
    EXPECT_EQ(xpath(bar->record.payload, L"//message"), L"Syncing 3 of 10");
    // Time left is cut down to whole units: 125 s is 2 min, and the 5 s left over are dropped.
    EXPECT_EQ(xpath(bar->record.payload, L"//progress"), L"2 min left");
    EXPECT_EQ(xpath(bar->record.payload, L"//ActionReceiverClientInfo/instanceId"),
              L"Quillbay_BL_1");
    EXPECT_EQ(payloadsOf(L"File_Syncing_Status").back(),
              L"<data><fileSynced>3</fileSynced><totalFiles>10</totalFiles></data>");

    // Synced, with the quota.
    fromEngine(L"sync.out.notify.job.status", status(kPublicCloud, L"idle", L"complete"));
    // The pair idle and complete means synced; idle alone does not decide it, since idle with
    // item_errors leads to the error state further down.
    EXPECT_EQ(viewState(), L"WV_STATE_SYNCED");
    EXPECT_EQ(fromEngine(L"sync.out.response.job.getquota",
                         message(kPublicCloud, L"<total>2048</total><used>512</used>"))
                  .reply,
              L"Success");
    // A quota answer makes the processor ask the engine for the status again. The tests for
    // rejected quota messages rely on this by checking that no such request went out.
    auto request = hub_->lastSent(L"sync.in.request.job.getstatus");
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->record.targetKind, L"CmdCtr");
    EXPECT_EQ(request->record.targetId, L"BRDL");
    const std::wstring view = payloadsOf(L"UPDATE_VIEW").back();
    // 512 of 2048 bytes used is 25 percent.
    EXPECT_EQ(xpath(view, L"//percentage"), L"25");
    EXPECT_EQ(xpath(view, L"//quotaText"), L"512 bytes of 2 KB");
    EXPECT_EQ(xpath(view, L"//statusText"), L"Up to date");

    // Into an error with item errors.
    fromEngine(L"sync.out.notify.job.status",
               status(kPublicCloud, L"idle", L"item_errors",
                      L"<errors><error path=\"/home/u/Tessaly Files/a.psd\" type=\"server_err\" "
                      L"code=\"x\"/></errors>"));
    EXPECT_EQ(viewState(), L"WV_STATE_SYNC_ERROR");
    EXPECT_EQ(xpath(payloadsOf(L"UPDATE_VIEW").back(), L"//errorType"),
              L"BrindleStateSyncItemError");
    EXPECT_EQ(itemErrors().size(), 1u);
    EXPECT_EQ(xpath(payloadsOf(L"ShowTrayNotification").back(), L"//title"),
              L"Could not sync a.psd (a.psd)");
}

// Each case breaks one condition and leaves the others as the fixture set them, so each is shown
// to be enough on its own to have the status ignored.
TEST_F(SyncStatusHandlersTest, StatusesAreIgnoredUntilThePanelCanWork) {
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"not signed in", [this] { processor().isSignedIn = false; }},
        {"engine not running", [this] { processor().isBrindleRunning = false; }},
        {"self-update pending", [this] { processor().isSelfUpdatePending = true; }},
        {"masked", [this] { processor().isQuillbayMaskedViaServiceConfig = true; }},
        {"panel hidden by the container", [this] { panelHidden = true; }},
        {"panel hidden by the user context", [this] { processor().isQuillbayHidden = true; }},
    };
    for (const auto& [label, prepare] : cases) {
        restart();
        prepare();
        // The engine is still told "Success": ignoring a status is not an error towards the
        // sender.
        EXPECT_EQ(fromEngine(L"sync.out.notify.job.status",
                             status(kPublicCloud, L"syncing", L"transferring"))
                      .reply,
                  L"Success")
            << label;
        // The wording has to match the logged text to the letter, spelling included.
        EXPECT_TRUE(
            hasLog(L"Ignoring sync status message recieved when user is not signed in or "
                   L"brindlelaunch or panel frozen not recieved"))
            << label;
        EXPECT_EQ(applied(), 0u) << label;
        EXPECT_EQ(record().brindleState, BrindleStateNone) << label;
        // The status is dropped, not queued for the time when the panel can work again.
        EXPECT_EQ(processor().statusQueue.size(), 0u) << label;
    }
}

TEST_F(SyncStatusHandlersTest, PayloadsThatAreNotXmlFail) {
    for (const wchar_t* name : {L"sync.out.notify.job.status", L"sync.out.response.job.getstatus",
                                L"sync.out.notify.job.progress", L"sync.out.response.job.getquota",
                                L"sync.out.notify.job.quota"}) {
        // The element is left open, so parsing fails for each of the five messages. The label
        // copies the wide name character by character, which works because the names are plain
        // ASCII.
        EXPECT_EQ(fromEngine(name, L"<message>").reply, L"Failure")
            << std::string(name, name + std::wcslen(name));
    }
    EXPECT_TRUE(hasLog(L"Ignoring invalid xml from brindle for SyncStatusFromSyncCore: <message>"));
    EXPECT_TRUE(
        hasLog(L"Ignoring invalid xml from brindle for SyncStatusResponseFromSyncCore: <message>"));
    // Well formed but without a cloud id, which a quota message needs, so this fails as well.
    EXPECT_EQ(
        fromEngine(L"sync.out.notify.job.quota", L"<message><total>1</total></message>").reply,
        L"Failure");
    EXPECT_EQ(countSent(L"sync.in.request.job.getstatus"), 0u);
}

TEST_F(SyncStatusHandlersTest, OnlyTheSyncEngineMaySendItsMessages) {
    hub::MessageRecord message = hub::incomingMessage(
        L"sync.out.notify.job.status", status(kPublicCloud, L"syncing", L"transferring"));
    // The message is the one that otherwise succeeds; only the sender differs, so the failure can
    // come from nothing else.
    message.senderId = L"K4Container_BL";
    EXPECT_EQ(hub_->deliver(message).reply, L"Failure");
    EXPECT_EQ(applied(), 0u);
}

TEST_F(SyncStatusHandlersTest, StatusWithoutStatePairReadsTheStatusTextAsAnError) {
    fromEngine(L"sync.out.notify.job.status", message(kPublicCloud, L"<status>disk_full</status>"));
    // With no major and minor state the status text is looked up as an error: disk_full becomes
    // the quota limit.
    EXPECT_EQ(record().brindleState, BrindleStateQuotaLimited);
    EXPECT_TRUE(hasLog(L"Recieved 'disk_full' status in sync status from Brindle."));
    // Only one of the pair is no pair.
    fromEngine(
        L"sync.out.notify.job.status",
        message(kPublicCloud, L"<majorstate>syncing</majorstate><status>connectivity</status>"));
    // The lone major state "syncing" is passed over and the text "connectivity" decides, giving
    // offline and not syncing.
    EXPECT_EQ(record().brindleState, BrindleStateOffline);
}

TEST_F(SyncStatusHandlersTest, UnmappedStatusLeavesStateAndViewAlone) {
    // Starts from paused, so that a wrongly applied default would show up as a change.
    editRecord(kPublicCloud, [](CloudSyncRecord& r) {
        r.viewState = WV_STATE_SYNC_PAUSED;
        r.brindleState = BrindleStatePaused;
    });
    fromEngine(L"sync.out.notify.job.status", status(kPublicCloud, L"disabled", L"disabled"));
    // The status was let through and processed; the two missing log lines below show that neither
    // the state setter nor the view update was entered.
    EXPECT_EQ(applied(), 1u);
    EXPECT_EQ(record().brindleState, BrindleStatePaused);
    EXPECT_FALSE(hasLog(L"Inside setBrindleState"));
    EXPECT_FALSE(hasLog(L"Inside UpdateViewState"));
}

TEST_F(SyncStatusHandlersTest, StateChangesAreLoggedAsTheMachineSeesThem) {
    fromEngine(L"sync.out.notify.job.status", status(kPublicCloud, L"syncing", L"transferring"));
    // The leading space is part of the text being looked for.
    auto line = findLog(
        L" Inside setBrindleState: viewstate based on sync status from Brindle: "
        L"WV_STATE_SYNCING");
    ASSERT_TRUE(line.has_value());
    // The two steps log under different components: the state change under TqePrivate, the reading
    // of the message under VantorUIBrindleMessageProcessor.
    EXPECT_EQ(line->component, L"TqePrivate");
    EXPECT_EQ(line->level, 30);
    auto major = findLog(L"Recieved 'syncing' majorState in sync status from Brindle.");
    ASSERT_TRUE(major.has_value());
    EXPECT_EQ(major->component, L"VantorUIBrindleMessageProcessor");
    EXPECT_TRUE(hasLog(L"Inside UpdateViewState: Current brindleState = BrindleStateSyncing"));
}

// A status that was asked for is normally processed with doNotNotify. The exception needs both the
// flag set beforehand and the pair stopped and connectivity: that answer may notify and leaves the
// flag set, while another answer stays quiet and clears it.
TEST_F(SyncStatusHandlersTest, StatusAnswersStayQuietExceptTheFirstConnectivityStop) {
    struct Case {
        const char* label;
        // The starting value of notifyConnectivityStop.
        bool afterUIQuit;
        const wchar_t* major;
        const wchar_t* minor;
        bool quiet;
        bool flagAfter;
    };
    const std::vector<Case> cases = {
        {"stopped for connectivity after the UI quit", true, L"stopped", L"connectivity", false,
         true},
        {"another answer after the UI quit", true, L"idle", L"item_errors", true, false},
        {"stopped for connectivity otherwise", false, L"stopped", L"connectivity", true, false},
    };
    for (const Case& c : cases) {
        restart();
        processor().notifyConnectivityStop = c.afterUIQuit;
        EXPECT_EQ(
            fromEngine(L"sync.out.response.job.getstatus", status(kPublicCloud, c.major, c.minor))
                .reply,
            L"Success")
            << c.label;
        auto processed = findLog(L"syncstatus in sync status from Brindle.");
        ASSERT_TRUE(processed.has_value()) << c.label;
        // The processed status is written to the log as a document, so the doNotNotify element can
        // be checked there.
        EXPECT_EQ(processed->text.find(L"<doNotNotify>true</doNotNotify>") != std::wstring::npos,
                  c.quiet)
            << c.label;
        EXPECT_EQ(processor().notifyConnectivityStop.load(), c.flagAfter) << c.label;
    }
}

TEST_F(SyncStatusHandlersTest, ProgressTexts) {
    struct Case {
        const wchar_t* timeLeft;
        const wchar_t* progress;
    };
    // The values sit on both sides of each change of unit. Division drops the remainder: 3599 s is
    // 59 min and 7199 s is still 1 h. Text that is not a number counts as 0.
    const std::vector<Case> cases = {
        {L"0", L"0 s left"},    {L"59", L"59 s left"},     {L"60", L"1 min left"},
        {L"61", L"1 min left"}, {L"3599", L"59 min left"}, {L"3600", L"1 h left"},
        {L"7199", L"1 h left"}, {L"7200", L"2 h left"},    {L"abc", L"0 s left"},
    };
    // The cloud has to be syncing first, or progress would only be stored and no status bar sent.
    fromEngine(L"sync.out.notify.job.status", status(kPublicCloud, L"syncing", L"transferring"));
    for (const Case& c : cases) {
        fromEngine(L"sync.out.notify.job.progress", progress(kPublicCloud, L"1", L"2", c.timeLeft));
        auto bar = hub_->lastSent(L"ShowStatusBar");
        ASSERT_TRUE(bar.has_value());
        EXPECT_EQ(xpath(bar->record.payload, L"//progress"), c.progress);
    }
    EXPECT_EQ(record().secondsLeft, 0);  // "abc"
}

TEST_F(SyncStatusHandlersTest, ProgressForACloudThatIsNotSyncingOnlyCounts) {
    // With the view state at synced, progress updates the record but reaches neither the status
    // bar nor the file counts.
    editRecord(kPublicCloud, [](CloudSyncRecord& r) { r.viewState = WV_STATE_SYNCED; });
    EXPECT_EQ(fromEngine(L"sync.out.notify.job.progress", progress(kPublicCloud, L"7", L"9", L"61"))
                  .reply,
              L"Success");
    const CloudSyncRecord r = record();
    EXPECT_EQ(r.filesSynced, 7);
    EXPECT_EQ(r.totalFiles, 9);
    EXPECT_EQ(r.secondsLeft, 61);
    EXPECT_EQ(countSent(L"ShowStatusBar"), 0u);
    EXPECT_EQ(countSent(L"File_Syncing_Status"), 0u);

    // Missing values keep the counts.
    fromEngine(L"sync.out.notify.job.progress", message(kPublicCloud, L""));
    // Elements that are absent leave the stored figures as they are; they do not reset them to 0.
    EXPECT_EQ(record().filesSynced, 7);
    EXPECT_EQ(record().secondsLeft, 61);
}

// A negative count or time is taken as absent: the record keeps the value
// of the progress before (3 of 10, 125 s) and the text its placeholder; the
// other values of the message count as usual.
TEST_F(SyncStatusHandlersTest, NegativeProgressValuesCountAsAbsent) {
    struct Case {
        const wchar_t* items;
        const wchar_t* total;
        const wchar_t* timeLeft;
        const wchar_t* message;
        const wchar_t* progress;
        // Files synced and total as sent in File_Syncing_Status, joined with a slash.
        const wchar_t* counts;
        std::int32_t secondsLeft;
    };
    // The sign is judged on the number, so "-0" is a plain 0, though the text shows it as sent.
    // Figures too large for 32 bits are stored as 2147483647 while the message keeps the text
    // received; that many seconds divided by 3600 gives 596523 h.
    const std::vector<Case> cases = {
        {L"-5", L"-1", L"-1", L"Syncing @#<filesSynced>@# of @#<totalFiles>@#",
         L"@#<timeLeft>@# left", L"3/10", 125},
        {L"4", L"-1", L"30", L"Syncing 4 of @#<totalFiles>@#", L"30 s left", L"4/10", 30},
        {L"-1", L"12", L"-60", L"Syncing @#<filesSynced>@# of 12", L"@#<timeLeft>@# left", L"3/12",
         125},
        {L"-2147483649", L"11", L"-7200", L"Syncing @#<filesSynced>@# of 11",
         L"@#<timeLeft>@# left", L"3/11", 125},
        {L"-0", L"0", L"0", L"Syncing -0 of 0", L"0 s left", L"0/0", 0},
        {L"5", L"99999999999", L"99999999999", L"Syncing 5 of 99999999999", L"596523 h left",
         L"5/2147483647", INT32_MAX},
    };
    for (const Case& c : cases) {
        restart();
        fromEngine(L"sync.out.notify.job.status",
                   status(kPublicCloud, L"syncing", L"transferring"));
        // Sets the values of 3, 10 and 125 that the rows fall back on. The restart above is needed
        // so that they are not mixed with figures from the row before.
        fromEngine(L"sync.out.notify.job.progress", progress(kPublicCloud, L"3", L"10", L"125"));
        EXPECT_EQ(fromEngine(L"sync.out.notify.job.progress",
                             progress(kPublicCloud, c.items, c.total, c.timeLeft))
                      .reply,
                  L"Success")
            << c.items;
        auto bar = hub_->lastSent(L"ShowStatusBar");
        ASSERT_TRUE(bar.has_value());
        EXPECT_EQ(xpath(bar->record.payload, L"//message"), c.message) << c.items;
        EXPECT_EQ(xpath(bar->record.payload, L"//progress"), c.progress) << c.items;
        const std::wstring counts = payloadsOf(L"File_Syncing_Status").back();
        // The counts message takes the kept value where the text shows a placeholder: -5 of -1 is
        // sent as 3/10.
        EXPECT_EQ(xpath(counts, L"//fileSynced") + L"/" + xpath(counts, L"//totalFiles"), c.counts)
            << c.items;
        EXPECT_EQ(record().secondsLeft, c.secondsLeft) << c.items;
    }
}

TEST_F(SyncStatusHandlersTest, QuotaFigures) {
    struct Case {
        const wchar_t* inner;
        std::int64_t total;
        std::int64_t used;
    };
    // The total is accepted up to 9223372036854775807, the largest signed 64-bit value. One more,
    // a still larger number or a negative one gives 0 and is not wrapped or clamped.
    const std::vector<Case> cases = {
        {L"<total>1000</total><used>250</used>", 1000, 250},
        {L"<total>9223372036854775807</total><used>1</used>", INT64_MAX, 1},
        {L"<total>9223372036854775808</total><used>1</used>", 0, 1},
        {L"<total>18446744073709551615</total><used>1</used>", 0, 1},
        {L"<total>99999999999999999999</total><used>1</used>", 0, 1},
        {L"<total>-5</total><used>1</used>", 0, 1},
        {L"<total>1000</total>", 1000, 0},
        {L"<used>3</used>", 0, 3},
    };
    // There is no restart between rows, which matters for the last two: a figure missing from the
    // message becomes 0 even though the row before had set it. Progress differs here, as it keeps
    // the old value.
    for (const Case& c : cases) {
        EXPECT_EQ(fromEngine(L"sync.out.notify.job.quota", message(kPublicCloud, c.inner)).reply,
                  L"Success");
        const CloudSyncRecord r = record();
        EXPECT_EQ(r.totalSpace, c.total) << std::wstring(c.inner).size();
        EXPECT_EQ(r.usedSpace, c.used);
    }
}

TEST_F(SyncStatusHandlersTest, QuotaBeforeSignInFails) {
    // Unlike a status, which is ignored with "Success", a quota answer before sign-in is refused;
    // the record stays untouched and no status is requested.
    processor().isSignedIn = false;
    EXPECT_EQ(fromEngine(L"sync.out.response.job.getquota",
                         message(kPublicCloud, L"<total>1</total><used>1</used>"))
                  .reply,
              L"Failure");
    EXPECT_EQ(countSent(L"sync.in.request.job.getstatus"), 0u);
    EXPECT_EQ(record().totalSpace, 0);
}

TEST_F(SyncStatusHandlersTest, QuotaIsAskedForEveryCloudWithAJob) {
    processor().jobManager.setUserProfile({L"u@example.com", L"user-7", L"paid"});
    {
        PanelStateGuard lock(processor());
        // Cloud b has an entry but an empty state, which counts as having no job.
        processor().jobStates = {{L"a", L"on"}, {L"b", L""}, {L"c", L"paused"}};
    }
    // An empty cloud id means all clouds with a job, so requests go out for a and c but not for b.
    // They come in the order of the map's keys.
    EXPECT_TRUE(processor().requestQuotaForCloud(L""));
    const auto requests = hub_->sentNamed(L"sync.in.request.job.getquota");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].record.payload,
              L"<message><userid>user-7</userid><cloudid>a</cloudid><requestid>Quillbay_BL_1"
              L"</requestid><job>files</job><type>sync.in.request.job.getquota</type></message>");
    EXPECT_EQ(requests[0].record.targetId, L"BRDL");
    EXPECT_EQ(xpath(requests[1].record.payload, L"//cloudid"), L"c");

    // Naming a cloud skips the job check: b is asked about although its state is empty.
    EXPECT_TRUE(processor().requestQuotaForCloud(L"b"));
    EXPECT_EQ(xpath(hub_->lastSent(L"sync.in.request.job.getquota")->record.payload, L"//cloudid"),
              L"b");
}

TEST_F(SyncStatusHandlersTest, RefreshCloudInfo) {
    // Nothing known: nothing asked.
    EXPECT_TRUE(processor().refreshCloudInfo(false, L""));
    // With no job states and the flag false there is nobody to ask about, yet the call still
    // returns true.
    EXPECT_EQ(hub_->sent().size(), 0u);

    {
        PanelStateGuard lock(processor());
        processor().jobStates = {{L"a", L"on"}, {L"b", L""}};
    }
    // The flag adds a request for the preferences, sent once and not per cloud. The quota is
    // requested once too, as only cloud a has a job state.
    processor().refreshCloudInfo(true, L"");
    EXPECT_EQ(countSent(L"sync.in.request.preferences.get"), 1u);
    EXPECT_EQ(payloadsOf(L"sync.in.request.preferences.get").at(0),
              L"<message><type>sync.in.request.preferences.get</type><requestid>Quillbay_BL_1"
              L"</requestid></message>");
    EXPECT_EQ(countSent(L"sync.in.request.job.getquota"), 1u);

    // One cloud: only when its sync is on.
    hub_->clearRecords();
    processor().refreshCloudInfo(true, L"new-cloud");
    // The preference of the new cloud reads "off", so nothing is sent, not even the preferences
    // request that the flag asks for.
    EXPECT_EQ(hub_->sent().size(), 0u);
    {
        PanelStateGuard lock(processor());
        EXPECT_EQ(processor().preferences.syncPreferences[L"new-cloud"].preference, L"off");
    }
    // For a cloud whose sync is on, with the flag false, only the quota is requested.
    processor().refreshCloudInfo(false, kPublicCloud);
    EXPECT_EQ(countSent(L"sync.in.request.job.getquota"), 1u);
    EXPECT_EQ(countSent(L"sync.in.request.preferences.get"), 0u);
}

TEST_F(SyncStatusHandlersTest, StatusChecksLeaveTheStoredPanelVisibilityAlone) {
    // The visibility handler tells a change by comparing a fresh answer with
    // the one it stored; a status or progress check in between must not
    // store the new answer for it.
    editRecord(kPublicCloud, [](CloudSyncRecord& r) { r.viewState = WV_STATE_SYNCING; });
    // From here the container answers that the panel is hidden, while the processor's stored flag
    // still says visible.
    panelHidden = true;
    fromEngine(L"sync.out.notify.job.status", status(kPublicCloud, L"syncing", L"transferring"));
    fromEngine(L"sync.out.notify.job.progress", progress(kPublicCloud, L"1", L"2", L"3"));
    // The status and the progress message each ask for the visibility afresh; more questions than
    // these two would be fine as well.
    EXPECT_GE(countSent(L"IsPanelHidden"), 2u);
    EXPECT_FALSE(processor().isPanelHidden);

    EXPECT_EQ(hub_->deliver(hub::incomingMessage(L"PanelsHUVData", L"")).reply, L"Success");
    // The handler can log a change only because the stored value was still the old one. It stores
    // the new answer afterwards.
    EXPECT_TRUE(hasLog(L"postUserContextData: Visibility of files panel changed"));
    EXPECT_TRUE(processor().isPanelHidden);
}

TEST_F(SyncStatusHandlersTest, PanelQueries) {
    processor().isPolicyServiceEnabled = true;
    EXPECT_FALSE(processor().isPanelUIHidden());
    auto query = hub_->findSent(L"IsPanelHidden");
    ASSERT_TRUE(query.has_value());
    // The payload is the bare applet id, not a document, and the message is synchronous because
    // its reply is the answer.
    EXPECT_EQ(query->record.payload, L"Quillbay_BL");
    EXPECT_EQ(query->record.isAsync, 0);
    EXPECT_TRUE(hasLog(L"Inside isPanelUIHidden, is policy service enabled - 1"));
    panelHidden = true;
    EXPECT_TRUE(processor().isPanelUIHidden());
    panelHidden = false;
    // Either source is enough: the container now says visible, but the processor's own flag hides
    // the panel all the same.
    processor().isQuillbayHidden = true;
    EXPECT_TRUE(processor().isPanelUIHidden());

    // Before the UI started, a message only asks for the UI.
    processor().isUIInitialized = false;
    // Returns false because the message was not sent. It is not kept for later either by this
    // call's own result, so the caller has to check what it returns.
    EXPECT_FALSE(processor().launchUIIfNotRunning(L"ShowGlobalErrorScreen", L"<message/>", true));
    EXPECT_EQ(countSent(L"ShowGlobalErrorScreen"), 0u);
    EXPECT_EQ(payloadsOf(L"LaunchUIIfNotRunning").at(0),
              L"<arguments><appletID>Quillbay_BL</appletID><appletVersion>1.0</appletVersion>"
              L"</arguments>");
    processor().isUIInitialized = true;
    EXPECT_TRUE(processor().launchUIIfNotRunning(L"ShowGlobalErrorScreen", L"<message/>", false));
    auto sent = hub_->findSent(L"ShowGlobalErrorScreen");
    ASSERT_TRUE(sent.has_value());
    // The last argument decides how the message goes out: false sends it synchronously.
    EXPECT_EQ(sent->record.isAsync, 0);
    EXPECT_EQ(sent->record.targetId, L"Quillbay_UI");
}

}  // namespace
