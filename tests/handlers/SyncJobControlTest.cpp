// When the sync engine gets a job for a cloud: the start of syncing, one
// cloud's job, every job at once, the home panel's cloud list, the
// re-enabling after a network failure.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "handlers/SyncJobTestSupport.h"
#include "platform/FileFaults.h"
#include "platform/ThreadSafety.h"

namespace {

using namespace jobtest;

class SyncJobControlTest : public SyncJobTest {
  protected:
    hub::Delivered deliver(const std::wstring& name, const std::wstring& payload) {
        return hub().deliver(hub::incomingMessage(name, payload));
    }
    std::wstring cloudsInfo(const std::vector<std::wstring>& clouds) {
        std::wstring text = L"<clouds>";
        for (const std::wstring& c : clouds) text += c;
        return text + L"</clouds>";
    }
    std::wstring cloud(const std::wstring& id, bool active, const std::wstring& preference) {
        std::wstring text = L"<cloud id=\"" + id + L"\"";
        if (active) text += L" activeCloud=\"true\"";
        if (!preference.empty()) text += L" syncPreference=\"" + preference + L"\"";
        return text + L"/>";
    }
    void restoreOperational() {
        p->isSignedIn = true;
        p->isBrindleRunning = true;
        p->isSelfUpdatePending = false;
        p->isQuillbayMaskedViaServiceConfig = false;
        hub().clearScript();
        hub().replyTo(L"Applet", L"K4Container_BL", L"IsPanelHidden", L"false");
    }
    void scriptOnline(std::vector<std::wstring> replies) {
        hub().clearScript();
        hub().replyTo(L"Applet", L"K4Container_BL", L"IsPanelHidden", L"false");
        auto remaining = std::make_shared<std::vector<std::wstring>>(std::move(replies));
        auto mutex = std::make_shared<std::mutex>();
        hub().replyWith(L"Core", L"*", L"IsOnline",
                        [remaining, mutex](const hub::SentMessage&) -> std::optional<std::wstring> {
                            std::lock_guard lock(*mutex);
                            if (remaining->empty()) return L"false";
                            std::wstring next = remaining->front();
                            remaining->erase(remaining->begin());
                            return next;
                        });
    }
};

// --- Operational -----------------------------------------------------------------

struct NotOperationalCase {
    const char* label;
    std::function<void(QuillbayBLMessageProcessor&, hub::StandInHub&)> spoil;
};

TEST_F(SyncJobControlTest, NothingStartsUnlessThePanelIsOperational) {
    const std::vector<NotOperationalCase> cases = {
        {"signed out",
         [](QuillbayBLMessageProcessor& q, hub::StandInHub&) { q.isSignedIn = false; }},
        {"engine not running",
         [](QuillbayBLMessageProcessor& q, hub::StandInHub&) { q.isBrindleRunning = false; }},
        {"self-update pending",
         [](QuillbayBLMessageProcessor& q, hub::StandInHub&) { q.isSelfUpdatePending = true; }},
        {"masked", [](QuillbayBLMessageProcessor& q,
                      hub::StandInHub&) { q.isQuillbayMaskedViaServiceConfig = true; }},
        {"UI hidden",
         [](QuillbayBLMessageProcessor&, hub::StandInHub& h) {
             h.clearScript();
             h.replyTo(L"Applet", L"K4Container_BL", L"IsPanelHidden", L"true");
         }},
    };
    for (const NotOperationalCase& c : cases) {
        SCOPED_TRACE(c.label);
        hub().clearRecords();
        restoreOperational();
        c.spoil(*p, hub());
        p->dataManager->setSyncStatus(kPublic, L"on");

        EXPECT_FALSE(p->CreateOrResumeJobForCloud(kAcme, true, L""));
        EXPECT_TRUE(
            hasLog(L"We can not create job right now as files panel is not yet operational"));
        EXPECT_EQ(job(kAcme), std::nullopt);
        p->StartSyncWorkflow();
        EXPECT_EQ(count(L"destroy") + count(L"create"), 0u);
        EXPECT_EQ(hub().countSent(L"sync.in.request.observer.create"), 0u);
    }
}

// --- One cloud's job -----------------------------------------------------------------

TEST_F(SyncJobControlTest, CreatingAJob) {
    p->isWaitingForUpdateActiveCloudCompleted = false;
    EXPECT_TRUE(p->CreateOrResumeJobForCloud(kAcme, false, L""));
    ASSERT_EQ(count(L"create"), 1u);
    DocumentReader doc(requests(L"create")[0].record.payload);
    EXPECT_EQ(doc.text("syncurl"), L"https://sync.acme");
    EXPECT_EQ(doc.text("viewurl"), L"https://view.acme");
    EXPECT_EQ(doc.text("localpath"), folders[kAcme]);
    EXPECT_EQ(doc.text("requestid").size(), 38u);
    EXPECT_FALSE(doc.has("persistencepolicy"));
    EXPECT_EQ(job(kAcme), std::wstring(L"paused"));
    EXPECT_TRUE(p->isWaitingForUpdateActiveCloudCompleted);
    {
        PanelStateGuard lock(*p);
        EXPECT_FALSE(p->resumeAfterJobCreation[kAcme]);
    }

    hub().clearRecords();
    EXPECT_TRUE(p->CreateOrResumeJobForCloud(kPublic, true, L"given-id"));
    DocumentReader pub(requests(L"create")[0].record.payload);
    EXPECT_EQ(pub.text("requestid"), L"given-id");
    EXPECT_FALSE(pub.has("syncurl"));
}

TEST_F(SyncJobControlTest, AnExistingJobIsResumedOrPausedNotCreated) {
    struct Case {
        const wchar_t* state;
        bool run;
        const wchar_t* request;
    };
    for (const Case& c : {Case{L"on", true, nullptr}, Case{L"paused", false, nullptr},
                          Case{L"paused", true, L"enable"}, Case{L"on", false, L"disable"}}) {
        hub().clearRecords();
        setJob(kAcme, c.state);
        EXPECT_TRUE(p->CreateOrResumeJobForCloud(kAcme, c.run, L""));
        EXPECT_EQ(count(L"create"), 0u);
        const std::wstring request = c.request ? c.request : L"";
        EXPECT_EQ(count(L"enable"), request == L"enable" ? 1u : 0u);
        EXPECT_EQ(count(L"disable"), request == L"disable" ? 1u : 0u);
    }
}

TEST_F(SyncJobControlTest, AFolderThatCannotBeMadeLeavesNoJob) {
    std::filesystem::remove_all(StringUtils::toUTF8String(folders[kAcme]));
    seams_.injectFileFault(platform::FileOperation::kCreateDirectory, folders[kAcme], 5, 10);
    p->isWaitingForUpdateActiveCloudCompleted = false;
    EXPECT_FALSE(p->CreateOrResumeJobForCloud(kAcme, true, L""));
    EXPECT_EQ(count(L"create"), 0u);
    EXPECT_EQ(job(kAcme), std::nullopt);
    EXPECT_FALSE(p->isWaitingForUpdateActiveCloudCompleted);
    EXPECT_TRUE(hasLog(L"Showing folder creation failed dialog from job manager"));
}

// --- Every job ----------------------------------------------------------------------

TEST_F(SyncJobControlTest, TurningOffEveryJob) {
    EXPECT_FALSE(p->TurnOffAllJobs(false));
    EXPECT_EQ(count(L"destroy"), 0u);

    setJob(kPublic, L"on");
    setJob(kAcme, L"paused");
    EXPECT_TRUE(p->TurnOffAllJobs(false));
    EXPECT_EQ(cloudsOf(L"destroy"), (std::vector<std::wstring>{kPublic, kAcme}));
    EXPECT_EQ(jobs().size(), 2u);
    EXPECT_TRUE(p->TurnOffAllJobs(true));
    EXPECT_TRUE(jobs().empty());
}

TEST_F(SyncJobControlTest, RestartingEveryJobKeepsEachState) {
    const std::wstring lost = L"11111111-2222-3333-4444-555555555555";
    setJob(kPublic, L"on");
    setJob(kAcme, L"paused");
    setJob(lost, L"stopping");
    p->RestartAllJobs();
    // Every listed cloud's job is destroyed once; nobody confirms it, so the
    // wait runs its whole bound.
    EXPECT_EQ(cloudsOf(L"destroy"), (std::vector<std::wstring>{kPublic, kAcme}));
    EXPECT_EQ(clock().waits(), std::vector<std::int64_t>{2000});
    EXPECT_EQ(clock().nowMs(), 2000);
    std::vector<std::wstring> created = cloudsOf(L"create");
    std::sort(created.begin(), created.end());
    EXPECT_EQ(created, (std::vector<std::wstring>{kPublic, kAcme}));
    EXPECT_EQ(job(lost), std::nullopt);
    PanelStateGuard lock(*p);
    EXPECT_TRUE(p->resumeAfterJobCreation[kPublic]);
    EXPECT_FALSE(p->resumeAfterJobCreation[kAcme]);
}

TEST_F(SyncJobControlTest, RestartEndsItsWaitWhenTheDestroyIsConfirmed) {
    hub::JobAnswer destroyed;
    destroyed.kind = L"destroy";
    destroyed.delayMs = 1500;
    hub::scriptJobAnswer(hub(), destroyed);
    setJob(kAcme, L"on");
    p->RestartAllJobs();
    EXPECT_EQ(clock().waits(), std::vector<std::int64_t>{2000});
    EXPECT_EQ(clock().nowMs(), 1500);
    EXPECT_TRUE(p->canStartJobs);
    EXPECT_EQ(cloudsOf(L"create"), std::vector<std::wstring>{kAcme});
}

TEST_F(SyncJobControlTest, DestroyingTheJobsOfEveryCloud) {
    p->DestroyJobsOfAllClouds(kAcme);
    EXPECT_EQ(cloudsOf(L"destroy"), (std::vector<std::wstring>{kAcme, kPublic}));
    const std::vector<hub::SentMessage> sent = requests(L"destroy");
    EXPECT_NE(DocumentReader(sent[0].record.payload).text("requestid"),
              DocumentReader(sent[1].record.payload).text("requestid"));
    hub().clearRecords();
    p->DestroyJobsOfAllClouds(L"");
    EXPECT_EQ(cloudsOf(L"destroy"), (std::vector<std::wstring>{kPublic, kAcme}));
}

TEST_F(SyncJobControlTest, ApplyingTheStoredPreference) {
    struct Case {
        const wchar_t* stored;
        std::size_t creates;
        bool run;
        bool viewRefreshed;
    };
    for (const Case& c : {Case{L"on", 1, true, false}, Case{L"paused", 1, false, false},
                          Case{L"off", 0, false, true}}) {
        SCOPED_TRACE(StringUtils::toUTF8String(c.stored));
        hub().clearRecords();
        {
            PanelStateGuard lock(*p);
            p->jobStates.clear();
        }
        p->dataManager->setSyncStatus(kAcme, c.stored);
        p->ApplyStoredSyncPreference(kAcme);
        EXPECT_EQ(count(L"create"), c.creates);
        if (c.creates != 0) {
            PanelStateGuard lock(*p);
            EXPECT_EQ(p->resumeAfterJobCreation[kAcme], c.run);
        }
        EXPECT_EQ(hasLog(L"Inside UpdateViewState"), c.viewRefreshed);
    }
    hub().clearRecords();
    p->ApplyStoredSyncPreference(L"");
    p->ApplyStoredSyncPreference(L"99999999-0000-0000-0000-000000000000");
    EXPECT_TRUE(hub().sent().empty());
}

TEST_F(SyncJobControlTest, TheStartOfSyncing) {
    p->dataManager->setSyncStatus(kPublic, L"on");
    setJob(kAcme, L"on");
    hub::JobAnswer destroyed;
    destroyed.kind = L"destroy";
    destroyed.delayMs = 500;
    hub::scriptJobAnswer(hub(), destroyed);
    p->StartSyncWorkflow();
    EXPECT_EQ(hub().countSent(L"sync.in.request.observer.create"), 1u);
    EXPECT_EQ(cloudsOf(L"destroy"), (std::vector<std::wstring>{kPublic, kAcme}));
    // The confirmations end the wait as they arrive.
    EXPECT_EQ(clock().waits(), std::vector<std::int64_t>{2000});
    EXPECT_EQ(clock().nowMs(), 500);
    EXPECT_TRUE(clock().sleeps().empty());
    // The old job states are gone; the active cloud's stored preference
    // makes its job.
    EXPECT_EQ(job(kAcme), std::nullopt);
    EXPECT_EQ(cloudsOf(L"create"), std::vector<std::wstring>{kPublic});
    // The active cloud is announced to the other panels.
    EXPECT_EQ(hub().countSent(L"any.wexo.app.UpdateActiveCloud"), 1u);
}

TEST_F(SyncJobControlTest, DestroyingTheObserver) {
    {
        PanelStateGuard lock(*p);
        p->observerId = L"obs-1";
    }
    EXPECT_TRUE(p->SendObserverDestroy());
    const std::optional<hub::SentMessage> sent =
        hub().findSent(L"sync.in.request.observer.destroy");
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(sent->record.targetId, L"BRDL");
    DocumentReader doc(sent->record.payload);
    EXPECT_EQ(doc.childNames(), (std::vector<std::wstring>{L"requestid", L"observerid", L"type"}));
    EXPECT_EQ(doc.text("observerid"), L"obs-1");
    EXPECT_EQ(doc.text("type"), L"sync.in.request.observer.destroy");
}

// --- The home panel's messages ---------------------------------------------------------

TEST_F(SyncJobControlTest, OpeningACloudsFolderForTheHomePanel) {
    // No cloud id: the public cloud; no job: its folder is opened directly.
    EXPECT_EQ(deliver(L"openFolderForCloud", L"<data><folderURL>/a b</folderURL></data>").reply,
              L"Success");
    EXPECT_TRUE(hasLog(L"there is no cloudId therefore it must be for public cloud"));
    ASSERT_EQ(openedFolders().size(), 1u);
    EXPECT_EQ(openedFolders()[0], folders[kPublic]);
    EXPECT_EQ(count(L"getpath"), 0u);

    // With a job the engine is asked where the URL lies.
    setJob(kAcme, L"on");
    EXPECT_EQ(deliver(L"openFolderForCloud",
                      L"<data><folderURL>/a b</folderURL><cloudId>" + kAcme + L"</cloudId></data>")
                  .reply,
              L"Success");
    ASSERT_EQ(count(L"getpath"), 1u);
    DocumentReader doc(requests(L"getpath")[0].record.payload);
    EXPECT_EQ(doc.text("cloudid"), kAcme);
    EXPECT_EQ(doc.text("url"), L"%2Fa%20b");
    EXPECT_EQ(openedFolders().size(), 1u);
}

TEST_F(SyncJobControlTest, TheHomePanelCanOnlyOpenTheUsersClouds) {
    setJob(L"evil", L"on");
    EXPECT_EQ(deliver(L"openFolderForCloud",
                      L"<data><folderURL>/x</folderURL><cloudId>evil</cloudId></data>")
                  .reply,
              L"Failure");
    EXPECT_EQ(deliver(L"openFolderForCloud", L"").reply, L"Failure");
    EXPECT_EQ(deliver(L"openFolderForCloud", L"<data>").reply, L"Failure");
    EXPECT_EQ(count(L"getpath"), 0u);
    EXPECT_TRUE(openedFolders().empty());
}

TEST_F(SyncJobControlTest, CloudsInfoWithEveryCloudOffCompletesAtOnce) {
    EXPECT_EQ(deliver(L"UpdateCloudsInfo",
                      cloudsInfo({cloud(kPublic, false, L""), cloud(kAcme, true, L"off")}))
                  .reply,
              L"Success");
    EXPECT_EQ(p->tqePrivate.getActiveCloudId(true), kAcme);
    EXPECT_EQ(storedStatus(kAcme), L"off");
    EXPECT_EQ(storedStatus(kPublic), L"off");
    EXPECT_EQ(count(L"create") + count(L"destroy"), 0u);
    ASSERT_EQ(hub().countSent(L"UpdateActiveCloudCompleted"), 1u);
    DocumentReader doc(hub().findSent(L"UpdateActiveCloudCompleted")->record.payload);
    EXPECT_EQ(doc.text("selectedCloudName"), L"Acme");
    EXPECT_EQ(doc.text("selectedCloudId"), kAcme);
    EXPECT_FALSE(p->isWaitingForUpdateActiveCloudCompleted);
}

TEST_F(SyncJobControlTest, CloudsInfoWaitsForTheDestroyThenCreates) {
    setJob(kAcme, L"on");
    // The engine confirms the destroy 1.5 s later, on another thread.
    hub::JobAnswer destroyed;
    destroyed.kind = L"destroy";
    destroyed.delayMs = 1500;
    hub::scriptJobAnswer(hub(), destroyed);
    hub::JobAnswer created;
    created.kind = L"create";
    created.delayMs = 60000;
    hub::scriptJobAnswer(hub(), created);

    EXPECT_EQ(deliver(L"UpdateCloudsInfo",
                      cloudsInfo({cloud(kPublic, true, L"on"), cloud(kAcme, false, L"")}))
                  .reply,
              L"Success");
    EXPECT_EQ(cloudsOf(L"destroy"), std::vector<std::wstring>{kAcme});
    EXPECT_EQ(clock().waits(), std::vector<std::int64_t>{5000});
    EXPECT_EQ(clock().nowMs(), 1500);
    EXPECT_EQ(job(kAcme), std::nullopt);
    EXPECT_EQ(cloudsOf(L"create"), std::vector<std::wstring>{kPublic});
    EXPECT_EQ(storedStatus(kPublic), L"on");
    // The create's answer completes the switch, once.
    EXPECT_EQ(hub().countSent(L"UpdateActiveCloudCompleted"), 0u);
    EXPECT_TRUE(p->isWaitingForUpdateActiveCloudCompleted);
    clock().advance(60000);
    hub().waitIdle();
    EXPECT_EQ(hub().countSent(L"UpdateActiveCloudCompleted"), 1u);
    EXPECT_FALSE(p->isWaitingForUpdateActiveCloudCompleted);
}

TEST_F(SyncJobControlTest, CloudsInfoWithoutACreateStillCompletes) {
    // The cloud to sync has its job already: nothing is created, so no
    // answer would ever complete the switch.
    setJob(kPublic, L"on");
    p->isWaitingForUpdateActiveCloudCompleted = true;
    deliver(L"UpdateCloudsInfo", cloudsInfo({cloud(kPublic, true, L"on")}));
    EXPECT_EQ(count(L"create"), 0u);
    EXPECT_EQ(hub().countSent(L"UpdateActiveCloudCompleted"), 1u);
    EXPECT_FALSE(p->isWaitingForUpdateActiveCloudCompleted);
}

TEST_F(SyncJobControlTest, CloudsInfoIgnoresCloudsTheUserDoesNotHave) {
    const std::wstring stranger = L"deadbeef-0000-0000-0000-000000000000";
    setJob(kAcme, L"on");
    EXPECT_EQ(deliver(L"UpdateCloudsInfo",
                      cloudsInfo({cloud(stranger, true, L"on"), cloud(kAcme, false, L"on")}))
                  .reply,
              L"Success");
    EXPECT_EQ(p->tqePrivate.getActiveCloudId(true), kPublic);
    EXPECT_EQ(p->cloudSyncPreference(stranger), L"off");
    EXPECT_EQ(count(L"create") + count(L"destroy"), 0u);
    EXPECT_TRUE(hasLog(L"is not one of the user's clouds"));
    EXPECT_EQ(deliver(L"UpdateCloudsInfo", L"<clouds>").reply, L"Failure");
}

// --- No network --------------------------------------------------------------------------

TEST_F(SyncJobControlTest, TheOnlinePollBacksOffThenReenablesTheJobs) {
    setJob(kAcme, L"paused");
    p->addDisabledReason(L"connectivity", kAcme);
    scriptOnline({L"false", L"false", L"false", L"false", L"false", L"false", L"false", L"true"});
    EXPECT_EQ(deliver(L"FILES_NO_NETWORK_ERROR_RETRYCancel", L"").reply, L"Success");
    EXPECT_EQ(clock().waits(),
              (std::vector<std::int64_t>{1000, 2000, 4000, 8000, 16000, 32000, 32000}));
    EXPECT_EQ(hub().countSent(L"IsOnline"), 8u);
    EXPECT_EQ(hub().findSent(L"IsOnline")->record.payload, L"<valid/>");
    EXPECT_EQ(cloudsOf(L"enable"), std::vector<std::wstring>{kAcme});
    // The answers keep the set.
    EXPECT_EQ(disabledFor(L"connectivity"), std::set<std::wstring>{kAcme});
}

TEST_F(SyncJobControlTest, AShutDownEndsTheOnlinePoll) {
    setJob(kAcme, L"paused");
    p->addDisabledReason(L"connectivity", kAcme);
    scriptOnline({});
    // The hub shuts down 5 s into the poll, on another thread.
    clock().schedule(5000, [this] { p->signalShutDown(); });
    EXPECT_EQ(deliver(L"FILES_NO_NETWORK_ERROR_RETRYCancel", L"").reply, L"Success");
    EXPECT_EQ(clock().waits(), (std::vector<std::int64_t>{1000, 2000, 4000}));
    EXPECT_EQ(clock().nowMs(), 5000);
    EXPECT_EQ(hub().countSent(L"IsOnline"), 3u);
    EXPECT_EQ(count(L"enable"), 0u);
}

TEST_F(SyncJobControlTest, OnlyOneOnlinePollRunsAtATime) {
    scriptOnline({});
    hub().clearScript();
    hub().replyTo(L"Applet", L"K4Container_BL", L"IsPanelHidden", L"false");
    std::atomic<int> asked{0};
    std::wstring nestedReply;
    hub().replyWith(L"Core", L"*", L"IsOnline", [&](const hub::SentMessage&) {
        if (++asked == 1) {
            // A second continue-offline arrives while the first one polls.
            nestedReply = deliver(L"FILES_NO_NETWORK_ERROR_RETRYCancel", L"").reply;
            return std::optional<std::wstring>(L"false");
        }
        return std::optional<std::wstring>(L"true");
    });
    EXPECT_EQ(deliver(L"FILES_NO_NETWORK_ERROR_RETRYCancel", L"").reply, L"Success");
    EXPECT_EQ(nestedReply, L"Success");
    EXPECT_EQ(asked.load(), 2);
    EXPECT_EQ(clock().waits(), std::vector<std::int64_t>{1000});
    // Once it ended, a new poll may run.
    EXPECT_FALSE(p->isPollingForNetwork);
}

TEST_F(SyncJobControlTest, NetworkBackReenablesOnlyTheJobsRefusedForConnectivity) {
    EXPECT_EQ(deliver(L"FILES_NO_NETWORK_ERROR_RETRY", L"").reply, L"Success");
    EXPECT_EQ(count(L"enable") + count(L"create"), 0u);

    setJob(kAcme, L"paused");
    setJob(kPublic, L"paused");
    p->addDisabledReason(L"connectivity", kAcme);
    p->addDisabledReason(L"unauthorized", kPublic);
    EXPECT_EQ(deliver(L"FILES_NO_NETWORK_ERROR_RETRY", L"").reply, L"Success");
    EXPECT_EQ(cloudsOf(L"enable"), std::vector<std::wstring>{kAcme});
    EXPECT_FALSE(p->isReenablingConnectivityJobs);

    // While a re-enabling runs, another delivery returns at once.
    hub().clearRecords();
    p->isReenablingConnectivityJobs = true;
    EXPECT_EQ(deliver(L"FILES_NO_NETWORK_ERROR_RETRY", L"").reply, L"Success");
    EXPECT_EQ(count(L"enable"), 0u);
    p->isReenablingConnectivityJobs = false;
}

TEST_F(SyncJobControlTest, ConcurrentAnswersAndRequests) {
    // Answers from the engine's threads while the host turns clouds on and
    // off on others.
    hub::scriptJobAnswers(hub(), hub::LaterMessage::When::kRealDelay, 1);
    setJob(kAcme, L"on");
    setJob(kPublic, L"paused");
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i) {
        threads.emplace_back([this] {
            p->TurnSyncOffOrPause(true, L"Files", kAcme, false);
            p->TurnSyncOnOrResume(false, L"Files", kAcme, false);
        });
        threads.emplace_back([this] {
            p->TurnSyncOnOrResume(true, std::nullopt, kPublic, false);
            p->RestartAllJobs();
        });
    }
    for (std::thread& t : threads) t.join();
    hub().waitIdle();
    EXPECT_FALSE(jobs().empty());
}

}  // namespace

namespace {

TEST_F(SyncJobControlTest, JobRequestsReachTheEngineBeforeSignInCompletes) {
    // The client is in place from the processor's initialisation on; before
    // sign-in gives the profile the user id is empty.
    p->jobManager.setUserProfile(UserProfile{});
    p->jobManager.destroyJob(kPublic, L"r");
    ASSERT_EQ(count(L"destroy"), 1u);
    EXPECT_EQ(requests(L"destroy")[0].record.targetId, L"BRDL");
    EXPECT_EQ(DocumentReader(requests(L"destroy")[0].record.payload).text("userid"), L"");
}

}  // namespace
