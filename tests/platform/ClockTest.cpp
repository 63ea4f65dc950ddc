/*
 * Drives a virtual clock and the real one through sleeps, event waits and scheduled actions, then
 * checks what time each reports. The first fixture installs its clock, so calls through
 * platform::clock() and calls on the fixture's own object reach the same instance; there a wait or
 * sleep moves virtual time forward by itself. The second fixture builds its clock with false, so
 * one thread waits while another calls advance(). Elapsed real time is measured with steady_clock,
 * which does not depend on the clock being tested.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ManualClock.h"
#include "support/TestSeams.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace std::chrono_literals;

// Largest limit a wait can be given; added to a time above zero it would overflow a signed 64-bit
// value.
constexpr std::int64_t kForever = std::numeric_limits<std::int64_t>::max();

// Installs a manual clock for the test and restores the real one after.
class ManualClockTest : public ::testing::Test {
  protected:
    void SetUp() override { seams.setClock(&clock); }
    // Declared before seams, so it is destroyed after it: members go in reverse order, and the
    // clock must outlive its installation.
    platform::ManualClock clock;
    test_support::TestSeams seams;
};

TEST_F(ManualClockTest, InstalledClockIsTheOneInForce) {
    EXPECT_EQ(&platform::clock(), &clock);
    // nullptr brings the real clock back rather than leaving none in force.
    platform::setClock(nullptr);
    EXPECT_NE(&platform::clock(), &clock);
    EXPECT_NE(dynamic_cast<platform::RealClock*>(&platform::clock()), nullptr);
}

TEST_F(ManualClockTest, SleepsAreRecordedAndCostNoRealTime) {
    const auto start = std::chrono::steady_clock::now();
    platform::clock().sleepMs(500);
    platform::clock().sleepMs(2000);
    // A zero sleep is recorded as well, though it adds nothing: 500 + 2000 + 0 = 2500.
    platform::clock().sleepMs(0);
    EXPECT_THAT(clock.sleeps(), ElementsAre(500, 2000, 0));
    EXPECT_EQ(clock.nowMs(), 2500);
    // The bound lies below the 2.5 s that real sleeps would take, so a sleep that truly blocked
    // would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST_F(ManualClockTest, UnsignalledWaitEndsAtItsDeadlineAtOnce) {
    platform::Event event;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(platform::clock().waitFor(event, 20000));
    EXPECT_EQ(clock.nowMs(), 20000);
    EXPECT_THAT(clock.waits(), ElementsAre(20000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

TEST_F(ManualClockTest, SignalledEventIsConsumedByOneWait) {
    platform::Event event;
    event.set();
    EXPECT_TRUE(clock.waitFor(event, 1000));
    EXPECT_EQ(clock.nowMs(), 0);
    // The first wait used up the signal without moving time, so this one runs its full limit, from
    // 0 to 1000.
    EXPECT_FALSE(clock.waitFor(event, 1000));
    EXPECT_EQ(clock.nowMs(), 1000);
    event.set();
    // reset() withdraws a signal that no wait has taken yet, so the next wait times out.
    event.reset();
    EXPECT_FALSE(clock.waitFor(event, 1000));
}

TEST_F(ManualClockTest, ScheduledActionEndsWaitEarly) {
    auto event = std::make_shared<platform::Event>();
    std::thread::id ranOn;
    clock.schedule(500, [event, &ranOn] {
        // Stored before set(), so the id is there to read once the wait has returned.
        ranOn = std::this_thread::get_id();
        event->set();
    });
    EXPECT_TRUE(platform::clock().waitFor(*event, 20000));
    // Time stops at the action's moment; the other 19500 ms of the limit never pass.
    EXPECT_EQ(clock.nowMs(), 500);
    EXPECT_EQ(clock.pendingActions(), 0u);
    EXPECT_NE(ranOn, std::this_thread::get_id());
}

TEST_F(ManualClockTest, ActionsBeyondTheDeadlineStayPending) {
    platform::Event event;
    bool ran = false;
    clock.schedule(30000, [&] {
        ran = true;
        event.set();
    });
    EXPECT_FALSE(clock.waitFor(event, 20000));
    EXPECT_FALSE(ran);
    EXPECT_EQ(clock.nowMs(), 20000);
    EXPECT_EQ(clock.pendingActions(), 1u);
    // Runs from 20000 to at most 40000, so the action due at 30000 now falls inside and ends the
    // wait there.
    EXPECT_TRUE(clock.waitFor(event, 20000));
    EXPECT_EQ(clock.nowMs(), 30000);
}

TEST_F(ManualClockTest, ActionsRunInTimeOrderOnAnotherThread) {
    struct Run {
        std::string name;
        std::int64_t at;
        bool onCaller;
    };
    std::mutex mutex;
    std::vector<Run> runs;
    const auto caller = std::this_thread::get_id();
    auto action = [&](std::string name) {
        // name is copied because the inner lambda outlives this call; what it takes by reference
        // belongs to the test.
        return [&, name] {
            std::lock_guard lock(mutex);
            runs.push_back({name, clock.nowMs(), std::this_thread::get_id() == caller});
        };
    };
    clock.schedule(300, action("c"));
    clock.schedule(100, action("a"));
    clock.schedule(200, action("b"));
    clock.schedule(100, action("a2"));  // same moment: in the order scheduled
    clock.schedule(1500, action("late"));
    clock.advance(1000);

    // advance() comes back only after the due actions have run, so the list can be read without
    // the lock.
    ASSERT_EQ(runs.size(), 4u);
    const std::vector<std::string> names = {runs[0].name, runs[1].name, runs[2].name, runs[3].name};
    EXPECT_THAT(names, ElementsAre("a", "a2", "b", "c"));
    EXPECT_EQ(runs[0].at, 100);
    EXPECT_EQ(runs[2].at, 200);
    EXPECT_EQ(runs[3].at, 300);
    for (const Run& r : runs) EXPECT_FALSE(r.onCaller) << r.name;
    // Time ends at the full 1000, not at 300 where the last action ran.
    EXPECT_EQ(clock.nowMs(), 1000);
    EXPECT_EQ(clock.pendingActions(), 1u);
}

TEST_F(ManualClockTest, ActionsMaySleepAndScheduleMore) {
    std::vector<std::int64_t> seen;
    clock.schedule(100, [&] {
        // An answer delivered at a virtual moment may itself wait.
        platform::clock().sleepMs(50);
        seen.push_back(clock.nowMs());
        // The delay of 0 counts from the present virtual time, 100 + 50 = 150, so this action
        // still runs within the same advance().
        clock.schedule(0, [&] { seen.push_back(clock.nowMs()); });
    });
    clock.advance(1000);
    EXPECT_THAT(seen, ElementsAre(150, 150));
    // The nested sleep passes inside the advance and is not added to it: the end is 1000, not
    // 1050.
    EXPECT_EQ(clock.nowMs(), 1000);
    EXPECT_THAT(clock.sleeps(), ElementsAre(50));
}

TEST_F(ManualClockTest, HugeLimitsDoNotOverflowTime) {
    platform::Event event;
    // Time has to leave zero first: 0 + kForever would still fit, 1000 + kForever would not.
    clock.sleepMs(1000);
    clock.schedule(4000, [&] { event.set(); });
    EXPECT_TRUE(clock.waitFor(event, kForever));
    EXPECT_EQ(clock.nowMs(), 5000);
}

// Fixture for time that moves only through advance(). The clock is not installed, so the tests
// call it directly.
class ManualModeTest : public ::testing::Test {
  protected:
    platform::ManualClock clock{false};
};

TEST_F(ManualModeTest, WaiterBlocksUntilAnotherThreadAdvances) {
    auto event = std::make_shared<platform::Event>();
    auto result = std::async(std::launch::async, [&] { return clock.waitFor(*event, 1000); });
    // Time stands still until the test moves it.
    EXPECT_EQ(result.wait_for(50ms), std::future_status::timeout);
    clock.advance(999);
    EXPECT_EQ(result.wait_for(50ms), std::future_status::timeout);
    clock.advance(1);
    EXPECT_FALSE(result.get());
    EXPECT_EQ(clock.nowMs(), 1000);
}

TEST_F(ManualModeTest, WaiterWakesWhenAnotherThreadSetsTheEvent) {
    auto event = std::make_shared<platform::Event>();
    auto result = std::async(std::launch::async, [&] { return clock.waitFor(*event, 1000); });
    EXPECT_EQ(result.wait_for(20ms), std::future_status::timeout);
    event->set();
    EXPECT_TRUE(result.get());
    EXPECT_EQ(clock.nowMs(), 0);
}

TEST_F(ManualModeTest, ScheduledActionReleasesWaiterDuringAdvance) {
    auto event = std::make_shared<platform::Event>();
    auto result = std::async(std::launch::async, [&] { return clock.waitFor(*event, 5000); });
    clock.schedule(300, [event] { event->set(); });
    clock.advance(1000);
    // Holds whichever thread gets ahead: a waiter that starts after the advance finds the event
    // already set.
    EXPECT_TRUE(result.get());
}

TEST_F(ManualModeTest, SleeperBlocksUntilItsTimeComes) {
    auto slept = std::async(std::launch::async, [&] { clock.sleepMs(500); });
    EXPECT_EQ(slept.wait_for(20ms), std::future_status::timeout);
    clock.advance(499);
    EXPECT_EQ(slept.wait_for(20ms), std::future_status::timeout);
    clock.advance(1);
    slept.get();
    EXPECT_THAT(clock.sleeps(), ElementsAre(500));
}

TEST_F(ManualModeTest, EventMayBeDestroyedAsSoonAsItsWaitReturns) {
    // The waiter owns its event and drops it the moment its wait is over,
    // while the advancing thread is still waking waiters.
    for (int i = 0; i < 200; ++i) {
        std::atomic<platform::Event*> published{nullptr};
        std::thread waiter([&] {
            auto event = std::make_unique<platform::Event>();
            published.store(event.get());
            clock.waitFor(*event, 1);
        });
        while (published.load() == nullptr) std::this_thread::yield();
        platform::Event* event = published.load();
        // Delay 0 puts set() at the present moment, before the 1 ms limit can run out, so the
        // event still exists when the action uses it.
        clock.schedule(0, [event] { event->set(); });
        clock.advance(1);
        waiter.join();
    }
    EXPECT_THAT(clock.waits(), ::testing::SizeIs(200));
}

TEST(RealClockTest, ShortWaitsUseRealTime) {
    platform::RealClock clock;
    platform::Event event;

    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(clock.waitFor(event, 30));
    // Only lower bounds are checked, since a busy machine may take longer.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);

    start = std::chrono::steady_clock::now();
    clock.sleepMs(20);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 20ms);

    const std::int64_t before = clock.nowMs();
    clock.sleepMs(5);
    EXPECT_GE(clock.nowMs() - before, 5);

    event.set();
    // A limit of 0 just polls: the first call takes the signal, the second finds it gone.
    EXPECT_TRUE(clock.waitFor(event, 0));
    EXPECT_FALSE(clock.waitFor(event, 0));
}

TEST(RealClockTest, WaitEndsWhenAnotherThreadSetsTheEvent) {
    platform::RealClock clock;
    // The same early signal is tried with an ordinary limit and with one that would overflow if
    // added to the present time.
    for (const std::int64_t limit : {std::int64_t{10000}, kForever}) {
        auto event = std::make_shared<platform::Event>();
        std::thread setter([event] {
            std::this_thread::sleep_for(10ms);
            event->set();
        });
        EXPECT_TRUE(clock.waitFor(*event, limit)) << limit;
        setter.join();
    }
}

}  // namespace
