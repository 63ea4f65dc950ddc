#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "SignInTestSupport.h"
#include "platform/ThreadSafety.h"

namespace {

using namespace signin_test;

constexpr const wchar_t* kWaitLog =
    L"SigninComplete is not executed yet hence waiting for the event..";
constexpr const wchar_t* kSignalledLog =
    L"SignInComplete executed sucessfully. Start performing task";
constexpr const wchar_t* kTimedOutLog =
    L"Wait for SignInComplete timedout... Start performing task";

class SignInTestF : public SignInTest {};

TEST_F(SignInTestF, GrantBeforeSignInCompleteWaitsUntilItArrives) {
    receiveUserContext();
    clock().schedule(5000, [this] { container(L"SignInComplete"); });

    auto grant = engine(L"sync.out.response.auth.grant", authAnswer(L"success", L"bucket-9"));

    EXPECT_EQ(grant.reply, L"Success");
    EXPECT_EQ(clock().waits(), std::vector<std::int64_t>{20000});
    EXPECT_EQ(clock().nowMs(), 5000);
    auto waiting = findLog(kWaitLog);
    ASSERT_TRUE(waiting.has_value());
    EXPECT_EQ(waiting->component, L"TqePrivate");
    EXPECT_EQ(waiting->level, 30);
    EXPECT_TRUE(hasLog(kSignalledLog));
    EXPECT_FALSE(hasLog(kTimedOutLog));
    EXPECT_EQ(workRuns(), 1u);
    EXPECT_TRUE(processor().isSignedIn);
    EXPECT_TRUE(processor().isBrindleReady);
    PanelStateGuard lock(processor());
    EXPECT_EQ(processor().bucketId, L"bucket-9");
    EXPECT_EQ(processor().userProfile.userId, L"user-1");
}

TEST_F(SignInTestF, GrantWhoseSignInNeverCompletesGoesOnAfterTwentySeconds) {
    receiveUserContext();

    engine(L"sync.out.response.auth.grant", authAnswer(L"success"));

    EXPECT_EQ(clock().nowMs(), 20000);
    auto timedOut = findLog(kTimedOutLog);
    ASSERT_TRUE(timedOut.has_value());
    EXPECT_EQ(timedOut->level, 40);
    EXPECT_FALSE(hasLog(kSignalledLog));
    EXPECT_EQ(workRuns(), 1u);
    EXPECT_TRUE(processor().isSignedIn);
}

TEST_F(SignInTestF, GrantAfterSignInCompleteDoesNotWait) {
    receiveUserContext();
    container(L"SignInComplete");
    EXPECT_TRUE(processor().signInSession.isComplete());

    engine(L"sync.out.response.auth.grant", authAnswer(L"success"));

    EXPECT_TRUE(clock().waits().empty());
    EXPECT_FALSE(hasLog(kWaitLog));
    EXPECT_EQ(workRuns(), 1u);
    EXPECT_TRUE(processor().isSignedIn);
}

TEST_F(SignInTestF, SecondGrantOnlyRefreshesTheBucketAndTheAuthorisation) {
    receiveUserContext();
    signIn(L"bucket-1");
    engine(L"sync.out.response.auth.invalidate", authAnswer(L"success"));
    EXPECT_FALSE(processor().isBrindleReady);

    auto again = engine(L"sync.out.response.auth.update", authAnswer(L"success", L"bucket-2"));

    EXPECT_EQ(again.reply, L"Success");
    EXPECT_TRUE(processor().isBrindleReady);
    EXPECT_EQ(workRuns(), 1u);
    PanelStateGuard lock(processor());
    EXPECT_EQ(processor().bucketId, L"bucket-2");
}

TEST_F(SignInTestF, GrantThatIsNotSuccessStillStartsTheWorkOnce) {
    receiveUserContext();
    container(L"SignInComplete");

    engine(L"sync.out.response.auth.grant", authAnswer(L"failure"));

    EXPECT_FALSE(processor().isBrindleReady);
    EXPECT_EQ(workRuns(), 1u);
}

TEST_F(SignInTestF, TwoGrantsOnTwoThreadsRunTheWorkOnce) {
    receiveUserContext();
    container(L"SignInComplete");

    auto results = hub_->deliverConcurrently(
        {fromEngine(L"sync.out.response.auth.grant", authAnswer(L"success")),
         fromEngine(L"sync.out.response.auth.update", authAnswer(L"success"))});

    for (const auto& r : results) EXPECT_EQ(r.reply, L"Success");
    EXPECT_EQ(workRuns(), 1u);
}

TEST_F(SignInTestF, StoredPublicActiveCloudBecomesThePublicCloudId) {
    preferences->set(kFilesApp, L"activeCloudId", L"public");
    receiveUserContext();

    signIn();

    EXPECT_EQ(preferences->get(kFilesApp, L"activeCloudId"), std::wstring(kPublicId));
}

TEST_F(SignInTestF, AuthAnswersAreLoggedWithoutTheirTokens) {
    receiveUserContext();
    signIn(L"bucket-7");
    engine(L"sync.out.response.auth.invalidate", authAnswer(L"success"));
    engine(L"sync.out.broadcast.auth.failed", authAnswer(L"success"));

    for (const hub::LogLine& line : hub_->logs()) {
        EXPECT_EQ(line.text.find(L"tok-SECRET-123"), std::wstring::npos) << hub_->describe(line);
    }
    auto grant = findLog(L"Recieved AuthGrantResponseFromSyncCore from Brindle:");
    ASSERT_TRUE(grant.has_value());
    EXPECT_NE(grant->text.find(L"success"), std::wstring::npos);
    EXPECT_NE(grant->text.find(L"bucket-7"), std::wstring::npos);
    EXPECT_TRUE(hasLog(L"Recieved AuthInvalidateResponseFromSyncCore from Brindle:"));
}

TEST_F(SignInTestF, AuthAnswersThatAreNotXmlFailAndChangeNothing) {
    for (const wchar_t* name :
         {L"sync.out.response.auth.grant", L"sync.out.response.auth.invalidate"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
        EXPECT_EQ(engine(name, L"not <xml").reply, L"Failure");
    }
    EXPECT_FALSE(processor().signInSession.isGrantHandled());
    EXPECT_EQ(workRuns(), 0u);
}

TEST_F(SignInTestF, InvalidationClearsTheAuthorisationOnlyOnSuccess) {
    receiveUserContext();
    signIn();
    engine(L"sync.out.response.auth.invalidate", authAnswer(L"failure"));
    EXPECT_TRUE(processor().isBrindleReady);
    engine(L"sync.out.broadcast.auth.failed", authAnswer(L"success"));
    EXPECT_FALSE(processor().isBrindleReady);
}

TEST_F(SignInTestF, EmptyUserProfileShowsTheGlobalErrorAndLeavesThePanelSignedOut) {
    hub_->clearScript();
    hub_->replyTo(L"Applet", L"K4Container_BL", L"GetUserProfileXml", L"");
    receiveUserContext();

    signIn();

    EXPECT_TRUE(hasLog(L"User profile is empty"));
    EXPECT_FALSE(processor().isSignedIn);
    EXPECT_TRUE(processor().isGlobalErrorScreenShown);
    auto event = findSent(L"wexo.analytics.gqn.sendEvent");
    ASSERT_TRUE(event.has_value());
    EXPECT_NE(event->record.payload.find(L"WEXO_FILES_GLOBAL_ERROR_SCREEN"), std::wstring::npos);
    // The UI has not started, so the container is asked to start it.
    EXPECT_TRUE(findSent(L"LaunchUIIfNotRunning").has_value());
    EXPECT_FALSE(hasLog(L"We are doing the migration activity"));
}

// A sign-out that arrives while the grant waits ends the wait and the work
// does not run for the user who left.
class SignOutDuringWaitTest : public SignInTest,
                              public testing::WithParamInterface<const wchar_t*> {};

TEST_P(SignOutDuringWaitTest, WorkAfterSignInIsSkipped) {
    receiveUserContext();
    clock().schedule(3000, [this] { container(GetParam()); });

    auto grant = engine(L"sync.out.response.auth.grant", authAnswer(L"success"));

    EXPECT_EQ(grant.reply, L"Success");
    EXPECT_EQ(clock().nowMs(), 3000) << "the sign-out ends the wait";
    EXPECT_TRUE(hasLog(L"User signed out while waiting for SignInComplete"));
    EXPECT_FALSE(hasLog(kSignalledLog));
    EXPECT_EQ(workRuns(), 0u);
    EXPECT_FALSE(processor().isSignedIn);
    EXPECT_FALSE(processor().signInSession.isGrantHandled());
    EXPECT_FALSE(processor().signInSession.holdsEvent());
}

TEST_P(SignOutDuringWaitTest, NextSignInRunsAsUsual) {
    receiveUserContext();
    clock().schedule(3000, [this] { container(GetParam()); });
    engine(L"sync.out.response.auth.grant", authAnswer(L"success"));

    receiveUserContext();
    signIn();

    EXPECT_EQ(workRuns(), 1u);
    EXPECT_TRUE(processor().isSignedIn);
}

INSTANTIATE_TEST_SUITE_P(SignOutMessages, SignOutDuringWaitTest,
                         testing::Values(L"SigningOut", L"SignedOut"),
                         [](const testing::TestParamInfo<const wchar_t*>& info) {
                             return std::wstring(info.param) == L"SigningOut" ? "SigningOut"
                                                                              : "SignedOut";
                         });

// Real races: the clock only moves when the test moves it, so a wait that
// missed its signal would still be blocked when the other delivery is done.
class SignInRaceTest : public SignInTest {
  protected:
    bool autoAdvanceClock() const override { return false; }

    // Delivers both at once; true when the grant finished without the clock
    // being moved (it did not wait, or its wait was ended by the other).
    bool raceGrantWith(const std::wstring& other) {
        auto grant =
            hub_->deliverAsync(fromEngine(L"sync.out.response.auth.grant", authAnswer(L"success")));
        auto second = hub_->deliverAsync(hub::incomingMessage(other));
        second.wait();
        const bool finished = grant.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        // Whatever still waits ends at its limit.
        while (grant.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
            clock().advance(20000);
        grant.get();
        return finished;
    }
};

TEST_F(SignInRaceTest, SignInCompleteRacingTheGrantIsNeverLost) {
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        receiveUserContext();
        const std::size_t before = workRuns();
        EXPECT_TRUE(raceGrantWith(L"SignInComplete")) << "SignInComplete was lost";
        EXPECT_EQ(workRuns(), before + 1);
        container(L"SigningOut");
    }
    EXPECT_FALSE(hasLog(kTimedOutLog));
}

// Either the sign-out came first and the grant is a new sign-in of its own,
// or the grant's sign-in was left: then its work is skipped, never half done.
TEST_F(SignInRaceTest, SignOutRacingTheGrantRunsTheWorkOrSkipsIt) {
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        receiveUserContext();
        const std::size_t before = workRuns();
        const std::size_t skippedBefore =
            hub_->logsContaining(L"User signed out while waiting for SignInComplete").size();
        raceGrantWith(L"SigningOut");
        const std::size_t skipped =
            hub_->logsContaining(L"User signed out while waiting for SignInComplete").size() -
            skippedBefore;
        EXPECT_EQ(workRuns() - before + skipped, 1u);
        container(L"SigningOut");
        EXPECT_FALSE(processor().isSignedIn);
        EXPECT_FALSE(processor().signInSession.isGrantHandled());
    }
}

// ---- Migration of the sync preference ----------------------------------------

TEST_F(SignInTestF, FirstSignInMigratesTheDefaultSyncPreferenceOnce) {
    container(L"UserContextData",
              userContext({featureEntry(L"com.orvane.quib.wex.v1.files.defaultFileSync", L"ON"),
                           privateCloudEntry({{L"c-2", L"Team B"}, {L"c-1", L"Team A"}})}));
    preferences->set(kFilesApp, L"activeCloudId", L"c-2");

    signIn();

    EXPECT_EQ(preferences->get(kFilesApp, L"hasMigrated"), std::wstring(L"true"));
    EXPECT_TRUE(hasLog(L"Migration activity is completed for sync preference"));
    EXPECT_EQ(storedSyncStatus(L"c-2"), L"on");
    EXPECT_EQ(storedSyncStatus(L"c-1"), L"off");

    container(L"SigningOut");
    hub_->clearRecords();
    receiveUserContext({{L"c-2", L"Team B"}, {L"c-1", L"Team A"}});
    signIn();
    EXPECT_FALSE(hasLog(L"We are doing the migration activity for sync preference"));
}

TEST_F(SignInTestF, DefaultPreferenceMarkerMakesTheHubDefaultsCount) {
    const char* data = std::getenv("XDG_DATA_HOME");
    ASSERT_NE(data, nullptr);
    const std::filesystem::path folder = std::filesystem::path(data) / "Orvane" / "QUIB";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "com.orvane.wex.files.default.prefs").put('\n');
    preferences->set(kFilesApp, L"fileSyncState", L"PAUSED");
    container(L"UserContextData",
              userContext({featureEntry(L"com.orvane.quib.wex.v1.files.defaultFileSync", L"OFF")}));

    signIn();

    EXPECT_EQ(storedSyncStatus(kPublicId), L"paused");
}

struct MigrationCase {
    const char* name;
    std::vector<std::wstring> cloudIds;
    std::wstring activeCloudId;
    // Expected status of c-1, c-2 and the public cloud afterwards.
    std::vector<std::wstring> expected;
};

class MigrationTargetTest : public SignInTest, public testing::WithParamInterface<MigrationCase> {};

TEST_P(MigrationTargetTest, PreferenceGoesToOneCloudAndOffToTheOthers) {
    receiveUserContext({{L"c-1", L"Team A"}, {L"c-2", L"Team B"}});
    signIn();
    for (const wchar_t* id : {L"c-1", L"c-2", kPublicId})
        processor().dataManager->setSyncStatus(id, L"untouched");

    processor().writeMigratedSyncPreference(GetParam().cloudIds, GetParam().activeCloudId,
                                            L"paused");

    EXPECT_EQ((std::vector<std::wstring>{storedSyncStatus(L"c-1"), storedSyncStatus(L"c-2"),
                                         storedSyncStatus(kPublicId)}),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Clouds, MigrationTargetTest,
    testing::Values(
        MigrationCase{
            "ActiveListed", {kPublicId, L"c-1", L"c-2"}, L"c-2", {L"off", L"paused", L"off"}},
        MigrationCase{"ActiveNotListedGoesToSmallestId",
                      {L"c-2", L"c-1"},
                      L"c-9",
                      {L"paused", L"off", L"untouched"}},
        MigrationCase{
            "EmptyListWritesNothing", {}, L"c-1", {L"untouched", L"untouched", L"untouched"}}),
    [](const testing::TestParamInfo<MigrationCase>& info) { return info.param.name; });

}  // namespace
