#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "UtilLogRecorder.h"
#include "platform/ManualClock.h"
#include "support/TestSeams.h"
#include "utils/QUIBEvents.h"

namespace {

// Installs a manual clock for one test and restores the real one.
class ManualClockScope {
  public:
    explicit ManualClockScope(bool autoAdvance = true) : clock(autoAdvance) {
        seams.setClock(&clock);
    }
    platform::ManualClock clock;
    test_support::TestSeams seams;
};

// The sign-in wait, 20 seconds, on a thread of its own that holds its own
// reference to the event.
class WaitOnAnotherThread {
  public:
    explicit WaitOnAnotherThread(QUIBEventPtr event)
        : thread_([this, waiting = std::move(event)] {
              result_.set_value(QUIBEvents::WaitforEvent(waiting, 20000));
          }) {}
    ~WaitOnAnotherThread() {
        if (thread_.joinable()) thread_.join();
    }
    // Joins the thread and answers what the wait returned.
    std::int32_t result() {
        thread_.join();
        return result_.get_future().get();
    }

  private:
    std::promise<std::int32_t> result_;
    std::thread thread_;
};

TEST(QUIBEventsTest, SignalledBeforeTheWaitReturnsAtOnceAndIsConsumed) {
    ManualClockScope time;
    auto event = QUIBEvents::CreateEvnt();
    ASSERT_NE(event, nullptr);
    QUIBEvents::SetEvnt(event);
    EXPECT_EQ(QUIBEvents::WaitforEvent(event, 20000), QUIBEvents::kEventSignalled);
    EXPECT_EQ(time.clock.nowMs(), 0);
    // Automatic reset: the one signal served the one wait.
    EXPECT_EQ(QUIBEvents::WaitforEvent(event, 20000), QUIBEvents::kEventTimedOut);
    EXPECT_EQ(QUIBEvents::DestroyEvent(event), 0);
}

TEST(QUIBEventsTest, TwentySecondsWithoutSignalTimeOutInVirtualTime) {
    ManualClockScope time;
    auto event = QUIBEvents::CreateEvnt();
    EXPECT_EQ(QUIBEvents::WaitforEvent(event, 20000), QUIBEvents::kEventTimedOut);
    EXPECT_EQ(time.clock.nowMs(), 20000);
    EXPECT_EQ(time.clock.waits(), std::vector<std::int64_t>{20000});
    QUIBEvents::DestroyEvent(event);
}

TEST(QUIBEventsTest, NewEventIsNotSignalled) {
    ManualClockScope time;
    auto event = QUIBEvents::CreateEvnt();
    EXPECT_EQ(QUIBEvents::WaitforEvent(event, 0), QUIBEvents::kEventTimedOut);
    QUIBEvents::DestroyEvent(event);
}

TEST(QUIBEventsTest, SetFromScheduledDeliveryEndsTheWait) {
    ManualClockScope time;
    auto event = QUIBEvents::CreateEvnt();
    // The setter owns its own reference, as the thread delivering sign-in does.
    time.clock.schedule(3000, [setter = event] { QUIBEvents::SetEvnt(setter); });
    EXPECT_EQ(QUIBEvents::WaitforEvent(event, 20000), QUIBEvents::kEventSignalled);
    EXPECT_EQ(time.clock.nowMs(), 3000);
    QUIBEvents::DestroyEvent(event);
}

TEST(QUIBEventsTest, AnotherThreadWakesARealWait) {
    auto event = QUIBEvents::CreateEvnt();
    WaitOnAnotherThread waiter(event);
    std::thread setter([setting = event] { QUIBEvents::SetEvnt(setting); });
    setter.join();
    EXPECT_EQ(waiter.result(), QUIBEvents::kEventSignalled);
    QUIBEvents::DestroyEvent(event);
}

TEST(QUIBEventsTest, ManualTimeWaiterIsWokenByAnotherThread) {
    ManualClockScope time(/*autoAdvance=*/false);
    auto event = QUIBEvents::CreateEvnt();
    WaitOnAnotherThread waiter(event);
    // Time never moves here, so only the set can end the wait.
    while (time.clock.waits().empty()) std::this_thread::yield();
    QUIBEvents::SetEvnt(event);
    EXPECT_EQ(waiter.result(), QUIBEvents::kEventSignalled);
    EXPECT_EQ(time.clock.nowMs(), 0);
    QUIBEvents::DestroyEvent(event);
}

TEST(QUIBEventsTest, DestroyWhileAnotherThreadWaitsIsSafe) {
    ManualClockScope time(/*autoAdvance=*/false);
    QUIBEventPtr event = QUIBEvents::CreateEvnt();
    WaitOnAnotherThread waiter(event);
    while (time.clock.waits().empty()) std::this_thread::yield();
    // Sign-out tears the event down while the sign-in wait still runs.
    EXPECT_EQ(QUIBEvents::DestroyEvent(event), 0);
    event.reset();
    time.clock.advance(20000);
    EXPECT_EQ(waiter.result(), QUIBEvents::kEventTimedOut);
}

TEST(QUIBEventsTest, DestroyedEventCanNoLongerBeWaitedOnOrSet) {
    ManualClockScope time;
    auto event = QUIBEvents::CreateEvnt();
    auto otherHolder = event;
    ASSERT_EQ(QUIBEvents::DestroyEvent(event), 0);
    QUIBEvents::SetEvnt(otherHolder);
    EXPECT_EQ(QUIBEvents::WaitforEvent(otherHolder, 1000), QUIBEvents::kEventWaitFailed);
    EXPECT_EQ(time.clock.nowMs(), 0);
}

TEST(QUIBEventsTest, NullEventsAreLoggedAndRefused) {
    UtilLogRecorder log;
    const QUIBEventPtr none;
    const std::int32_t waited = QUIBEvents::WaitforEvent(none, 20000);
    EXPECT_NE(waited, QUIBEvents::kEventSignalled);
    EXPECT_NE(waited, QUIBEvents::kEventTimedOut);
    QUIBEvents::SetEvnt(none);
    EXPECT_EQ(QUIBEvents::DestroyEvent(none), -1);

    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 3u);
    const wchar_t* texts[] = {L"NULL QUIB_Event_t object passed in WaitforEvent ",
                              L"NULL QUIB_Event_t object passed in SetEvnt ",
                              L"NULL QUIB_Event_t object passed in DestroyEvent "};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[i].level, kLogSevere);
        EXPECT_EQ(lines[i].component, L"QUIBEvents");
        EXPECT_EQ(lines[i].text, texts[i]);
    }
}

}  // namespace
