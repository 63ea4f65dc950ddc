// Turning a cloud's sync on, off, pausing and resuming.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "handlers/SyncJobTestSupport.h"
#include "platform/FileFaults.h"
#include "platform/ThreadSafety.h"

namespace {

using namespace jobtest;

class SyncToggleTest : public SyncJobTest {
  protected:
    std::size_t viewStateRuns() { return hub().logsContaining(L"Inside UpdateViewState").size(); }
    std::wstring requestIdOf(const hub::SentMessage& sent) {
        return DocumentReader(sent.record.payload).text("requestid");
    }
};

struct OnCase {
    const char* label;
    bool resume;
    std::optional<std::wstring> trigger;
    std::vector<std::wstring> actions;
    bool viewRefreshed;
};

TEST_F(SyncToggleTest, TurningOnAnExistingJobEnablesIt) {
    const std::vector<OnCase> cases = {
        {"turn on from the settings", false, L"Settings", {L"TurnON"}, true},
        {"resume from the status bar", true, L"StatusBar", {L"Resume"}, false},
        {"the panel's own call", false, std::nullopt, {}, false},
    };
    for (const OnCase& c : cases) {
        SCOPED_TRACE(c.label);
        hub().clearRecords();
        setJob(kAcme, L"paused");
        setPreference(kAcme, L"paused");
        p->dataManager->setSyncStatus(kAcme, L"paused");

        EXPECT_TRUE(p->TurnSyncOnOrResume(c.resume, c.trigger, kAcme, true));
        EXPECT_EQ(job(kAcme), std::wstring(L"on"));
        EXPECT_EQ(p->cloudSyncPreference(kAcme), L"on");
        EXPECT_EQ(storedStatus(kAcme), L"on");
        const std::vector<hub::SentMessage> enables = requests(L"enable");
        ASSERT_EQ(enables.size(), 1u);
        EXPECT_EQ(requestIdOf(enables[0]), L"Quillbay_BL_1");
        EXPECT_EQ(count(L"create"), 0u);
        EXPECT_TRUE(inFlight(kAcme));
        {
            PanelStateGuard lock(*p);
            EXPECT_TRUE(p->openFolderOnEnable[kAcme]);
        }
        EXPECT_EQ(actionsSent(), c.actions);
        if (c.trigger) {
            const std::wstring event =
                hub().lastSent(L"wexo.analytics.gqn.sendEvent")->record.payload;
            EXPECT_NE(event.find(L"WEXO_SYNC_ACTION_AND_STATE"), std::wstring::npos);
            EXPECT_NE(event.find(L">" + *c.trigger + L"<"), std::wstring::npos);
            EXPECT_NE(event.find(L"name=\"WEXO_Action_Target\">Files<"), std::wstring::npos);
        }
        EXPECT_EQ(viewStateRuns() > 0, c.viewRefreshed);
        EXPECT_TRUE(clock().sleeps().empty());
    }
}

TEST_F(SyncToggleTest, TurningOnACloudWithoutAJobCreatesOneToRun) {
    EXPECT_TRUE(p->TurnSyncOnOrResume(false, L"Files", kAcme, false));
    ASSERT_EQ(count(L"create"), 1u);
    EXPECT_EQ(count(L"enable"), 0u);
    EXPECT_EQ(job(kAcme), std::wstring(L"paused"));
    PanelStateGuard lock(*p);
    EXPECT_TRUE(p->resumeAfterJobCreation[kAcme]);
    EXPECT_TRUE(p->syncToggleInFlight[kAcme]);
}

TEST_F(SyncToggleTest, ATurnOnThatRequestsNothingLeavesNothingInFlight) {
    p->isSignedIn = false;
    EXPECT_TRUE(p->TurnSyncOnOrResume(false, L"Files", kAcme, false));
    EXPECT_EQ(count(L"create"), 0u);
    EXPECT_FALSE(inFlight(kAcme));
}

struct OffCase {
    const char* label;
    bool pause;
    std::optional<std::wstring> trigger;
    bool hasJob;
    bool forget;
    const wchar_t* request;  // "disable", "destroy" or nullptr
    std::optional<std::wstring> jobAfter;
    const wchar_t* stored;  // the stored preference afterwards
    std::vector<std::wstring> actions;
    bool viewRefreshed;
};

TEST_F(SyncToggleTest, TurningOffAndPausing) {
    const std::vector<OffCase> cases = {
        {"pause from the status bar",
         true,
         L"StatusBar",
         true,
         false,
         L"disable",
         L"paused",
         L"paused",
         {L"Pause"},
         false},
        {"pause without a job",
         true,
         L"StatusBar",
         false,
         false,
         nullptr,
         std::nullopt,
         L"paused",
         {L"Pause"},
         false},
        {"turn off, forgetting the job",
         false,
         L"Settings",
         true,
         true,
         L"destroy",
         std::nullopt,
         L"off",
         {L"TurnOFF"},
         true},
        {"turn off, keeping the job's state",
         false,
         L"Settings",
         true,
         false,
         L"destroy",
         L"on",
         L"off",
         {L"TurnOFF"},
         true},
        {"the panel's own pause",
         true,
         std::nullopt,
         true,
         false,
         L"disable",
         L"paused",
         L"on",
         {},
         false},
        {"the panel's own turn-off",
         false,
         std::nullopt,
         true,
         false,
         L"destroy",
         L"on",
         L"on",
         {},
         false},
    };
    for (const OffCase& c : cases) {
        SCOPED_TRACE(c.label);
        hub().clearRecords();
        {
            PanelStateGuard lock(*p);
            p->jobStates.clear();
            p->destroyedJobs.clear();
            p->syncToggleInFlight[kAcme] = false;
        }
        if (c.hasJob) setJob(kAcme, L"on");
        setPreference(kAcme, L"on");
        p->dataManager->setSyncStatus(kAcme, L"on");
        p->canStartJobs = true;
        p->tqePrivate.setJobCreationResult(kAcme, 1);

        EXPECT_TRUE(p->TurnSyncOffOrPause(c.pause, c.trigger, kAcme, c.forget));
        const std::wstring request = c.request ? c.request : L"";
        EXPECT_EQ(count(L"disable"), request == L"disable" ? 1u : 0u);
        EXPECT_EQ(count(L"destroy"), request == L"destroy" ? 1u : 0u);
        for (const hub::SentMessage& s : hub().sent()) {
            if (s.record.messageName.starts_with(L"sync.in.request.job.")) {
                EXPECT_EQ(requestIdOf(s), L"Quillbay_BL_1");
            }
        }
        EXPECT_EQ(job(kAcme), c.jobAfter);
        EXPECT_EQ(storedStatus(kAcme), c.stored);
        EXPECT_EQ(actionsSent(), c.actions);
        EXPECT_EQ(viewStateRuns() > 0, c.viewRefreshed);
        if (!c.pause) {
            EXPECT_FALSE(p->canStartJobs);
            EXPECT_EQ(p->tqePrivate.getJobCreationResult(kAcme), 3);
        }
        // A toggle awaiting its answer is marked again.
        PanelStateGuard lock(*p);
        EXPECT_TRUE(p->syncToggleInFlight[kAcme]);
    }
}

TEST_F(SyncToggleTest, TurningOnAfterATurnOffWaitsForTheDestroyAndCreatesTheJobAgain) {
    setJob(kAcme, L"on");
    p->TurnSyncOffOrPause(false, L"Settings", kAcme, false);
    ASSERT_EQ(count(L"destroy"), 1u);
    ASSERT_FALSE(p->canStartJobs);

    // The engine confirms the destroy on another thread, 2.5 s later.
    clock().schedule(2500, [this] { answer(L"destroy", L"success", kAcme); });
    EXPECT_TRUE(p->TurnSyncOnOrResume(false, L"Settings", kAcme, false));
    EXPECT_EQ(clock().waits(), std::vector<std::int64_t>{10000});
    EXPECT_EQ(clock().nowMs(), 2500);
    // The kept state names a job that is gone: it is made again, not enabled.
    EXPECT_EQ(count(L"enable"), 0u);
    EXPECT_EQ(cloudsOf(L"create"), std::vector<std::wstring>{kAcme});
}

TEST_F(SyncToggleTest, AnUnconfirmedDestroyIsAwaitedTenSeconds) {
    setJob(kAcme, L"paused");
    p->canStartJobs = false;
    p->TurnSyncOnOrResume(false, std::nullopt, kAcme, false);
    EXPECT_EQ(clock().waits(), std::vector<std::int64_t>{10000});
    EXPECT_EQ(clock().nowMs(), 10000);
    EXPECT_EQ(count(L"enable"), 1u);
}

class SyncToggleMoveTest : public SyncToggleTest {
  protected:
    void SetUp() override {
        SyncToggleTest::SetUp();
        elsewhere = fs::path(home().path()) / "elsewhere";
        fs::create_directories(elsewhere);
        ASSERT_TRUE(p->dataManager->addCustomFolderLocation(
            kAcme, StringUtils::fromUTF8String(elsewhere.string())));
        setJob(kPublic, L"paused");
        setJob(kAcme, L"paused");
        // The engine answers every destroy 300 ms later, on another thread.
        hub::JobAnswer destroyed;
        destroyed.kind = L"destroy";
        destroyed.delayMs = 300;
        destroyScript = hub::scriptJobAnswer(hub(), destroyed);
    }
    fs::path elsewhere;
    hub::StandInHub::ScriptId destroyScript{};
};

TEST_F(SyncToggleMoveTest, ADestroyConfirmedBeforeItsSendReturnsIsNotAwaited) {
    // An engine on another thread can confirm a destroy before the send
    // that asked for it returns: that confirmation must still count.
    hub().removeScript(destroyScript);
    hub::ScriptedReply confirm;
    confirm.targetKind = L"CmdCtr";
    confirm.targetId = L"BRDL";
    confirm.messageName = L"sync.in.request.job.destroy";
    confirm.answer = [this](const hub::SentMessage& sent) -> std::optional<std::wstring> {
        HandlerResult result;
        p->JobDestroyResponse(result, L"<message><cloudid>" +
                                          DocumentReader(sent.record.payload).text("cloudid") +
                                          L"</cloudid><status>success</status></message>");
        return std::wstring();
    };
    hub().script(confirm);

    EXPECT_TRUE(p->TurnSyncOnOrResume(false, L"Settings", kAcme, false));
    EXPECT_EQ(count(L"destroy"), 4u);
    EXPECT_EQ(clock().sleeps(), std::vector<std::int64_t>{});
    EXPECT_EQ(count(L"create"), 2u);
}

TEST_F(SyncToggleMoveTest, FoldersThatMustMoveAreMovedWithEveryJobRestarted) {
    EXPECT_TRUE(p->TurnSyncOnOrResume(false, L"Settings", kAcme, false));
    EXPECT_TRUE(fs::is_directory(elsewhere / "Tessaly Files (Acme)"));
    // Turned off for the move, then destroyed once more and created again.
    EXPECT_EQ(count(L"destroy"), 4u);
    EXPECT_EQ(count(L"enable"), 0u);
    std::vector<std::wstring> created = cloudsOf(L"create");
    std::sort(created.begin(), created.end());
    EXPECT_EQ(created, (std::vector<std::wstring>{kPublic, kAcme}));
    // The cloud turned on runs, the other keeps its pause.
    PanelStateGuard lock(*p);
    EXPECT_TRUE(p->resumeAfterJobCreation[kAcme]);
    EXPECT_FALSE(p->resumeAfterJobCreation[kPublic]);
}

TEST_F(SyncToggleMoveTest, AFailedMoveRestartsTheJobsThatWereTurnedOff) {
    {
        PanelStateGuard lock(*p);
        p->jobStates.erase(kAcme);
    }
    setJob(kAcme, L"paused");
    const std::wstring source = folders[kAcme];
    seams_.injectFileFault(platform::FileOperation::kRename, source, 5, 100);
    seams_.injectFileFault(platform::FileOperation::kCopy, source + L"/kept.txt", 5, 100);
    EXPECT_FALSE(p->TurnSyncOnOrResume(false, L"Settings", kAcme, false));
    EXPECT_TRUE(fs::is_directory(StringUtils::toUTF8String(source)));
    EXPECT_TRUE(hasLog(L"Showing FolderCreationFailedDialog due to move operation failure"));
    // Not every cloud is left off: the jobs are made again in their states.
    std::vector<std::wstring> created = cloudsOf(L"create");
    std::sort(created.begin(), created.end());
    EXPECT_EQ(created, (std::vector<std::wstring>{kPublic, kAcme}));
    EXPECT_EQ(count(L"enable"), 0u);
}

}  // namespace
