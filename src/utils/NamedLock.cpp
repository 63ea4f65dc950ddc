#include "utils/NamedLock.h"

#include <utility>

NamedLock::NamedLock(std::wstring lockId) : id(std::move(lockId)) {}

NamedLock::~NamedLock() = default;

// The named lock is the capability callers hold; the section inside it is
// its implementation.
void NamedLock::enter() NO_THREAD_SAFETY_ANALYSIS { criticalSection.enter(); }

void NamedLock::leave() NO_THREAD_SAFETY_ANALYSIS { criticalSection.leave(); }

NamedLockGuard::NamedLockGuard(NamedLock& lock) : lock(&lock) { this->lock->enter(); }

NamedLockGuard::~NamedLockGuard() { lock->leave(); }
