#include "utils/NamedLock.h"

#include <utility>

NamedLock::NamedLock(std::wstring lockId) : id(std::move(lockId)) {}

NamedLock::~NamedLock() = default;

void NamedLock::enter() { criticalSection.enter(); }

void NamedLock::leave() { criticalSection.leave(); }

NamedLockGuard::NamedLockGuard(NamedLock& lock) : lock(&lock) { this->lock->enter(); }

NamedLockGuard::~NamedLockGuard() { lock->leave(); }
