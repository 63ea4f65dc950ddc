/*
 * Feeds engine states and status payloads into the processor, then checks the cloud's stored view
 * state and texts together with the messages the hub recorded. Most tests go through apply(),
 * which stores a state in the cloud's record and then runs the handler that reads it back; a few
 * call UpdateViewState directly, as a redisplay without any report does. Messages add up over a
 * test, so sending the same report twice is how the once-only rules are checked, and the table
 * tests call restart() so that a row starts afresh. Switches such as online, windowVisible and
 * panelHidden have to be set before the call they are meant to influence.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MainRoadFixture.h"
#include "platform/ThreadSafety.h"

namespace {

using namespace mainroad_test;

class ViewStateMachineTest : public MainRoadTest {
  protected:
    // Runs the status handler's own path from the engine state on, as if
    // the state manager had just stored it.
    void apply(BrindleState state, const std::wstring& payload = L"",
               const std::wstring& cloudId = kPublicCloud) {
        {
            // The lock covers just this store and ends with the block, so the handler below starts
            // without its caller holding the state lock.
            PanelStateGuard lock(processor());
            processor().syncState.record(cloudId).brindleState = state;
        }
        // The handler receives the cloud and the report but no engine state, so it works from the
        // record written above. Calling it before the store would run it on the previous state.
        processor().ApplyStoredBrindleState(cloudId, SyncStatusReport(payload));
    }
    // Titles in sending order since the start of the test or the last restart(). An empty list
    // means that nothing was notified, and a title appearing twice means it was notified twice.
    std::vector<std::wstring> trayTitles() const {
        std::vector<std::wstring> titles;
        for (const std::wstring& payload : payloadsOf(L"ShowTrayNotification"))
            titles.push_back(xpath(payload, L"//title"));
        return titles;
    }
    // Looks at the latest icon message only; a test that cares about an earlier one reads
    // payloadsOf() instead. The marker for "no icon sent" lets a comparison fail with a readable
    // value rather than touch an empty optional.
    std::wstring lastIcon() const {
        auto sent = hub_->lastSent(L"ChangeNotificationIcon");
        return sent ? xpath(sent->record.payload, L"//iconType") : L"<none>";
    }
    // The extra markup goes in front of the error list within the same message, which is how a row
    // adds its doNotNotify flag. With an empty list the payload itself is still not empty, and the
    // handler treats those two cases differently.
    static std::wstring errors(const std::wstring& list, const std::wstring& extra = L"") {
        return message(kPublicCloud, extra + L"<errors>" + list + L"</errors>");
    }
    // The values go into the attributes unescaped, so they must not contain quotes, ampersands or
    // angle brackets.
    static std::wstring error(const std::wstring& path, const std::wstring& type,
                              const std::wstring& code) {
        return L"<error path=\"" + path + L"\" type=\"" + type + L"\" code=\"" + code + L"\"/>";
    }
};

// With no engine state passed in, the stored preference, a toggle in flight and the view shown so
// far decide the next view. For "on" with a toggle in flight, a paused view becomes resuming, a
// synced one becomes undefined and a syncing one stays as it is.
TEST_F(ViewStateMachineTest, PreferenceSettlesTheView) {
    struct Case {
        const char* label;
        const wchar_t* preference;  // nullptr: no entry
        bool toggleInFlight;
        std::int32_t viewBefore;  // after setBrindleState
        std::int32_t viewAfter;
        const wchar_t* statusText;
    };
    const std::vector<Case> cases = {
        {"no preference entry reads as off", nullptr, false, WV_STATE_SYNCING, WV_STATE_SYNC_OFF,
         L""},
        {"paused", L"paused", false, WV_STATE_SYNCING, WV_STATE_SYNC_PAUSED, L"Paused"},
        {"off", L"off", false, WV_STATE_SYNCED, WV_STATE_SYNC_OFF, L""},
        {"resume on its way", L"on", true, WV_STATE_SYNC_PAUSED, WV_STATE_RESUMING, L"Resuming"},
        {"toggle over a synced view", L"on", true, WV_STATE_SYNCED, WV_STATE_UNDEFINED, L""},
        {"toggle over a syncing view", L"on", true, WV_STATE_SYNCING, WV_STATE_SYNCING, L"Syncing"},
        {"on, nothing pending", L"on", false, WV_STATE_SYNCED, WV_STATE_SYNCED, L"Up to date"},
    };
    for (const Case& c : cases) {
        restart();
        {
            PanelStateGuard lock(processor());
            processor().preferences.syncPreferences.erase(kPublicCloud);
            // For a null preference the entry stays erased, so that row really starts without one,
            // whatever restart() put there.
            if (c.preference)
                processor().preferences.syncPreferences[kPublicCloud] = {c.preference, kSyncFolder};
            if (c.toggleInFlight) processor().syncToggleInFlight[kPublicCloud] = true;
            processor().syncState.record(kPublicCloud).viewState = c.viewBefore;
        }
        processor().UpdateViewState(BrindleStateNone, L"", kPublicCloud);
        EXPECT_EQ(record().viewState, c.viewAfter) << c.label;
        EXPECT_EQ(record().statusText, c.statusText) << c.label;
        // Reads the preference back under the lock: a missing entry has to read as off afterwards,
        // and a row that set one has to find it unchanged, even with a toggle in flight.
        PanelStateGuard lock(processor());
        EXPECT_EQ(processor().preferences.syncPreferences[kPublicCloud].preference,
                  c.preference ? c.preference : L"off")
            << c.label;
    }
}

// The switch outranks the report: a syncing payload that would normally bring up the progress bar
// hides the bar instead. The disabled view is still sent, so the UI learns of it.
TEST_F(ViewStateMachineTest, NoCloudToSyncDisablesTheView) {
    processor().isQuillbayEnabled = false;
    apply(BrindleStateSyncing, status(kPublicCloud, L"syncing", L"transferring"));
    EXPECT_EQ(record().viewState, WV_STATE_DISABLED);
    EXPECT_EQ(countSent(L"HideStatusBar"), 1u);
    EXPECT_EQ(xpath(payloadsOf(L"UPDATE_VIEW").at(0), L"//currentViewState"), L"WV_STATE_DISABLED");
}

// The stored preference wins over the engine, which reports syncing here. The bar therefore offers
// the opposite action, resume, and names the message and the receiver that the action goes to.
TEST_F(ViewStateMachineTest, PausedViewShowsThePausedBarAndIcon) {
    setPreference(kPublicCloud, L"paused");
    apply(BrindleStateSyncing);
    EXPECT_EQ(record().viewState, WV_STATE_SYNC_PAUSED);
    auto bar = hub_->findSent(L"ShowStatusBar");
    ASSERT_TRUE(bar.has_value());
    EXPECT_EQ(xpath(bar->record.payload, L"//message"), L"Sync is paused");
    EXPECT_EQ(xpath(bar->record.payload, L"//actionType"), L"resume");
    EXPECT_EQ(xpath(bar->record.payload, L"//onActionMessage"), L"StatusBarResumeSync");
    EXPECT_EQ(xpath(bar->record.payload, L"//ActionReceiverClientInfo/id"), L"Quillbay_BL");
    EXPECT_EQ(lastIcon(), L"syncpaused");
    EXPECT_EQ(xpath(payloadsOf(L"UPDATE_VIEW").at(0), L"//statusText"), L"Paused");
}

// The same report comes twice. The bar goes out once because isProgressStatusBarShown remembers
// it, while the message that hides the scrim has no such guard and goes out both times.
TEST_F(ViewStateMachineTest, SyncingShowsOneProgressBarAndAlwaysHidesTheScrim) {
    const std::wstring payload = status(kPublicCloud, L"syncing", L"transferring");
    apply(BrindleStateSyncing, payload);
    apply(BrindleStateSyncing, payload);
    EXPECT_EQ(countSent(L"ShowStatusBar"), 1u);
    EXPECT_TRUE(processor().isProgressStatusBarShown);
    const auto alerts = payloadsOf(L"ShowAlert");
    ASSERT_EQ(alerts.size(), 2u);
    // Hiding travels as a ShowAlert message too; the visibility state inside it tells the two
    // apart. Counting ShowAlert alone therefore doesn't show whether an alert came up or went
    // away.
    EXPECT_EQ(xpath(alerts[0], L"//visibilityState"), L"hide_no_network");
    EXPECT_EQ(xpath(alerts[0], L"//onActionMessage"), L"NoInternetScrimClick");
    auto bar = hub_->findSent(L"ShowStatusBar");
    EXPECT_EQ(xpath(bar->record.payload, L"//imageType"), L"spinner");
    EXPECT_EQ(xpath(bar->record.payload, L"//actionType"), L"pause");
    EXPECT_EQ(lastIcon(), L"sync");
}

// This state shares the syncing view but not its progress bar. The flag has to stay false, as it
// would otherwise claim a bar that isn't on screen.
TEST_F(ViewStateMachineTest, NotYetAnalysedHidesTheBarInsteadOfShowingIt) {
    apply(BrindleStateNotYetAnalyzed);
    EXPECT_EQ(record().viewState, WV_STATE_SYNCING);
    EXPECT_EQ(countSent(L"ShowStatusBar"), 0u);
    EXPECT_EQ(countSent(L"HideStatusBar"), 1u);
    EXPECT_FALSE(processor().isProgressStatusBarShown);
}

// The doNotNotify flag cuts the offline path short: the no-network flag is set, yet the device is
// not even asked whether it is online, and neither view nor icon is sent.
TEST_F(ViewStateMachineTest, OfflineWithDoNotNotifyStaysQuiet) {
    apply(BrindleStateOffline,
          status(kPublicCloud, L"stopped", L"connectivity", L"<doNotNotify>true</doNotNotify>"));
    EXPECT_TRUE(processor().isNoNetworkAlertShown);
    EXPECT_EQ(countSent(L"UPDATE_VIEW"), 0u);
    EXPECT_EQ(countSent(L"ChangeNotificationIcon"), 0u);
    EXPECT_EQ(countSent(L"IsOnline"), 0u);
}

// The engine's offline state alone doesn't raise the alert; the device has to be offline as well,
// which the online switch arranges here. The next but one test sends the same payload with the
// device online and gets no alert.
TEST_F(ViewStateMachineTest, OfflineDeviceGetsTheNoNetworkAlert) {
    online = false;
    apply(BrindleStateOffline, status(kPublicCloud, L"stopped", L"connectivity"));
    auto alert = hub_->findSent(L"ShowAlert");
    ASSERT_TRUE(alert.has_value());
    EXPECT_EQ(xpath(alert->record.payload, L"//visibilityState"), L"no_network");
    EXPECT_EQ(xpath(alert->record.payload, L"//isModal"), L"true");
    EXPECT_EQ(xpath(alert->record.payload, L"//onActionMessage"), L"FILES_NO_NETWORK_ERROR_RETRY");
    EXPECT_TRUE(hasLog(L"Inside UpdateViewState: Showing no network internet scrim"));
    // The alert's own offline icon stays; the machine sends none of its own.
    EXPECT_EQ(countSent(L"ChangeNotificationIcon"), 1u);
    EXPECT_EQ(lastIcon(), L"offline");
    // The view names the engine state as its error type, so the UI can tell an offline cloud from
    // other errors.
    EXPECT_EQ(xpath(payloadsOf(L"UPDATE_VIEW").at(0), L"//errorType"), L"BrindleStateOffline");
}

// Engine and device disagree here. The device is asked once, and because it is online there is no
// alert, the flag stays false and the view is held back.
TEST_F(ViewStateMachineTest, OnlineDeviceSendsNoViewForAnOfflineCloud) {
    apply(BrindleStateOffline, status(kPublicCloud, L"stopped", L"connectivity"));
    EXPECT_EQ(countSent(L"IsOnline"), 1u);
    EXPECT_EQ(countSent(L"ShowAlert"), 0u);
    EXPECT_FALSE(processor().isNoNetworkAlertShown);
    EXPECT_EQ(countSent(L"UPDATE_VIEW"), 0u);
}

// An episode lasts as long as the cloud stays full. The second report adds no title, the syncing
// report ends the episode, and the next full report notifies again, which makes two titles from
// three full reports.
TEST_F(ViewStateMachineTest, StorageFullIsNotifiedOncePerEpisode) {
    const std::wstring payload = status(kPublicCloud, L"error", L"disk_full");
    apply(BrindleStateQuotaLimited, payload);
    apply(BrindleStateQuotaLimited, payload);
    EXPECT_EQ(trayTitles(), std::vector<std::wstring>{L"Storage full"});
    apply(BrindleStateSyncing, status(kPublicCloud, L"syncing", L"transferring"));
    apply(BrindleStateQuotaLimited, payload);
    EXPECT_EQ(trayTitles(), (std::vector<std::wstring>{L"Storage full", L"Storage full"}));

    auto tray = hub_->findSent(L"ShowTrayNotification");
    EXPECT_EQ(xpath(tray->record.payload, L"//iconType"), L"error");
    EXPECT_EQ(xpath(tray->record.payload, L"//onActionMessage"), L"TrayNotificationclicked");
    EXPECT_EQ(xpath(tray->record.payload, L"//context"),
              L"<clickAction><cloudId>" + std::wstring(kPublicCloud) + L"</cloudId></clickAction>");

    // Three full reports leave a single entry, so each one replaces the list rather than adding to
    // it. The payload lists no errors of its own; the entry is built from the storage texts and
    // the cloud id.
    const auto list = itemErrors();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.front(),
              L"<error title=\"Your storage is full\" description=\"Free some "
              L"space\" linkText=\"Manage storage\" isfilelocal=\"false\" "
              L"cloudId=\"" +
                  std::wstring(kPublicCloud) + L"\"/>");
    EXPECT_EQ(xpath(payloadsOf(L"UPDATE_VIEW").back(), L"//statusText"), L"Out of storage");
}

// Walks lists of file errors through the handler and checks four results of each: how many errors
// are kept, which tray title appears, whether a view goes out and which error is last in the list.
TEST_F(ViewStateMachineTest, ItemErrorLists) {
    // Sixty is more than the list keeps. Numbering starts at 0, so the fifty that are kept are
    // file0 to file49, and the last one must be file49.
    std::wstring sixty;
    for (int i = 0; i < 60; ++i)
        sixty += error(L"/f/file" + std::to_wstring(i), L"server_err", L"x");
    struct Case {
        const char* label;
        std::wstring payload;
        std::size_t appended;
        std::vector<std::wstring> titles;
        bool viewSent;
        std::wstring lastError;  // attributes of the last error kept, "" when none
    };
    // Some errors end the list early. In the full cloud row, /a is kept, disk_full adds the
    // storage entry as the second one, and /c is never reached. In the transient row, /a is kept
    // but the transient error is not, and the tray and the view both stay silent.
    const std::vector<Case> cases = {
        {"one error names its file",
         errors(error(L"/home/u/Files/report.txt", L"conflict", L"c")),
         1,
         {L"Could not sync report.txt (report.txt)"},
         true,
         L"report.txt"},
        {"sixty errors keep fifty",
         errors(sixty),
         50,
         {L"Some files could not sync"},
         true,
         L"file49"},
        {"a full cloud stops the list",
         errors(error(L"/a", L"conflict", L"c") + error(L"/b", L"disk_full", L"none") +
                error(L"/c", L"conflict", L"c")),
         2,
         {L"Storage full"},
         true,
         L"forceOpenWeb"},
        {"a full disk stops the list",
         errors(error(L"/a", L"x", L"out_of_local_disk_space") + error(L"/b", L"x", L"y")),
         1,
         {L"Disk full"},
         true,
         L"/a"},
        {"memory full stops the list",
         errors(error(L"/a", L"memory_full", L"y") + error(L"/b", L"x", L"y")),
         1,
         {L"Disk full"},
         true,
         L"/a"},
        {"a transient local error ends it quietly",
         errors(error(L"/a", L"x", L"y") + error(L"/b", L"local_err", L"transient_error") +
                error(L"/c", L"x", L"y")),
         1,
         {},
         false,
         L"/a"},
        {"no errors, no notification", errors(L""), 0, {}, true, L""},
        {"doNotNotify keeps the tray quiet",
         errors(error(L"/a", L"x", L"y"), L"<doNotNotify>true</doNotNotify>"),
         1,
         {},
         true,
         L"/a"},
    };
    for (const Case& c : cases) {
        // Without a fresh start, the titles and view counts of earlier rows would be added to this
        // one, and a notification already given could suppress the next.
        restart();
        apply(BrindleStateSyncItemError, c.payload);
        const auto list = itemErrors();
        EXPECT_EQ(list.size(), c.appended) << c.label;
        EXPECT_EQ(trayTitles(), c.titles) << c.label;
        EXPECT_EQ(countSent(L"UPDATE_VIEW"), c.viewSent ? 1u : 0u) << c.label;
        // The size check above doesn't stop the test when it fails, so an empty list has to be
        // ruled out before back() is called.
        if (!c.lastError.empty() && !list.empty()) {
            EXPECT_NE(list.back().find(c.lastError), std::wstring::npos)
                << c.label << ": " << list.back().size();
            // The cloud id is not in the payload's error elements; the processor adds it to an
            // error while building the list.
            EXPECT_NE(list.back().find(L"cloudId=\"" + std::wstring(kPublicCloud) + L"\""),
                      std::wstring::npos)
                << c.label;
        }
    }
}

// Showing the view again must not be mistaken for a report with no errors in it, which would empty
// the list the user is looking at.
TEST_F(ViewStateMachineTest, ShowingTheViewAgainKeepsTheItemErrors) {
    apply(BrindleStateSyncItemError, errors(error(L"/a", L"x", L"y") + error(L"/b", L"x", L"y")));
    ASSERT_EQ(itemErrors().size(), 2u);
    // The first report has already sent messages, so the counts are taken here and compared
    // afterwards instead of being expected to be zero.
    const std::size_t views = countSent(L"UPDATE_VIEW");
    const std::size_t icons = countSent(L"ChangeNotificationIcon");
    const std::size_t pins = countSent(L"SET_PIN_STATUS");

    // As "ShowView" does: no state, no payload.
    processor().UpdateViewState(BrindleStateNone, L"", kPublicCloud);
    // Passing no engine state doesn't reset the view; the error state from the earlier report
    // stands.
    EXPECT_EQ(record().viewState, WV_STATE_SYNC_ERROR);
    EXPECT_EQ(itemErrors().size(), 2u);
    // The empty payload ends the call before pin, icon and view.
    EXPECT_EQ(countSent(L"UPDATE_VIEW"), views);
    EXPECT_EQ(countSent(L"ChangeNotificationIcon"), icons);
    EXPECT_EQ(countSent(L"SET_PIN_STATUS"), pins);

    // A new report replaces them.
    apply(BrindleStateSyncItemError, errors(error(L"/c", L"x", L"y")));
    ASSERT_EQ(itemErrors().size(), 1u);
    EXPECT_NE(itemErrors().front().find(L"path=\"/c\""), std::wstring::npos);
}

// Two identical errors behind a hidden window raise the pin once, since isPinErrorShown remembers
// it. The flag and the last pin message have to agree, or a later change would be skipped.
TEST_F(ViewStateMachineTest, HiddenWindowRaisesThePinOnce) {
    windowVisible = false;
    const std::wstring payload = errors(error(L"/a", L"x", L"y"));
    apply(BrindleStateSyncItemError, payload);
    apply(BrindleStateSyncItemError, payload);
    const auto pins = payloadsOf(L"SET_PIN_STATUS");
    ASSERT_EQ(pins.size(), 1u);
    EXPECT_EQ(pins[0], L"<data><showError>TRUE</showError></data>");
    EXPECT_TRUE(processor().isPinErrorShown);
    EXPECT_EQ(lastIcon(), L"syncerror");
    // Visibility is asked of another component with an empty payload rather than kept by the
    // processor, so windowVisible has to be set before the report arrives.
    auto query = hub_->findSent(L"IsWindowVisible");
    ASSERT_TRUE(query.has_value());
    EXPECT_EQ(query->record.targetId, L"K4Container_BL");
    EXPECT_EQ(query->record.payload, L"");

    // Changing the switch sends nothing by itself. The pin is lowered by the next report, which
    // here finds the window visible and the error gone.
    windowVisible = true;
    apply(BrindleStateSyncing, status(kPublicCloud, L"syncing", L"transferring"));
    EXPECT_EQ(payloadsOf(L"SET_PIN_STATUS").back(), L"<data><showError>FALSE</showError></data>");
    EXPECT_FALSE(processor().isPinErrorShown);
}

// One report sends two icons, so both are read in order; lastIcon() would see the second and miss
// that offline came first.
TEST_F(ViewStateMachineTest, AuthErrorSetsTheOfflineIconFirst) {
    apply(BrindleStateAuthError, errors(L""));
    const auto icons = payloadsOf(L"ChangeNotificationIcon");
    ASSERT_EQ(icons.size(), 2u);
    EXPECT_EQ(xpath(icons[0], L"//iconType"), L"offline");
    EXPECT_EQ(xpath(icons[1], L"//iconType"), L"normal");
}

// All three errors run on one processor without a restart, so the two closing checks cover the
// three of them together. The proxy dialog is seen as a message, the two folder dialogs by the log
// lines they leave.
TEST_F(ViewStateMachineTest, ProxyAndFolderErrors) {
    apply(BrindleStateProxyAuthError, status(kPublicCloud, L"stopped", L"proxy"));
    EXPECT_EQ(countSent(L"ShowProxyDialog"), 1u);
    apply(BrindleStateLocalFolderMissing,
          status(kPublicCloud, L"stopped", L"local_folder_missing"));
    auto missing =
        findLog(L"Showing LocalFolderMissingDialog due to BrindleState LocalFolderMissing");
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->level, 20);
    apply(BrindleStateLocalFolderInaccessible, status(kPublicCloud, L"stopped", L"access_denied"));
    EXPECT_TRUE(
        hasLog(L"Showing FolderCreationFailedDialog due to BrindleState LocalFolderInaccessible"));
    // None of these lists item errors or notifies.
    EXPECT_TRUE(itemErrors().empty());
    EXPECT_EQ(countSent(L"ShowTrayNotification"), 0u);
}

// A report for the other cloud still updates that cloud's record, but no view is sent. The
// preference is set to "on" first because a missing entry would read as off and the state would
// not become synced.
TEST_F(ViewStateMachineTest, OnlyTheActiveCloudUpdatesTheView) {
    setPreference(kPrivateCloud, L"on");
    apply(BrindleStateSyncOk, status(kPrivateCloud, L"idle", L"complete"), kPrivateCloud);
    EXPECT_EQ(record(kPrivateCloud).viewState, WV_STATE_SYNCED);
    EXPECT_EQ(countSent(L"UPDATE_VIEW"), 0u);
    apply(BrindleStateSyncOk, status(kPublicCloud, L"idle", L"complete"));
    EXPECT_EQ(countSent(L"UPDATE_VIEW"), 1u);
}

// The outcome shows up in the public cloud's record and in one view, so the empty id was resolved
// before the record was looked up.
TEST_F(ViewStateMachineTest, EmptyCloudIdMeansTheActiveCloud) {
    processor().UpdateViewState(BrindleStateNone, L"", L"");
    EXPECT_EQ(record(kPublicCloud).viewState, WV_STATE_UNDEFINED);
    EXPECT_EQ(countSent(L"UPDATE_VIEW"), 1u);
}

// The percentage and quota texts carry the migration wording in place of figures, and the bar
// offers no action. The record is copied once, so all the texts come from the same moment.
TEST_F(ViewStateMachineTest, MigratingShowsItsTexts) {
    apply(BrindleStateMigrating);
    const CloudSyncRecord r = record();
    EXPECT_EQ(r.viewState, WV_STATE_MIGRATING);
    EXPECT_EQ(r.percentageText, L"Moving your files");
    EXPECT_EQ(r.quotaText, L"This takes a while");
    EXPECT_EQ(r.statusText, L"Migrating");
    auto bar = hub_->findSent(L"ShowStatusBar");
    ASSERT_TRUE(bar.has_value());
    EXPECT_EQ(xpath(bar->record.payload, L"//message"), L"Migrating");
    EXPECT_EQ(xpath(bar->record.payload, L"//actionType"), L"none");
}

// Hiding the panel holds back bars and icons for a report that would otherwise bring up both.
TEST_F(ViewStateMachineTest, NotOperationalPanelShowsNoBarsOrIcons) {
    panelHidden = true;
    apply(BrindleStateSyncing, status(kPublicCloud, L"syncing", L"transferring"));
    EXPECT_EQ(countSent(L"ShowStatusBar"), 0u);
    EXPECT_EQ(countSent(L"ChangeNotificationIcon"), 0u);
    // The view itself still goes to the UI.
    EXPECT_EQ(countSent(L"UPDATE_VIEW"), 1u);
}

}  // namespace
