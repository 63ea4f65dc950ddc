#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "panel/SignInSession.h"
#include "platform/Clock.h"
#include "platform/ManualClock.h"

namespace {

class SignInSessionTest : public testing::Test {
  protected:
    void SetUp() override { platform::setClock(&clock); }
    void TearDown() override { platform::setClock(nullptr); }

    platform::ManualClock clock{true};
    SignInSession session;
};

TEST_F(SignInSessionTest, OnlyTheFirstGrantOfASignInClaimsTheWork) {
    const std::optional<std::uint64_t> first = session.begin();
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(session.isGrantHandled());
    EXPECT_FALSE(session.begin().has_value());

    session.end();
    EXPECT_FALSE(session.isGrantHandled());
    const std::optional<std::uint64_t> next = session.begin();
    ASSERT_TRUE(next.has_value());
    EXPECT_NE(*next, *first);
}

struct WaitCase {
    const char* name;
    // Runs after the grant and before the wait; may schedule on the clock.
    std::function<void(SignInSession&, platform::ManualClock&)> before;
    SignInSession::Wait expected;
    std::vector<std::int64_t> clockWaits;
    bool announced;
};

TEST_F(SignInSessionTest, WaitEndsAsTheOtherThreadsDecide) {
    using Wait = SignInSession::Wait;
    const std::vector<WaitCase> cases = {
        {"complete first",
         [](SignInSession& s, platform::ManualClock&) { s.complete(); },
         Wait::kAlreadyComplete,
         {},
         false},
        {"complete during the wait",
         [](SignInSession& s, platform::ManualClock& c) {
             c.schedule(5000, [&s] { s.complete(); });
         },
         Wait::kSignalled,
         {20000},
         true},
        {"never complete",
         [](SignInSession&, platform::ManualClock&) {},
         Wait::kTimedOut,
         {20000},
         true},
        {"sign-out started first",
         [](SignInSession& s, platform::ManualClock&) { s.leave(); },
         Wait::kSignedOut,
         {},
         false},
        {"signed out during the wait",
         [](SignInSession& s, platform::ManualClock& c) { c.schedule(3000, [&s] { s.end(); }); },
         Wait::kSignedOut,
         {20000},
         true},
    };
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(c.name);
        platform::ManualClock caseClock{true};
        platform::setClock(&caseClock);
        SignInSession s;
        const std::optional<std::uint64_t> generation = s.begin();
        ASSERT_TRUE(generation.has_value());
        c.before(s, caseClock);
        bool announced = false;
        EXPECT_EQ(s.waitForCompletion(*generation, 20000, [&] { announced = true; }), c.expected);
        EXPECT_EQ(caseClock.waits(), c.clockWaits);
        EXPECT_EQ(announced, c.announced);
        platform::setClock(&clock);
    }
}

TEST_F(SignInSessionTest, EndForgetsTheCompletionAndTheEventOfAWait) {
    const std::uint64_t generation = *session.begin();
    EXPECT_EQ(session.waitForCompletion(generation, 100, nullptr), SignInSession::Wait::kTimedOut);
    EXPECT_TRUE(session.holdsEvent());
    session.complete();
    EXPECT_TRUE(session.isComplete());

    session.end();
    EXPECT_FALSE(session.isComplete());
    EXPECT_FALSE(session.holdsEvent());
    // The next sign-in waits again for its own completion.
    const std::uint64_t next = *session.begin();
    EXPECT_EQ(session.waitForCompletion(next, 100, nullptr), SignInSession::Wait::kTimedOut);
}

}  // namespace
