// Clicks on the tray notifications, the status-bar actions, the no-network
// scrim, the proxy dialog and the page for more storage.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "handlers/PanelTextsSupport.h"
#include "handlers/SyncJobTestSupport.h"
#include "platform/ThreadSafety.h"

namespace {

using namespace jobtest;
using paneltexts::kKeys;

// The panel texts are replaced by their own keys, so a test can expect kKeys plus a key name
// instead of real wording, and does not break when the wording changes.
class TrayAndStatusBarTest : public SyncJobTest {
  protected:
    void SetUp() override {
        SyncJobTest::SetUp();
        // Runs after the base set-up, because p is used here. From then on a text reads as kKeys
        // followed by its key, such as kKeys + L"SyncingStatusText".
        paneltexts::useKeysAsTexts(p->syncState);
    }
    // Both answers are given as text. L"true" for panelHidden means the UI is hidden, which is why
    // the status-bar cases pass the opposite of uiShown.
    void rescript(const wchar_t* panelHidden, const wchar_t* online) {
        paneltexts::answerHiddenAndOnline(hub(), panelHidden, online);
    }
    // Loops call this before each case, so that openedFolders() holds the folders of that case
    // alone. The list is guarded by openedMutex.
    void clearOpened() {
        std::lock_guard lock(openedMutex);
        opened.clear();
    }
};

TEST_F(TrayAndStatusBarTest, AnErrorNotificationClickLaunchesTheUIAndShowsTheErrors) {
    {
        // The error is stored under the panel's state guard. The block closes before the click is
        // delivered, so the handler does not run while the test still holds the guard.
        PanelStateGuard lock(*p);
        p->itemErrorsByCloud[kAcme] = {
            L"<error path=\"/a.txt\" type=\"local_err\" code=\"file_locked\"/>"};
    }
    EXPECT_EQ(hub().deliver(L"TrayNotificationclicked",
                            L"<data><cloudId>" + kAcme + L"</cloudId></data>"),
              L"Success");
    const auto launch = hub().findSent(L"LaunchUIIfNotRunning");
    // Fatal, unlike the EXPECT checks, because the optional is dereferenced right below; going on
    // with an empty one would be undefined behaviour.
    ASSERT_TRUE(launch.has_value());
    EXPECT_EQ(launch->record.targetId, L"K4Container_BL");
    EXPECT_EQ(launch->record.targetVersion, p->appletVersion);
    // This launch is synchronous. The launch after a global error click, tested next, is
    // asynchronous.
    EXPECT_FALSE(launch->record.isAsync);
    EXPECT_EQ(DocumentReader(launch->record.payload).text("appletID"), p->appletID);
    const auto details = hub().findSent(L"FILE_SYNCING_ERROR_DETAILS");
    ASSERT_TRUE(details.has_value());
    // seq gives the sending order: the UI has to be launched before the error details go out.
    EXPECT_LT(launch->seq, details->seq);

    hub().clearRecords();
    // The unclosed element does not parse, so the reply is Failure and no details are sent. The
    // launch is counted all the same: an unreadable payload does not keep the UI from coming up.
    EXPECT_EQ(hub().deliver(L"TrayNotificationclicked", L"<data>"), L"Failure");
    EXPECT_EQ(hub().countSent(L"LaunchUIIfNotRunning"), 1u);
    EXPECT_EQ(hub().countSent(L"FILE_SYNCING_ERROR_DETAILS"), 0u);
}

TEST_F(TrayAndStatusBarTest, AGlobalErrorClickShowsThePanelsTabUnlessTheLaunchIsRefused) {
    // Both messages must lead to the same launch and the same tab. The payload <anything/> shows
    // that neither needs particular content to succeed.
    for (const wchar_t* name :
         {L"FilesGlobalErrorNotificationclicked", L"TQEPrivateTrayNotificationClicked"}) {
        SCOPED_TRACE(testing::Message() << StringUtils::toUTF8String(name));
        hub().clearRecords();
        EXPECT_EQ(hub().deliver(name, L"<anything/>"), L"Success");
        const auto launch = hub().findSent(L"LaunchUIIfNotRunning");
        ASSERT_TRUE(launch.has_value());
        EXPECT_TRUE(launch->record.isAsync);
        const auto tab = hub().findSent(L"ShowTab");
        ASSERT_TRUE(tab.has_value());
        EXPECT_EQ(tab->record.targetId, L"K4Container_BL");
        EXPECT_TRUE(tab->record.isAsync);
        DocumentReader data(tab->record.payload);
        EXPECT_EQ(data.rootName(), L"data");
        // The tab is named by the applet's own id and version, the same pair that the launch
        // request carries in the test above.
        EXPECT_EQ(data.text("TabId"), p->appletID);
        EXPECT_EQ(data.text("TabVersion"), p->appletVersion);
    }
    hub().clearRecords();
    // A launch answered with "false" counts as refused, and no ShowTab may follow it. The answer
    // is scripted after the loop, so the two clicks above run without it.
    hub().replyTo(L"Applet", L"K4Container_BL", L"LaunchUIIfNotRunning", L"false");
    hub().deliver(L"FilesGlobalErrorNotificationclicked", L"");
    EXPECT_EQ(hub().countSent(L"ShowTab"), 0u);
}

// An empty opened list means that no folder may open. The reply can still be Success then: it
// tells that the message was read, not that a folder was shown.
struct FileClickCase {
    const char* label;
    std::wstring payload;
    std::wstring reply;
    std::vector<std::string> opened;  // below the Acme folder; "." is the folder
};

TEST_F(TrayAndStatusBarTest, AFileNotificationClickOpensItsFolderBelowTheSyncFolder) {
    const fs::path acme = fs::path(StringUtils::toUTF8String(folders[kAcme]));
    // The folder exists on disk, but the test creates no plan.pdf in it. The first case thus opens
    // the parent of a file that is not there.
    fs::create_directories(acme / "Designs");
    // An empty path leaves the path element out altogether, which makes the "no path" cases. The
    // cloudId element is written even when it is empty.
    const auto click = [](const std::wstring& cloudId, const std::wstring& path) {
        std::wstring xml = L"<clickAction><cloudId>" + cloudId + L"</cloudId>";
        if (!path.empty()) xml += L"<path>" + path + L"</path>";
        return xml + L"</clickAction>";
    };
    // The two ways of pointing elsewhere end differently. Climbing with /../../.. falls back to
    // the sync folder, while the absolute path of the public cloud's folder opens nothing. Both
    // still reply Success.
    const std::vector<FileClickCase> cases = {
        {"a file's folder", click(kAcme, L"/Designs/plan.pdf"), L"Success", {"Designs"}},
        {"no path: the sync folder", click(kAcme, L""), L"Success", {"."}},
        {"climbing out: the sync folder", click(kAcme, L"/../../.."), L"Success", {"."}},
        {"an absolute path elsewhere", click(kAcme, folders[kPublic]), L"Success", {}},
        {"no cloud and no path", click(L"", L""), L"Success", {}},
        {"not XML", L"<clickAction>", L"Failure", {}},
    };
    for (const FileClickCase& c : cases) {
        SCOPED_TRACE(c.label);
        clearOpened();
        EXPECT_EQ(hub().deliver(L"TrayNotificationClickedForFileOperation", c.payload), c.reply);
        std::vector<std::wstring> expected;
        for (const std::string& below : c.opened) {
            // The dot stands for the folder string as stored. Joining it with acme would give a
            // path ending in "/.", which would not equal the recorded string.
            expected.push_back(below == "." ? folders[kAcme]
                                            : StringUtils::fromUTF8String((acme / below).string()));
        }
        // Comparing the whole list also catches a folder opened twice, or one opened in a case
        // that expects none.
        EXPECT_EQ(openedFolders(), expected);
    }
    // The click is not the user opening the folder from the panel.
    EXPECT_EQ(hub().countSent(L"wexo.analytics.gqn.sendEvent"), 0u);
}

// barText and image are null together when no bar is expected. The request is filled in for each
// case, because the jobs are switched whether or not a bar can be shown.
struct StatusBarCase {
    const char* label;
    const wchar_t* message;
    bool uiShown;
    // A flag that, set, keeps the panel from working; nullptr for none.
    std::atomic<bool> QuillbayBLMessageProcessor::*blocker;
    const wchar_t* barText;  // nullptr: no bar
    const wchar_t* image;
    const wchar_t* request;
};

TEST_F(TrayAndStatusBarTest, TheStatusBarActionsActOnEveryCloudWithAJob) {
    // A hidden UI or a set blocker suppresses the bar but not the work. For "pause, panel masked"
    // no ShowStatusBar is sent, yet both clouds still get their disable request.
    const std::vector<StatusBarCase> cases = {
        {"resume", L"StatusBarResumeSync", true, nullptr, L"SyncingStatusText", L"spinner",
         L"enable"},
        {"pause", L"StatusBarPauseSync", true, nullptr, L"StatusBarSyncPaused", L"none",
         L"disable"},
        {"resume, UI hidden", L"StatusBarResumeSync", false, nullptr, nullptr, nullptr, L"enable"},
        {"pause, UI hidden", L"StatusBarPauseSync", false, nullptr, nullptr, nullptr, L"disable"},
        {"resume, self-update pending", L"StatusBarResumeSync", true,
         &QuillbayBLMessageProcessor::isSelfUpdatePending, nullptr, nullptr, L"enable"},
        {"pause, panel masked", L"StatusBarPauseSync", true,
         &QuillbayBLMessageProcessor::isQuillbayMaskedViaServiceConfig, nullptr, nullptr,
         L"disable"},
    };
    for (const StatusBarCase& c : cases) {
        SCOPED_TRACE(c.label);
        rescript(c.uiShown ? L"false" : L"true", L"true");
        // The pointer to member picks the flag on this processor, so one loop covers cases that
        // block through different flags.
        if (c.blocker) ((*p).*c.blocker) = true;
        hub().clearRecords();
        const bool resume = std::wstring(c.request) == L"enable";
        // Each job starts in the state the click has to change: paused before a resume, on before
        // a pause. Both are set again for each case, because the processor is shared by the whole
        // loop.
        setJob(kPublic, resume ? L"paused" : L"on");
        setJob(kAcme, resume ? L"paused" : L"on");
        EXPECT_EQ(hub().deliver(c.message, L""), L"Success");
        const auto bars = hub().sentNamed(L"ShowStatusBar");
        // Fatal, because bars[0] is read next when a bar is expected.
        ASSERT_EQ(bars.size(), c.barText ? 1u : 0u);
        if (c.barText) {
            DocumentReader bar(bars[0].record.payload);
            EXPECT_EQ(bar.text("message"), kKeys + c.barText);
            EXPECT_EQ(bar.text("imageType"), c.image);
            EXPECT_EQ(bar.text("actionType"), L"none");
        }
        std::vector<std::wstring> clouds = cloudsOf(c.request);
        // The order in which the clouds are asked is not part of the check. After sorting, the
        // expected list holds only if kPublic sorts before kAcme.
        std::sort(clouds.begin(), clouds.end());
        EXPECT_EQ(clouds, (std::vector<std::wstring>{kPublic, kAcme}));
        // The constructor takes a count and a value: one action for each of the two clouds, so a
        // resume expects {Resume, Resume}.
        EXPECT_EQ(actionsSent(), (std::vector<std::wstring>(2, resume ? L"Resume" : L"Pause")));
        // Put back so that the next case starts without a blocker.
        if (c.blocker) ((*p).*c.blocker) = false;
    }
}

struct ScrimCase {
    const char* label;
    const wchar_t* panelHidden;
    const wchar_t* online;
    std::wstring reply;
    bool askedOnline;
    bool alertShown;
};

TEST_F(TrayAndStatusBarTest, TheScrimClickChecksTheNetworkAgain) {
    // A hidden UI ends the click early: the reply is Failure and the network is not asked about.
    // With the UI visible the reply is Success whether or not the network is back.
    const std::vector<ScrimCase> cases = {
        {"online", L"false", L"true", L"Success", true, false},
        {"still offline", L"false", L"false", L"Success", true, true},
        {"UI hidden", L"true", L"false", L"Failure", false, false},
    };
    for (const ScrimCase& c : cases) {
        SCOPED_TRACE(c.label);
        rescript(c.panelHidden, c.online);
        hub().clearRecords();
        // The flag starts as the opposite of the expected result, so the check at the end cannot
        // pass just because nobody wrote it. In the "online" case it starts true and has to become
        // false.
        p->isNoNetworkAlertShown = !c.alertShown;
        EXPECT_EQ(hub().deliver(L"NoInternetScrimClick", L""), c.reply);
        EXPECT_EQ(hub().countSent(L"IsOnline"), c.askedOnline ? 1u : 0u);
        const auto alerts = hub().sentNamed(L"ShowAlert");
        ASSERT_EQ(alerts.size(), c.alertShown ? 1u : 0u);
        if (c.alertShown) {
            // The alert's action sends the very message delivered above, so acting on it comes
            // back to this handler and checks the network again.
            EXPECT_EQ(DocumentReader(alerts[0].record.payload).text("onActionMessage"),
                      L"NoInternetScrimClick");
            EXPECT_EQ(DocumentReader(hub().lastSent(L"ChangeNotificationIcon")->record.payload)
                          .text("iconType"),
                      L"offline");
        }
        // When the network was not asked about, the case makes no claim about the flag.
        if (c.askedOnline) {
            EXPECT_EQ(p->isNoNetworkAlertShown.load(), c.alertShown);
        }
    }
}

// Called directly, the alert retries through a message of its own, not through
// NoInternetScrimClick as after a click on the scrim. It goes out before the change of the
// notification icon.
TEST_F(TrayAndStatusBarTest, TheNoNetworkAlertAsksTheUserToRetry) {
    rescript(L"false", L"false");
    EXPECT_TRUE(p->showNoNetworkAlert());
    const auto alert = hub().lastSent(L"ShowAlert");
    ASSERT_TRUE(alert.has_value());
    DocumentReader data(alert->record.payload);
    EXPECT_EQ(data.text("visibilityState"), L"no_network");
    EXPECT_EQ(data.text("showIcon"), L"true");
    EXPECT_EQ(data.text("iconType"), L"warn");
    EXPECT_EQ(data.text("isModal"), L"true");
    EXPECT_EQ(data.text("onActionMessage"), L"FILES_NO_NETWORK_ERROR_RETRY");
    const auto icon = hub().lastSent(L"ChangeNotificationIcon");
    ASSERT_TRUE(icon.has_value());
    EXPECT_LT(alert->seq, icon->seq);
}

TEST_F(TrayAndStatusBarTest, TheProxyDialogIsTheContainers) {
    // The same message name comes in and goes out: the panel passes the request on to the
    // container and gives its own caller an empty reply.
    EXPECT_EQ(hub().deliver(L"ShowProxyDialog", L""), L"");
    const auto dialog = hub().lastSent(L"ShowProxyDialog");
    ASSERT_TRUE(dialog.has_value());
    EXPECT_EQ(dialog->record.targetId, L"K4Container_BL");
    EXPECT_EQ(dialog->record.payload, L"<container/>");
}

class UpgradeStorageTest : public TrayAndStatusBarTest {
  protected:
    // Has to run before openUpgradeStorageURL(), which reads the file through the scripted path.
    // The temporary stream closes at the end of its statement, so the text is on disk before the
    // path is handed out. An empty value still writes the entry, only without text. The value is
    // inserted unescaped, so it must be valid as XML text.
    void configure(const std::string& value) {
        const fs::path path = fs::path(home().path()) / "K4Config.xml";
        std::ofstream(path) << "<K4Config><config><namespace name=\"wexo.panel.files\">"
                               "<entry name=\"UpgradeStorageUrl\">"
                            << value << "</entry></namespace></config></K4Config>";
        hub().replyTo(L"Applet", L"K4Prefs_CoreExt", L"GetLocalConfigXmlPath",
                      L"<k4prefs><output>" + StringUtils::fromUTF8String(path.string()) +
                          L"</output></k4prefs>");
    }
    std::vector<std::wstring> launchedPages() {
        std::vector<std::wstring> pages;
        for (const hub::SentMessage& s : hub().sentNamed(L"LaunchYMTJumpURL"))
            pages.push_back(DocumentReader(s.record.payload).text("redirectURI"));
        return pages;
    }
};

TEST_F(UpgradeStorageTest, TheConfiguredPageOpens) {
    configure("https://upgrade.example/plans");
    p->openUpgradeStorageURL();
    EXPECT_EQ(launchedPages(), std::vector<std::wstring>{L"https://upgrade.example/plans"});
    const auto event = hub().lastSent(L"wexo.analytics.gqn.sendEvent");
    ASSERT_TRUE(event.has_value());
    // The angle brackets tie the match to the whole text of an element, so a longer code that
    // merely contains this one does not count.
    EXPECT_NE(event->record.payload.find(L">WEXO_FILES_UPGRADE_STORAGE_CLICKED<"),
              std::wstring::npos);
    const auto request = hub().findSent(L"GetLocalConfigXmlPath");
    ASSERT_TRUE(request.has_value());
    // The id sent in the request is the namespace name that configure() writes into the file.
    EXPECT_EQ(DocumentReader(request->record.payload).text("appID"), L"wexo.panel.files");
}

TEST_F(UpgradeStorageTest, WithoutAConfiguredPageThePanelsOwnOpens) {
    // The entry exists but is empty, and that counts as not configured. The fallback is the
    // panel's own link text, which reads as its key here.
    configure("");
    p->openUpgradeStorageURL();
    EXPECT_EQ(launchedPages(), std::vector<std::wstring>{kKeys + L"UpgradeStorageLink"});
}

TEST_F(UpgradeStorageTest, TheHubConfigurationIsReadOnceForThreadsAskingTogether) {
    configure("https://upgrade.example/plans");
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) threads.emplace_back([this] { p->openUpgradeStorageURL(); });
    // All threads have to finish before the records are counted; otherwise late launches would be
    // missed.
    for (std::thread& t : threads) t.join();
    // Four callers share one request for the configuration, yet each still launches its page: 1
    // request, 4 launches.
    EXPECT_EQ(hub().countSent(L"GetLocalConfigXmlPath"), 1u);
    EXPECT_EQ(launchedPages().size(), 4u);
    // The callers that did not read the file themselves must get the configured address too, not
    // the fallback.
    for (const std::wstring& page : launchedPages()) {
        EXPECT_EQ(page, L"https://upgrade.example/plans");
    }
}

}  // namespace
