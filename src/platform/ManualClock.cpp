#include "platform/ManualClock.h"

#include <algorithm>
#include <limits>
#include <thread>

namespace platform {

namespace {
// A limit added to a moment, saturating instead of overflowing.
std::int64_t deadlineAfter(std::int64_t now, std::int64_t ms) {
    if (ms <= 0) return now;
    return ms > std::numeric_limits<std::int64_t>::max() - now
               ? std::numeric_limits<std::int64_t>::max()
               : now + ms;
}
}  // namespace

ManualClock::ManualClock(bool autoAdvance) : autoAdvance_(autoAdvance) {}

ManualClock::~ManualClock() = default;

std::int64_t ManualClock::nowMs() {
    std::lock_guard lock(mutex_);
    return now_;
}

void ManualClock::schedule(std::int64_t delayMs, std::function<void()> action) {
    std::lock_guard lock(mutex_);
    actions_.emplace(std::make_pair(deadlineAfter(now_, delayMs), sequence_++), std::move(action));
}

std::vector<std::int64_t> ManualClock::sleeps() {
    std::lock_guard lock(mutex_);
    return sleeps_;
}

std::vector<std::int64_t> ManualClock::waits() {
    std::lock_guard lock(mutex_);
    return waits_;
}

std::size_t ManualClock::pendingActions() {
    std::lock_guard lock(mutex_);
    return actions_.size();
}

void ManualClock::advance(std::int64_t ms) {
    std::int64_t target;
    {
        std::lock_guard lock(mutex_);
        target = deadlineAfter(now_, ms);
    }
    advanceTo(target);
}

void ManualClock::advanceTo(std::int64_t target) {
    for (;;) {
        std::function<void()> action;
        {
            std::lock_guard lock(mutex_);
            auto next = actions_.begin();
            if (next == actions_.end() || next->first.first > target) {
                now_ = std::max(now_, target);
                break;
            }
            now_ = std::max(now_, next->first.first);
            action = std::move(next->second);
            actions_.erase(next);
        }
        wakeWaiters();
        // A delivered answer runs on a thread of its own, as the host's would.
        std::thread runner(std::move(action));
        runner.join();
    }
    wakeWaiters();
}

void ManualClock::wakeWaiters() {
    std::lock_guard pokeLock(pokeMutex_);
    std::vector<Event*> events;
    {
        std::lock_guard lock(mutex_);
        events = watched_;
    }
    timeChanged_.notify_all();
    for (Event* e : events) e->poke();
}

void ManualClock::watch(Event* event) {
    std::lock_guard lock(mutex_);
    watched_.push_back(event);
}

void ManualClock::unwatch(Event* event) {
    // Waits for a poke in progress, after which the waiter may free its event.
    std::lock_guard pokeLock(pokeMutex_);
    std::lock_guard lock(mutex_);
    auto it = std::find(watched_.begin(), watched_.end(), event);
    if (it != watched_.end()) watched_.erase(it);
}

void ManualClock::sleepMs(std::int64_t ms) {
    std::int64_t deadline;
    {
        std::lock_guard lock(mutex_);
        sleeps_.push_back(ms);
        deadline = deadlineAfter(now_, ms);
    }
    if (autoAdvance_) {
        advanceTo(deadline);
        return;
    }
    std::unique_lock lock(mutex_);
    timeChanged_.wait(lock, [&] { return now_ >= deadline; });
}

bool ManualClock::waitFor(Event& event, std::int64_t timeoutMs) {
    std::int64_t deadline;
    {
        std::lock_guard lock(mutex_);
        waits_.push_back(timeoutMs);
        deadline = deadlineAfter(now_, timeoutMs);
    }
    if (event.tryConsume()) return true;
    if (autoAdvance_) {
        for (;;) {
            std::int64_t step;
            {
                std::lock_guard lock(mutex_);
                auto next = actions_.begin();
                if (next == actions_.end() || next->first.first > deadline) break;
                step = next->first.first;
            }
            advanceTo(step);
            if (event.tryConsume()) return true;
        }
        advanceTo(deadline);
        return event.tryConsume();
    }
    watch(&event);
    bool got;
    {
        std::unique_lock lock(event.mutex_);
        event.cv_.wait(lock, [&] { return event.signalled_ || nowMs() >= deadline; });
        got = event.signalled_;
        event.signalled_ = false;
    }
    unwatch(&event);
    return got;
}

}  // namespace platform
