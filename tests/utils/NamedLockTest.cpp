#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/ThreadSafety.h"
#include "utils/NamedLock.h"

namespace {

TEST(NamedLockTest, KeepsItsId) {
    NamedLock lock(L"WEXO.FILES.BL.DB.LOCK.ID");
    EXPECT_EQ(lock.id, L"WEXO.FILES.BL.DB.LOCK.ID");
}

// Unchecked: a second entry on the same thread is what this proves works, and
// the analysis, which knows no re-entrant lock, reports it as a double acquire.
void enterTwice(NamedLock& lock) NO_THREAD_SAFETY_ANALYSIS {
    NamedLockGuard outer(lock);
    NamedLockGuard inner(lock);  // would deadlock on a plain mutex
}

TEST(NamedLockTest, SameThreadMayEnterTwice) {
    NamedLock lock(L"reentrant");
    enterTwice(lock);
    SUCCEED();
}

// True once another thread has taken and left the lock (hangs while it is held).
bool otherThreadCanEnter(NamedLock& lock) {
    bool entered = false;
    std::thread other([&] {
        NamedLockGuard guard(lock);
        entered = true;
    });
    other.join();
    return entered;
}

// Unchecked for the same reason as enterTwice: it holds two entries at once.
void otherThreadWaitsUntilEveryEntryIsLeft() NO_THREAD_SAFETY_ANALYSIS {
    NamedLock lock(L"shared");
    std::atomic<bool> otherInside{false};
    std::promise<void> otherStarted;
    std::thread other;
    {
        NamedLockGuard outer(lock);
        {
            NamedLockGuard inner(lock);
            other = std::thread([&] {
                otherStarted.set_value();
                NamedLockGuard guard(lock);
                otherInside = true;
            });
            otherStarted.get_future().wait();
        }
        // Leaving the inner entry alone must not let the other thread in.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(otherInside.load());
    }
    other.join();
    EXPECT_TRUE(otherInside.load());
    EXPECT_TRUE(otherThreadCanEnter(lock));
}

TEST(NamedLockTest, OtherThreadWaitsUntilEveryEntryIsLeft) {
    otherThreadWaitsUntilEveryEntryIsLeft();
}

TEST(NamedLockTest, GuardLeavesWhenAnExceptionEndsTheScope) {
    NamedLock lock(L"throwing");
    try {
        NamedLockGuard guard(lock);
        throw std::runtime_error("boom");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(otherThreadCanEnter(lock));
}

TEST(NamedLockTest, SerialisesUpdatesFromManyThreads) {
    NamedLock lock(L"counter");
    long counter = 0;  // plain on purpose: the lock alone protects it
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Unchecked: each update enters twice, which the analysis reports
        // (see enterTwice).
        threads.emplace_back([&]() NO_THREAD_SAFETY_ANALYSIS {
            for (int i = 0; i < 2000; ++i) {
                NamedLockGuard guard(lock);
                NamedLockGuard again(lock);
                ++counter;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 8000);
}

}  // namespace
