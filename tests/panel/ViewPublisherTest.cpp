// The view publisher on its own: what counts as a new view, and turns that
// keep views in order without holding up the resets of its record.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "panel/ViewPublisher.h"

namespace {

using Change = ViewPublisher::Change;

constexpr std::int32_t kSyncOff = 2;
constexpr std::int32_t kSynced = 4;

bool operator==(const SentViewState& a, const SentViewState& b) {
    return a.viewState == b.viewState && a.totalSpace == b.totalSpace && a.usedSpace == b.usedSpace;
}

class ViewPublisherTest : public ::testing::Test {
  protected:
    // Each send is recorded; while held is set, a send waits for its release.
    ViewPublisher publisher{[this](const std::wstring& name, const std::wstring& payload) {
        std::unique_lock lock(mutex);
        sent.push_back(name + L":" + payload);
        sending = true;
        changed.notify_all();
        changed.wait(lock, [this] { return !held; });
    }};

    void waitUntilSending() {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [this] { return sending; }));
    }
    void release() {
        {
            std::lock_guard lock(mutex);
            held = false;
        }
        changed.notify_all();
    }
    // A turn that records the view and sends it, on a thread of its own.
    std::thread publishOnThread(const std::wstring& cloudId, const SentViewState& view,
                                const std::wstring& document) {
        return std::thread([this, cloudId, view, document] {
            ViewPublisher::Turn turn(publisher);
            if (turn.record(cloudId, view, true).change == Change::kChanged) turn.send(document);
        });
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::wstring> sent;
    bool sending = false;
    bool held = false;
};

struct RecordCase {
    const char* name;
    std::optional<SentViewState> before;  // none: the cloud has no record
    SentViewState view;
    bool showsSpace;
    Change change;
};

TEST_F(ViewPublisherTest, OnlyAChangeOfWhatTheViewShowsIsRecorded) {
    const RecordCase cases[] = {
        {"first view of a cloud", std::nullopt, {kSynced, 100, 10}, true, Change::kChanged},
        {"never met reads as zeros", std::nullopt, {0, 0, 0}, false, Change::kSameState},
        {"same state, no figures shown",
         SentViewState{kSyncOff, 0, 0},
         {kSyncOff, 50, 5},
         false,
         Change::kSameState},
        {"same state and figures",
         SentViewState{kSynced, 100, 10},
         {kSynced, 100, 10},
         true,
         Change::kSameSpace},
        {"used space changed",
         SentViewState{kSynced, 100, 10},
         {kSynced, 100, 11},
         true,
         Change::kChanged},
        {"total space changed",
         SentViewState{kSynced, 100, 10},
         {kSynced, 200, 10},
         true,
         Change::kChanged},
        {"state changed",
         SentViewState{kSynced, 100, 10},
         {kSyncOff, 100, 10},
         false,
         Change::kChanged},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.name);
        publisher.clear();
        ViewPublisher::Turn turn(publisher);
        if (c.before) {
            ASSERT_EQ(turn.record(L"c", *c.before, true).change, Change::kChanged);
        }
        const ViewPublisher::Comparison result = turn.record(L"c", c.view, c.showsSpace);
        EXPECT_EQ(result.change, c.change);
        EXPECT_TRUE(result.last == c.before.value_or(SentViewState()));
        const SentViewState kept =
            c.change == Change::kChanged ? c.view : c.before.value_or(SentViewState());
        EXPECT_TRUE(publisher.lastSent(L"c") == kept);
        EXPECT_EQ(publisher.knows(L"c"), c.before || c.change == Change::kChanged);
    }
}

TEST_F(ViewPublisherTest, AResetCloudSendsItsNextViewAgain) {
    {
        ViewPublisher::Turn turn(publisher);
        ASSERT_EQ(turn.record(L"c", {kSyncOff, 0, 0}, false).change, Change::kChanged);
    }
    publisher.resetSent(L"c");
    ViewPublisher::Turn turn(publisher);
    EXPECT_EQ(turn.record(L"c", {kSyncOff, 0, 0}, false).change, Change::kChanged);
}

// Two threads reaching states one after the other: the second's view must
// not overtake the first's while that one is still being sent.
TEST_F(ViewPublisherTest, ATurnHeldAcrossItsSendKeepsTheNextOneOut) {
    held = true;
    std::thread first = publishOnThread(L"c", {kSynced, 100, 10}, L"older");
    waitUntilSending();
    std::atomic<bool> secondInTurn{false};
    std::thread second([&] {
        ViewPublisher::Turn turn(publisher);
        secondInTurn = true;
        if (turn.record(L"c", {kSynced, 100, 20}, true).change == Change::kChanged)
            turn.send(L"newer");
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(secondInTurn.load()) << "a second turn began during the first one's send";
    release();
    first.join();
    second.join();
    const std::vector<std::wstring> expected = {L"UPDATE_VIEW:older", L"UPDATE_VIEW:newer"};
    EXPECT_EQ(sent, expected);
}

// The owner resets the record with its state lock held, which a turn takes
// too: a reset that waited for a turn's send could deadlock with it.
TEST_F(ViewPublisherTest, TheRecordIsResetWithoutWaitingForATurnsSend) {
    held = true;
    std::thread first = publishOnThread(L"c", {kSynced, 100, 10}, L"view");
    waitUntilSending();
    auto resets = std::async(std::launch::async, [this] {
        publisher.resetSent(L"c");
        publisher.resetSentIfKnown(L"c");
        publisher.addCloud(L"d");
        const bool known = publisher.knows(L"d");
        publisher.clear();
        return known && publisher.empty();
    });
    const bool done = resets.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    EXPECT_TRUE(done) << "a reset waited for the turn";
    release();
    first.join();
    EXPECT_TRUE(resets.get());
}

}  // namespace
