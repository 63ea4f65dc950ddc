// The sync error dialogs: their documents, once per cloud and kind, and
// what the answers to a failed move's dialogs lead to.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "PanelUITestSupport.h"
#include "utils/XMLParser.h"

namespace {

using namespace panelui_test;
using P = QuillbayBLMessageProcessor;

// The element names of the children of the node at the query, in order.
std::vector<std::wstring> childNames(const std::wstring& xml, const wchar_t* query = L"/data") {
    // The order is kept so that callers can compare the whole list. Text that cannot be parsed
    // gives an empty list, which then fails the comparison. A text node directly under the queried
    // node would appear as an empty name, since pugixml gives such nodes no name.
    XMLParser parser;
    std::vector<std::wstring> names;
    if (!parser.initWithXMLString(xml)) return names;
    for (pugi::xml_node child : parser.getNodeForXQuery(query).raw().children())
        names.push_back(StringUtils::fromUTF8String(child.name()));
    return names;
}

class SyncErrorDialogsTest : public PanelUITest {};

// One row per tracked kind: the method that shows the dialog, and the flag, texts and log line
// expected from it when the cloud is named Tessaly Files and the folder is /home/ann.
struct FolderDialogCase {
    const char* name;
    // The arguments are cloud id, reason, cloud name and location, in that order. All four are
    // wide strings, so the compiler does not notice if two are swapped.
    void (P::*show)(const std::wstring&, const std::wstring&, const std::wstring&,
                    const std::wstring&);
    SyncErrorDialogKind flag;
    const wchar_t* errorType;
    const wchar_t* header;
    const wchar_t* body;
    const wchar_t* options;
    const wchar_t* log;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const FolderDialogCase& c, std::ostream* os) { *os << c.name; }

// The base fixture already brings in testing::Test, so only the parameter interface is mixed in.
// TestWithParam would add a second Test base.
class FolderDialogTest : public SyncErrorDialogsTest,
                         public ::testing::WithParamInterface<FolderDialogCase> {};

// Shows the dialog twice for one cloud with a different reason and location. Only the first call
// may count, both in the document sent and in the record kept.
TEST_P(FolderDialogTest, SendsItsDocumentOnceAndRecordsIt) {
    const FolderDialogCase& c = GetParam();
    (processor().*c.show)(kPublicCloud, L"SomeReason", L"Tessaly Files", L"/home/ann");
    (processor().*c.show)(kPublicCloud, L"OtherReason", L"Tessaly Files", L"/elsewhere");

    // Fatal on failure, because the next line dereferences the message it looks up.
    ASSERT_EQ(dialogs().size(), 1u);
    // Held by value, so the payload reference taken below stays valid when the second cloud's
    // dialog is sent at the end.
    const hub::SentMessage sent = *findSent(L"ShowSyncErrorDialog");
    EXPECT_EQ(sent.record.targetId, L"Quillbay_UI");
    EXPECT_EQ(sent.record.isAsync, 1);
    const std::wstring& xml = sent.record.payload;
    // Compares the complete list in order, so an element that is added, dropped or moved fails
    // here even if the single texts are right.
    EXPECT_EQ(childNames(xml), (std::vector<std::wstring>{
                                   L"errorType", L"header", L"headerText", L"options",
                                   L"button1Text", L"button2Text", L"button3Text", L"context"}));
    EXPECT_EQ(xpath(xml, L"/data/errorType"), c.errorType);
    EXPECT_EQ(xpath(xml, L"/data/header"), c.header);
    EXPECT_EQ(xpath(xml, L"/data/headerText"), c.body);
    EXPECT_EQ(xpath(xml, L"/data/options"), c.options);
    EXPECT_EQ(xpath(xml, L"/data/button1Text"), L"TurnOff");
    EXPECT_EQ(xpath(xml, L"/data/button2Text"), L"Retry");
    EXPECT_EQ(xpath(xml, L"/data/button3Text"), L"Restore");
    // The context repeats what is needed to act on an answer later: HandleRestoreFailure takes the
    // cloud id, error type, location and name as arguments.
    EXPECT_EQ(
        childNames(xml, L"/data/context"),
        (std::vector<std::wstring>{L"cloudId", L"reason", L"errorType", L"name", L"location"}));
    EXPECT_EQ(xpath(xml, L"/data/context/cloudId"), kPublicCloud);
    EXPECT_EQ(xpath(xml, L"/data/context/reason"), L"SomeReason");
    EXPECT_EQ(xpath(xml, L"/data/context/errorType"), c.errorType);
    EXPECT_EQ(xpath(xml, L"/data/context/name"), L"Tessaly Files");
    EXPECT_EQ(xpath(xml, L"/data/context/location"), L"/home/ann");
    EXPECT_TRUE(hasLog(c.log));

    EXPECT_TRUE(shown(c.flag, kPublicCloud));
    // The record must carry the first call's SomeReason and /home/ann. OtherReason or /elsewhere
    // here would mean that a refused claim had overwritten the stored context.
    const auto stored = record(c.flag, kPublicCloud);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->errorType, c.errorType);
    EXPECT_EQ(stored->reason, L"SomeReason");
    EXPECT_EQ(stored->location, L"/home/ann");

    // Another cloud has a dialog of its own.
    (processor().*c.show)(kPrivateCloud, L"SomeReason", L"Tessaly Files (Design Team)", L"/x");
    // The total goes from 1 to 2: the flag raised for the public cloud does not hold back the same
    // kind for the private one.
    EXPECT_EQ(dialogs().size(), 2u);
}

// The lambda at the end turns the row's name into the test name, as in
// Kinds/FolderDialogTest.SendsItsDocumentOnceAndRecordsIt/FolderMissing. The names must therefore
// be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FolderDialogTest,
    ::testing::Values(
        FolderDialogCase{
            "FolderMissing", &P::ShowFolderMissingDialog, SyncErrorDialogKind::FolderMissing,
            L"FolderMissing", L"Tessaly Files is missing", L"Tessaly Files was at /home/ann",
            L"Restore the folder.<br/>Or turn sync off.", L"Sending ShowFolderMissingDialog to UI"},
        FolderDialogCase{"FolderCreationFailed", &P::ShowFolderCreationFailedDialog,
                         SyncErrorDialogKind::FolderCreationFailed, L"FolderCreationFailed",
                         L"Tessaly Files cannot be created",
                         L"Tessaly Files cannot go to /home/ann",
                         L"SyncErr_FolderCreationFailedOptions",
                         L"Sending ShowFolderCreationFailedDialog to UI"},
        // Its body names the location only.
        FolderDialogCase{
            "FolderRestoreFailed", &P::ShowFolderRestoreFailedDialog,
            SyncErrorDialogKind::FolderRestoreFailed, L"FolderRestoreFailed",
            L"Tessaly Files cannot be restored", L"@#<name>@# stays away from /home/ann",
            L"SyncErr_FolderRestoreFailedOptions", L"Sending ShowFolderRestoreFailedDialog to UI"}),
    [](const auto& info) { return std::string(info.param.name); });

// Goes in through the engine's job status instead of calling the show methods, so it also covers
// the choice of dialog and reason from the minor state. Three reports give two dialogs: the
// repeated missing folder adds none, while the inaccessible folder is a kind of its own.
TEST_F(SyncErrorDialogsTest, EngineReportsRaiseTheirDialogOnce) {
    for (int i = 0; i < 2; ++i)
        fromEngine(L"sync.out.notify.job.status",
                   status(kPublicCloud, L"stopped", L"local_folder_missing"));
    fromEngine(L"sync.out.notify.job.status",
               status(kPublicCloud, L"stopped", L"local_folder_inaccessible"));

    // This local hides the fixture's shown() for the rest of the test.
    const std::vector<std::wstring> shown = dialogs();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(xpath(shown[0], L"/data/errorType"), L"FolderMissing");
    EXPECT_EQ(xpath(shown[0], L"/data/context/reason"), L"LocalFolderMissing");
    EXPECT_EQ(xpath(shown[0], L"/data/context/name"), L"Tessaly Files");
    EXPECT_EQ(xpath(shown[0], L"/data/context/location"), L"/home/user");
    // local_folder_inaccessible is reported as a failed creation with the reason
    // AccessDeniedFailure, not as a missing folder.
    EXPECT_EQ(xpath(shown[1], L"/data/errorType"), L"FolderCreationFailed");
    EXPECT_EQ(xpath(shown[1], L"/data/context/reason"), L"AccessDeniedFailure");
}

// The two locations differ on purpose: if the kinds shared one record per cloud, the second call
// would replace /a with /b and the first record's checks would fail.
TEST_F(SyncErrorDialogsTest, KindsHaveSeparateFlagsAndRecords) {
    processor().ShowFolderMissingDialog(kPublicCloud, L"LocalFolderMissing", L"n", L"/a");
    processor().ShowFolderCreationFailedDialog(kPublicCloud, L"AccessDeniedFailure", L"n", L"/b");

    EXPECT_EQ(dialogs().size(), 2u);
    EXPECT_TRUE(shown(SyncErrorDialogKind::FolderMissing, kPublicCloud));
    EXPECT_TRUE(shown(SyncErrorDialogKind::FolderCreationFailed, kPublicCloud));
    const auto missing = record(SyncErrorDialogKind::FolderMissing, kPublicCloud);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->errorType, L"FolderMissing");
    EXPECT_EQ(missing->location, L"/a");
    const auto creation = record(SyncErrorDialogKind::FolderCreationFailed, kPublicCloud);
    ASSERT_TRUE(creation);
    EXPECT_EQ(creation->errorType, L"FolderCreationFailed");
    EXPECT_EQ(creation->location, L"/b");
}

// Showing one kind may look at the flags, but must not leave an entry behind for the others. A
// lookup that inserts a false flag would make has_value() true here.
TEST_F(SyncErrorDialogsTest, AShownTestCreatesNoFlagEntry) {
    processor().ShowFolderMissingDialog(kPublicCloud, L"r", L"n", L"/a");
    // A reference to the processor's own tracker; the name hides the fixture's dialogs() in this
    // test.
    const SyncErrorDialogTracker& dialogs = processor().syncErrorDialogs;
    EXPECT_FALSE(
        dialogs.shownFlag(SyncErrorDialogKind::FolderCreationFailed, kPublicCloud).has_value());
    EXPECT_FALSE(
        dialogs.shownFlag(SyncErrorDialogKind::FolderRestoreFailed, kPublicCloud).has_value());
}

TEST_F(SyncErrorDialogsTest, TwoThreadsMeetingTheSameProblemSendOneDialog) {
    for (int round = 0; round < 20; ++round) {
        // A new cloud for each round, because the flag of a used one would refuse every later
        // call. With 4 threads in each of 20 rounds, 80 calls must end in 20 dialogs.
        const std::wstring cloudId = L"cloud-" + std::to_wstring(round);
        std::vector<std::thread> threads;
        for (int i = 0; i < 4; ++i) {
            threads.emplace_back([&] {
                processor().ShowFolderMissingDialog(cloudId, L"LocalFolderMissing", L"n", L"/a");
            });
        }
        // The threads capture cloudId by reference, so they have to finish within the round.
        for (std::thread& t : threads) t.join();
    }
    EXPECT_EQ(dialogs().size(), 20u);
}

TEST_F(SyncErrorDialogsTest, CleanUpDialogOnlyInforms) {
    processor().showCleanUpFailedDialogAfterMove(L"/old/Tessaly Files");
    processor().showCleanUpFailedDialogAfterMove(L"/old/Tessaly Files");

    // Two calls, two dialogs: unlike the folder dialogs, this one makes no claim, so nothing holds
    // back a repeat.
    ASSERT_EQ(dialogs().size(), 2u);
    const std::wstring xml = dialogs().front();
    // No options, no context and a single button: there is no answer to route back to a cloud,
    // which is why the tracker stays empty at the end of the test.
    EXPECT_EQ(childNames(xml),
              (std::vector<std::wstring>{L"errorType", L"header", L"headerText", L"button4Text"}));
    EXPECT_EQ(xpath(xml, L"/data/errorType"), L"CleanUpFailed");
    // The method is given only a path, so the name's placeholder stays in the text as it is.
    EXPECT_EQ(xpath(xml, L"/data/headerText"), L"@#<name>@# left at /old/Tessaly Files");
    EXPECT_EQ(xpath(xml, L"/data/button4Text"), L"SyncErr_Ok");
    EXPECT_TRUE(hasLog(L"Sending showCleanUpFailedDialogAfterMove to UI"));
    EXPECT_TRUE(processor().syncErrorDialogs.snapshot().empty());
}

TEST_F(SyncErrorDialogsTest, RestoreMovesUnderTheProfileFolderBehindTheMoveAlert) {
    // Starts as false so that the check at the end proves the handler set it to true.
    processor().canSelfUpdate = false;
    // The answer restore ignores /chosen: the location sent to the preference screen below is the
    // profile folder.
    EXPECT_TRUE(processor().HandleRestoreFailure(kPublicCloud, L"restore", L"FolderCreationFailed",
                                                 L"/chosen", L"Tessaly Files"));

    EXPECT_TRUE(
        hasLog(L"handleRestoreOnMoveError called by clicking restore on the scrim due to "
               L"move failure"));
    EXPECT_TRUE(dialogs().empty());
    const std::vector<std::wstring> locations = payloadsOf(L"ChangeFolderLocationInPrefUI");
    ASSERT_EQ(locations.size(), 1u);
    EXPECT_EQ(xpath(locations[0], L"/data/folderLocation"), profileFolder());
    const std::vector<std::wstring> alerts = payloadsOf(L"ShowAlert");
    // The alerts form a pair around the move. The first blocks the UI and the second lifts it, so
    // their order matters as much as their number.
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(xpath(alerts[0], L"/AlertData/visibilityState"), L"modal");
    EXPECT_EQ(xpath(alerts[1], L"/AlertData/visibilityState"), L"hide_modal");
    EXPECT_TRUE(processor().canSelfUpdate);
}

// What retry means depends on the error type. For a failed restore it repeats the move to the
// profile folder; for a failed creation, as in the next test, it tries the chosen location again.
TEST_F(SyncErrorDialogsTest, RetryOfARestoreRestoresUnderTheProfileFolder) {
    processor().HandleRestoreFailure(kPublicCloud, L"retry", L"FolderRestoreFailed", L"/chosen",
                                     L"Tessaly Files");
    const std::vector<std::wstring> locations = payloadsOf(L"ChangeFolderLocationInPrefUI");
    ASSERT_EQ(locations.size(), 1u);
    EXPECT_EQ(xpath(locations[0], L"/data/folderLocation"), profileFolder());
}

TEST_F(SyncErrorDialogsTest, RetryOfACreationWhoseMoveFailsShowsTheFailureAgain) {
    processor().canSelfUpdate = false;
    // Without a signed-in user in the database the new location cannot be
    // recorded, so the move fails before any folder moves.
    processor().HandleRestoreFailure(kPublicCloud, L"retry", L"FolderCreationFailed", L"/chosen",
                                     L"Tessaly Files");
    // The preference screen is told of a new location only when the move works, so the failed one
    // must send nothing.
    EXPECT_EQ(countSent(L"ChangeFolderLocationInPrefUI"), 0u);
    // The failure comes back as a new FolderCreationFailed dialog. It carries MoveFailure as the
    // reason and still names /chosen, so another retry aims at the same place.
    ASSERT_EQ(dialogs().size(), 1u);
    EXPECT_EQ(xpath(dialogs()[0], L"/data/errorType"), L"FolderCreationFailed");
    EXPECT_EQ(xpath(dialogs()[0], L"/data/context/reason"), L"MoveFailure");
    EXPECT_EQ(xpath(dialogs()[0], L"/data/context/location"), L"/chosen");
    // The flag has to return to true on the failing path as well, not just after a move that
    // worked.
    EXPECT_TRUE(processor().canSelfUpdate);
}

// An answer counts only together with its error type. turnOff does nothing in this handler even
// for a failed creation, and retry does nothing for a missing folder; neither may raise an alert
// or a dialog.
TEST_F(SyncErrorDialogsTest, OtherAnswersDoNothing) {
    processor().HandleRestoreFailure(kPublicCloud, L"turnOff", L"FolderCreationFailed", L"/chosen",
                                     L"Tessaly Files");
    processor().HandleRestoreFailure(kPublicCloud, L"retry", L"FolderMissing", L"/chosen",
                                     L"Tessaly Files");
    EXPECT_EQ(countSent(L"ShowAlert"), 0u);
    EXPECT_TRUE(dialogs().empty());
}

// The same restore reached through another entry point. It works without the alert pair, and its
// log line ends in the folder creation wording where the dialog's answer logs a move failure.
TEST_F(SyncErrorDialogsTest, JobManagerRestoreGoesBackWithoutTheMoveAlert) {
    EXPECT_TRUE(processor().restoreJobFoldersAfterMoveError(kPublicCloud));
    EXPECT_EQ(countSent(L"ShowAlert"), 0u);
    EXPECT_TRUE(
        hasLog(L"handleRestoreOnMoveError called by clicking restore on the scrim due to "
               L"folder Creation failed"));
}

}  // namespace
