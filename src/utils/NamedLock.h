#pragma once

#include <string>

#include "platform/ThreadSafety.h"
#include "platform/Threads.h"

// A re-entrant lock with a label. The id only names the lock in logs and in
// code: nothing looks a lock up by it, so a lock works within this process.
//
// Any thread may enter and leave. The thread that holds the lock may enter
// it again, from a called function, and must leave it as often as it
// entered. clang's thread-safety analysis knows no re-entrant capability: it
// checks the fields a NamedLock guards and the order it is taken in, but a
// second entry within one function is reported as an error and a nested
// entry through a call is not seen at all. Where the panel relies on
// re-entry, it is through calls.
class CAPABILITY("mutex") NamedLock {
  public:
    explicit NamedLock(std::wstring lockId);
    // The lock must not be held by any thread.
    ~NamedLock();
    NamedLock(const NamedLock&) = delete;
    NamedLock& operator=(const NamedLock&) = delete;

    // Blocks until the calling thread holds the lock; returns at once when
    // it holds it already. Cannot fail.
    void enter() ACQUIRE();
    // Undoes one enter; only the holding thread may call it.
    void leave() RELEASE();

    // The label, fixed at construction; safe to read from any thread.
    const std::wstring id;

  private:
    platform::RecursiveLock criticalSection;
};

// Holds a NamedLock for its own lifetime, also when an exception leaves the
// guarded scope. The lock's owner keeps the lock alive longer than any guard.
// A guard belongs to the thread that made it.
class SCOPED_CAPABILITY NamedLockGuard {
  public:
    explicit NamedLockGuard(NamedLock& lock) ACQUIRE(lock);
    ~NamedLockGuard() RELEASE();
    NamedLockGuard(const NamedLockGuard&) = delete;
    NamedLockGuard& operator=(const NamedLockGuard&) = delete;

  private:
    NamedLock* lock;
};
