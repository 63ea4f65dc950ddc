// The panel UI's clicks and dialog answers, the error screens and the small
// questions about the panel.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "PanelUITestSupport.h"
#include "data/FileSyncDataManager.h"
#include "platform/FileShell.h"
#include "platform/ThreadSafety.h"
#include "utils/FileUtils.h"
#include "utils/StringUtils.h"

namespace {

using namespace panelui_test;
using P = QuillbayBLMessageProcessor;

// Without a cloud ID the cloudID element is left out altogether, which is how the tests build a
// click that names no cloud. The texts go in unescaped, so they must not hold markup characters.
std::wstring action(const std::wstring& name, const std::wstring& cloudId = L"") {
    std::wstring xml = L"<xmldata><action>" + name + L"</action>";
    if (!cloudId.empty()) xml += L"<cloudID>" + cloudId + L"</cloudID>";
    return xml + L"</xmldata>";
}

class UIActionsTest : public PanelUITest {
  protected:
    // Counts payloads that contain the fragment, not its occurrences, so a payload holding it
    // twice adds one.
    std::size_t analyticsWith(const std::wstring& fragment) const {
        std::size_t n = 0;
        for (const std::wstring& payload : payloadsOf(L"wexo.analytics.gqn.sendEvent"))
            if (payload.find(fragment) != std::wstring::npos) ++n;
        return n;
    }
    // Reads the map under the panel's state lock. It uses find because operator[] would add an
    // entry for an unknown cloud; a cloud without an entry counts as false.
    bool openFolderOnEnable(const std::wstring& cloudId) {
        PanelStateGuard lock(processor());
        auto it = processor().openFolderOnEnable.find(cloudId);
        return it != processor().openFolderOnEnable.end() && it->second;
    }
};

struct RefusedActionCase {
    const char* name;
    std::wstring payload;
};

void PrintTo(const RefusedActionCase& c, std::ostream* os) { *os << c.name; }

class RefusedActionTest : public UIActionsTest,
                          public ::testing::WithParamInterface<RefusedActionCase> {};

// Checks that the message reached its handler, by the log line, and that refusing it left no
// trace: no job was created or enabled and the sync preference is still off.
TEST_P(RefusedActionTest, FailsAndDoesNothing) {
    EXPECT_EQ(fromUI(L"HandleMessagesFromUI", GetParam().payload).reply, L"Failure");
    EXPECT_TRUE(hasLog(L"HandleMessagesFromUI...."));
    EXPECT_EQ(countSent(L"sync.in.request.job.create") + countSent(L"sync.in.request.job.enable"),
              0u);
    EXPECT_EQ(processor().cloudSyncPreference(kPrivateCloud), L"off");
}

// Each payload breaks one thing: the XML is cut short, the action is absent or empty, or a known
// action comes without its cloud.
INSTANTIATE_TEST_SUITE_P(
    Payloads, RefusedActionTest,
    ::testing::Values(RefusedActionCase{"NotXml", L"<xmldata>"},
                      RefusedActionCase{"NoAction", L"<xmldata><cloudID>c</cloudID></xmldata>"},
                      RefusedActionCase{"EmptyAction", action(L"", kPrivateCloud)},
                      RefusedActionCase{"NoCloudId", action(L"handleStartSyncButtonClick")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UIActionsTest, StartAndResumeTurnTheCloudsSyncOn) {
    EXPECT_EQ(
        fromUI(L"HandleMessagesFromUI", action(L"handleStartSyncButtonClick", kPrivateCloud)).reply,
        L"Success");
    EXPECT_EQ(processor().cloudSyncPreference(kPrivateCloud), L"on");
    EXPECT_TRUE(openFolderOnEnable(kPrivateCloud));
    EXPECT_EQ(analyticsWith(L"TurnON"), 1u);

    // Resume starts from a paused cloud. The open-folder mark was true after the start click, so
    // finding it false below shows that it was cleared and is not merely unset.
    setPreference(kPrivateCloud, L"paused");
    EXPECT_EQ(
        fromUI(L"HandleMessagesFromUI", action(L"handleResumeLinkClick", kPrivateCloud)).reply,
        L"Success");
    EXPECT_EQ(processor().cloudSyncPreference(kPrivateCloud), L"on");
    EXPECT_FALSE(openFolderOnEnable(kPrivateCloud));
    EXPECT_EQ(analyticsWith(L"Resume"), 1u);
}

// Gives the cloud a user, a folder row and a real directory, then catches the path handed to the
// folder opener so that no file manager starts.
TEST_F(UIActionsTest, OpenFolderButtonOpensTheCloudsFolder) {
    const UserProfile user{L"ann@example.com", L"user-1", L"free"};
    FileSyncDataManager& data = *processor().dataManager;
    // The user comes first because addNewRecordInUsersTable is given none of its own.
    data.setCurrentUser(user);
    ASSERT_TRUE(data.addNewRecordInUsersTable());
    const std::wstring folder = StringUtils::fromUTF8String(home().path()) + L"/Tessaly Files";
    ASSERT_TRUE(data.addNewRecordInFolderTable(kPrivateCloud, kPrivateCloudName, folder, L"on"));
    ASSERT_TRUE(FileUtils::createDirectoryAtPath(folder));
    std::vector<std::wstring> opened;
    seams_.setFolderOpener([&](const std::wstring& path) {
        opened.push_back(path);
        return true;
    });
    const std::wstring reply =
        fromUI(L"HandleMessagesFromUI", action(L"handleOpenFolderButtonClick", kPrivateCloud))
            .reply;
    // The opener holds a reference to the local vector, so it is taken out before the test ends.
    // Doing it ahead of the checks keeps a failed one from leaving it behind.
    seams_.setFolderOpener(nullptr);
    EXPECT_EQ(reply, L"Success");
    EXPECT_EQ(opened, std::vector<std::wstring>{folder});
}

// An action name the panel does not know still gets Success as long as it names a cloud. The
// payload without any action, in the refused cases, gets Failure.
TEST_F(UIActionsTest, AnUnknownActionWithACloudSucceedsAndDoesNothing) {
    EXPECT_EQ(fromUI(L"HandleMessagesFromUI", action(L"handleSomethingNew", kPublicCloud)).reply,
              L"Success");
    EXPECT_TRUE(payloadsOf(L"wexo.analytics.gqn.sendEvent").empty());
    EXPECT_EQ(processor().cloudSyncPreference(kPrivateCloud), L"off");
}

TEST_F(UIActionsTest, RelaunchShowsItsDialogEvenWithoutACloud) {
    // The missing cloud turns the reply into Failure, but the dialog and both analytics events
    // have gone out all the same.
    EXPECT_EQ(fromUI(L"HandleMessagesFromUI", action(L"handleClickOnRelaunch")).reply, L"Failure");
    const auto dialog = findSent(L"ShowReLaunchDialog");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->record.targetId, L"K4Container_UINative");
    EXPECT_EQ(dialog->record.payload, L"<container/>");
    EXPECT_EQ(dialog->record.isAsync, 1);
    EXPECT_EQ(analyticsWith(L"WEXO_FILES_DELAY_RELAUNCH"), 1u);
    EXPECT_EQ(analyticsWith(L"WEXO_FILES_DELAY_MSG_DISPLAYED"), 1u);

    EXPECT_EQ(fromUI(L"HandleMessagesFromUI", action(L"handleClickOnRelaunch", kPublicCloud)).reply,
              L"Success");
    EXPECT_EQ(fromUI(L"HandleMessagesFromUI", action(L"delayMessageShown", kPublicCloud)).reply,
              L"Success");
    EXPECT_EQ(countSent(L"ShowReLaunchDialog"), 2u);
    // Each of the two relaunch clicks reported the message as displayed, and delayMessageShown
    // adds the third. That last action opens no dialog, so the dialog count stays at two.
    EXPECT_EQ(analyticsWith(L"WEXO_FILES_DELAY_MSG_DISPLAYED"), 3u);
}

TEST_F(UIActionsTest, LearnMoreOnTheMaskScreenNeedsNoCloud) {
    EXPECT_EQ(fromUI(L"HandleMessagesFromUI", action(L"handleLearnMoreClickOnMaskScreen")).reply,
              L"Success");
    const auto jump = findSent(L"LaunchYMTJumpURL");
    ASSERT_TRUE(jump);
    EXPECT_EQ(jump->record.targetId, L"K4Container_BL");
    // Searching backwards from position 0 can match at the very start alone, so this is a test for
    // the prefix.
    EXPECT_EQ(xpath(jump->record.payload, L"/JumpUrlData/redirectURI").rfind(L"https://", 0), 0u);
}

// ---- Dialog answers ----------------------------------------------------

class DialogReplyTest : public UIActionsTest {
  protected:
    void SetUp() override {
        UIActionsTest::SetUp();
        // Two dialogs for the cloud, each recorded on its own.
        processor().ShowFolderMissingDialog(kPrivateCloud, L"LocalFolderMissing", L"Tessaly Files",
                                            L"/home/ann");
        processor().ShowFolderCreationFailedDialog(kPrivateCloud, L"MoveFailure", L"Tessaly Files",
                                                   L"/stored");
        // Clears what the hub recorded, not the panel's own dialog records. From here on,
        // dialogs() and countSent show just what an answer brings about.
        hub_->clearRecords();
    }
    // The default reason and location match the creation-failed dialog raised in SetUp, so a test
    // spells out the parts it wants to differ.
    hub::Delivered reply(const std::wstring& type, const std::wstring& errorType,
                         const std::wstring& reason = L"MoveFailure",
                         const std::wstring& location = L"/stored",
                         const std::wstring& cloudId = kPrivateCloud) {
        return fromUI(L"SyncErrorDialogResponse",
                      dialogReply(type, cloudId, errorType, reason, L"Tessaly Files", location));
    }
};

// Ok closes nothing on the panel's side: the record and the shown flag both stay, so a later
// answer to the same dialog can still be matched.
TEST_F(DialogReplyTest, OkKeepsTheDialogRecorded) {
    EXPECT_EQ(reply(L"Ok", L"FolderCreationFailed").reply, L"Success");
    EXPECT_TRUE(record(SyncErrorDialogKind::FolderCreationFailed, kPrivateCloud));
    EXPECT_TRUE(shown(SyncErrorDialogKind::FolderCreationFailed, kPrivateCloud));
    EXPECT_TRUE(hasLog(L"SyncErrorDialogResponseFromUI...."));
}

// Both dialogs belong to the same cloud, so this shows that record and flag are kept per kind as
// well as per cloud. Forgetting by cloud alone would take the folder-missing dialog along.
TEST_F(DialogReplyTest, TurnSyncOffForgetsTheDialogAndClearsOnlyItsFlag) {
    EXPECT_EQ(reply(L"turnSyncOff", L"FolderCreationFailed").reply, L"Success");
    EXPECT_FALSE(record(SyncErrorDialogKind::FolderCreationFailed, kPrivateCloud));
    EXPECT_FALSE(shown(SyncErrorDialogKind::FolderCreationFailed, kPrivateCloud));
    EXPECT_TRUE(shown(SyncErrorDialogKind::FolderMissing, kPrivateCloud));
    EXPECT_TRUE(record(SyncErrorDialogKind::FolderMissing, kPrivateCloud));
    EXPECT_EQ(countSent(L"sync.in.request.job.destroy"), 1u);
    EXPECT_EQ(processor().cloudSyncPreference(kPrivateCloud), L"off");
}

TEST_F(DialogReplyTest, AnswersToAFailedMoveGoToTheRestoreWithTheRecordedContext) {
    // The reply names another place; the panel moves to the one it offered.
    // That move fails too (no user in the database), so its dialog is up again.
    EXPECT_EQ(reply(L"retry", L"FolderCreationFailed", L"Other", L"/forged").reply, L"Success");
    ASSERT_EQ(dialogs().size(), 1u);
    EXPECT_EQ(xpath(dialogs()[0], L"/data/context/location"), L"/stored");
    // The failed move records its dialog anew, and again with the location the panel offered, not
    // with the one in the reply.
    EXPECT_EQ(record(SyncErrorDialogKind::FolderCreationFailed, kPrivateCloud)->location,
              L"/stored");
}

// Restoring ends the failed move: no dialog comes back, the record is gone, and the preferences UI
// is told once that the location is now the profile folder.
TEST_F(DialogReplyTest, RestoreOfAFailedMoveRestoresUnderTheProfileFolder) {
    EXPECT_EQ(reply(L"restore", L"FolderCreationFailed").reply, L"Success");
    EXPECT_TRUE(hasLog(L"due to move failure"));
    EXPECT_TRUE(dialogs().empty());
    EXPECT_FALSE(record(SyncErrorDialogKind::FolderCreationFailed, kPrivateCloud));
    const std::vector<std::wstring> locations = payloadsOf(L"ChangeFolderLocationInPrefUI");
    ASSERT_EQ(locations.size(), 1u);
    EXPECT_EQ(xpath(locations[0], L"/data/folderLocation"), profileFolder());
}

struct ForgedReplyCase {
    const char* name;
    std::wstring cloudId;
    std::wstring errorType;
};

void PrintTo(const ForgedReplyCase& c, std::ostream* os) { *os << c.name; }

class ForgedReplyTest : public DialogReplyTest,
                        public ::testing::WithParamInterface<ForgedReplyCase> {};

// A reply that matches no recorded dialog gets Failure, even for turnSyncOff, which would
// otherwise destroy the job. Both dialogs from SetUp must keep their flags and their recorded
// locations.
TEST_P(ForgedReplyTest, ChangesNothing) {
    const ForgedReplyCase& c = GetParam();
    EXPECT_EQ(reply(L"turnSyncOff", c.errorType, L"MoveFailure", L"/forged", c.cloudId).reply,
              L"Failure");
    EXPECT_EQ(record(SyncErrorDialogKind::FolderMissing, kPrivateCloud)->location, L"/home/ann");
    EXPECT_EQ(record(SyncErrorDialogKind::FolderCreationFailed, kPrivateCloud)->location,
              L"/stored");
    EXPECT_TRUE(shown(SyncErrorDialogKind::FolderMissing, kPrivateCloud));
    EXPECT_TRUE(shown(SyncErrorDialogKind::FolderCreationFailed, kPrivateCloud));
    EXPECT_EQ(countSent(L"sync.in.request.job.destroy"), 0u);
    EXPECT_FALSE(hasLog(L"not moved to"));
}

// The first reply names a real kind but a cloud that has no dialog. The next two name the right
// cloud with a kind it was not shown, or one that has no record at all.
INSTANTIATE_TEST_SUITE_P(
    Replies, ForgedReplyTest,
    ::testing::Values(ForgedReplyCase{"CloudWithoutADialog", kPublicCloud, L"FolderCreationFailed"},
                      ForgedReplyCase{"KindNeverShownForTheCloud", kPrivateCloud,
                                      L"FolderRestoreFailed"},
                      ForgedReplyCase{"KindThatIsNotTracked", kPrivateCloud, L"CleanUpFailed"},
                      ForgedReplyCase{"NoContext", L"", L""}),
    [](const auto& info) { return std::string(info.param.name); });

// The first answer removes the record, so the second finds nothing to match and fails. A double
// click therefore destroys the job once.
TEST_F(DialogReplyTest, TwoIdenticalAnswersActOnce) {
    EXPECT_EQ(reply(L"turnSyncOff", L"FolderCreationFailed").reply, L"Success");
    EXPECT_EQ(reply(L"turnSyncOff", L"FolderCreationFailed").reply, L"Failure");
    EXPECT_EQ(countSent(L"sync.in.request.job.destroy"), 1u);
}

// SetUp raises no dialog for the public cloud, so the one raised here is its first. The reply
// carries a false reason and location, and neither may reach the restore.
TEST_F(DialogReplyTest, RestoreOfAMissingFolderGoesToTheJobManager) {
    processor().ShowFolderMissingDialog(kPublicCloud, L"LocalFolderMissing", L"Tessaly Files",
                                        L"/home/ann");
    hub_->clearRecords();
    EXPECT_EQ(reply(L"restore", L"FolderMissing", L"Forged", L"/forged", kPublicCloud).reply,
              L"Success");
    EXPECT_FALSE(shown(SyncErrorDialogKind::FolderMissing, kPublicCloud));
    // The folder cannot be prepared here, so the restore fails into its own
    // dialog, at the recorded place.
    ASSERT_EQ(dialogs().size(), 1u);
    EXPECT_EQ(xpath(dialogs()[0], L"/data/context/reason"), L"RestoreFailureForLocalFolderMissing");
    EXPECT_EQ(xpath(dialogs()[0], L"/data/context/location"), L"/home/ann");
    // The failed restore swaps one record for another: the folder-missing one is gone and a
    // restore-failed one stands in its place, so the next answer has to name the new kind.
    EXPECT_FALSE(record(SyncErrorDialogKind::FolderMissing, kPublicCloud));
    EXPECT_TRUE(record(SyncErrorDialogKind::FolderRestoreFailed, kPublicCloud));
}

// The reply is refused before any dialog is touched, so the recorded one can still be answered.
TEST_F(DialogReplyTest, NotXmlFails) {
    EXPECT_EQ(fromUI(L"SyncErrorDialogResponse", L"<xmldata>").reply, L"Failure");
    EXPECT_TRUE(record(SyncErrorDialogKind::FolderCreationFailed, kPrivateCloud));
}

// A cloud with both a folder-missing and a creation-failed dialog on screen,
// shown in either order: each answer acts on its own dialog, whichever came
// last, and leaves the other one up.
struct TwoDialogsCase {
    // The table in twoDialogsCases leaves this at a placeholder; its loop sets the order.
    bool missingFirst;
    SyncErrorDialogKind answered;
    const wchar_t* reply;
    // What the answer leads to: a message it sends, a dialog it raises.
    const wchar_t* sends;
    // Neither this nor sends may be null, as the test reads their first character. An empty sends
    // skips the check on messages, while an empty raises demands that no dialog appears.
    const wchar_t* raises;
};

// Also supplies the test names, so its parts are joined by underscores. Order, kind and reply
// together differ for each case, as for example in MissingFirst_FolderMissing_retry.
void PrintTo(const TwoDialogsCase& c, std::ostream* os) {
    *os << (c.missingFirst ? "MissingFirst_" : "CreationFailedFirst_")
        << StringUtils::toUTF8String(SyncErrorDialogTracker::errorTypeOf(c.answered)) << "_"
        << StringUtils::toUTF8String(c.reply);
}

class TwoDialogsTest : public UIActionsTest, public ::testing::WithParamInterface<TwoDialogsCase> {
  protected:
    void showMissing() {
        processor().ShowFolderMissingDialog(kPrivateCloud, L"LocalFolderMissing", L"Tessaly Files",
                                            L"/home/ann");
    }
    void showCreationFailed() {
        processor().ShowFolderCreationFailedDialog(kPrivateCloud, L"MoveFailure", L"Tessaly Files",
                                                   L"/stored");
    }
};

// Raises both dialogs in the given order, answers one with a false context, then checks three
// things: what the answer led to, that the other dialog is untouched, and that the answered one
// can be raised again.
TEST_P(TwoDialogsTest, AnAnswerActsOnItsOwnDialog) {
    const TwoDialogsCase& c = GetParam();
    if (c.missingFirst) {
        showMissing();
        showCreationFailed();
    } else {
        showCreationFailed();
        showMissing();
    }
    hub_->clearRecords();
    const SyncErrorDialogKind other = c.answered == SyncErrorDialogKind::FolderMissing
                                          ? SyncErrorDialogKind::FolderCreationFailed
                                          : SyncErrorDialogKind::FolderMissing;
    const std::wstring otherLocation =
        other == SyncErrorDialogKind::FolderMissing ? L"/home/ann" : L"/stored";

    // The reply echoes a context the panel does not go by.
    EXPECT_EQ(
        fromUI(L"SyncErrorDialogResponse",
               dialogReply(c.reply, kPrivateCloud, SyncErrorDialogTracker::errorTypeOf(c.answered),
                           L"Forged", L"Tessaly Files", L"/forged"))
            .reply,
        L"Success");

    if (*c.sends) {
        EXPECT_EQ(countSent(c.sends), 1u);
    }
    const std::vector<std::wstring> raised = dialogs();
    // At most one dialog may follow an answer. Its location is compared with the false one from
    // the reply, which must not have been taken over.
    if (*c.raises) {
        ASSERT_EQ(raised.size(), 1u);
        EXPECT_EQ(xpath(raised[0], L"/data/errorType"), c.raises);
        EXPECT_NE(xpath(raised[0], L"/data/context/location"), L"/forged");
    } else {
        EXPECT_TRUE(raised.empty());
    }

    // The other dialog is still up, with its own context.
    EXPECT_TRUE(shown(other, kPrivateCloud));
    const auto kept = record(other, kPrivateCloud);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->location, otherLocation);

    // The answered one is gone, so the same problem shows it again.
    if (std::wstring(c.raises) != SyncErrorDialogTracker::errorTypeOf(c.answered)) {
        EXPECT_FALSE(shown(c.answered, kPrivateCloud));
        EXPECT_FALSE(record(c.answered, kPrivateCloud));
        // Drops the messages of the answer itself, so the single dialog counted below comes from
        // showing the problem again.
        hub_->clearRecords();
        if (c.answered == SyncErrorDialogKind::FolderMissing)
            showMissing();
        else
            showCreationFailed();
        EXPECT_EQ(dialogs().size(), 1u);
    }
}

// Builds twelve cases from six answers, each run with the folder-missing dialog raised first and
// then with it raised second.
std::vector<TwoDialogsCase> twoDialogsCases() {
    using K = SyncErrorDialogKind;
    // Per answer: the folder-missing dialog's "retry" only closes it, its
    // "restore" cannot prepare the folder here and raises the restore
    // failure; the failed move's "retry" moves again, fails again and is
    // shown again, its "restore" puts the folders back under the profile.
    const std::vector<TwoDialogsCase> answers = {
        {true, K::FolderMissing, L"retry", L"", L""},
        {true, K::FolderMissing, L"turnSyncOff", L"sync.in.request.job.destroy", L""},
        {true, K::FolderMissing, L"restore", L"", L"FolderRestoreFailed"},
        {true, K::FolderCreationFailed, L"retry", L"", L"FolderCreationFailed"},
        {true, K::FolderCreationFailed, L"turnSyncOff", L"sync.in.request.job.destroy", L""},
        {true, K::FolderCreationFailed, L"restore", L"ChangeFolderLocationInPrefUI", L""},
    };
    std::vector<TwoDialogsCase> cases;
    for (bool missingFirst : {true, false}) {
        // Takes each answer by value, because the order is written into it and the list is
        // constant.
        for (TwoDialogsCase c : answers) {
            c.missingFirst = missingFirst;
            cases.push_back(c);
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(BothOrders, TwoDialogsTest, ::testing::ValuesIn(twoDialogsCases()),
                         [](const auto& info) {
                             std::ostringstream name;
                             // Reuses the printed form as the name, so a case reads the same in
                             // the test list and in a failure message.
                             PrintTo(info.param, &name);
                             return name.str();
                         });

// ---- Error screens -------------------------------------------------------

TEST_F(UIActionsTest, ReloadWithARefusedCloudListFetchesANewUserContext) {
    processor().tqePrivate.setCloudDataState(0);
    // The payload is not XML, yet the reply is Success. In this state the click leads to fetching
    // the user context and stops no jobs, whereas the next test shows a broken list being refused.
    EXPECT_EQ(fromUI(L"HandleErrorScreenReloadClick", L"not xml").reply, L"Success");
    const auto fetch = findSent(L"FetchUserContextFromServer");
    ASSERT_TRUE(fetch);
    EXPECT_EQ(fetch->record.targetId, L"K4Container_BL");
    EXPECT_EQ(fetch->record.isAsync, 1);
    EXPECT_EQ(countSent(L"sync.in.request.job.destroy"), 0u);
}

TEST_F(UIActionsTest, ReloadStopsEveryListedJobThenUpdatesTheClouds) {
    // A list that cannot be parsed is refused before any job is stopped.
    EXPECT_EQ(fromUI(L"HandleErrorScreenReloadClick", L"<clouds>").reply, L"Failure");
    EXPECT_EQ(countSent(L"sync.in.request.job.destroy"), 0u);

    // Lists one cloud with sync on and one with it off. Both count as listed, so at least two
    // destroy requests are expected below.
    const std::wstring list = L"<clouds><cloud id=\"" + std::wstring(kPublicCloud) +
                              L"\" activeCloud=\"true\" syncPreference=\"on\"/><cloud id=\"" +
                              kPrivateCloud + L"\" syncPreference=\"off\"/></clouds>";
    EXPECT_EQ(fromUI(L"HandleErrorScreenReloadClick", list).reply, L"Success");
    const auto destroys = hub_->sentNamed(L"sync.in.request.job.destroy");
    ASSERT_GE(destroys.size(), 2u);
    // The request IDs must differ, or answers to the two requests could not be told apart.
    EXPECT_NE(xpath(destroys[0].record.payload, L"//requestid"),
              xpath(destroys[1].record.payload, L"//requestid"));
    EXPECT_TRUE(hasLog(L"Sending the updateCloudsInfo from BL because of click of reload "));
}

TEST_F(UIActionsTest, GlobalErrorRetryRunsTheWorkAfterSignInAgain) {
    processor().isGlobalErrorScreenShown = true;
    EXPECT_EQ(fromUI(L"GlobalErrorRetryClicked", L"").reply, L"Success");
    EXPECT_EQ(analyticsWith(L"WEXO_FILES_GLOBAL_ERROR_RETRY"), 1u);
    EXPECT_TRUE(hasLog(L"Inside performTaskAfterSignInComplete"));
}

// The hub must have recorded nothing at all, not merely no message of a certain name.
TEST_F(UIActionsTest, CustomerSupportClickOnlySucceeds) {
    EXPECT_EQ(fromUI(L"ErrorCustomerSupportClicked", L"anything").reply, L"Success");
    EXPECT_TRUE(hub_->sent().empty());
}

// With the UI not started, the call marks the error screen as shown and asks for the UI. That mark
// is what lets the resend deliver the screen later; once it is reset, the resend answers false.
TEST_F(UIActionsTest, GlobalErrorScreenBeforeTheUIStartedAsksForTheUI) {
    processor().isUIInitialized = false;
    processor().SendShowGlobalErrorScreen();
    EXPECT_TRUE(processor().isGlobalErrorScreenShown);
    EXPECT_EQ(countSent(L"ShowGlobalErrorScreen"), 0u);
    const auto launch = findSent(L"LaunchUIIfNotRunning");
    ASSERT_TRUE(launch);
    EXPECT_EQ(xpath(launch->record.payload, L"/arguments/appletID"), L"Quillbay_BL");
    EXPECT_EQ(analyticsWith(L"WEXO_FILES_GLOBAL_ERROR_SCREEN"), 1u);

    processor().isUIInitialized = true;
    EXPECT_TRUE(processor().ResendShowGlobalErrorScreen());
    const auto screen = findSent(L"ShowGlobalErrorScreen");
    ASSERT_TRUE(screen);
    EXPECT_EQ(xpath(screen->record.payload, L"/message/data"), L"Initialization Error");
    // The count is still one: the event belongs to the first request, and sending the screen again
    // does not report it twice.
    EXPECT_EQ(analyticsWith(L"WEXO_FILES_GLOBAL_ERROR_SCREEN"), 1u);

    processor().isGlobalErrorScreenShown = false;
    EXPECT_FALSE(processor().ResendShowGlobalErrorScreen());
}

// ---- Questions about the panel -----------------------------------------

struct PrivateCloudCase {
    const char* name;
    std::size_t clouds;   // taken over by the private-cloud manager
    std::size_t pending;  // parsed, not yet taken over
    bool publicUsable;
    const wchar_t* expected;
};

void PrintTo(const PrivateCloudCase& c, std::ostream* os) { *os << c.name; }

class PrivateCloudAvailableTest : public UIActionsTest,
                                  public ::testing::WithParamInterface<PrivateCloudCase> {};

TEST_P(PrivateCloudAvailableTest, CountsPrivateCloudsAgainstThePublicOne) {
    const PrivateCloudCase& c = GetParam();
    TqePrivate& tqe = processor().tqePrivate;
    // Removes the clouds the fixture starts with, so the counts in the case are the full numbers.
    tqe.clearCloudState();
    // Wraps a JSON array in the XML response. The IDs run from cloud-0 upwards, so no two clouds
    // in a list share one.
    auto cloudList = [](std::size_t n) {
        std::wstring json = L"[";
        for (std::size_t i = 0; i < n; ++i) {
            if (i) json += L",";
            json += L"{\"id\":\"cloud-" + std::to_wstring(i) +
                    L"\",\"name\":\"C\",\"etag\":\"e\",\"private\":true}";
        }
        return L"<krt-response><payload>" + json + L"]</payload></krt-response>";
    };
    if (c.clouds > 0) {
        // Parsing alone leaves the clouds pending; the refresh is what hands them over. The count
        // is asserted because the case would otherwise test the wrong state.
        ASSERT_TRUE(tqe.parseCloudFeatureData(cloudList(c.clouds)));
        tqe.refreshCloudState(false, true);
        ASSERT_EQ(tqe.cloudCount(), c.clouds);
    }
    if (c.pending > 0) {
        // No refresh follows, so these clouds stay pending when the question is asked.
        ASSERT_TRUE(tqe.parseCloudFeatureData(cloudList(c.pending)));
    }
    processor().isQuillbayEnabled = c.publicUsable;
    EXPECT_EQ(fromUI(L"IsPrivateCloudAvailable", L"").reply, c.expected);
}

// The expected answers fit one rule: private clouds, pending or taken over, must outnumber the
// public one, which counts as 1 when usable. Two against 1 is true, one against 0 is true, and one
// against 1 is false.
INSTANTIATE_TEST_SUITE_P(
    Counts, PrivateCloudAvailableTest,
    ::testing::Values(PrivateCloudCase{"TwoPendingAndPublic", 0, 2, true, L"true"},
                      PrivateCloudCase{"OnePendingWithoutPublic", 0, 1, false, L"true"},
                      PrivateCloudCase{"NothingButPublic", 0, 0, true, L"false"},
                      PrivateCloudCase{"Nothing", 0, 0, false, L"false"},
                      PrivateCloudCase{"TwoTakenOver", 2, 0, true, L"true"},
                      PrivateCloudCase{"OneTakenOverCountsAsThePublic", 1, 0, true, L"false"}),
    [](const auto& info) { return std::string(info.param.name); });

// This question is answered with 1 or 0, unlike IsPrivateCloudAvailable, which answers true or
// false.
TEST_F(UIActionsTest, CanSelfUpdateAnswersItsFlag) {
    EXPECT_EQ(fromUI(L"canSelfUpdate", L"").reply, L"1");
    processor().canSelfUpdate = false;
    EXPECT_EQ(fromUI(L"canSelfUpdate", L"").reply, L"0");
}

// Turns on one obstacle at a time and takes it away again before the next, so each result has a
// single cause. The session has to begin first, because sync counts as disabled until then.
TEST_F(UIActionsTest, SyncIsDisabledUntilTheFirstGrantAndWhilePanelCannotSync) {
    QuillbayBLMessageProcessor& p = processor();
    EXPECT_TRUE(p.IsSyncDisabledForUser());
    ASSERT_TRUE(p.signInSession.begin());
    EXPECT_FALSE(p.IsSyncDisabledForUser());

    p.isSelfUpdatePending = true;
    EXPECT_TRUE(p.IsSyncDisabledForUser());
    p.isSelfUpdatePending = false;
    p.isQuillbayMaskedViaServiceConfig = true;
    EXPECT_TRUE(p.IsSyncDisabledForUser());
    p.isQuillbayMaskedViaServiceConfig = false;

    // Without private clouds only the public cloud counts.
    p.isTQEPEnabled = false;
    p.isQuillbayEnabled = false;
    EXPECT_TRUE(p.IsSyncDisabledForUser());
    // With them, a private cloud is enough.
    p.isTQEPEnabled = true;
    EXPECT_FALSE(p.IsSyncDisabledForUser());
    // With the public cloud still off, dropping the private ones leaves no cloud to sync, so the
    // answer turns back to disabled.
    p.tqePrivate.clearCloudState();
    EXPECT_TRUE(p.IsSyncDisabledForUser());
}

// Either source is enough to hide the panel: the processor's own flag, or the fixture's
// panelHidden. Each is tried with the other one off.
TEST_F(UIActionsTest, PanelCountsAsHiddenWhenTheUserContextHidesIt) {
    panelHidden = false;
    processor().isQuillbayHidden = true;
    EXPECT_TRUE(processor().isPanelUIHidden());
    processor().isQuillbayHidden = false;
    EXPECT_FALSE(processor().isPanelUIHidden());
    panelHidden = true;
    EXPECT_TRUE(processor().isPanelUIHidden());
    // The question about the panel must carry this applet's ID as its whole payload, without XML
    // around it.
    EXPECT_EQ(hub_->lastSent(L"IsPanelHidden")->record.payload, L"Quillbay_BL");
}

TEST_F(UIActionsTest, TabLaunchDataNamesThisApplet) {
    std::wstring data;
    processor().BuildTabLaunchData(data);
    EXPECT_EQ(data, L"<data><TabId>Quillbay_BL</TabId><TabVersion>1.0</TabVersion></data>");
}

}  // namespace
