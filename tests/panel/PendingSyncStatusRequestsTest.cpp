// The other panels' set-status requests that wait for the sync engine.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "panel/PendingSyncStatusRequests.h"

namespace {

constexpr std::int32_t kOn = PendingSyncStatusRequests::kRequestedSyncOn;
constexpr std::int32_t kOff = PendingSyncStatusRequests::kRequestedSyncOff;
using Added = PendingSyncStatusRequests::Added;

PendingSetSyncStatusRequest request(const std::wstring& id, const std::wstring& cloudId) {
    return {id, L"Sender_" + id, L"1.0", cloudId};
}

std::vector<std::wstring> ids(const std::vector<PendingSetSyncStatusRequest>& requests) {
    std::vector<std::wstring> out;
    for (const PendingSetSyncStatusRequest& r : requests) out.push_back(r.requestId);
    return out;
}

TEST(PendingSyncStatusRequestsTest, OnlyTheFirstOfACloudAndStateIsToAct) {
    PendingSyncStatusRequests pending;
    EXPECT_EQ(pending.add(kOn, request(L"a-on-1", L"a")), Added::kFirst);
    EXPECT_EQ(pending.add(kOn, request(L"a-on-2", L"a")), Added::kJoined);
    // Another state or another cloud starts a group of its own.
    EXPECT_EQ(pending.add(kOff, request(L"a-off-1", L"a")), Added::kFirst);
    EXPECT_EQ(pending.add(kOn, request(L"b-on-1", L"b")), Added::kFirst);
    EXPECT_EQ(pending.size(), 4u);

    pending.takeAllFor(L"a", kOn);
    // Once its group was taken, the next request acts again.
    EXPECT_EQ(pending.add(kOn, request(L"a-on-3", L"a")), Added::kFirst);
    EXPECT_EQ(pending.add(kOff, request(L"a-off-2", L"a")), Added::kJoined);
}

TEST(PendingSyncStatusRequestsTest, TakingACloudAndStateLeavesTheOthers) {
    PendingSyncStatusRequests pending;
    pending.add(kOn, request(L"a-1", L"a"));
    pending.add(kOn, request(L"b-1", L"b"));
    pending.add(kOff, request(L"a-off", L"a"));
    pending.add(kOn, request(L"a-2", L"a"));

    const std::vector<PendingSetSyncStatusRequest> taken = pending.takeAllFor(L"a", kOn);
    EXPECT_EQ(ids(taken), (std::vector<std::wstring>{L"a-1", L"a-2"}));
    EXPECT_EQ(taken[0].senderId, L"Sender_a-1");
    EXPECT_EQ(taken[0].senderVersion, L"1.0");
    EXPECT_EQ(taken[0].cloudId, L"a");
    EXPECT_TRUE(pending.takeAllFor(L"a", kOn).empty());
    EXPECT_TRUE(pending.takeAllFor(L"c", kOn).empty());
    EXPECT_EQ(pending.size(), 2u);

    EXPECT_EQ(ids(pending.takeAll()), (std::vector<std::wstring>{L"b-1", L"a-off"}));
    EXPECT_EQ(pending.size(), 0u);
    EXPECT_EQ(pending.add(kOn, request(L"b-2", L"b")), Added::kFirst);
}

TEST(PendingSyncStatusRequestsTest, TakingEverythingGoesByStateThenAge) {
    PendingSyncStatusRequests pending;
    pending.add(kOff, request(L"off-1", L"a"));
    pending.add(kOn, request(L"on-1", L"b"));
    pending.add(kOff, request(L"off-2", L"b"));
    pending.add(kOn, request(L"on-2", L"a"));
    EXPECT_EQ(ids(pending.takeAll()),
              (std::vector<std::wstring>{L"on-1", L"on-2", L"off-1", L"off-2"}));
    EXPECT_TRUE(pending.takeAll().empty());
}

TEST(PendingSyncStatusRequestsTest, EachCloudHasItsOwnBoundOverBothStates) {
    constexpr std::size_t kMax = PendingSyncStatusRequests::kMaxWaitingPerCloud;
    PendingSyncStatusRequests pending;
    for (std::size_t i = 0; i < kMax - 1; ++i) pending.add(kOn, request(L"on", L"a"));
    EXPECT_EQ(pending.add(kOff, request(L"last", L"a")), Added::kFirst);
    EXPECT_EQ(pending.size(), kMax);

    struct Case {
        const char* label;
        std::int32_t state;
        const wchar_t* cloudId;
        Added added;
    };
    const std::vector<Case> cases = {
        {"the full cloud, a state that waits", kOn, L"a", Added::kFull},
        {"the full cloud, the other state", kOff, L"a", Added::kFull},
        {"another cloud", kOn, L"b", Added::kFirst},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(pending.add(c.state, request(L"over", c.cloudId)), c.added);
    }
    EXPECT_EQ(pending.size(), kMax + 1);
    // A refused request is not kept: the group it would have joined is as
    // it was.
    const std::vector<PendingSetSyncStatusRequest> off = pending.takeAllFor(L"a", kOff);
    EXPECT_EQ(ids(off), std::vector<std::wstring>{L"last"});
    // Room again, for either state.
    EXPECT_EQ(pending.add(kOff, request(L"again", L"a")), Added::kFirst);
    EXPECT_EQ(pending.add(kOn, request(L"full", L"a")), Added::kFull);
    EXPECT_EQ(pending.takeAllFor(L"a", kOn).size(), kMax - 1);
    EXPECT_EQ(pending.add(kOn, request(L"on", L"a")), Added::kFirst);
}

TEST(PendingSyncStatusRequestsTest, OfRequestsThatComeAtOnceOneActs) {
    PendingSyncStatusRequests pending;
    std::atomic<int> first{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&pending, &first, t] {
            for (int i = 0; i < 50; ++i) {
                const std::wstring id = std::to_wstring(t) + L"-" + std::to_wstring(i);
                if (pending.add(kOn, request(id, L"a")) == Added::kFirst) ++first;
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(first.load(), 1);
    EXPECT_EQ(pending.takeAllFor(L"a", kOn).size(), 400u);
}

}  // namespace
