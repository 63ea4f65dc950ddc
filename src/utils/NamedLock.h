#pragma once

#include <string>

#include "platform/ThreadSafety.h"
#include "platform/Threads.h"

// A re-entrant lock with a label. The id only names the lock in logs and in
// code: nothing looks a lock up by it, so a lock works within this process.
class CAPABILITY("mutex") NamedLock {
  public:
    explicit NamedLock(std::wstring lockId);
    ~NamedLock();
    NamedLock(const NamedLock&) = delete;
    NamedLock& operator=(const NamedLock&) = delete;

    void enter() ACQUIRE();
    void leave() RELEASE();

    const std::wstring id;

  private:
    platform::RecursiveLock criticalSection;
};

// Holds a NamedLock for its own lifetime, also when an exception leaves the
// guarded scope. The lock's owner keeps the lock alive longer than any guard.
class SCOPED_CAPABILITY NamedLockGuard {
  public:
    explicit NamedLockGuard(NamedLock& lock) ACQUIRE(lock);
    ~NamedLockGuard() RELEASE();
    NamedLockGuard(const NamedLockGuard&) = delete;
    NamedLockGuard& operator=(const NamedLockGuard&) = delete;

  private:
    NamedLock* lock;
};
