#include "platform/Clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace platform {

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
