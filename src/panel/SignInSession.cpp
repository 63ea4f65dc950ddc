#include "panel/SignInSession.h"

SignInSession::~SignInSession() {
    platform::LockGuard lock(lock_);
    if (event_) {
        QUIBEvents::DestroyEvent(event_);
        event_.reset();
    }
}

std::optional<std::uint64_t> SignInSession::begin() {
    platform::LockGuard lock(lock_);
    // Two grants on two threads: only the first claims the work.
    if (grantHandled_.exchange(true)) return std::nullopt;
    return generation_;
}

void SignInSession::complete() {
    QUIBEventPtr event;
    {
        platform::LockGuard lock(lock_);
        complete_ = true;
        event = event_;
    }
    QUIBEvents::SetEvnt(event);
}

SignInSession::Wait SignInSession::waitForCompletion(std::uint64_t generation,
                                                     std::int64_t timeoutMs,
                                                     const std::function<void()>& announce) {
    QUIBEventPtr event;
    {
        // complete() takes this lock to set the flag and read the event, so
        // it either sees the event made here or set the flag before the test
        // below; it cannot fall between the two.
        platform::LockGuard lock(lock_);
        if (generation != generation_) return Wait::kSignedOut;
        if (complete_) return Wait::kAlreadyComplete;
        if (announce) announce();
        releaseEventLocked();
        event_ = QUIBEvents::CreateEvnt();
        event = event_;
    }

    // The wait holds its own reference: a sign-out that destroys the event
    // meanwhile wakes it instead of freeing it under it.
    const std::int32_t outcome = QUIBEvents::WaitforEvent(event, timeoutMs);
    {
        platform::LockGuard lock(lock_);
        if (generation != generation_) return Wait::kSignedOut;
    }
    if (outcome == QUIBEvents::kEventSignalled) return Wait::kSignalled;
    if (outcome == QUIBEvents::kEventTimedOut) return Wait::kTimedOut;
    return Wait::kOther;
}

void SignInSession::leave() {
    platform::LockGuard lock(lock_);
    ++generation_;
}

void SignInSession::end() {
    platform::LockGuard lock(lock_);
    ++generation_;
    grantHandled_ = false;
    releaseEventLocked();
    complete_ = false;
}

bool SignInSession::isComplete() const {
    platform::LockGuard lock(lock_);
    return complete_;
}

bool SignInSession::holdsEvent() const {
    platform::LockGuard lock(lock_);
    return event_ != nullptr;
}

void SignInSession::releaseEventLocked() {
    if (!event_) return;
    // Wakes a wait still running on it; that wait then sees the sign-out.
    QUIBEvents::SetEvnt(event_);
    QUIBEvents::DestroyEvent(event_);
    event_.reset();
}
