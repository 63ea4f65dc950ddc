#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/Clock.h"
#include "platform/ThreadSafety.h"

namespace platform {

// A re-entrant lock: the owning thread may enter again and must leave as
// often as it entered; other threads wait without a time-out.
class CAPABILITY("mutex") RecursiveLock {
  public:
    RecursiveLock() = default;
    RecursiveLock(const RecursiveLock&) = delete;
    RecursiveLock& operator=(const RecursiveLock&) = delete;

    void enter() ACQUIRE() { mutex_.lock(); }
    void leave() RELEASE() { mutex_.unlock(); }
    bool tryEnter() TRY_ACQUIRE(true) { return mutex_.try_lock(); }

  private:
    std::recursive_mutex mutex_;
};

// A thread that can be waited for with a limit and, when it does not end in
// time, left to finish on its own. It is never stopped from outside: a thread
// killed mid-call could leave a lock or the heap in a broken state.
class Thread {
  public:
    Thread() = default;
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the body on a new thread; false when no thread could be made or
    // one is already running.
    bool start(std::function<void()> body);
    // True from a successful start until the thread was joined or abandoned.
    bool running() const { return state_ != nullptr; }
    // Waits through the clock up to the limit for the body to return; joins
    // the thread and answers true when it did.
    bool waitForExit(std::int64_t timeoutMs);
    // Lets a running thread go: it finishes by itself and frees what it owns.
    void abandon();

  private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace platform
