// The panel UI's "Init": the INIT document and what a started UI is shown
// at once.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PanelUITestSupport.h"
#include "platform/ThreadSafety.h"

namespace {

using namespace panelui_test;

// Every element of the document as its path, in document order.
void collectPaths(pugi::xml_node node, const std::wstring& prefix, std::vector<std::wstring>& out) {
    // Depth first, with the parent pushed before its children, which gives the order of the
    // opening tags.
    for (pugi::xml_node child : node.children()) {
        // Text and other non-element nodes have no place in the structure and are skipped.
        if (child.type() != pugi::node_element) continue;
        // With the prefix "/screens" and the child "startSync" this gives "/screens/startSync",
        // which becomes the prefix for the next level.
        const std::wstring path = prefix + L"/" + StringUtils::fromUTF8String(child.name());
        out.push_back(path);
        collectPaths(child, path, out);
    }
}

// The root's own name is left out, because the walk starts at its children with an empty prefix:
// what xpath() calls /data/screens is /screens here. Text that does not parse gives an empty list.
std::vector<std::wstring> elementPaths(const std::wstring& xml) {
    XMLParser parser;
    std::vector<std::wstring> paths;
    XmlElement root;
    if (parser.initWithXMLString(xml) && parser.getRootNode(root))
        collectPaths(root.raw(), L"", paths);
    return paths;
}

// Each test sets processor state directly, starts the UI with startUI() and then reads what the
// hub recorded. The order of two messages is compared through their seq numbers.
class PanelUIInitTest : public PanelUITest {
  protected:
    // Clears the flag after the base set-up, so that a test sees it become true through Init and
    // not through the fixture.
    void SetUp() override {
        PanelUITest::SetUp();
        processor().isUIInitialized = false;
    }
    // The payload of the latest INIT, which matters in tests that start the UI several times.
    // Without an INIT the placeholder document makes the later comparisons fail instead of
    // dereferencing an empty optional.
    std::wstring init() const {
        const auto sent = hub_->lastSent(L"INIT");
        return sent ? sent->record.payload : L"<none/>";
    }
    // Reads the size under the state guard and releases it on return.
    std::size_t instanceIds() {
        PanelStateGuard lock(processor());
        return processor().uiInstanceIds.size();
    }
    void quitUI() { fromUI(L"OnUIQuit", L"ui-1"); }
};

// The unclosed tag makes the payload malformed. The message is still logged, but the processor
// answers with an error document and records neither a started UI nor an instance id.
TEST_F(PanelUIInitTest, PayloadThatIsNotXmlSendsNoInit) {
    const hub::Delivered answered = startUI(L"<data>");
    EXPECT_EQ(answered.reply, L"<error/>");
    EXPECT_TRUE(hasLog(L"Init message received for Panel"));
    EXPECT_EQ(countSent(L"INIT"), 0u);
    EXPECT_FALSE(processor().isUIInitialized);
    EXPECT_EQ(instanceIds(), 0u);
}

// Pins the whole shape of the INIT document and then samples its values.
TEST_F(PanelUIInitTest, InitCarriesTheSelectionAndEveryScreenInOrder) {
    // Turns private cloud mode off. The document then names the public cloud and has no
    // isWaitingForUpdateActiveCloudCompleted element, which other tests find in front of the
    // selection.
    processor().isTQEPEnabled = false;
    EXPECT_EQ(startUI().reply, L"Success");
    EXPECT_TRUE(processor().isUIInitialized);
    const hub::SentMessage sent = *findSent(L"INIT");
    EXPECT_EQ(sent.record.targetId, L"Quillbay_UI");
    EXPECT_EQ(sent.record.isAsync, 0);
    EXPECT_TRUE(hasLog(L"Sending INIT message to UI"));

    const std::wstring s = L"/screens";
    // Compared as a list, so an element that is missing, added or moved fails. Containers such as
    // /screens/startSync have entries of their own ahead of their children.
    const std::vector<std::wstring> expected{
        L"/selectedCloudId",
        L"/syncPreference",
        L"/isTQEPEnabled",
        L"/tabDisplayName",
        s,
        s + L"/startSync",
        s + L"/startSync/bulletPoints",
        s + L"/startSync/bulletPoints/point1",
        s + L"/startSync/bulletPoints/point2",
        s + L"/startSync/bulletPoints/point3",
        s + L"/startSync/infoText",
        s + L"/startSync/syncButtonText",
        s + L"/secondScreen",
        s + L"/secondScreen/openFolderButtonText",
        s + L"/secondScreen/TQdotComButtonText",
        s + L"/secondScreen/usedText",
        s + L"/secondScreen/viewArchiveText",
        s + L"/secondScreen/upgradeStorageText",
        s + L"/secondScreen/migratingInfoText1",
        s + L"/secondScreen/migratingInfoText2",
        s + L"/secondScreen/learnMoreLinkText",
        s + L"/secondScreen/resumeSyncLinkText",
        s + L"/secondScreen/privateCloudStorageUsedText",
        s + L"/secondScreen/privateCloudSharedText",
        s + L"/secondScreen/publicCloudSharedText",
        s + L"/notSyncInfoTextMsg",
        s + L"/notSyncInfoTextHeader",
        s + L"/disabledScreen",
        s + L"/disabledScreen/filesDisabledScreenDescText",
        s + L"/disabledScreen/filesDisabledScreenHeaderText",
        s + L"/chooseCloudDialog",
        s + L"/chooseCloudDialog/header",
        s + L"/chooseCloudDialog/changeCloudHeader",
        s + L"/chooseCloudDialog/headerText",
        s + L"/chooseCloudDialog/continueText",
        s + L"/chooseCloudDialog/footer",
        s + L"/chooseCloudDialog/chooseCloudOption",
        s + L"/errorScreen",
        s + L"/errorScreen/errorTitle",
        s + L"/errorScreen/errorDesc",
        s + L"/errorScreen/contactCustomerSupport",
        s + L"/errorScreen/reload",
        s + L"/waitingScreen",
        s + L"/waitingScreen/loadtimedelayheading",
        s + L"/waitingScreen/loadtimedelaytimeout",
        s + L"/waitingScreen/loadtimedelaycontent",
        s + L"/globalErrorScreen",
        s + L"/globalErrorScreen/globalErrorHeader",
        s + L"/globalErrorScreen/globalErrorDesc",
        s + L"/globalErrorScreen/globalRetry",
        s + L"/syncPackageScreen",
        s + L"/syncPackageScreen/checkingForUpdate",
        s + L"/syncPackageScreen/updateTQComponentsProgressHeader",
        s + L"/syncPackageScreen/updateTQComponentsProgressDesc",
        s + L"/syncPackageScreen/updateTQComponentsErrorHeader",
        s + L"/syncPackageScreen/updateTQComponents",
        s + L"/syncPackageScreen/learnMore",
        s + L"/syncPackageScreen/errorCode",
        s + L"/syncPackageScreen/learnMoreSyncLinkText",
        s + L"/syncPackageScreen/updateNow",
        s + L"/syncPackageScreen/retryUpdate",
        s + L"/syncPackageScreen/progressPercentage",
        L"/cloudErrorBarText",
        L"/cloudDropdownTitle"};
    const std::wstring& xml = sent.record.payload;
    EXPECT_EQ(elementPaths(xml), expected);

    EXPECT_EQ(xpath(xml, L"/data/selectedCloudId"), kPublicCloud);
    EXPECT_EQ(xpath(xml, L"/data/isTQEPEnabled"), L"false");
    EXPECT_EQ(xpath(xml, L"/data/tabDisplayName"), L"Files");
    EXPECT_EQ(xpath(xml, L"/data/screens/waitingScreen/loadtimedelaytimeout"), L"120000");
    // Texts by their keys: the same key twice, and the one under a
    // differently named element.
    EXPECT_EQ(xpath(xml, L"/data/screens/notSyncInfoTextHeader"),
              xpath(xml, L"/data/screens/startSync/infoText"));
    // The element name does not give away the text key: point3 is filled from NotSyncedText3VR, so
    // the expected value is read from the processor's own texts.
    EXPECT_EQ(xpath(xml, L"/data/screens/startSync/bulletPoints/point3"),
              processor().syncState.text(SyncText::NotSyncedText3VR));
    // Likewise filled from the key that ends in Header, although the element name does not.
    EXPECT_EQ(xpath(xml, L"/data/screens/syncPackageScreen/updateTQComponents"),
              processor().syncState.text(SyncText::UpdateTQComponentsHeader));
    EXPECT_EQ(xpath(xml, L"/data/cloudDropdownTitle"), L"CloudDropdownTitle");
}

// One row of cached preferences for the two clouds and the single value INIT should report for
// them.
struct PreferenceCase {
    const char* name;
    const wchar_t* publicCloud;   // null: no cached preference
    const wchar_t* privateCloud;  // the private cloud comes later in map order
    const wchar_t* expected;
};

// Found by googletest through the namespace of the type. A failing case is then printed by its
// name instead of as the raw bytes of the struct.
void PrintTo(const PreferenceCase& c, std::ostream* os) { *os << c.name; }

// Joins the normal fixture with the parameter source, so init() and the processor helpers work in
// parameterized tests too.
class InitSyncPreferenceTest : public PanelUIInitTest,
                               public ::testing::WithParamInterface<PreferenceCase> {};

// INIT carries one preference for both clouds, ranked on, then paused, then off. For a public
// "paused" and a private "on" it is "on"; for "paused" and "off" it stays "paused", so a later
// cloud cannot lower the result.
TEST_P(InitSyncPreferenceTest, AnyCloudOnWinsOverPaused) {
    const PreferenceCase& c = GetParam();
    {
        // The braces end the guard before setPreference() and startUI() are called. Clearing the
        // map first removes what the fixture may have cached, so a null really means no entry.
        PanelStateGuard lock(processor());
        processor().preferences.syncPreferences.clear();
    }
    // A null skips the call altogether, which is different from caching "off".
    if (c.publicCloud) setPreference(kPublicCloud, c.publicCloud);
    if (c.privateCloud) setPreference(kPrivateCloud, c.privateCloud);
    startUI();
    EXPECT_EQ(xpath(init(), L"/data/syncPreference"), c.expected);
    // A cloud without one now has "off".
    EXPECT_EQ(processor().cloudSyncPreference(kPublicCloud),
              c.publicCloud ? c.publicCloud : L"off");
    PanelStateGuard lock(processor());
    // Holds for NoneCached as well: starting the UI has then written an entry for both clouds.
    EXPECT_EQ(processor().preferences.syncPreferences.size(), 2u);
}

// The mixed pairs appear in both orders, because a loop that simply kept the last cloud's value
// would pass with one order and fail with the other. The lambda turns the case name into the test
// name, which must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Preferences, InitSyncPreferenceTest,
    ::testing::Values(PreferenceCase{"PausedThenOn", L"paused", L"on", L"on"},
                      PreferenceCase{"OnThenPaused", L"on", L"paused", L"on"},
                      PreferenceCase{"PausedAndOff", L"paused", L"off", L"paused"},
                      PreferenceCase{"OffAndPaused", L"off", L"paused", L"paused"},
                      PreferenceCase{"BothOff", L"off", L"off", L"off"},
                      PreferenceCase{"NoneCached", nullptr, nullptr, L"off"}),
    [](const auto& info) { return std::string(info.param.name); });

// With no cloud to look at, the result falls back to "off" rather than to an empty element.
TEST_F(PanelUIInitTest, WithoutCloudsSyncPreferenceIsOff) {
    processor().tqePrivate.clearCloudState();
    processor().isQuillbayEnabled = false;  // nor the public cloud
    // Checks the premise: without it a leftover cloud could give "off" for another reason.
    ASSERT_TRUE(processor().tqePrivate.getCloudsMap().empty());
    startUI();
    EXPECT_EQ(xpath(init(), L"/data/syncPreference"), L"off");
}

// The element says "true" just for the first INIT after a quit while the switch is still running.
// The values here go false, true, false, although the processor's flag is set once and not touched
// again by the test.
TEST_F(PanelUIInitTest, RelaunchDuringACloudSwitchIsReportedOnce) {
    processor().isWaitingForUpdateActiveCloudCompleted = true;
    processor().tqePrivate.setActiveCloud(kPrivateCloud, kPrivateCloudName);
    startUI();
    // No UI has quit yet, so this start is not a relaunch and the pending switch is not reported.
    EXPECT_EQ(xpath(init(), L"/data/isWaitingForUpdateActiveCloudCompleted"), L"false");
    // The element stands before the selection, at the very front of the document.
    EXPECT_EQ(elementPaths(init()).front(), L"/isWaitingForUpdateActiveCloudCompleted");
    EXPECT_EQ(xpath(init(), L"/data/isTQEPEnabled"), L"true");
    EXPECT_EQ(xpath(init(), L"/data/tabDisplayName"), kPrivateCloudName);

    quitUI();
    startUI();
    EXPECT_EQ(xpath(init(), L"/data/isWaitingForUpdateActiveCloudCompleted"), L"true");
    // A further start without a quit in between, which shows that the previous INIT used up the
    // report.
    startUI();
    EXPECT_EQ(xpath(init(), L"/data/isWaitingForUpdateActiveCloudCompleted"), L"false");
}

// With the list state set to 0, private cloud mode is still announced as enabled, but the waiting
// element is left out and the tab shows the panel title.
TEST_F(PanelUIInitTest, PrivateCloudModeNeedsAUsableCloudList) {
    processor().tqePrivate.setCloudDataState(0);
    startUI();
    // The marker xpath() returns when nothing matches, so this asserts that the element is absent
    // and not merely empty.
    EXPECT_EQ(xpath(init(), L"/data/isWaitingForUpdateActiveCloudCompleted"), L"<missing>");
    EXPECT_EQ(xpath(init(), L"/data/isTQEPEnabled"), L"true");
    EXPECT_EQ(xpath(init(), L"/data/tabDisplayName"), L"Files");
    // The refused list is the cloud-storage error.
    EXPECT_EQ(hub_->lastSent(L"ShowErrorScreen")->record.payload,
              L"<data>Cloud Storage Error</data>");
}

// The mask outranks the enabled setting, which this test leaves as the fixture has it. The flag is
// set directly here instead of through the hub's answer at start-up.
TEST_F(PanelUIInitTest, MaskedPanelHidesPrivateClouds) {
    processor().isQuillbayMaskedViaServiceConfig = true;
    startUI();
    EXPECT_EQ(xpath(init(), L"/data/isTQEPEnabled"), L"false");
    EXPECT_EQ(xpath(init(), L"/data/isWaitingForUpdateActiveCloudCompleted"), L"<missing>");
}

// An empty cloud name must not produce an empty tab, so the title "Files" takes its place.
TEST_F(PanelUIInitTest, ActiveCloudWithoutANameShowsThePanelTitle) {
    processor().tqePrivate.setActiveCloud(L"", L"");
    startUI();
    EXPECT_EQ(xpath(init(), L"/data/tabDisplayName"), L"Files");
}

// The processor remembers open dialogs per cloud and sends them again on the next Init. Closing
// one with "Ok" does not make it forget.
TEST_F(PanelUIInitTest, DialogsOpenWhenTheUIQuitAreShownAgain) {
    // Puts the processor in the state of a running UI before the dialogs are raised.
    processor().isUIInitialized = true;
    processor().ShowFolderMissingDialog(kPublicCloud, L"LocalFolderMissing", L"Tessaly Files",
                                        L"/home/ann");
    processor().ShowFolderRestoreFailedDialog(kPrivateCloud, L"MoveFailure", L"Tessaly Files",
                                              L"/home/bob");
    // "Ok" only closes the dialog on screen.
    fromUI(L"SyncErrorDialogResponse",
           dialogReply(L"Ok", kPublicCloud, L"FolderMissing", L"", L"", L""));
    quitUI();
    // Drops the first showing of both dialogs, so that the counts below cover just what Init
    // sends.
    hub_->clearRecords();

    startUI();
    const std::vector<std::wstring> shown = dialogs();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(xpath(shown[0], L"/data/errorType"), L"FolderMissing");
    EXPECT_EQ(xpath(shown[0], L"/data/context/location"), L"/home/ann");
    EXPECT_EQ(xpath(shown[1], L"/data/errorType"), L"FolderRestoreFailed");
    EXPECT_EQ(xpath(shown[1], L"/data/context/reason"), L"MoveFailure");
    EXPECT_TRUE(
        hasLog(L"Showing FolderMissing Dialog after ui launch because previously it was "
               L"shown when ui quitted"));
    EXPECT_TRUE(hasLog(L"Showing FolderRestoreFailed Dialog after ui launch"));
    // After the INIT, not before.
    EXPECT_LT(findSent(L"INIT")->seq, findSent(L"ShowSyncErrorDialog")->seq);

    // A second start without a quit shows them again: a new UI has none.
    startUI();
    // The records were not cleared between the two starts, so this is two dialogs from the first
    // and two from the second.
    EXPECT_EQ(dialogs().size(), 4u);
}

// Two dialogs of different types for the same cloud are both kept; the later does not replace the
// earlier, and they return in the order they were raised.
TEST_F(PanelUIInitTest, EveryDialogOfACloudIsShownAgainInTheOrderItCame) {
    processor().isUIInitialized = true;
    processor().ShowFolderCreationFailedDialog(kPublicCloud, L"AccessDeniedFailure",
                                               L"Tessaly Files", L"/home/ann");
    processor().ShowFolderMissingDialog(kPublicCloud, L"LocalFolderMissing", L"Tessaly Files",
                                        L"/home/ann");
    quitUI();
    hub_->clearRecords();

    startUI();
    const std::vector<std::wstring> shown = dialogs();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(xpath(shown[0], L"/data/errorType"), L"FolderCreationFailed");
    EXPECT_EQ(xpath(shown[0], L"/data/context/reason"), L"AccessDeniedFailure");
    EXPECT_EQ(xpath(shown[1], L"/data/errorType"), L"FolderMissing");
    EXPECT_EQ(xpath(shown[1], L"/data/context/reason"), L"LocalFolderMissing");
}

// The refresh depends on the value of reloadData and not on its presence: "false" sends no
// UPDATE_VIEW.
TEST_F(PanelUIInitTest, ReloadDataRefreshesTheViewBeforeTheDialogs) {
    // Raised while the UI counts as not started, yet it is kept and shown by the Init below, which
    // gives the view update something to be ordered against.
    processor().ShowFolderMissingDialog(kPublicCloud, L"LocalFolderMissing", L"n", L"/a");
    hub_->clearRecords();
    startUI(L"<data><uiInstanceID>ui-1</uiInstanceID><reloadData>false</reloadData></data>");
    EXPECT_EQ(countSent(L"UPDATE_VIEW"), 0u);

    hub_->clearRecords();
    startUI(L"<data><uiInstanceID>ui-1</uiInstanceID><reloadData>true</reloadData></data>");
    const auto view = findSent(L"UPDATE_VIEW");
    ASSERT_TRUE(view);
    // The view must be refreshed first, so that the dialog opens on top of current data.
    EXPECT_LT(view->seq, findSent(L"ShowSyncErrorDialog")->seq);
}

// Repeated starts with the same id leave one entry. A document without uiInstanceID is accepted
// too and is stored under the empty string, which makes the second entry.
TEST_F(PanelUIInitTest, EachInstanceIdIsKeptOnce) {
    startUI();
    startUI();
    EXPECT_EQ(instanceIds(), 1u);
    startUI(L"<data/>");
    EXPECT_EQ(instanceIds(), 2u);
    // Taken after the last instanceIds() call, which takes the guard itself.
    PanelStateGuard lock(processor());
    EXPECT_EQ(processor().uiInstanceIds.count(L""), 1u);
}

// While the global error is up, Init sends neither the cloud errors nor the cloud choice. The
// choice stays pending, so it is not lost and can be offered at a later start.
TEST_F(PanelUIInitTest, GlobalErrorScreenComesBackAlone) {
    processor().isGlobalErrorScreenShown = true;
    processor().tqePrivate.setChooseCloudDialogPending(true);
    startUI();
    const auto screen = findSent(L"ShowGlobalErrorScreen");
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->record.isAsync, 1);
    EXPECT_EQ(countSent(L"ShowErrorScreen"), 0u);
    EXPECT_EQ(countSent(L"ShowErrorBar"), 0u);
    EXPECT_EQ(countSent(L"ShowChooseCloudDialog"), 0u);
    EXPECT_TRUE(processor().tqePrivate.isChooseCloudDialogPending());
}

// Both clouds have a failed job creation, and they are reported differently: one as the full error
// screen, the other as the error bar.
TEST_F(PanelUIInitTest, EveryCloudsStorageErrorIsShownAndAPendingCloudChoiceFollows) {
    processor().tqePrivate.setJobCreationResult(kPublicCloud, 1);
    processor().tqePrivate.setJobCreationResult(kPrivateCloud, 2);
    startUI();
    EXPECT_EQ(countSent(L"ShowErrorScreen"), 1u);
    EXPECT_EQ(countSent(L"ShowErrorBar"), 1u);
    EXPECT_EQ(countSent(L"ShowChooseCloudDialog"), 0u);

    // The choice is sent once and its pending mark is cleared by the sending, so the next start
    // would not ask again.
    processor().tqePrivate.setChooseCloudDialogPending(true);
    startUI();
    EXPECT_EQ(countSent(L"ShowChooseCloudDialog"), 1u);
    EXPECT_FALSE(processor().tqePrivate.isChooseCloudDialogPending());
}

// The list has to follow INIT, because INIT is what gives the new UI its screens and texts.
TEST_F(PanelUIInitTest, CloudListIsSentAfterTheInit) {
    startUI();
    const auto list = findSent(L"UpdateCloudList");
    ASSERT_TRUE(list);
    EXPECT_LT(findSent(L"INIT")->seq, list->seq);
}

TEST_F(PanelUIInitTest, ErrorPinComesBackWithItsIcon) {
    startUI();
    // The baseline: without an error the start leaves the pin alone, so the message checked below
    // can be traced to the flag.
    EXPECT_EQ(countSent(L"SET_PIN_STATUS"), 0u);

    processor().isPinErrorShown = true;
    hub_->clearRecords();
    startUI();
    const auto pin = findSent(L"SET_PIN_STATUS");
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->record.payload, L"<data><showError>TRUE</showError></data>");
    const auto icon = hub_->lastSent(L"ChangeNotificationIcon");
    ASSERT_TRUE(icon);
    // The pin is restored before the notification icon, and the icon's payload must name the sync
    // error picture.
    EXPECT_LT(pin->seq, icon->seq);
    EXPECT_NE(icon->record.payload.find(L"syncerror"), std::wstring::npos);
}

// A paused job counts as well as a running one, so two entries in jobStates give two quota
// requests.
TEST_F(PanelUIInitTest, QuotaIsAskedForEveryCloudWithAJob) {
    {
        PanelStateGuard lock(processor());
        processor().jobStates = {{kPublicCloud, L"on"}, {kPrivateCloud, L"paused"}};
    }
    startUI();
    EXPECT_EQ(countSent(L"sync.in.request.job.getquota"), 2u);
}

// The screen's XML is kept in the processor and sent again exactly as stored, so a new UI sees the
// same install state without it being built anew.
TEST_F(PanelUIInitTest, KeptInstallScreenIsShownAgain) {
    processor().deploymentState = 0;  // waiting for the sync package
    {
        // The document is guarded state. The block releases the guard before startUI() makes the
        // processor read it.
        PanelStateGuard lock(processor());
        processor().installUpdateScreenDocument = L"<message><header>Updating</header></message>";
    }
    startUI();
    const auto screen = findSent(L"ShowSyncPackageInstallUpdateErrorScreen");
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->record.payload, L"<message><header>Updating</header></message>");
}

}  // namespace
