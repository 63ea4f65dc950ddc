/*
 * Counts unanswered job destroys per cloud and lets threads sleep until none is left and the
 * caller's own condition holds. An answer lowers its cloud's count and sets the waiters' events;
 * each waiter then looks again through settled. mutex_ is not held during the sleep.
 */
#include "panel/PendingJobDestroys.h"

#include <algorithm>

void PendingJobDestroys::sent(const std::wstring& cloudId) {
    platform::LockGuard lock(mutex_);
    ++unanswered_[cloudId];
}

void PendingJobDestroys::answered(const std::wstring& cloudId) {
    std::vector<std::shared_ptr<platform::Event>> waiters;
    {
        platform::LockGuard lock(mutex_);
        auto it = unanswered_.find(cloudId);
        // Two destroys for one cloud need two answers: the count goes from 2 to 1, then reaches 0
        // and the entry goes. An answer without an entry still wakes the waiters.
        if (it != unanswered_.end() && --it->second <= 0) unanswered_.erase(it);
        waiters = waiters_;
    }
    for (const auto& waiter : waiters) waiter->set();
}

void PendingJobDestroys::forget() {
    platform::LockGuard lock(mutex_);
    unanswered_.clear();
}

bool PendingJobDestroys::settled(const std::function<bool()>& ready) {
    platform::LockGuard lock(mutex_);
    return unanswered_.empty() && ready();
}

bool PendingJobDestroys::waitForAnswers(const std::function<bool()>& ready,
                                        std::int64_t timeoutMs) {
    platform::Clock& clock = platform::clock();
    const std::int64_t deadline = clock.nowMs() + timeoutMs;
    // Registered before the first look, so an answer that comes between a
    // look and the wait still wakes it.
    const auto event = std::make_shared<platform::Event>();
    {
        platform::LockGuard lock(mutex_);
        waiters_.push_back(event);
    }
    bool done = settled(ready);
    // A timeout of 0 skips the loop, leaving the single look above.
    for (std::int64_t left = deadline - clock.nowMs(); !done && left > 0;
         left = deadline - clock.nowMs()) {
        clock.waitFor(*event, left);
        done = settled(ready);
    }
    platform::LockGuard lock(mutex_);
    waiters_.erase(std::find(waiters_.begin(), waiters_.end(), event));
    if (!done) unanswered_.clear();
    return done;
}
