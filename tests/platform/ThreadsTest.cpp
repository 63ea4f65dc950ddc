#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "platform/ManualClock.h"
#include "platform/ThreadSafety.h"
#include "platform/Threads.h"
#include "support/TestSeams.h"

namespace {

TEST(ThreadsTest, WaitForExitJoinsAThreadThatEnded) {
    platform::Thread thread;
    std::atomic<bool> ran{false};
    ASSERT_TRUE(thread.start([&] { ran = true; }));
    EXPECT_TRUE(thread.running());
    EXPECT_FALSE(thread.start([] {}));  // one body at a time
    EXPECT_TRUE(thread.waitForExit(60000));
    EXPECT_FALSE(thread.running());
    EXPECT_TRUE(ran.load());
}

TEST(ThreadsTest, ThreadThatOverrunsIsAbandonedNotStopped) {
    platform::ManualClock clock;  // the limit passes at once in virtual time
    test_support::TestSeams seams;
    seams.setClock(&clock);
    std::promise<void> release;
    auto released = release.get_future().share();
    std::promise<void> finished;
    auto done = finished.get_future();

    platform::Thread thread;
    ASSERT_TRUE(thread.start([released, &finished] {
        released.wait();
        finished.set_value();
    }));
    EXPECT_FALSE(thread.waitForExit(1000));
    EXPECT_EQ(clock.nowMs(), 1000);
    thread.abandon();
    seams.reset();
    EXPECT_FALSE(thread.running());

    // The body still runs to its end.
    release.set_value();
    done.wait();
}

// Unchecked: the second entry on the same thread is what this proves works,
// and the analysis, which knows no re-entrant lock, cannot count two entries.
void enterTwiceAndLeaveTwice(platform::RecursiveLock& lock) NO_THREAD_SAFETY_ANALYSIS {
    lock.enter();
    EXPECT_TRUE(lock.tryEnter());
    lock.leave();
    lock.leave();
}

TEST(ThreadsTest, RecursiveLockIsReentrant) {
    platform::RecursiveLock lock;
    enterTwiceAndLeaveTwice(lock);
    std::atomic<bool> otherGot{false};
    std::thread other([&] {
        if (lock.tryEnter()) {
            otherGot = true;
            lock.leave();
        }
    });
    other.join();
    EXPECT_TRUE(otherGot.load());
}

}  // namespace
