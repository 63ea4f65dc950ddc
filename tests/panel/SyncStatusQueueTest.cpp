// The status queue on its own: one slot per cloud in arrival order, and one
// drainer at a time.

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "panel/SyncStatusQueue.h"

namespace {

SyncStatusReport report(const std::wstring& cloudId, const std::wstring& status) {
    SyncStatusReport r;
    r.loaded = true;
    r.cloudId = cloudId;
    r.status = status;
    return r;
}

// What the drainer takes until the queue is empty: cloud and status.
std::vector<std::pair<std::wstring, std::wstring>> drain(SyncStatusQueue& queue) {
    std::vector<std::pair<std::wstring, std::wstring>> taken;
    while (std::optional<SyncStatusQueue::Entry> next = queue.takeNext())
        taken.emplace_back(next->cloudId, next->report.status);
    return taken;
}

TEST(SyncStatusQueueTest, AReplacedStatusKeepsItsCloudsPlaceAndOnlyTheNewestIsTaken) {
    SyncStatusQueue queue;
    EXPECT_TRUE(queue.enqueue(report(L"A", L"a1"))) << "nobody drains: the caller does";
    EXPECT_FALSE(queue.enqueue(report(L"B", L"b1")));
    EXPECT_FALSE(queue.enqueue(report(L"A", L"a2")));
    EXPECT_EQ(queue.size(), 2u);
    EXPECT_TRUE(queue.isDraining());

    const std::vector<std::pair<std::wstring, std::wstring>> expected = {{L"A", L"a2"},
                                                                         {L"B", L"b1"}};
    EXPECT_EQ(drain(queue), expected);
    EXPECT_TRUE(queue.empty());
    EXPECT_FALSE(queue.isDraining()) << "an empty queue ends the drain";
    // A cloud taken out is queued afresh, behind the others.
    EXPECT_TRUE(queue.enqueue(report(L"A", L"a3")));
}

TEST(SyncStatusQueueTest, ClearingKeepsTheDrainerSoNoSecondOneStarts) {
    SyncStatusQueue queue;
    ASSERT_TRUE(queue.enqueue(report(L"A", L"a1")));
    queue.clear();
    EXPECT_TRUE(queue.empty());
    EXPECT_TRUE(queue.isDraining());
    // The drainer still runs, so the next caller leaves the status to it.
    EXPECT_FALSE(queue.enqueue(report(L"B", L"b1")));
    const std::vector<std::pair<std::wstring, std::wstring>> expected = {{L"B", L"b1"}};
    EXPECT_EQ(drain(queue), expected);
    EXPECT_TRUE(queue.enqueue(report(L"C", L"c1")));
}

// Threads queue at once and whoever is told to drains, as the status handler
// does: one drainer at a time, and nothing left behind.
TEST(SyncStatusQueueTest, CallersOnManyThreadsHaveOneDrainerAtATime) {
    constexpr int kThreads = 8;
    constexpr int kPerThread = 200;
    SyncStatusQueue queue;
    std::atomic<int> applying{0};
    std::atomic<int> mostApplying{0};
    std::atomic<bool> go{false};
    std::mutex takenMutex;
    std::map<std::wstring, std::wstring> lastTaken;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go) std::this_thread::yield();
            for (int k = 0; k < kPerThread; ++k) {
                const std::wstring cloud = std::to_wstring(k % 3);
                if (!queue.enqueue(report(cloud, std::to_wstring(t) + L"-" + std::to_wstring(k))))
                    continue;
                while (std::optional<SyncStatusQueue::Entry> next = queue.takeNext()) {
                    // Between two takes: where the handler applies a status.
                    const int now = ++applying;
                    int seen = mostApplying.load();
                    while (now > seen && !mostApplying.compare_exchange_weak(seen, now)) {
                    }
                    {
                        std::lock_guard lock(takenMutex);
                        lastTaken[next->cloudId] = next->report.status;
                    }
                    std::this_thread::yield();
                    --applying;
                }
            }
        });
    }
    go = true;
    for (std::thread& thread : threads) thread.join();

    EXPECT_EQ(mostApplying.load(), 1) << "two threads drained at once";
    EXPECT_TRUE(queue.empty());
    EXPECT_FALSE(queue.isDraining());
    EXPECT_EQ(lastTaken.size(), 3u) << "a cloud's status was left behind";
}

}  // namespace
