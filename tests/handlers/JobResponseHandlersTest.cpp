// The sync engine's answers to the job, observer and favourite requests.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "handlers/SyncJobTestSupport.h"
#include "platform/ThreadSafety.h"

namespace {

using namespace jobtest;

// Adds to the shared job fixture the state in which a create answer arrives, and a way to count
// folder icon requests.
class JobResponseTest : public SyncJobTest {
  protected:
    // A create request for the private cloud is on its way.
    void createRequested(bool resume) {
        // The job is stored as paused until the answer comes. The resume flag then decides what a
        // success leads to: true turns the job on with an enable request, false keeps it paused
        // and sends a disable request.
        setJob(kAcme, L"paused");
        PanelStateGuard lock(*p);
        p->resumeAfterJobCreation[kAcme] = resume;
    }
    // The kind is looked for anywhere in the payload as plain text, so pass a word that cannot
    // also occur in another field of the request.
    std::size_t iconRequests(const std::wstring& kind) {
        std::size_t n = 0;
        for (const hub::SentMessage& s :
             hub().sentNamed(L"fsui.in.request.customfoldericon.create"))
            if (s.record.payload.find(kind) != std::wstring::npos) ++n;
        return n;
    }
};

// One create answer and its effects. An empty jobAfter means that the panel no longer holds a job
// for the cloud, which is not the same as a paused one.
struct CreateCase {
    const char* label;
    const wchar_t* status;
    bool resume;
    const wchar_t* reply;
    std::optional<std::wstring> jobAfter;
    int creationResult;
    const wchar_t* toggleSent;  // "enable", "disable" or nullptr
    bool completionSent;
    bool stateApplied;
};

// "already_exists" is handled like a success, so the job ends up as the resume flag asks. Both
// error rows drop the job and answer "Failure". They differ in the cloud's state: a status the
// panel knows changes brindleState, an unknown one leaves it at none.
TEST_F(JobResponseTest, CreateAnswers) {
    const std::vector<CreateCase> cases = {
        {"success, to stay paused", L"success", false, L"Success", L"paused", 3, L"disable", true,
         false},
        {"already there, to run", L"already_exists", true, L"Success", L"on", 3, L"enable", true,
         false},
        {"a known error", L"disk_full", false, L"Failure", std::nullopt, 1, nullptr, false, true},
        {"an unknown error", L"no_such_status", true, L"Failure", std::nullopt, 1, nullptr, false,
         false},
    };
    for (const CreateCase& c : cases) {
        SCOPED_TRACE(c.label);
        hub().clearRecords();
        // Another cloud is made active first, so that finding kAcme active after a success proves
        // the answer switched to it.
        p->tqePrivate.setActiveCloud(kPublic, L"Tessaly");
        {
            PanelStateGuard lock(*p);
            // Resets the cloud's record, because a state applied by the "disk_full" row would
            // otherwise still be there when the next row expects none.
            p->syncState.record(kAcme) = CloudSyncRecord{};
        }
        // Raised before each answer to check that success and error both lower it. If an error
        // left it set, the panel would go on waiting for a switch that is not coming.
        p->isWaitingForUpdateActiveCloudCompleted = true;
        createRequested(c.resume);

        const hub::Delivered d = answer(L"create", c.status, kAcme);
        EXPECT_EQ(d.reply, c.reply);
        EXPECT_FALSE(p->isWaitingForUpdateActiveCloudCompleted);
        EXPECT_EQ(job(kAcme), c.jobAfter);
        EXPECT_EQ(p->tqePrivate.getJobCreationResult(kAcme), c.creationResult);
        // An empty string matches neither name, so the rows without a toggle expect zero requests
        // of both kinds.
        const std::wstring toggle = c.toggleSent ? c.toggleSent : L"";
        EXPECT_EQ(count(L"enable"), toggle == L"enable" ? 1u : 0u);
        EXPECT_EQ(count(L"disable"), toggle == L"disable" ? 1u : 0u);
        EXPECT_EQ(hub().countSent(L"UpdateActiveCloudCompleted"), c.completionSent ? 1u : 0u);
        EXPECT_EQ(count(L"getquota"), c.completionSent ? 1u : 0u);
        {
            PanelStateGuard lock(*p);
            EXPECT_EQ(p->syncState.record(kAcme).brindleState != BrindleStateNone, c.stateApplied);
        }
        if (c.completionSent) {
            EXPECT_EQ(p->tqePrivate.getActiveCloudId(true), kAcme);
            DocumentReader doc(hub().lastSent(L"UpdateActiveCloudCompleted")->record.payload);
            EXPECT_EQ(doc.childNames(),
                      (std::vector<std::wstring>{L"selectedCloudName", L"selectedCloudId"}));
            EXPECT_EQ(doc.text("selectedCloudName"), L"Acme");
            EXPECT_EQ(doc.text("selectedCloudId"), kAcme);
            EXPECT_EQ(iconRequests(L"online"), 1u);
        } else {
            EXPECT_GE(hub().countSent(L"HideStatusBar"), 1u);
            // The storage error of the private-cloud manager.
            EXPECT_EQ(hub().countSent(L"ShowErrorScreen"), 1u);
            // A job that was to run keeps the user's choice for the next try.
            if (c.resume) {
                EXPECT_EQ(storedStatus(kAcme), L"on");
            }
        }
    }
}

// The first payload is cut off in the middle of the XML. The second is well formed but has no
// requestid. Both must be refused before the job is touched, although each carries the word
// "success".
TEST_F(JobResponseTest, ACreateAnswerThatIsNotUsableChangesNothing) {
    createRequested(false);
    EXPECT_EQ(fromEngine(L"sync.out.response.job.create", L"<message><status>success").reply,
              L"Failure");
    EXPECT_EQ(
        fromEngine(L"sync.out.response.job.create",
                   L"<message><cloudid>" + kAcme + L"</cloudid><status>success</status></message>")
            .reply,
        L"Failure");
    EXPECT_TRUE(hasLog(L"RequestID tag is missing in the input XML"));
    EXPECT_TRUE(hasLog(L"Input XML is not valid!!!"));
    EXPECT_EQ(job(kAcme), std::wstring(L"paused"));
    // The resume flag is false, so an answer taken for a success would have shown up here as a
    // disable request.
    EXPECT_EQ(count(L"disable") + count(L"enable"), 0u);
}

// The enable entry expects a handler name that covers disabling too, as one handler serves both
// answers.
TEST_F(JobResponseTest, AnswersThatAreNotXmlAreLoggedUnderTheirHandler) {
    const std::vector<std::pair<std::wstring, std::wstring>> cases = {
        {L"sync.out.response.job.create", L"JobCreationResponse"},
        {L"sync.out.response.job.destroy", L"JobDestroyResponse"},
        {L"sync.out.response.job.restart", L"JobRestartResponse"},
        {L"sync.out.response.job.enable", L"EnableDisableSyncResponse"},
    };
    for (const auto& [name, handler] : cases) {
        SCOPED_TRACE(StringUtils::toUTF8String(name));
        // Clears the log as well. The same error text is expected for each name, so a line left
        // from the previous round would be found instead of the new one.
        hub().clearRecords();
        EXPECT_EQ(fromEngine(name, L"<message><status>").reply, L"Failure");
        const std::optional<hub::LogLine> line = hub().findLog(L"Input XML is not valid!!!");
        ASSERT_TRUE(line.has_value());
        EXPECT_EQ(line->level, 40);
        EXPECT_EQ(line->tag4, handler);
    }
}

// On the first conflict the panel destroys the job, waits and sends a new create request. Only one
// retry is allowed until a create succeeds, which keeps a lasting conflict from looping.
TEST_F(JobResponseTest, ARemotePathConflictIsRetriedOnceAfterTwoSeconds) {
    createRequested(true);
    EXPECT_EQ(answer(L"create", L"remote_path_conflict", kAcme).reply, L"Failure");
    EXPECT_EQ(cloudsOf(L"destroy"), std::vector<std::wstring>{kAcme});
    // The test clock records the requested pause in milliseconds, which makes the two seconds
    // checkable.
    EXPECT_EQ(clock().sleeps(), std::vector<std::int64_t>{2000});
    ASSERT_EQ(count(L"create"), 1u);
    // The retry keeps the wish to run.
    {
        PanelStateGuard lock(*p);
        EXPECT_TRUE(p->resumeAfterJobCreation[kAcme]);
    }
    EXPECT_EQ(job(kAcme), std::wstring(L"paused"));
    // The switch to the cloud is not finished while the retry is under way, so the flag must stay
    // raised here, unlike after a final error.
    EXPECT_TRUE(p->isWaitingForUpdateActiveCloudCompleted);

    // A second conflict before any success is an error like the others.
    hub().clearRecords();
    EXPECT_EQ(answer(L"create", L"remote_path_conflict", kAcme).reply, L"Failure");
    EXPECT_EQ(count(L"create"), 0u);
    // With the retry used up, the conflict ends like the error rows of CreateAnswers: the job is
    // gone and the creation result is 1.
    EXPECT_EQ(job(kAcme), std::nullopt);
    EXPECT_EQ(p->tqePrivate.getJobCreationResult(kAcme), 1);

    // A success gives the next conflict its retry back.
    createRequested(false);
    answer(L"create", L"success", kAcme);
    hub().clearRecords();
    createRequested(false);
    answer(L"create", L"remote_path_conflict", kAcme);
    EXPECT_EQ(count(L"create"), 1u);
}

// Jobs may start again once the old one is known to be gone, which holds for "success" and for
// "does_not_exist". A failure keeps them blocked. Only a real removal asks for the offline icon.
TEST_F(JobResponseTest, DestroyAnswers) {
    struct Case {
        const wchar_t* status;
        bool canStart;
        std::size_t offlineIcons;
    };
    for (const Case& c : {Case{L"success", true, 1}, Case{L"does_not_exist", true, 0},
                          Case{L"failure", false, 0}}) {
        SCOPED_TRACE(testing::Message() << StringUtils::toUTF8String(c.status));
        hub().clearRecords();
        // Set back for each case, since a success in one round would otherwise hide that a later
        // answer did not set it.
        p->canStartJobs = false;
        // The reply tells that the message was understood, not that the job was destroyed, so even
        // the "failure" status gets "Success". Only unreadable XML is answered with "Failure".
        EXPECT_EQ(answer(L"destroy", c.status, kAcme).reply, L"Success");
        EXPECT_EQ(p->canStartJobs.load(), c.canStart);
        EXPECT_EQ(iconRequests(L"offline"), c.offlineIcons);
    }
    EXPECT_EQ(fromEngine(L"sync.out.response.job.destroy", L"not xml").reply, L"Failure");
}

// A successful restart sends an enable request only when the cloud is listed under some reason for
// being disabled. That is why the same answer first sends nothing and then, once a reason has been
// added, sends one request.
TEST_F(JobResponseTest, RestartAnswers) {
    setJob(kAcme, L"on");
    setPreference(kAcme, L"on");
    // Not refused before: nothing to turn on.
    EXPECT_EQ(answer(L"restart", L"success", kAcme).reply, L"Success");
    EXPECT_EQ(count(L"enable"), 0u);

    p->addDisabledReason(L"generic", kAcme);
    answer(L"restart", L"success", kAcme);
    EXPECT_EQ(cloudsOf(L"enable"), std::vector<std::wstring>{kAcme});

    hub().clearRecords();
    // A restart that failed is still replied to with "Success", where a failed create gets
    // "Failure". The error shows in its effects instead: the job is dropped, the creation result
    // becomes 1 and the error screen is shown.
    EXPECT_EQ(answer(L"restart", L"folder_missing", kAcme).reply, L"Success");
    EXPECT_EQ(job(kAcme), std::nullopt);
    EXPECT_EQ(p->tqePrivate.getJobCreationResult(kAcme), 1);
    EXPECT_EQ(hub().countSent(L"ShowErrorScreen"), 1u);
    EXPECT_EQ(fromEngine(L"sync.out.response.job.restart", L"<message>").reply, L"Failure");
}

// The three lists hold the clouds expected under each reason after the answer. An empty list also
// checks that a refusal was not filed under a second reason.
struct ToggleCase {
    const char* label;
    const wchar_t* kind;
    const wchar_t* status;
    std::vector<std::wstring> connectivity, unauthorized, generic;
    const wchar_t* broadcast;  // the sync text of "wexo.files.updatePreferences", or nullptr
    bool folderOpened;
};

// A refused enable is filed by its status, with "generic" taking whatever is neither
// "connectivity" nor "unauthorized", such as "quota_exceeded". A refused disable files no reason.
// Preferences are broadcast only when the toggle succeeded.
TEST_F(JobResponseTest, EnableAndDisableAnswers) {
    const std::vector<ToggleCase> cases = {
        {"enabled", L"enable", L"success", {}, {}, {}, L"on", true},
        {"no network", L"enable", L"connectivity", {kAcme}, {}, {}, nullptr, false},
        {"no authorisation", L"enable", L"unauthorized", {}, {kAcme}, {}, nullptr, false},
        {"any other refusal", L"enable", L"quota_exceeded", {}, {}, {kAcme}, nullptr, false},
        {"disabled", L"disable", L"success", {}, {}, {}, L"off", false},
        {"disable refused: the job still runs", L"disable", L"failure", {}, {}, {}, nullptr, true},
    };
    for (const ToggleCase& c : cases) {
        SCOPED_TRACE(c.label);
        hub().clearRecords();
        {
            PanelStateGuard lock(*p);
            p->disabledJobsByReason.clear();
            // Both flags are set for each row. The answer must end the toggle whatever its status,
            // and the pending wish to open the folder is met only when the job runs afterwards,
            // which includes a refused disable.
            p->syncToggleInFlight[kAcme] = true;
            p->openFolderOnEnable[kAcme] = true;
        }
        setJob(kAcme, L"on");
        setPreference(kAcme, L"on");
        // The fixture's list of opened folders may hold entries from earlier rows, so only the
        // growth during this answer is compared.
        const std::size_t openedBefore = openedFolders().size();

        EXPECT_EQ(answer(c.kind, c.status, kAcme).reply, L"Success");
        EXPECT_FALSE(inFlight(kAcme));
        auto asVector = [this](const wchar_t* reason) {
            const std::set<std::wstring> s = disabledFor(reason);
            return std::vector<std::wstring>(s.begin(), s.end());
        };
        EXPECT_EQ(asVector(L"connectivity"), c.connectivity);
        EXPECT_EQ(asVector(L"unauthorized"), c.unauthorized);
        EXPECT_EQ(asVector(L"generic"), c.generic);
        const std::vector<hub::SentMessage> broadcasts =
            hub().sentNamed(L"wexo.files.updatePreferences");
        // Has to be an ASSERT, because the first broadcast is read by index below.
        ASSERT_EQ(broadcasts.size(), c.broadcast ? 1u : 0u);
        if (c.broadcast) {
            DocumentReader doc(broadcasts[0].record.payload);
            EXPECT_EQ(doc.text("cloud-id"), kAcme);
            EXPECT_EQ(doc.text("sync"), c.broadcast);
        }
        // The cloud's information is refreshed.
        EXPECT_EQ(hub().countSent(L"sync.in.request.preferences.get"), 1u);
        EXPECT_EQ(cloudsOf(L"getquota"), std::vector<std::wstring>{kAcme});
        EXPECT_EQ(openedFolders().size() - openedBefore, c.folderOpened ? 1u : 0u);
    }
}

// The enabled cloud leaves all reasons, while other clouds stay where they are. A reason whose
// last cloud has gone is removed from the map altogether, so a missing key and an empty set mean
// the same to disabledFor().
TEST_F(JobResponseTest, ASuccessfulEnableClearsEveryReason) {
    p->addDisabledReason(L"unauthorized", kAcme);
    p->addDisabledReason(L"connectivity", kAcme);
    p->addDisabledReason(L"connectivity", kPublic);
    answer(L"enable", L"success", kAcme);
    EXPECT_TRUE(disabledFor(L"unauthorized").empty());
    EXPECT_EQ(disabledFor(L"connectivity"), std::set<std::wstring>{kPublic});
    PanelStateGuard lock(*p);
    EXPECT_EQ(p->disabledJobsByReason.count(L"unauthorized"), 0u);
}

// Without readable XML there is no telling which cloud was meant, so the toggle stays in flight
// and neither running job is refreshed.
TEST_F(JobResponseTest, AnEnableAnswerThatIsNotXmlChangesNothing) {
    {
        PanelStateGuard lock(*p);
        p->syncToggleInFlight[kAcme] = true;
    }
    setJob(kAcme, L"on");
    setJob(kPublic, L"on");
    EXPECT_EQ(fromEngine(L"sync.out.response.job.enable", L"<message><status>").reply, L"Failure");
    EXPECT_TRUE(inFlight(kAcme));
    EXPECT_EQ(count(L"getquota"), 0u);
    EXPECT_EQ(hub().countSent(L"sync.in.request.preferences.get"), 0u);
    EXPECT_EQ(hub().countSent(L"UPDATE_VIEW"), 0u);
}

// Covers a missing cloudid with and without a status, and an element that is present but empty,
// which counts as missing. The statuses "failure" and "unauthorized" would have visible effects if
// they were acted on.
TEST_F(JobResponseTest, AnEnableOrDisableAnswerWithoutACloudIdChangesNothing) {
    const std::vector<std::pair<std::wstring, std::wstring>> cases = {
        {L"sync.out.response.job.enable",
         L"<message><type>sync.out.response.job.enable</type></message>"},
        {L"sync.out.response.job.disable",
         L"<message><type>sync.out.response.job.disable</type><status>failure</status>"
         L"</message>"},
        {L"sync.out.response.job.enable",
         L"<message><cloudid></cloudid><type>sync.out.response.job.enable</type>"
         L"<status>unauthorized</status></message>"},
    };
    {
        PanelStateGuard lock(*p);
        p->syncToggleInFlight[kAcme] = true;
    }
    setJob(kAcme, L"on");
    setJob(kPublic, L"on");
    // Signed in, then signed out with the engine no longer authorised: an
    // answer that names no cloud is dropped either way.
    for (bool signedOut : {false, true}) {
        // The signed-out round must come second, because the test does not sign in again.
        if (signedOut) {
            ASSERT_EQ(hub().deliver(L"SigningOut"), L"Success");
        }
        for (const auto& [name, payload] : cases) {
            SCOPED_TRACE(StringUtils::toUTF8String(payload));
            // Comes after the sign-out, whose own messages would otherwise fail the check that
            // nothing at all was sent.
            hub().clearRecords();
            EXPECT_EQ(fromEngine(name, payload).reply, L"Failure");
            const std::optional<hub::LogLine> line =
                hub().findLog(L"CloudID tag is missing in the input XML");
            ASSERT_TRUE(line.has_value());
            EXPECT_EQ(line->tag4, L"EnableDisableSyncResponse");
            EXPECT_TRUE(hub().sent().empty());
            EXPECT_TRUE(clock().sleeps().empty());
            EXPECT_TRUE(disabledFor(L"unauthorized").empty());
            EXPECT_TRUE(inFlight(kAcme));
            // Lasts only to the end of this round, so it is released before the next answer is
            // delivered. The helpers above are called before it is taken.
            PanelStateGuard lock(*p);
            EXPECT_EQ(p->syncState.cloudRecords.count(L""), 0u);
            EXPECT_EQ(p->preferences.syncPreferences.count(L""), 0u);
            EXPECT_FALSE(p->viewPublisher.knows(L""));
        }
    }
}

// An observer answer stores the id and ends the pending state. One without an id must not wipe the
// id already held. The favourite answers are only logged, so even a payload that is not XML gets
// "Success".
TEST_F(JobResponseTest, ObserverAndFavouriteAnswers) {
    {
        PanelStateGuard lock(*p);
        p->isObserverCreatePending = true;
    }
    EXPECT_EQ(fromEngine(L"sync.out.response.observer.create",
                         L"<message><observerid>obs-7</observerid></message>")
                  .reply,
              L"Success");
    {
        PanelStateGuard lock(*p);
        EXPECT_EQ(p->observerId, L"obs-7");
        EXPECT_FALSE(p->isObserverCreatePending);
    }
    // Without an id the one kept stays.
    fromEngine(L"sync.out.response.observer.create", L"<message/>");
    {
        PanelStateGuard lock(*p);
        EXPECT_EQ(p->observerId, L"obs-7");
    }
    EXPECT_EQ(fromEngine(L"fsui.out.response.favorite.create", L"<message/>").reply, L"Success");
    EXPECT_EQ(fromEngine(L"fsui.out.response.favorite.destroy", L"x").reply, L"Success");
    EXPECT_TRUE(hasLog(L"CreateFavoriteResponseFromSyncCore....<message/>"));
    EXPECT_TRUE(hasLog(L"DestroyFavoriteResponseFromSyncCore....x"));
}

// The payload is complete, with cloud, request id and status, so the sender is the only ground for
// refusal. This call goes straight to the hub rather than through fromEngine(). As the resume flag
// is set, an accepted answer would have sent an enable request and turned the job on.
TEST_F(JobResponseTest, AnswersFromAnyoneButTheEngineAreRefused) {
    createRequested(true);
    EXPECT_EQ(hub().deliver(L"sync.out.response.job.create",
                            L"<message><cloudid>" + kAcme +
                                L"</cloudid><requestid>r</requestid><status>success</status>"
                                L"</message>"),
              L"Failure");
    EXPECT_EQ(count(L"enable"), 0u);
    EXPECT_EQ(job(kAcme), std::wstring(L"paused"));
}

}  // namespace
