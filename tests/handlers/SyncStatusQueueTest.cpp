// The status queue under statuses delivered on several threads at once.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "panel/MainRoadFixture.h"

namespace {

using namespace mainroad_test;

class SyncStatusQueueTest : public MainRoadTest {
  protected:
    void SetUp() override {
        MainRoadTest::SetUp();
        for (const wchar_t* cloud : {L"X", L"A", L"B", L"C"}) setPreference(cloud, L"on");
        // Applying a syncing status hides the no-network scrim on the
        // applying thread: the hub counts the threads inside at once and can
        // hold the first one there.
        hub_->replyWith(L"Applet", L"K4Container_BL", L"ShowAlert",
                        [this](const hub::SentMessage&) -> std::optional<std::wstring> {
                            const int now = ++inside;
                            int seen = maxInside.load();
                            while (now > seen && !maxInside.compare_exchange_weak(seen, now)) {
                            }
                            if (holdFirst.exchange(false)) {
                                std::unique_lock lock(holdMutex);
                                held = true;
                                holdChanged.notify_all();
                                holdChanged.wait(lock, [this] { return !held; });
                            } else {
                                std::this_thread::yield();
                            }
                            --inside;
                            return L"";
                        });
    }

    // The payloads applied, in order, by their tag element.
    std::vector<std::wstring> appliedTags() const {
        std::vector<std::wstring> tags;
        for (const hub::LogLine& line :
             hub_->logsContaining(L"syncstatus in sync status from Brindle.")) {
            const auto start = line.text.find(L"<tag>");
            const auto end = line.text.find(L"</tag>");
            tags.push_back(
                start == std::wstring::npos ? L"?" : line.text.substr(start + 5, end - start - 5));
        }
        return tags;
    }
    static std::wstring tagged(const std::wstring& cloudId, const std::wstring& tag) {
        return status(cloudId, L"syncing", L"transferring", L"<tag>" + tag + L"</tag>");
    }

    // Delivers the first status on a thread of its own and returns once that
    // thread is held inside the application of it.
    std::future<hub::Delivered> startHeldDrain(const std::wstring& cloudId,
                                               const std::wstring& tag) {
        holdFirst = true;
        auto drainer =
            hub_->deliverAsync(engineMessage(L"sync.out.notify.job.status", tagged(cloudId, tag)));
        std::unique_lock lock(holdMutex);
        if (!holdChanged.wait_for(lock, std::chrono::seconds(30), [this] { return held; })) {
            ADD_FAILURE() << "the first status was never applied";
        }
        return drainer;
    }
    void releaseDrain() {
        {
            std::lock_guard lock(holdMutex);
            held = false;
        }
        holdChanged.notify_all();
    }

    std::atomic<int> inside{0};
    std::atomic<int> maxInside{0};
    std::atomic<bool> holdFirst{false};
    std::mutex holdMutex;
    std::condition_variable holdChanged;
    bool held = false;
};

TEST_F(SyncStatusQueueTest, OnlyTheNewestStatusOfACloudWaitingItsTurnIsApplied) {
    auto drainer = startHeldDrain(L"X", L"x1");
    for (const wchar_t* tag : {L"a1", L"a2", L"a3"}) {
        // Queued behind the drain: answered at once.
        EXPECT_EQ(fromEngine(L"sync.out.notify.job.status", tagged(L"A", tag)).reply, L"Success");
    }
    EXPECT_EQ(processor().statusQueue.size(), 1u);
    EXPECT_TRUE(processor().statusQueue.isDraining());
    releaseDrain();
    EXPECT_EQ(drainer.get().reply, L"Success");
    EXPECT_EQ(appliedTags(), (std::vector<std::wstring>{L"x1", L"a3"}));
    EXPECT_TRUE(processor().statusQueue.empty());
    EXPECT_FALSE(processor().statusQueue.isDraining());
}

TEST_F(SyncStatusQueueTest, ACloudKeepsItsPlaceWhenItsStatusIsReplaced) {
    auto drainer = startHeldDrain(L"X", L"x1");
    fromEngine(L"sync.out.notify.job.status", tagged(L"A", L"a1"));
    fromEngine(L"sync.out.notify.job.status", tagged(L"B", L"b1"));
    fromEngine(L"sync.out.notify.job.status", tagged(L"A", L"a2"));
    releaseDrain();
    drainer.get();
    EXPECT_EQ(appliedTags(), (std::vector<std::wstring>{L"x1", L"a2", L"b1"}));
}

TEST_F(SyncStatusQueueTest, AQueuedStatusThatNoLongerMattersIsSkippedAndTheDrainGoesOn) {
    auto drainer = startHeldDrain(L"X", L"x1");
    // Unmapped: applied (logged) but changes nothing.
    fromEngine(L"sync.out.notify.job.status",
               status(L"A", L"disabled", L"enabled", L"<tag>a1</tag>"));
    fromEngine(L"sync.out.notify.job.status", tagged(L"B", L"b1"));
    releaseDrain();
    drainer.get();
    EXPECT_EQ(appliedTags(), (std::vector<std::wstring>{L"x1", L"a1", L"b1"}));
    EXPECT_EQ(record(L"A").brindleState, BrindleStateNone);
    EXPECT_EQ(record(L"B").brindleState, BrindleStateSyncing);
}

TEST_F(SyncStatusQueueTest, BurstFromManyThreadsKeepsOneDrainerAndEachCloudsOrder) {
    constexpr int kThreads = 8;
    constexpr int kPerThread = 40;
    const std::vector<std::wstring> clouds = {L"A", L"B", L"C"};
    std::vector<std::thread> threads;
    std::atomic<bool> go{false};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go) std::this_thread::yield();
            for (int k = 0; k < kPerThread; ++k) {
                const std::wstring& cloud = clouds[static_cast<std::size_t>((t + k) % 3)];
                const std::wstring tag = std::to_wstring(t) + L"-" + std::to_wstring(k);
                hub_->deliver(engineMessage(L"sync.out.notify.job.status", tagged(cloud, tag)));
            }
        });
    }
    go = true;
    for (auto& thread : threads) thread.join();
    hub_->waitIdle();

    EXPECT_EQ(maxInside.load(), 1) << "two threads applied statuses at once";
    EXPECT_TRUE(processor().statusQueue.empty());
    EXPECT_FALSE(processor().statusQueue.isDraining());

    // Per cloud and sending thread, statuses are applied in the order sent,
    // never an older one after a newer one.
    std::map<std::pair<std::wstring, int>, int> lastApplied;
    std::map<std::wstring, std::wstring> lastOfCloud;
    const std::vector<std::wstring> tags = appliedTags();
    std::size_t index = 0;
    for (const hub::LogLine& line :
         hub_->logsContaining(L"syncstatus in sync status from Brindle.")) {
        const auto start = line.text.find(L"<message>");
        const auto end = line.text.find(L"</message>");
        ASSERT_NE(start, std::wstring::npos);
        const std::wstring payload = line.text.substr(start, end + 10 - start);
        const std::wstring cloud = xpath(payload, L"//cloudid");
        const std::wstring tag = tags[index++];
        const int thread = std::stoi(tag.substr(0, tag.find(L'-')));
        const int k = std::stoi(tag.substr(tag.find(L'-') + 1));
        auto key = std::make_pair(cloud, thread);
        if (auto it = lastApplied.find(key); it != lastApplied.end()) {
            EXPECT_LT(it->second, k) << "cloud of thread " << thread;
        }
        lastApplied[key] = k;
        lastOfCloud[cloud] = tag;
    }
    ASSERT_EQ(lastOfCloud.size(), clouds.size());
    // What a cloud ends with is the last status some thread sent for it.
    for (const auto& [cloud, tag] : lastOfCloud) {
        const int thread = std::stoi(tag.substr(0, tag.find(L'-')));
        const int k = std::stoi(tag.substr(tag.find(L'-') + 1));
        int lastK = -1;
        for (int j = 0; j < kPerThread; ++j) {
            if (clouds[static_cast<std::size_t>((thread + j) % 3)] == cloud) lastK = j;
        }
        EXPECT_EQ(k, lastK) << "thread " << thread;
        EXPECT_EQ(record(cloud).brindleState, BrindleStateSyncing);
    }
    EXPECT_LE(tags.size(), static_cast<std::size_t>(kThreads * kPerThread));
}

}  // namespace
