#pragma once

// Lock annotations for clang's thread-safety analysis (-Wthread-safety), and
// the lock types that carry them. Other compilers see plain locks.
//
// The analysis has no notion of a re-entrant lock: it reports a function
// that takes a lock it already holds in the same scope. Across calls it does
// not look, so nested entries through called functions, which the re-entrant
// locks exist for, pass unchecked.

#include <mutex>

#if defined(__clang__)
#define QB_TSA(x) __attribute__((x))
#else
#define QB_TSA(x)
#endif

#define CAPABILITY(x) QB_TSA(capability(x))
#define SCOPED_CAPABILITY QB_TSA(scoped_lockable)
#define GUARDED_BY(x) QB_TSA(guarded_by(x))
#define PT_GUARDED_BY(x) QB_TSA(pt_guarded_by(x))
#define ACQUIRED_AFTER(...) QB_TSA(acquired_after(__VA_ARGS__))
#define ACQUIRED_BEFORE(...) QB_TSA(acquired_before(__VA_ARGS__))
#define REQUIRES(...) QB_TSA(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) QB_TSA(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) QB_TSA(acquire_capability(__VA_ARGS__))
#define RELEASE(...) QB_TSA(release_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) QB_TSA(try_acquire_capability(__VA_ARGS__))
#define NO_THREAD_SAFETY_ANALYSIS QB_TSA(no_thread_safety_analysis)

namespace platform {

// std::mutex with annotations. BasicLockable, so std::unique_lock and
// condition variables still take it where the analysis need not follow.
class CAPABILITY("mutex") Mutex {
  public:
    void lock() ACQUIRE() { mutex_.lock(); }
    void unlock() RELEASE() { mutex_.unlock(); }
    bool try_lock() TRY_ACQUIRE(true) { return mutex_.try_lock(); }

  private:
    std::mutex mutex_;
};

// std::recursive_mutex with annotations (see the note on re-entry above).
class CAPABILITY("mutex") ReentrantMutex {
  public:
    void lock() ACQUIRE() { mutex_.lock(); }
    void unlock() RELEASE() { mutex_.unlock(); }
    bool try_lock() TRY_ACQUIRE(true) { return mutex_.try_lock(); }

  private:
    std::recursive_mutex mutex_;
};

// Holds a lock for its own lifetime; the checked counterpart of
// std::lock_guard.
template <typename Lock>
class SCOPED_CAPABILITY LockGuard {
  public:
    explicit LockGuard(Lock& lock) ACQUIRE(lock) : lock_(lock) { lock_.lock(); }
    ~LockGuard() RELEASE() { lock_.unlock(); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

  private:
    Lock& lock_;
};

// A capability without a lock of its own. It stands, for the analysis, for
// state inside a member object that the owner guards with one of its own
// locks: the analysis cannot see that a member's "guard" is the owner's lock,
// so the owner's guard claims the role beside the lock.
class CAPABILITY("role") LockRole {};

// Claims a role for its own lifetime where no lock is needed: an owner that
// keeps the object to one thread (a test, a copy of its own).
class SCOPED_CAPABILITY RoleGuard {
  public:
    explicit RoleGuard([[maybe_unused]] LockRole& role) ACQUIRE(role) {}
    ~RoleGuard() RELEASE() {}
    RoleGuard(const RoleGuard&) = delete;
    RoleGuard& operator=(const RoleGuard&) = delete;
};

}  // namespace platform
