// The sync error dialogs' flags and records: once per cloud and kind until
// answered, each answer on its own kind, and what a restarted UI is shown.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "panel/SyncErrorDialogTracker.h"

namespace {

using K = SyncErrorDialogKind;

// Derives errorType from kind, so a test that hands claim() and this helper the same kind gets a
// record that kindOf() maps back to it. The location is the part tests vary when they need to tell
// one claim's context from another's.
SyncErrorDialogRecord dialog(const std::wstring& cloudId, K kind,
                             const std::wstring& location = L"/a") {
    return {cloudId, L"Tessaly Files", location, SyncErrorDialogTracker::errorTypeOf(kind),
            L"reason"};
}

TEST(SyncErrorDialogTrackerTest, ErrorTypesNameTheTrackedKindsOnly) {
    // A round trip through the text form. kindOf() gives an optional, and an empty one compares
    // unequal to a kind, so a kind without a mapping fails here too.
    for (K kind : {K::FolderMissing, K::FolderCreationFailed, K::FolderRestoreFailed})
        EXPECT_EQ(SyncErrorDialogTracker::kindOf(SyncErrorDialogTracker::errorTypeOf(kind)), kind);
    // CleanUpFailed is the error type of a dialog that is sent but never tracked, so it has no
    // kind. The match is exact: empty text and a spelling that differs only in case find nothing
    // either.
    EXPECT_FALSE(SyncErrorDialogTracker::kindOf(L"CleanUpFailed"));
    EXPECT_FALSE(SyncErrorDialogTracker::kindOf(L""));
    EXPECT_FALSE(SyncErrorDialogTracker::kindOf(L"foldermissing"));
}

TEST(SyncErrorDialogTrackerTest, AKindIsClaimedOncePerCloudUntilAnswered) {
    SyncErrorDialogTracker tracker;
    EXPECT_TRUE(tracker.empty());
    EXPECT_TRUE(tracker.claim(K::FolderMissing, dialog(L"c-1", K::FolderMissing)));
    // Same cloud and kind with another location: the location is no part of the key, so this claim
    // is refused.
    EXPECT_FALSE(tracker.claim(K::FolderMissing, dialog(L"c-1", K::FolderMissing, L"/b")));
    // Other kinds and other clouds are apart.
    EXPECT_TRUE(tracker.claim(K::FolderCreationFailed, dialog(L"c-1", K::FolderCreationFailed)));
    EXPECT_TRUE(tracker.claim(K::FolderMissing, dialog(L"c-2", K::FolderMissing)));
    // has_value() asks whether an entry exists, not whether the flag is set. The claims above must
    // not have made one for a kind that c-1 never met.
    EXPECT_FALSE(tracker.shownFlag(K::FolderRestoreFailed, L"c-1").has_value());
    // A refused claim keeps the first context.
    EXPECT_EQ(tracker.recorded(K::FolderMissing, L"c-1")->location, L"/a");

    // take() hands out the record and ends the claim in one call. After it the flag is down, a
    // repeated answer gets nothing, and the same dialog can be claimed again at the end of the
    // test.
    const auto answered = tracker.take(K::FolderMissing, L"c-1");
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->errorType, L"FolderMissing");
    EXPECT_FALSE(tracker.isShown(K::FolderMissing, L"c-1"));
    EXPECT_FALSE(tracker.take(K::FolderMissing, L"c-1")) << "a second answer finds nothing";
    // The cloud's other dialog is still waiting for its answer, so taking one kind must leave the
    // flag and record of the other alone.
    EXPECT_TRUE(tracker.isShown(K::FolderCreationFailed, L"c-1"));
    EXPECT_TRUE(tracker.recorded(K::FolderCreationFailed, L"c-1"));
    EXPECT_TRUE(tracker.claim(K::FolderMissing, dialog(L"c-1", K::FolderMissing)));
}

TEST(SyncErrorDialogTrackerTest, AKindNeverClaimedForTheCloudCannotBeTaken) {
    SyncErrorDialogTracker tracker;
    ASSERT_TRUE(tracker.claim(K::FolderMissing, dialog(L"c-1", K::FolderMissing)));
    // Each of these two calls misses one half of the key, first the kind and then the cloud. A
    // miss must also change nothing, which the last two checks confirm.
    EXPECT_FALSE(tracker.take(K::FolderRestoreFailed, L"c-1"));
    EXPECT_FALSE(tracker.take(K::FolderMissing, L"c-2"));
    EXPECT_TRUE(tracker.isShown(K::FolderMissing, L"c-1"));
    EXPECT_TRUE(tracker.recorded(K::FolderMissing, L"c-1"));
}

TEST(SyncErrorDialogTrackerTest, ARestartedUIGetsEveryRecordByCloudInTheOrderShown) {
    SyncErrorDialogTracker tracker;
    // c-2 is claimed first but expected last: snapshot() goes by cloud id, and by order of
    // claiming only within a cloud. For c-1 that puts the creation failure before the missing
    // folder.
    tracker.claim(K::FolderRestoreFailed, dialog(L"c-2", K::FolderRestoreFailed));
    tracker.claim(K::FolderCreationFailed, dialog(L"c-1", K::FolderCreationFailed));
    tracker.claim(K::FolderMissing, dialog(L"c-1", K::FolderMissing));

    // The UI went: no flag is set, the records stay.
    tracker.clearShown({L"c-1", L"c-2"});
    EXPECT_FALSE(tracker.isShown(K::FolderMissing, L"c-1"));
    EXPECT_FALSE(tracker.isShown(K::FolderRestoreFailed, L"c-2"));
    // A vector of its own, so the claims made while looping over it below cannot disturb the
    // iteration.
    const std::vector<SyncErrorDialogRecord> records = tracker.snapshot();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].cloudId, L"c-1");
    EXPECT_EQ(records[0].errorType, L"FolderCreationFailed");
    EXPECT_EQ(records[1].cloudId, L"c-1");
    EXPECT_EQ(records[1].errorType, L"FolderMissing");
    EXPECT_EQ(records[2].cloudId, L"c-2");

    // Showing them again keeps their order.
    for (const SyncErrorDialogRecord& r : records)
        EXPECT_TRUE(tracker.claim(*SyncErrorDialogTracker::kindOf(r.errorType), r));
    // The claims succeeded although the records were still there, so the flag alone decides a
    // claim. Each one replaces the record of its kind: the count stays at 3 instead of growing to
    // 6.
    const std::vector<SyncErrorDialogRecord> again = tracker.snapshot();
    ASSERT_EQ(again.size(), 3u);
    for (std::size_t i = 0; i < again.size(); ++i)
        EXPECT_EQ(again[i].errorType, records[i].errorType) << i;

    // A new user has none; the flags stay until the clouds are set up again.
    tracker.clearRecords();
    EXPECT_TRUE(tracker.snapshot().empty());
    EXPECT_TRUE(tracker.isShown(K::FolderMissing, L"c-1"));
    // The flag is still set here, yet without a record there is no context to hand out, so take()
    // returns nothing.
    EXPECT_FALSE(tracker.take(K::FolderMissing, L"c-1"));
}

TEST(SyncErrorDialogTrackerTest, ClearingOneKindLeavesTheOthersAndTheRecord) {
    SyncErrorDialogTracker tracker;
    tracker.claim(K::FolderMissing, dialog(L"c-1", K::FolderMissing));
    tracker.claim(K::FolderCreationFailed, dialog(L"c-1", K::FolderCreationFailed));
    // This form lowers one flag of one cloud; the form that takes a list of clouds lowers the
    // flags of all kinds for them. Neither touches the records.
    tracker.clearShown(K::FolderCreationFailed, L"c-1");
    EXPECT_FALSE(tracker.isShown(K::FolderCreationFailed, L"c-1"));
    EXPECT_TRUE(tracker.isShown(K::FolderMissing, L"c-1"));
    EXPECT_TRUE(tracker.recorded(K::FolderCreationFailed, L"c-1"));
}

// Testing and setting the flag has to be one step: if they were apart, two threads could both see
// it unset and both send the dialog. The rounds repeat the race on a fresh tracker, since a single
// run may miss the narrow window.
TEST(SyncErrorDialogTrackerTest, OfThreadsRacingForOneDialogExactlyOneWins) {
    for (int round = 0; round < 50; ++round) {
        SyncErrorDialogTracker tracker;
        std::atomic<int> winners{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < 4; ++i) {
            threads.emplace_back([&] {
                if (tracker.claim(K::FolderMissing, dialog(L"c-1", K::FolderMissing))) ++winners;
                // Readers meanwhile take the same locks.
                tracker.isShown(K::FolderCreationFailed, L"c-1");
                tracker.snapshot();
            });
        }
        // The threads hold references to this round's tracker and counter, so they must end before
        // the count is read and both go out of scope.
        for (std::thread& t : threads) t.join();
        EXPECT_EQ(winners.load(), 1) << round;
    }
}

}  // namespace
