// The wait for the sync engine's destroy answers.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "panel/PendingJobDestroys.h"
#include "platform/ManualClock.h"
#include "support/TestSeams.h"

namespace {

using namespace std::chrono_literals;

constexpr const wchar_t* kCloudA = L"cloud-a";
constexpr const wchar_t* kCloudB = L"cloud-b";

class PendingJobDestroysTest : public ::testing::Test {
  protected:
    static bool always() { return true; }
    PendingJobDestroys destroys;
    test_support::TestSeams seams;
};

TEST_F(PendingJobDestroysTest, TheWaitEndsWithTheLastAnswer) {
    platform::ManualClock clock;
    seams.setClock(&clock);
    destroys.sent(kCloudA);
    destroys.sent(kCloudB);
    destroys.sent(kCloudB);
    clock.schedule(10, [this] { destroys.answered(kCloudA); });
    clock.schedule(20, [this] { destroys.answered(kCloudB); });
    clock.schedule(300, [this] { destroys.answered(kCloudB); });
    EXPECT_TRUE(destroys.waitForAnswers(always, 2000));
    EXPECT_EQ(clock.nowMs(), 300);
}

TEST_F(PendingJobDestroysTest, TheWaitEndsOnlyOnceTheFlagHoldsToo) {
    platform::ManualClock clock;
    seams.setClock(&clock);
    bool ready = false;
    clock.schedule(50, [&] {
        ready = true;
        destroys.answered(kCloudA);
    });
    EXPECT_TRUE(destroys.waitForAnswers([&] { return ready; }, 2000));
    EXPECT_EQ(clock.nowMs(), 50);
}

TEST_F(PendingJobDestroysTest, UnansweredDestroysAreDroppedWhenTheTimeRunsOut) {
    platform::ManualClock clock;
    seams.setClock(&clock);
    destroys.sent(kCloudA);
    EXPECT_FALSE(destroys.waitForAnswers(always, 2000));
    EXPECT_EQ(clock.nowMs(), 2000);
    // The next wait does not wait for an answer that never came.
    EXPECT_TRUE(destroys.waitForAnswers(always, 2000));
    EXPECT_EQ(clock.nowMs(), 2000);

    destroys.sent(kCloudB);
    destroys.forget();
    EXPECT_TRUE(destroys.waitForAnswers(always, 2000));
    EXPECT_EQ(clock.nowMs(), 2000);
}

TEST_F(PendingJobDestroysTest, OneAnswerWakesEveryWaiter) {
    // Time moves only when the test says so: a waiter that missed the
    // answer would stay blocked.
    platform::ManualClock clock(false);
    seams.setClock(&clock);
    destroys.sent(kCloudA);
    auto wait = [this] { return destroys.waitForAnswers(always, 2000); };
    std::future<bool> first = std::async(std::launch::async, wait);
    std::future<bool> second = std::async(std::launch::async, wait);
    while (clock.waits().size() < 2) std::this_thread::sleep_for(1ms);

    destroys.answered(kCloudA);
    const bool firstWoke = first.wait_for(5s) == std::future_status::ready;
    const bool secondWoke = second.wait_for(5s) == std::future_status::ready;
    if (!firstWoke || !secondWoke) clock.advance(2000);
    EXPECT_TRUE(firstWoke);
    EXPECT_TRUE(secondWoke);
    EXPECT_TRUE(first.get());
    EXPECT_TRUE(second.get());
    EXPECT_EQ(clock.nowMs(), 0);
}

}  // namespace
