#include "platform/Clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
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

// Notifying under the lock: a waiter that sees the change may free the event
// as soon as it returns, so nothing may touch it after the lock is released.
void Event::set() {
    std::lock_guard lock(mutex_);
    signalled_ = true;
    cv_.notify_all();
}

void Event::reset() {
    std::lock_guard lock(mutex_);
    signalled_ = false;
}

bool Event::tryConsume() {
    std::lock_guard lock(mutex_);
    const bool was = signalled_;
    signalled_ = false;
    return was;
}

bool Event::waitReal(std::int64_t timeoutMs) {
    using namespace std::chrono;
    // Waits in bounded steps: the standard library's timed wait overflows on
    // limits near the largest duration and then returns at once.
    constexpr std::int64_t kStepMs = 3600 * 1000;
    const auto start = steady_clock::now();
    std::unique_lock lock(mutex_);
    for (;;) {
        const std::int64_t elapsed =
            duration_cast<milliseconds>(steady_clock::now() - start).count();
        const std::int64_t remaining = timeoutMs - elapsed;
        if (signalled_ || remaining <= 0) break;
        cv_.wait_for(lock, milliseconds(std::min(remaining, kStepMs)),
                     [this] { return signalled_; });
    }
    const bool got = signalled_;
    signalled_ = false;
    return got;
}

void Event::poke() {
    std::lock_guard lock(mutex_);
    ++pokes_;
    cv_.notify_all();
}

std::int64_t RealClock::nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void RealClock::sleepMs(std::int64_t ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool RealClock::waitFor(Event& event, std::int64_t timeoutMs) { return event.waitReal(timeoutMs); }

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

namespace {
RealClock& realClock() {
    static RealClock instance;
    return instance;
}
std::atomic<Clock*> installedClock{nullptr};
}  // namespace

Clock& clock() {
    Clock* c = installedClock.load(std::memory_order_acquire);
    return c ? *c : realClock();
}

void setClock(Clock* c) { installedClock.store(c, std::memory_order_release); }

}  // namespace platform
