#pragma once

// Built into the test library only: the shipped module runs on real time.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "platform/Clock.h"

namespace platform {

// Virtual time for tests. In automatic mode a sleeper or waiter moves time
// forward itself (to its deadline, or to the next scheduled action); in
// manual mode it blocks until a test thread calls advance(). Scheduled
// actions run on a thread of their own, as a host thread would deliver them,
// and time moves on only after the action has returned.
class ManualClock final : public Clock {
  public:
    explicit ManualClock(bool autoAdvance = true);
    ~ManualClock() override;

    std::int64_t nowMs() override;
    void sleepMs(std::int64_t ms) override;
    bool waitFor(Event& event, std::int64_t timeoutMs) override;

    // Runs the action when virtual time reaches nowMs() + delayMs.
    void schedule(std::int64_t delayMs, std::function<void()> action);
    // Moves time forward, running the actions that fall due on the way.
    void advance(std::int64_t ms);
    // Sleeps and timed waits seen so far (duration asked for, in order).
    std::vector<std::int64_t> sleeps();
    std::vector<std::int64_t> waits();
    std::size_t pendingActions();

  private:
    void advanceTo(std::int64_t target);
    void watch(Event* event);
    void unwatch(Event* event);
    void wakeWaiters();

    const bool autoAdvance_;
    std::mutex mutex_;
    std::condition_variable timeChanged_;
    std::mutex pokeMutex_;  // held while watched events are poked
    std::int64_t now_ = 0;
    std::uint64_t sequence_ = 0;
    std::multimap<std::pair<std::int64_t, std::uint64_t>, std::function<void()>> actions_;
    std::vector<std::int64_t> sleeps_;
    std::vector<std::int64_t> waits_;
    std::vector<Event*> watched_;
};

}  // namespace platform
