#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/ThreadSafety.h"
#include "utils/QUIBEvents.h"

// One sign-in as the two threads that finish it see it: the sync engine's
// first grant, which starts the work after sign-in, and the container's
// "SignInComplete", which the grant may have to wait for. They arrive in
// either order, on different host threads, and a sign-out may come between.
//
// Each sign-out starts a new generation; a grant remembers the generation it
// began in, so a wait that outlives its user knows it.
//
// Threads: every operation may be called from any thread. The lock is a leaf:
// nothing else of the module is taken while it is held, and no operation
// holds it across the wait.
class SignInSession {
  public:
    SignInSession() = default;
    // Destroys the event of a wait, if one is kept.
    ~SignInSession();
    SignInSession(const SignInSession&) = delete;
    SignInSession& operator=(const SignInSession&) = delete;

    // How a wait for "SignInComplete" ended.
    enum class Wait {
        kAlreadyComplete,  // it had arrived: no wait
        kSignalled,        // it arrived during the wait
        kTimedOut,         // it did not arrive in time
        kOther,            // the wait failed, or no event could be made
        kSignedOut,        // the user signed out before or during the wait
    };

    // The grant: the first call of a sign-in claims the work after it and
    // returns the generation it belongs to; later calls, until end(), return
    // nothing.
    std::optional<std::uint64_t> begin();
    // "SignInComplete": marks the sign-in complete and wakes a wait on it
    // (setting no event when none is kept, which the event layer logs).
    void complete();
    // Waits for complete() for at most timeoutMs through the installed clock,
    // unless it came already or the generation is over. Before a wait starts,
    // announce runs under the lock, so that complete() cannot fall between
    // the test and the wait; it must take no lock of the module. The event of
    // the wait replaces the previous one and is kept until the next wait or
    // end().
    Wait waitForCompletion(std::uint64_t generation, std::int64_t timeoutMs,
                           const std::function<void()>& announce);
    // A sign-out starts: a sign-in waiting or working learns that its user
    // is leaving.
    void leave();
    // Sign-out done: a new generation, no grant claimed, no event (a wait
    // still on it is woken and sees the sign-out), not complete.
    void end();

    bool isComplete() const;
    // Read without the lock: callers that hold other locks may ask.
    bool isGrantHandled() const { return grantHandled_; }
    // True while the event of a wait is kept.
    bool holdsEvent() const;

  private:
    // Wakes a wait still on the event, then frees it.
    void releaseEventLocked() REQUIRES(lock_);

    mutable platform::Mutex lock_;
    // Written under lock_ (the claim and the generation go together).
    std::atomic<bool> grantHandled_{false};
    bool complete_ GUARDED_BY(lock_) = false;
    // Shared with the thread that waits on it, so neither frees it under the
    // other.
    QUIBEventPtr event_ GUARDED_BY(lock_);
    // Counts sign-outs.
    std::uint64_t generation_ GUARDED_BY(lock_) = 0;
};
