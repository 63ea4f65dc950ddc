/*
 * Checks how the panel reacts to the sync package's install and update reports: which screen it
 * sends, which state and screen document it keeps, and how the badge and the icon follow. Most
 * tests take a mark from the hub, deliver a report or a button click, and look only at messages
 * numbered after the mark. The kept screen document links the tests: a report writes it, a
 * restarted UI is shown it again, and the workflow's init message empties it. Tests that go
 * through several cases restart the module between them, because the state and the frozen flag
 * would otherwise carry over.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/HubTest.h"
#include "host/LocalizationDictionary.h"
#include "host/SyncPackageEvents.h"
#include "panel/QuillbayBLMessageProcessor.h"
#include "platform/ThreadSafety.h"
#include "utils/XMLParser.h"

namespace {

using hub::SyncPackageReport;

constexpr const wchar_t* kScreenMessage = L"ShowSyncPackageInstallUpdateErrorScreen";

class SyncPackageWorkflowTest : public hub::HubTest {
  protected:
    void SetUp() override {
        hub::HubTest::SetUp();
        dictionary.set(L"$$$/Quillbay/CheckingForUpdate", L"Checking for updates");
        dictionary.set(L"$$$/Quillbay/UpdateTQComponentsHeader", L"Update needed");
        dictionary.set(L"$$$/Quillbay/UpdateNow", L"Update now");
        dictionary.set(L"$$$/Quillbay/UpdateTQComponentsProgressHeader", L"Updating");
        dictionary.set(L"$$$/Quillbay/UpdateTQComponentsProgressDesc", L"Please wait");
        // Taken from a member so that a test can change the text; the change takes effect at the
        // next SetUp, which is why such a test calls restart afterwards.
        dictionary.set(L"$$$/Quillbay/ProgressPercentage", progressText);
        dictionary.set(L"$$$/Quillbay/UpdateTQComponentsErrorHeader", L"Update failed");
        dictionary.set(L"$$$/Quillbay/ErrorCode", L"Error code:");
        dictionary.set(L"$$$/Quillbay/LearnMore", L"Learn more");
        dictionary.set(L"$$$/Quillbay/Retry", L"Retry");
        dictionary.set(L"$$$/Quillbay/LearnMoreLink", L"https://help.example.com/sync");
        // The callback looks into the dictionary when a request arrives, and is registered before
        // initializeModule so that texts asked for during start-up are found too.
        hub_->replyWith(L"Applet", L"LocManager_CoreExt", L"LocalizeData",
                        [this](const hub::SentMessage& sent) -> std::optional<std::wstring> {
                            return dictionary.answer(sent.record.payload);
                        });
        hub_->replyTo(L"Applet", L"K4Container_*", L"*", L"true");
        ASSERT_EQ(initializeModule(), 1);
    }
    // Gives a fresh module in the middle of a test. The fixture's own members, such as
    // progressText, keep their values, while references to the processor and marks have to be
    // taken anew.
    void restart() {
        TearDown();
        SetUp();
    }

    // Asks for the instance on each call, so that no reference from before a restart is kept.
    QuillbayBLMessageProcessor& processor() { return *QuillbayBLMessageProcessor::GetInstance(); }

    std::wstring report(const SyncPackageReport& r) {
        return hub_->deliver(hub::syncPackageReport(r)).reply;
    }
    std::wstring deliver(const std::wstring& name, const std::wstring& payload = L"") {
        return hub_->deliver(name, payload);
    }
    void startUI() {
        // The processor learns of the UI through an Init message whose sender is Quillbay_UI.
        // Until a test calls this, messages that need the UI are held back.
        hub::MessageRecord init =
            hub::incomingMessage(L"Init", L"<data><uiInstanceID>ui-1</uiInstanceID></data>");
        init.senderId = L"Quillbay_UI";
        hub_->deliver(init);
    }

    std::vector<hub::SentMessage> sentSince(std::uint64_t mark, const std::wstring& name) const {
        std::vector<hub::SentMessage> out;
        for (const hub::SentMessage& s : hub_->sentNamed(name)) {
            // Strictly greater, so a message that already had the mark's number does not count as
            // new. Filtering this way leaves the records whole, and one test can use several
            // marks.
            if (s.seq > mark) out.push_back(s);
        }
        return out;
    }
    // The screens sent since the mark.
    std::vector<std::wstring> screensSince(std::uint64_t mark) const {
        std::vector<std::wstring> out;
        for (const hub::SentMessage& s : sentSince(mark, kScreenMessage)) {
            out.push_back(s.record.payload);
        }
        return out;
    }
    // Each "SetPinStatus" since the mark as "type:shouldShow".
    std::vector<std::wstring> pinRequestsSince(std::uint64_t mark) const {
        std::vector<std::wstring> out;
        for (const hub::SentMessage& s : sentSince(mark, L"SetPinStatus")) {
            XMLParser request;
            // Declared inside the loop, so a value missing from one request reads as empty and not
            // as that of the request before. A request to show the badge comes out as
            // "showBadge:true".
            std::wstring type, shouldShow;
            request.initWithXMLString(s.record.payload);
            request.stringValueForXQuery(L"/message/type", type);
            request.stringValueForXQuery(L"/message/shouldShow", shouldShow);
            out.push_back(type + L":" + shouldShow);
        }
        return out;
    }
    // The icon type of each "ChangeNotificationIcon" since the mark.
    std::vector<std::wstring> iconsSince(std::uint64_t mark) const {
        std::vector<std::wstring> out;
        for (const hub::SentMessage& s : sentSince(mark, L"ChangeNotificationIcon")) {
            XMLParser icon;
            std::wstring type;
            icon.initWithXMLString(s.record.payload);
            icon.stringValueForXQuery(L"//iconType", type);
            out.push_back(type);
        }
        return out;
    }
    std::wstring keptScreen() {
        // The document is copied under the guard because handlers on other threads may be
        // replacing it.
        PanelStateGuard lock(processor());
        return processor().installUpdateScreenDocument;
    }

    hub::LocalizationDictionary dictionary;
    // Holds the marker twice on purpose: only the first is replaced, so progress 40 gives "40% of
    // {0}".
    std::wstring progressText = L"{0}% of {0}";
};

// One report with everything expected of it. An empty pins list means that no badge request may be
// sent at all, which differs from a request to remove the badge.
struct ScreenCase {
    SyncPackageReport report;
    std::int32_t state;
    std::wstring screen;
    std::vector<std::wstring> pins;
    std::vector<std::wstring> icons;  // after the freeze's "normal"
};

// Compares whole documents, so the order of the elements counts as well. An error report with a
// code gets a description and the Learn more link; one without a code, as in the Update-Error row,
// gets neither. Errors and a needed self-update ask for the badge, Update-Start takes it away, and
// waiting and progress leave it alone.
TEST_F(SyncPackageWorkflowTest, EachReportShowsItsScreenAndBadge) {
    const std::vector<ScreenCase> cases = {
        {{.eventType = L"Waiting"},
         0,
         L"<message><deploymentState>Waiting</deploymentState><header>Checking for "
         L"updates</header><showSpinner>true</showSpinner><showError>false</showError></message>",
         {},
         {}},
        {{.eventType = L"Install-Start", .selfUpdate = true},
         1,
         L"<message><deploymentState>SelfUpdate</deploymentState><header>Update "
         L"needed</header><showSpinner>false</showSpinner><showError>false</showError>"
         L"<primaryButtonText>Update now</primaryButtonText><primaryButtonClickHandler>"
         L"OnRetryUpdateButtonClick</primaryButtonClickHandler></message>",
         {L"showBadge:true"},
         {L"badge"}},
        {{.eventType = L"Update-Start"},
         4,
         L"<message><deploymentState>AutoUpdate</deploymentState><header>Updating</header>"
         L"<desc>Please wait</desc><showSpinner>true</showSpinner><showError>false</showError>"
         L"</message>",
         {L"showBadge:false"},
         {L"normal"}},
        {{.eventType = L"Install-Progress", .progress = L"40"},
         2,
         L"<message><deploymentState>Progress</deploymentState><header>Updating</header>"
         L"<desc>Please wait</desc><showSpinner>true</showSpinner><showError>false</showError>"
         L"<progress>40% of {0}</progress></message>",
         {},
         {}},
        {{.eventType = L"Update-Progress", .progress = L"75"},
         6,
         L"<message><deploymentState>Progress</deploymentState><header>Updating</header>"
         L"<desc>Please wait</desc><showSpinner>true</showSpinner><showError>false</showError>"
         L"<progress>75% of {0}</progress></message>",
         {},
         {}},
        {{.eventType = L"Install-Error", .errorCode = L"1603"},
         3,
         L"<message><deploymentState>Error</deploymentState><header>Update failed</header>"
         L"<desc>Error code: 1603</desc><showSpinner>false</showSpinner><showError>true"
         L"</showError><primaryButtonText>Retry</primaryButtonText><primaryButtonClickHandler>"
         L"OnRetryUpdateButtonClick</primaryButtonClickHandler><hyperlink>Learn more</hyperlink>"
         L"<HyperlinkClickHandler>OnLearnMoreLinkClick</HyperlinkClickHandler></message>",
         {L"showBadge:true"},
         {L"badge"}},
        {{.eventType = L"Update-Error"},
         5,
         L"<message><deploymentState>Error</deploymentState><header>Update failed</header>"
         L"<showSpinner>false</showSpinner><showError>true</showError><primaryButtonText>Retry"
         L"</primaryButtonText><primaryButtonClickHandler>OnRetryUpdateButtonClick"
         L"</primaryButtonClickHandler></message>",
         {L"showBadge:true"},
         {L"badge"}},
    };
    for (const ScreenCase& c : cases) {
        SCOPED_TRACE(c.report.eventType);
        // Without a fresh module the frozen flag, the state and the kept screen of the row before
        // would still be there.
        restart();
        const auto mark = hub_->mark();
        EXPECT_EQ(report(c.report), L"Success");
        EXPECT_EQ(processor().deploymentState, c.state);
        // Comparing with a list of one also proves that the screen is sent once only.
        EXPECT_EQ(screensSince(mark), std::vector<std::wstring>{c.screen});
        EXPECT_EQ(keptScreen(), c.screen);
        EXPECT_EQ(pinRequestsSince(mark), c.pins);
        // Freezing sends "normal" first and the badge change follows, so Install-Error gives
        // normal, badge and Update-Start gives normal, normal.
        std::vector<std::wstring> icons = {L"normal"};
        icons.insert(icons.end(), c.icons.begin(), c.icons.end());
        EXPECT_EQ(iconsSince(mark), icons);
    }
}

TEST_F(SyncPackageWorkflowTest, AReportFreezesThePanelUnlessToldNotTo) {
    // Set beforehand so that the freeze can be seen to clear it.
    processor().isPinErrorShown = true;
    auto mark = hub_->mark();
    // With freezePanel left out the panel is frozen all the same; only an explicit false prevents
    // it, as the second half shows.
    EXPECT_EQ(report({.eventType = L"", .selfUpdate = std::nullopt, .freezePanel = std::nullopt}),
              L"Success");
    EXPECT_TRUE(processor().isSelfUpdatePending);
    EXPECT_FALSE(processor().isPinErrorShown);
    // SET_PIN_STATUS is a message of its own, not the SetPinStatus that pinRequestsSince collects.
    ASSERT_EQ(sentSince(mark, L"SET_PIN_STATUS").size(), 1u);
    EXPECT_NE(sentSince(mark, L"SET_PIN_STATUS")[0].record.payload.find(L"FALSE"),
              std::wstring::npos);
    EXPECT_EQ(iconsSince(mark), std::vector<std::wstring>{L"normal"});
    EXPECT_EQ(sentSince(mark, L"HideStatusBar").size(), 1u);
    const auto spinner = sentSince(mark, L"HideSpinnerOnSpinnerScreen");
    ASSERT_EQ(spinner.size(), 1u);
    EXPECT_EQ(spinner[0].record.payload, L"<data></data>");
    EXPECT_EQ(spinner[0].record.isAsync, 1);
    // Without both the self-update flag and the event type nothing is shown.
    EXPECT_TRUE(screensSince(mark).empty());
    // 7 is the state while no workflow screen is up: it is left untouched here, and the workflow's
    // init message returns to it.
    EXPECT_EQ(processor().deploymentState, 7);

    restart();
    mark = hub_->mark();
    // Skipping the freeze does not skip the screen: the report is still processed and shown.
    EXPECT_EQ(report({.eventType = L"Waiting", .freezePanel = false}), L"Success");
    EXPECT_FALSE(processor().isSelfUpdatePending);
    EXPECT_TRUE(sentSince(mark, L"HideStatusBar").empty());
    EXPECT_TRUE(sentSince(mark, L"HideSpinnerOnSpinnerScreen").empty());
    EXPECT_EQ(screensSince(mark).size(), 1u);
}

TEST_F(SyncPackageWorkflowTest, UnknownAndUnreadableReportsAreUndefined) {
    auto mark = hub_->mark();
    // The document can be read but the event type is unknown, so the freeze comes before the type
    // is rejected.
    EXPECT_EQ(report({.eventType = L"Update-Paused"}), L"Undefined");
    // The freeze has happened; nothing else.
    EXPECT_TRUE(processor().isSelfUpdatePending);
    EXPECT_TRUE(screensSince(mark).empty());
    EXPECT_EQ(processor().deploymentState, 7);

    restart();
    mark = hub_->mark();
    // The document breaks off in the middle, so it fails at parsing, before the freeze. The reply
    // is the same as for an unknown type; only the side effects tell the two apart.
    EXPECT_EQ(deliver(L"FinalizeSyncWorkflow", L"<data><eventType>Waiting"), L"Undefined");
    EXPECT_FALSE(processor().isSelfUpdatePending);
    EXPECT_TRUE(sentSince(mark, L"HideStatusBar").empty());
    EXPECT_TRUE(screensSince(mark).empty());
}

TEST_F(SyncPackageWorkflowTest, AProgressTextWithoutItsMarkerIsShownUnchanged) {
    // Has to be changed before restart, because SetUp copies the text into the dictionary.
    progressText = L"Almost there";
    restart();
    report({.eventType = L"Update-Progress", .progress = L"10"});
    EXPECT_NE(keptScreen().find(L"<progress>Almost there</progress>"), std::wstring::npos);
}

TEST_F(SyncPackageWorkflowTest, AVisiblePanelNeedsNoBadgeButIsAlwaysUnbadged) {
    // With the panel in view an error asks for no badge, and the one icon change left is that of
    // the freeze.
    processor().isPanelVisible = true;
    auto mark = hub_->mark();
    report({.eventType = L"Update-Error", .errorCode = L"7"});
    EXPECT_TRUE(pinRequestsSince(mark).empty());
    EXPECT_EQ(iconsSince(mark), std::vector<std::wstring>{L"normal"});

    mark = hub_->mark();
    report({.eventType = L"Update-Start"});
    EXPECT_EQ(pinRequestsSince(mark), std::vector<std::wstring>{L"showBadge:false"});
    // The first "normal" comes from the freeze and the second from removing the badge, which
    // happens whether or not the panel is visible.
    EXPECT_EQ(iconsSince(mark), (std::vector<std::wstring>{L"normal", L"normal"}));
}

TEST_F(SyncPackageWorkflowTest, SyncingMayStartAgainAfterTheWorkflow) {
    // The UI has to be running first, or HideCurrentScreen would not be sent and the checks on it
    // below would fail.
    startUI();
    // Leaves a kept screen, a badge and a frozen panel behind, so that the init message has
    // something to undo.
    report({.eventType = L"Install-Error", .errorCode = L"5"});
    const auto mark = hub_->mark();

    EXPECT_EQ(hub_->deliver(hub::syncWorkflowInit()).reply, L"");
    EXPECT_FALSE(processor().isSelfUpdatePending);
    EXPECT_EQ(processor().deploymentState, 7);
    // Emptying the kept screen is what stops a UI that starts later from being shown the old
    // error.
    EXPECT_EQ(keptScreen(), L"");
    const auto spinner = sentSince(mark, L"ShowSpinnerOnSpinnerScreen");
    ASSERT_EQ(spinner.size(), 1u);
    EXPECT_EQ(spinner[0].record.isAsync, 1);
    const auto hide = sentSince(mark, L"HideCurrentScreen");
    ASSERT_EQ(hide.size(), 1u);
    EXPECT_EQ(hide[0].record.payload, L"<xmldata></xmldata>");
    EXPECT_EQ(hide[0].record.targetId, L"Quillbay_UI");
    EXPECT_EQ(hide[0].record.isAsync, 1);
    EXPECT_EQ(pinRequestsSince(mark), std::vector<std::wstring>{L"showBadge:false"});
    EXPECT_EQ(iconsSince(mark), std::vector<std::wstring>{L"normal"});

    // A UI that starts now is shown no workflow screen.
    const auto restarted = hub_->mark();
    startUI();
    EXPECT_TRUE(screensSince(restarted).empty());
    EXPECT_TRUE(pinRequestsSince(restarted).empty());
}

TEST_F(SyncPackageWorkflowTest, HideCurrentScreenWaitsForTheUI) {
    const auto mark = hub_->mark();
    // No UI has sent its Init here. The message to hide the screen is dropped, and the UI is not
    // launched just to hide something.
    hub_->deliver(hub::syncWorkflowInit());
    EXPECT_TRUE(sentSince(mark, L"HideCurrentScreen").empty());
    EXPECT_TRUE(sentSince(mark, L"LaunchUIIfNotRunning").empty());
}

struct RestartCase {
    SyncPackageReport report;
    // Whether the badge is asked for again when the UI restarts, along with the screen.
    bool badged;
};

TEST_F(SyncPackageWorkflowTest, ARestartedUIIsShownTheKeptScreenAgain) {
    const std::vector<RestartCase> cases = {
        {{.eventType = L"Install-Start", .selfUpdate = true}, true},
        {{.eventType = L"Update-Start"}, false},
        {{.eventType = L"Waiting"}, false},
        {{.eventType = L"Install-Progress", .progress = L"3"}, false},
        {{.eventType = L"Update-Error"}, true},
    };
    for (const RestartCase& c : cases) {
        SCOPED_TRACE(c.report.eventType);
        restart();
        report(c.report);
        // Read before the UI starts, so the comparison is with what the report left and not with
        // what the restart might write.
        const std::wstring screen = keptScreen();
        const auto mark = hub_->mark();
        startUI();
        EXPECT_EQ(screensSince(mark), std::vector<std::wstring>{screen});
        // Only showing the badge is repeated. Update-Start did ask for its removal when it
        // arrived, but a restart does not send that request again.
        EXPECT_EQ(pinRequestsSince(mark), c.badged ? std::vector<std::wstring>{L"showBadge:true"}
                                                   : std::vector<std::wstring>{});
    }
}

// The same button serves both screens, and the analytics event depends on the report before it: a
// failed install counts as a retry, an update in progress as an update click.
TEST_F(SyncPackageWorkflowTest, RetryAsksTheAppsPanelToInstallAndShowsTheUpdate) {
    for (const auto& [eventType, event] : std::vector<std::pair<std::wstring, std::wstring>>{
             {L"Install-Error", L"WEXO_ASSETS_RETRY_CLICKED"},
             {L"Update-Start", L"WEXO_ASSETS_UPDATE_CLICKED"}}) {
        SCOPED_TRACE(eventType);
        restart();
        report({.eventType = eventType, .selfUpdate = true});
        // Remembered because the click sends the AutoUpdate screen without changing the state,
        // which still belongs to the last report.
        const std::int32_t state = processor().deploymentState;
        const auto mark = hub_->mark();

        EXPECT_EQ(deliver(L"OnRetryUpdateButtonClick"), L"");
        const auto install = sentSince(mark, L"wexo.apps.installApp");
        ASSERT_EQ(install.size(), 1u);
        EXPECT_EQ(install[0].record.targetId, L"Velmorra_BL");
        EXPECT_EQ(install[0].record.targetVersion, L"1.0");
        EXPECT_EQ(install[0].record.isAsync, 1);
        EXPECT_EQ(install[0].record.payload,
                  L"<request><zepcode>BRDL</zepcode><silent-mode>true</silent-mode></request>");
        // The click is reported in both analytics forms, once each and with the same event name.
        for (const wchar_t* form :
             {L"wexo.analytics.gqn.sendEvent", L"wexo.analytics.ingest.sendEvent"}) {
            const auto sent = sentSince(mark, form);
            ASSERT_EQ(sent.size(), 1u) << form;
            EXPECT_EQ(sent[0].record.isAsync, 1);
            EXPECT_NE(sent[0].record.payload.find(event), std::wstring::npos);
        }
        ASSERT_EQ(screensSince(mark).size(), 1u);
        EXPECT_NE(screensSince(mark)[0].find(L"<deploymentState>AutoUpdate</deploymentState>"),
                  std::wstring::npos);
        EXPECT_EQ(processor().deploymentState, state);
    }
}

TEST_F(SyncPackageWorkflowTest, LearnMoreOpensTheHelpPage) {
    // No report comes first: the link works without an error screen, and its address is the
    // dictionary's LearnMoreLink text.
    const auto mark = hub_->mark();
    EXPECT_EQ(deliver(L"OnLearnMoreLinkClick"), L"Success");
    const auto jump = sentSince(mark, L"LaunchYMTJumpURL");
    ASSERT_EQ(jump.size(), 1u);
    EXPECT_NE(jump[0].record.payload.find(L"<redirectURI>https://help.example.com/sync"
                                          L"</redirectURI>"),
              std::wstring::npos);
    const auto event = sentSince(mark, L"wexo.analytics.gqn.sendEvent");
    ASSERT_EQ(event.size(), 1u);
    EXPECT_NE(event[0].record.payload.find(L"WEXO_ASSETS_LEARN_MORE_CLICKED"), std::wstring::npos);
}

TEST_F(SyncPackageWorkflowTest, ARetriedUpdatePlaysToTheEnd) {
    // Scripts the update that follows the install request, with one progress step at 50 and 100 ms
    // between steps. It has to be in place before the button is clicked.
    hub::scriptSyncPackageUpdate(hub(), {.progressSteps = {50}, .stepMs = 100});
    report({.eventType = L"Update-Error", .errorCode = L"9"});
    const auto mark = hub_->mark();

    deliver(L"OnRetryUpdateButtonClick");
    // Moves the test clock past the scripted steps, 400 ms against steps of 100 ms; waitIdle then
    // lets the delivered messages finish before the screens are read.
    clock().advance(400);
    hub_->waitIdle();

    std::vector<std::wstring> kinds;
    for (const std::wstring& screen : screensSince(mark)) {
        XMLParser document;
        std::wstring kind;
        document.initWithXMLString(screen);
        document.stringValueForXQuery(L"//deploymentState", kind);
        kinds.push_back(kind);
    }
    // The first AutoUpdate comes from the click itself and the second from the update's start. The
    // init message at the end sends no screen, but it returns the state to 7 and ends the freeze.
    EXPECT_EQ(kinds, (std::vector<std::wstring>{L"AutoUpdate", L"AutoUpdate", L"Progress"}));
    EXPECT_EQ(processor().deploymentState, 7);
    EXPECT_FALSE(processor().isSelfUpdatePending);
}

TEST_F(SyncPackageWorkflowTest, ReportsArrivingOnSeveralThreadsKeepOneWholeScreen) {
    startUI();
    std::vector<hub::MessageRecord> messages;
    // Four rounds of three messages and one button click make 13 messages that compete for the
    // kept screen and the state.
    for (int i = 0; i < 4; ++i) {
        messages.push_back(hub::syncPackageReport(
            {.eventType = L"Update-Progress", .progress = std::to_wstring(i)}));
        messages.push_back(hub::syncPackageReport({.eventType = L"Update-Error"}));
        messages.push_back(hub::syncWorkflowInit());
    }
    messages.push_back(hub::incomingMessage(L"OnRetryUpdateButtonClick"));
    hub_->deliverConcurrently(messages);

    // Whatever order they ran in, the kept screen is one whole document.
    const std::wstring screen = keptScreen();
    // An empty document is a valid outcome, left when an init message was the last to write.
    // Otherwise it has to parse, which a mix of two screens would not.
    if (!screen.empty()) {
        XMLParser document;
        EXPECT_TRUE(document.initWithXMLString(screen));
    }
}

}  // namespace
