#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "SignInTestSupport.h"
#include "platform/ThreadSafety.h"
#include "utils/StringUtils.h"

namespace {

using namespace signin_test;

class SignOutTest : public SignInTest {
  protected:
    // Signed in with the public cloud and one private cloud, the engine
    // running and its observer registered.
    void signInWithObserver() {
        container(L"brindleLaunched");
        receiveUserContext({{L"c-1", L"Team A"}});
        signIn();
        engine(L"sync.out.response.observer.create",
               L"<message><observerid>obs-1</observerid></message>");
        PanelStateGuard lock(processor());
        processor().observerId = L"obs-1";
    }
    std::size_t sentAfter(std::uint64_t mark, const std::wstring& name) const {
        std::size_t n = 0;
        for (const hub::SentMessage& s : hub_->sentNamed(name)) n += s.seq > mark ? 1 : 0;
        return n;
    }
};

TEST_F(SignOutTest, SigningOutTearsTheSignedInStateDown) {
    signInWithObserver();
    processor().isUIInitialized = true;
    processor().isGlobalErrorScreenShown = true;
    processor().isPinErrorShown = true;
    const auto mark = hub_->mark();

    EXPECT_EQ(container(L"SigningOut").reply, L"Success");

    auto& p = processor();
    EXPECT_FALSE(p.isSignedIn);
    EXPECT_FALSE(p.isBrindleReady);
    EXPECT_FALSE(p.signInSession.isGrantHandled());
    EXPECT_FALSE(p.signInSession.isComplete());
    EXPECT_FALSE(p.isUIInitialized);
    EXPECT_FALSE(p.isGlobalErrorScreenShown);
    EXPECT_FALSE(p.isPinErrorShown);
    EXPECT_FALSE(p.isTQEPEnabled);
    EXPECT_TRUE(p.isQuillbayEnabled);
    EXPECT_EQ(p.tqePrivate.cloudCount(), 0u);
    EXPECT_EQ(sentAfter(mark, L"HideStatusBar"), 1u);
    EXPECT_EQ(sentAfter(mark, L"sync.in.request.observer.destroy"), 1u);
    {
        PanelStateGuard lock(p);
        EXPECT_TRUE(p.observerId.empty());
        EXPECT_TRUE(p.bucketId.empty());
    }
    EXPECT_FALSE(p.signInSession.holdsEvent());
}

TEST_F(SignOutTest, SigningOutHidesTheSyncFolders) {
    signInWithObserver();
    std::wstring path;
    ASSERT_TRUE(processor().dataManager->getSyncFolderPath(kPublicId, path));
    std::filesystem::create_directories(StringUtils::toUTF8String(path));

    container(L"SigningOut");

    const std::filesystem::path folder(StringUtils::toUTF8String(path));
    std::ifstream hidden(folder.parent_path() / ".hidden");
    std::string names((std::istreambuf_iterator<char>(hidden)), std::istreambuf_iterator<char>());
    EXPECT_NE(names.find(folder.filename().string()), std::string::npos) << names;
}

// One observer per sign-in: the start of syncing after sign-in does not add
// a second one, so the destroy at sign-out leaves none behind.
TEST_F(SignOutTest, ObserverIsRegisteredOncePerSignIn) {
    container(L"brindleLaunched");
    receiveUserContext();
    signIn();
    processor().SendObserverCreate();  // as the start of syncing does
    EXPECT_EQ(hub_->countSent(L"sync.in.request.observer.create"), 1u);

    container(L"SigningOut");
    receiveUserContext();
    signIn();
    EXPECT_EQ(hub_->countSent(L"sync.in.request.observer.create"), 2u);
}

// The engine answers a registration after its user has signed out: that
// observer is the old user's, and the next user must still get one.
TEST_F(SignOutTest, LateObserverAnswerAfterSignOutDoesNotBlockTheNextRegistration) {
    container(L"brindleLaunched");
    receiveUserContext();
    signIn();
    ASSERT_EQ(hub_->countSent(L"sync.in.request.observer.create"), 1u);
    container(L"SigningOut");

    engine(L"sync.out.response.observer.create",
           L"<message><observerid>obs-old</observerid></message>");
    {
        PanelStateGuard lock(processor());
        EXPECT_TRUE(processor().observerId.empty());
    }

    receiveUserContext();
    signIn();
    EXPECT_EQ(hub_->countSent(L"sync.in.request.observer.create"), 2u);
}

TEST_F(SignOutTest, SignedOutForgetsEveryPerUserMap) {
    signInWithObserver();
    container(L"Init", L"<data><uiInstanceID>ui-1</uiInstanceID></data>");
    auto& p = processor();
    {
        PanelStateGuard lock(p);
        p.jobStates[L"c-1"] = L"on";
        p.disabledJobsByReason[L"unauthorized"].insert(L"c-1");
        p.resumeAfterJobCreation[L"c-1"] = true;
    }

    EXPECT_EQ(container(L"SignedOut").reply, L"Success");

    EXPECT_FALSE(p.isSignedIn);
    EXPECT_FALSE(p.signInSession.isGrantHandled());
    EXPECT_FALSE(p.signInSession.isComplete());
    EXPECT_EQ(p.tqePrivate.getJobCreationResult(L"c-1"), 0);
    // Kept until the next sign-in sets them up again.
    EXPECT_TRUE(
        p.syncErrorDialogs.shownFlag(SyncErrorDialogKind::FolderMissing, L"c-1").has_value());
    PanelStateGuard lock(p);
    EXPECT_TRUE(p.syncState.cloudRecords.empty());
    EXPECT_TRUE(p.preferences.syncPreferences.empty());
    EXPECT_TRUE(p.viewPublisher.empty());
    EXPECT_TRUE(p.jobStates.empty());
    EXPECT_TRUE(p.disabledJobsByReason.empty());
    EXPECT_TRUE(p.resumeAfterJobCreation.empty());
    EXPECT_TRUE(p.uiInstanceIds.empty());
    EXPECT_TRUE(p.bucketId.empty());
}

TEST_F(SignOutTest, ShuttingDownCommitsAndClosesTheDatabase) {
    receiveUserContext({{L"c-1", L"Team A"}});
    signIn();
    ASSERT_TRUE(processor().dataManager->setSyncStatus(L"c-1", L"paused"));
    const std::wstring path = processor().dataManager->getDatabasePath();

    EXPECT_EQ(container(L"ShuttingDown").reply, L"Success");

    EXPECT_TRUE(processor().isShuttingDown);
    EXPECT_FALSE(processor().dataManager->isDatabaseOpen());
    std::wstring status;
    EXPECT_FALSE(processor().dataManager->getSyncStatus(L"c-1", status));

    // What was written is in the file for the next start.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(StringUtils::toUTF8String(path).c_str(), &db, SQLITE_OPEN_READONLY,
                              nullptr),
              SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT COUNT(*) FROM user_bucket_mapping WHERE cloud_id = 'c-1' "
                                 "AND sync_status = 'paused'",
                                 -1, &statement, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(statement, 0), 1);
    sqlite3_finalize(statement);
    sqlite3_close(db);

    // A second shut-down finds it closed and only answers.
    EXPECT_EQ(container(L"ShuttingDown").reply, L"Success");
}

TEST_F(SignOutTest, UIQuitForgetsTheInstanceAndResetsTheViewData) {
    receiveUserContext({{L"c-1", L"Team A"}});
    signIn();
    container(L"Init", L"<data><uiInstanceID>ui-1</uiInstanceID></data>");
    container(L"Init", L"<data><uiInstanceID>ui-2</uiInstanceID></data>");
    auto& p = processor();
    {
        PanelStateGuard lock(p);
        p.syncState.record(L"c-1").viewState = WV_STATE_SYNCING;
    }
    {
        ViewPublisher::Turn turn(p.viewPublisher);
        turn.record(L"c-1", {WV_STATE_SYNCING, 10, 5}, true);
    }
    ASSERT_TRUE(p.syncErrorDialogs.claim(SyncErrorDialogKind::FolderMissing,
                                         {L"c-1", L"n", L"/a", L"FolderMissing", L"r"}));

    EXPECT_EQ(container(L"OnUIQuit", L"ui-9").reply, L"Success");
    {
        PanelStateGuard lock(p);
        EXPECT_EQ(p.uiInstanceIds.size(), 2u) << "an unknown id leaves the set alone";
        EXPECT_EQ(p.syncState.record(L"c-1").viewState, WV_STATE_UNDEFINED);
        EXPECT_EQ(p.viewPublisher.lastSent(L"c-1").viewState, 0);
        EXPECT_EQ(p.viewPublisher.lastSent(L"c-1").usedSpace, 0);
    }
    EXPECT_FALSE(p.syncErrorDialogs.isShown(SyncErrorDialogKind::FolderMissing, L"c-1"));
    EXPECT_TRUE(p.isUIRelaunch);
    EXPECT_TRUE(p.notifyConnectivityStop);
    EXPECT_FALSE(p.isUIInitialized);

    container(L"OnUIQuit", L"ui-1");
    PanelStateGuard lock(p);
    EXPECT_EQ(p.uiInstanceIds, (std::set<std::wstring>{L"ui-2"}));
}

TEST_F(SignOutTest, EngineLaunchForgetsTheOldObserverAndTerminationIsRecorded) {
    signInWithObserver();
    processor().canSelfUpdate = false;

    EXPECT_EQ(container(L"brindleLaunched").reply, L"Success");
    EXPECT_TRUE(processor().isBrindleRunning);
    EXPECT_TRUE(processor().canSelfUpdate);
    EXPECT_TRUE(hasLog(L"brindle launched is received by files panel"));
    {
        PanelStateGuard lock(processor());
        EXPECT_TRUE(processor().observerId.empty());
    }

    EXPECT_EQ(container(L"brindleTerminated").reply, L"Success");
    EXPECT_FALSE(processor().isBrindleRunning);
}

TEST_F(SignOutTest, WorkAfterSignInWaitsForTheEngineLaunch) {
    receiveUserContext();
    signIn();
    EXPECT_TRUE(hasLog(L"Brindle is not launched when we received signin complete"));
    EXPECT_FALSE(findSent(L"sync.in.request.observer.create").has_value());
}

// ---- The engine's ping answer ---------------------------------------------------

TEST_F(SignOutTest, PingWhileSignedOutIsAnsweredWithoutReadingIt) {
    EXPECT_EQ(engine(L"sync.out.response.app.ping", L"not xml").reply, L"Success");
    EXPECT_FALSE(hasLog(L"Recieved PingResponseFromSyncCore"));
}

struct PingCase {
    const char* name;
    std::int32_t viewState;
    const wchar_t* iconAnswer;
    bool asksForIcon;
    bool refreshes;
};

class PingTest : public SignOutTest, public testing::WithParamInterface<PingCase> {};

TEST_P(PingTest, RefreshesTheCloudsWhenSyncingOrWhenTheIconIsNormal) {
    receiveUserContext();
    signIn();
    const std::wstring active = processor().tqePrivate.getActiveCloudId();
    {
        PanelStateGuard lock(processor());
        processor().syncState.record(active).viewState = GetParam().viewState;
        processor().jobStates[active] = L"on";
    }
    hub_->replyTo(L"Applet", L"TQDContainer_Native", L"CurrentNotificationIcon",
                  GetParam().iconAnswer);
    const auto mark = hub_->mark();

    EXPECT_EQ(
        engine(L"sync.out.response.app.ping", L"<message><status>success</status></message>").reply,
        L"Success");

    EXPECT_EQ(sentAfter(mark, L"CurrentNotificationIcon"), GetParam().asksForIcon ? 1u : 0u);
    EXPECT_EQ(sentAfter(mark, L"sync.in.request.job.getquota") > 0, GetParam().refreshes);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, PingTest,
    testing::Values(PingCase{"Syncing", WV_STATE_SYNCING, L"1", false, true},
                    PingCase{"IconZero", WV_STATE_SYNCED, L"0", true, true},
                    PingCase{"IconOne", WV_STATE_SYNCED, L"1", true, false},
                    PingCase{"IconTwoCharacters", WV_STATE_SYNCED, L"00", true, false},
                    PingCase{"IconEmpty", WV_STATE_SYNCED, L"", true, false}),
    [](const testing::TestParamInfo<PingCase>& info) { return info.param.name; });

TEST_F(SignOutTest, PingThatFailedOrHasNoActiveRecordDoesNothing) {
    receiveUserContext();
    signIn();
    {
        PanelStateGuard lock(processor());
        processor().syncState.cloudRecords.clear();
    }
    const auto mark = hub_->mark();
    EXPECT_EQ(
        engine(L"sync.out.response.app.ping", L"<message><status>success</status></message>").reply,
        L"Success");
    EXPECT_EQ(
        engine(L"sync.out.response.app.ping", L"<message><status>fail</status></message>").reply,
        L"Success");
    EXPECT_EQ(engine(L"sync.out.response.app.ping", L"<message>").reply, L"Failure");
    EXPECT_EQ(sentAfter(mark, L"CurrentNotificationIcon"), 0u);
}

}  // namespace
