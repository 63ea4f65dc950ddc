// The requests of the hub's other panels: readiness, the request documents,
// the answers that wait for the sync engine, the cloud list and the
// announcements.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "applet/DocumentReader.h"
#include "handlers/SyncJobTestSupport.h"
#include "host/OtherPanel.h"
#include "platform/ThreadSafety.h"

namespace {

using namespace jobtest;

// A request is acknowledged with the reply Success even when it is refused. The real outcome comes
// in a separate message with one of these names, which is why the tests look at the sent records
// and not at the reply.
constexpr const wchar_t* kSetResponse = L"orvproduct.files.setFilesSyncStatusResponse";
constexpr const wchar_t* kGetResponse = L"orvproduct.files.getFilesSyncStatusResponse";
constexpr const wchar_t* kListResponse = L"orvproduct.files.getCloudsListResponse";

// What a response says.
struct Response {
    // The child names in document order. They show whether a field was present, because an empty
    // string in the members below can stand for an empty element as well as for an absent one.
    std::vector<std::wstring> elements;
    std::wstring requestId;
    std::wstring status;
    std::wstring sync;
    std::wstring cloudId;
    std::wstring errorId;
    std::wstring errorText;
};

Response read(const hub::SentMessage& sent) {
    const DocumentReader d(sent.record.payload);
    // The values are matched to the members by position, so a new member of Response needs its
    // value at the same place here. The error's id and text are attributes of the error element,
    // not its content.
    return {
        d.childNames(),     d.text("request-id"),       d.text("status"),           d.text("sync"),
        d.text("cloud-id"), d.attribute("error", "id"), d.attribute("error", "msg")};
}

// Plays another panel that asks for sync changes and lists. A test sends a request through panel,
// lets the engine reply with answer() where one is awaited, and reads the responses from the hub's
// records. Those records pile up until clearRecords(), so a table test clears them at the start of
// each case.
class PanelApiTest : public SyncJobTest {
  protected:
    void SetUp() override {
        SyncJobTest::SetUp();
        panel = std::make_unique<hub::OtherPanel>(hub());
    }
    std::vector<Response> responses(const wchar_t* name, const hub::OtherPanel& from) {
        std::vector<Response> out;
        for (const hub::SentMessage& sent : from.answers(name)) {
            // Checked here for every response a test reads: the envelope carries version 1.0 and
            // names no instance. A mismatch is reported, but the response is still returned.
            EXPECT_EQ(sent.record.targetVersion, L"1.0");
            EXPECT_EQ(sent.record.targetInstanceId, L"");
            out.push_back(read(sent));
        }
        return out;
    }
    std::vector<Response> responses(const wchar_t* name) { return responses(name, *panel); }
    // The one response of that name, or a failed expectation.
    Response only(const wchar_t* name) {
        // With no response the caller gets an empty one, and with several the last, so its
        // remaining checks still run and report instead of reading past the end of the vector.
        std::vector<Response> all = responses(name);
        EXPECT_EQ(all.size(), 1u);
        return all.empty() ? Response() : all.back();
    }

    // An empty optional for cloudId leaves the field out of the request, whereas an empty string
    // sends an empty id. The two are treated differently. Without from, the fixture's own panel
    // asks.
    void setStatus(const std::wstring& requestId, const std::wstring& sync,
                   const std::optional<std::wstring>& cloudId, hub::OtherPanel* from = nullptr) {
        hub::OtherPanel& asker = from ? *from : *panel;
        EXPECT_EQ(asker.ask(asker.setSyncStatusRequest(requestId, sync, cloudId)).reply,
                  L"Success");
    }
    // Counts the waiting requests over all clouds and requesters together.
    std::size_t pending() { return p->pendingSyncStatusRequests.size(); }

    // Made once the hub exists.
    std::unique_ptr<hub::OtherPanel> panel;
};

// The form of a refusal for lack of readiness. There is no cloud-id, and request-id is present but
// empty, unlike refusals made after the request was read, which carry both.
const std::vector<std::wstring> kFailureElements = {L"request-id", L"status", L"error"};

// One combination of the three readiness flags, with the error that has to win.
struct ReadinessCase {
    const char* label;
    bool signedIn;
    bool running;
    bool selfUpdatePending;
    const wchar_t* errorId;
    const wchar_t* errorText;
};

// Several conditions can fail at once, and the first in a fixed order is reported: sign-in, then
// the engine, then the pending update. In the second row all three fail and the error is
// SignInPending; in the fourth the engine error wins over the update.
TEST_F(PanelApiTest, RequestsAreRefusedUntilThePanelIsOperationalInTableOrder) {
    const std::vector<ReadinessCase> cases = {
        {"signed out", false, true, false, L"SignInPending", L"User is not signed in"},
        {"signed out, engine down, update pending", false, false, true, L"SignInPending",
         L"User is not signed in"},
        {"engine down", true, false, false, L"UnresponsivePlugin", L"Brindle is not running"},
        {"engine down, update pending", true, false, true, L"UnresponsivePlugin",
         L"Brindle is not running"},
        {"update pending", true, true, true, L"NotOperational", L"Self-Update is pending"},
    };
    for (const ReadinessCase& c : cases) {
        SCOPED_TRACE(c.label);
        hub().clearRecords();
        p->isSignedIn = c.signedIn;
        p->isBrindleRunning = c.running;
        p->isSelfUpdatePending = c.selfUpdatePending;
        std::wstring id, text;
        // CheckOperational hands back the same id and text that the three responses below must
        // carry.
        EXPECT_FALSE(p->CheckOperational(id, text));
        EXPECT_EQ(id, c.errorId);
        EXPECT_EQ(text, c.errorText);

        // The request itself is valid and names a cloud, so the refusal can come only from the
        // flags set above.
        setStatus(L"r-1", L"on", kAcme);
        panel->ask(panel->syncStatusRequest(L"r-2", kAcme));
        panel->ask(panel->cloudsListRequest(L"r-3"));
        for (const wchar_t* name : {kSetResponse, kGetResponse, kListResponse}) {
            const Response r = only(name);
            EXPECT_EQ(r.elements, kFailureElements);
            EXPECT_EQ(r.requestId, L"");
            EXPECT_EQ(r.status, L"failure");
            EXPECT_EQ(r.errorId, c.errorId);
            EXPECT_EQ(r.errorText, c.errorText);
        }
        // The counts are unsigned, so a sum of zero proves that neither an enable nor a create was
        // sent.
        EXPECT_EQ(count(L"enable") + count(L"create"), 0u);
        // The announcement obeys the same check: it reports false and sends nothing.
        EXPECT_FALSE(p->BroadcastUpdateCloudsList());
        EXPECT_EQ(hub().countSent(L"orvproduct.files.updateCloudsList"), 0u);
    }
    p->isSignedIn = true;
    p->isBrindleRunning = true;
    p->isSelfUpdatePending = false;
    std::wstring id, text;
    // With the three conditions cleared together the check passes, which shows that nothing else
    // in this set-up held it back.
    EXPECT_TRUE(p->CheckOperational(id, text));
}

struct MalformedCase {
    const char* label;
    std::wstring name;
    std::wstring payload;
    const wchar_t* log;
};

// A response is matched to its request by the request id, so a request without a usable one is
// logged and otherwise dropped. An empty request-id element counts the same as an absent one.
TEST_F(PanelApiTest, MalformedRequestsGetNoResponse) {
    const std::vector<MalformedCase> cases = {
        {"set, not XML", L"wexo.files.setFilesSyncStatusRequest", L"<request>",
         L"Input XML is not valid"},
        {"set, no request id", L"wexo.files.setFilesSyncStatusRequest",
         L"<request><sync>on</sync></request>", L"Mandatory fields are missing in input XML"},
        {"get, not XML", L"wexo.files.getFilesSyncStatusRequest", L"request",
         L"Input XML is not valid"},
        {"get, empty request id", L"wexo.files.getFilesSyncStatusRequest",
         L"<request><request-id/></request>", L"RequestId field is missing in the input XML"},
        {"list, not XML", L"wexo.files.getCloudsListRequest", L"", L"Input XML is not valid"},
        {"list, no request id", L"wexo.files.getCloudsListRequest", L"<request/>",
         L"RequestId field is missing in the input XML"},
    };
    for (const MalformedCase& c : cases) {
        SCOPED_TRACE(c.label);
        hub().clearRecords();
        // Serves only as an envelope. Its name and payload are overwritten with those of the case,
        // while the sender and target stay those of the panel.
        hub::MessageRecord m = panel->cloudsListRequest(L"");
        m.messageName = c.name;
        m.payload = c.payload;
        EXPECT_EQ(panel->ask(m).reply, L"Success");
        // All three names are checked, so a response sent under the wrong name would be noticed
        // too.
        for (const wchar_t* name : {kSetResponse, kGetResponse, kListResponse})
            EXPECT_TRUE(panel->answers(name).empty());
        const auto log = findLog(c.log);
        // Stops the test before the empty optional would be dereferenced.
        ASSERT_TRUE(log.has_value());
        EXPECT_EQ(log->level, 40);
    }
}

// The active cloud and the named one are set separately, so that each row shows which of them
// decides.
struct CloudCase {
    const char* label;
    std::wstring activeCloud;
    std::optional<std::wstring> requested;
    const wchar_t* status;
    std::wstring cloudId;  // in the response
    const wchar_t* sync;
};

// A named cloud has to belong to the user. With no cloud named the active one is taken, and with
// none active the public one. An empty id counts as named: it fails although Acme is active,
// instead of falling back to it.
TEST_F(PanelApiTest, TheCloudOfARequestIsTheNamedOneOfTheUserOrTheActiveOne) {
    setPreference(kAcme, L"on");
    const std::vector<CloudCase> cases = {
        {"none named, Acme active", kAcme, std::nullopt, L"success", kAcme, L"on"},
        {"none named, none active", L"", std::nullopt, L"success", kPublic, L"off"},
        {"Acme named", kPublic, kAcme, L"success", kAcme, L"on"},
        {"public named", kAcme, kPublic, L"success", kPublic, L"off"},
        {"an empty id", kAcme, L"", L"failure", L"", L""},
        {"an id not of the user", kAcme, L"7e57c10d-0000-4000-8000-000000000009", L"failure",
         L"7e57c10d-0000-4000-8000-000000000009", L""},
    };
    for (const CloudCase& c : cases) {
        SCOPED_TRACE(c.label);
        hub().clearRecords();
        p->tqePrivate.setActiveCloud(c.activeCloud, L"");
        panel->ask(panel->syncStatusRequest(L"get-1", c.requested));
        const Response got = only(kGetResponse);
        EXPECT_EQ(got.requestId, L"get-1");
        EXPECT_EQ(got.status, c.status);
        // A refusal still returns the id that was asked for, so the requester can see which cloud
        // was rejected.
        EXPECT_EQ(got.cloudId, c.cloudId);
        EXPECT_EQ(got.sync, c.sync);
        if (std::wstring(c.status) == L"failure") {
            EXPECT_EQ(got.errorId, L"InvalidInput");
            // Turning sync on for such a cloud is refused the same way and
            // asks the engine nothing.
            setStatus(L"set-1", L"on", c.requested);
            const Response set = only(kSetResponse);
            EXPECT_EQ(set.status, L"failure");
            EXPECT_EQ(set.errorId, L"InvalidInput");
            EXPECT_EQ(count(L"create") + count(L"enable"), 0u);
            PanelStateGuard lock(*p);
            // Both failing rows name a cloud, so the optional has a value here. The zero count
            // shows that the refused request left no preference entry behind under the unknown id.
            EXPECT_EQ(p->preferences.syncPreferences.count(*c.requested), 0u);
        }
    }
}

// A user with one private cloud, Acme, which offers sync and view addresses. It is parsed again
// for each row of the fallback table.
std::wstring acmeEntitlement() {
    return entitlement(L"[{\"id\":\"" + kAcme +
                       L"\",\"name\":\"Acme\",\"etag\":\"e\",\"private\":true,"
                       L"\"features\":{\"files\":{\"sync\":{\"uri\":\"https://sync.acme\"},"
                       L"\"view\":{\"uri\":\"https://view.acme\"}}}}]");
}

// How the user comes to have no public cloud.
enum class PublicCloud { kUsable, kPanelDisabled, kPanelMasked };

// Combines how the cloud is chosen with whether the public cloud is available. The same status is
// expected from the question and from the turn-on.
struct FallbackCase {
    const char* label;
    std::wstring activeCloud;
    std::optional<std::wstring> requested;
    PublicCloud publicCloud;
    const wchar_t* status;  // of both answers
    std::wstring cloudId;   // the cloud acted on, and in the answers
};

// Falling back to a cloud does not exempt it from the check. With the panel disabled, an omitted
// id with none active resolves to the public cloud and fails just as if that cloud had been named,
// while an active or named Acme still succeeds.
TEST_F(PanelApiTest, TheCloudARequestFallsBackToIsCheckedLikeANamedOne) {
    using enum PublicCloud;
    const std::vector<FallbackCase> cases = {
        {"omitted, none active, public usable", L"", std::nullopt, kUsable, L"success", kPublic},
        {"omitted, none active, panel disabled", L"", std::nullopt, kPanelDisabled, L"failure",
         kPublic},
        {"omitted, none active, panel masked", L"", std::nullopt, kPanelMasked, L"failure",
         kPublic},
        {"omitted, public active, panel disabled", kPublic, std::nullopt, kPanelDisabled,
         L"failure", kPublic},
        {"omitted, Acme active, panel disabled", kAcme, std::nullopt, kPanelDisabled, L"success",
         kAcme},
        {"public named, usable", kAcme, kPublic, kUsable, L"success", kPublic},
        {"public named, panel disabled", kAcme, kPublic, kPanelDisabled, L"failure", kPublic},
        {"public named, panel masked", kAcme, kPublic, kPanelMasked, L"failure", kPublic},
        {"Acme named, panel disabled", L"", kAcme, kPanelDisabled, L"success", kAcme},
    };
    for (const FallbackCase& c : cases) {
        SCOPED_TRACE(c.label);
        {
            PanelStateGuard lock(*p);
            // Without this a cloud turned on in an earlier row would count as already on, and the
            // request would be answered at once instead of asking for a create.
            p->jobStates.clear();
            p->destroyedJobs.clear();
            p->preferences.syncPreferences.clear();
        }
        // Empties the queue and discards the result, so the later count of one includes only this
        // row's request.
        p->pendingSyncStatusRequests.takeAll();
        // Disabled or masked, the panel lists the private clouds only.
        const bool usable = c.publicCloud == kUsable;
        // Disabled and masked are separate flags that lead to the same list. Each row sets both,
        // so neither carries over from the row before.
        p->isQuillbayEnabled = c.publicCloud != kPanelDisabled;
        p->isQuillbayMaskedViaServiceConfig = c.publicCloud == kPanelMasked;
        p->tqePrivate.clearCloudState();
        ASSERT_TRUE(p->tqePrivate.parseCloudFeatureData(acmeEntitlement()));
        p->tqePrivate.refreshCloudState(usable, true);
        // Confirms that the set-up produced the intended list before the answers are judged by it.
        ASSERT_EQ(p->isInCloudList(kPublic), usable);
        p->tqePrivate.setActiveCloud(c.activeCloud, L"");
        // A destroy still unanswered would hold a turn-on back.
        p->canStartJobs = false;
        hub().clearRecords();
        // The clock's lists grow over the whole test, so a refused row compares against the sizes
        // noted here and not against zero.
        const std::size_t sleepsBefore = clock().sleeps().size();
        const std::size_t waitsBefore = clock().waits().size();

        panel->ask(panel->syncStatusRequest(L"get-1", c.requested));
        setStatus(L"set-1", L"on", c.requested);
        const Response got = only(kGetResponse);
        EXPECT_EQ(got.status, c.status);
        EXPECT_EQ(got.cloudId, c.cloudId);
        const bool refused = std::wstring(c.status) == L"failure";
        if (refused) {
            // At once: nothing waited for, the engine not asked.
            const Response set = only(kSetResponse);
            EXPECT_EQ(set.requestId, L"set-1");
            EXPECT_EQ(set.status, L"failure");
            EXPECT_EQ(set.cloudId, c.cloudId);
            EXPECT_EQ(set.errorId, L"InvalidInput");
            EXPECT_EQ(set.errorText, L"cloud-id is not a cloud of the user");
            EXPECT_EQ(got.errorId, L"InvalidInput");
            EXPECT_EQ(count(L"create") + count(L"enable"), 0u);
            EXPECT_EQ(pending(), 0u);
            EXPECT_EQ(clock().sleeps().size(), sleepsBefore);
            EXPECT_EQ(clock().waits().size(), waitsBefore);
        } else {
            // The turn-on waits for the engine's answer, as does the
            // requester.
            EXPECT_TRUE(panel->answers(kSetResponse).empty());
            // The jobs were cleared above, so turning on has to start with a create, and for
            // exactly the cloud the request resolved to.
            EXPECT_EQ(cloudsOf(L"create"), std::vector<std::wstring>{c.cloudId});
            EXPECT_EQ(pending(), 1u);
        }
        // An accepted turn-on records the preference at once, before the engine has answered. A
        // refused one leaves it off, and the stored status agrees in both cases.
        EXPECT_EQ(p->cloudSyncPreference(c.cloudId), refused ? L"off" : L"on");
        EXPECT_EQ(storedStatus(c.cloudId), refused ? L"off" : L"on");
        // The next question about the cloud is answered as the first was.
        hub().clearRecords();
        panel->ask(panel->syncStatusRequest(L"get-2", c.requested));
        const Response again = only(kGetResponse);
        EXPECT_EQ(again.status, c.status);
        EXPECT_EQ(again.sync, refused ? L"" : L"on");
        p->changeSyncPreference(c.cloudId, L"off");
    }
    p->isQuillbayMaskedViaServiceConfig = false;
}

// Only lower-case on and off are accepted. The value paused is a valid preference but not one that
// a request may ask for. An empty field is also logged, while a wrong value is only reported to
// the requester.
TEST_F(PanelApiTest, ABadSyncFieldIsRefused) {
    struct Case {
        const char* label;
        std::wstring sync;
        const wchar_t* errorText;
        bool logged;
    };
    const std::vector<Case> cases = {
        {"empty", L"", L"sync field is missing", true},
        {"upper case", L"ON", L"sync can be either 'on' or 'off'", false},
        {"paused", L"paused", L"sync can be either 'on' or 'off'", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        hub().clearRecords();
        setStatus(L"r-1", c.sync, kAcme);
        const Response r = only(kSetResponse);
        // The request was read far enough to know its id and cloud, so both are returned beside
        // the error.
        EXPECT_EQ(r.elements,
                  (std::vector<std::wstring>{L"request-id", L"status", L"cloud-id", L"error"}));
        EXPECT_EQ(r.requestId, L"r-1");
        EXPECT_EQ(r.cloudId, kAcme);
        EXPECT_EQ(r.errorId, L"InvalidInput");
        EXPECT_EQ(r.errorText, c.errorText);
        EXPECT_EQ(hasLog(L"Mandatory fields are missing in input XML"), c.logged);
        EXPECT_EQ(pending(), 0u);
    }
}

// A request that would change nothing needs no engine answer, so it gets its success without
// waiting and without an enable or destroy being sent.
TEST_F(PanelApiTest, AStateAlreadyReachedIsAnsweredAtOnce) {
    setJob(kAcme, L"on");
    setPreference(kAcme, L"on");
    setStatus(L"r-on", L"on", kAcme);
    // For a requester paused already counts as off: the response to the off request says off, and
    // no destroy follows.
    setPreference(kPublic, L"paused");
    setStatus(L"r-off", L"off", kPublic);

    const std::vector<Response> answered = responses(kSetResponse);
    ASSERT_EQ(answered.size(), 2u);
    EXPECT_EQ(answered[0].elements,
              (std::vector<std::wstring>{L"request-id", L"status", L"sync", L"cloud-id"}));
    EXPECT_EQ(answered[0].requestId, L"r-on");
    EXPECT_EQ(answered[0].status, L"success");
    EXPECT_EQ(answered[0].sync, L"on");
    EXPECT_EQ(answered[0].cloudId, kAcme);
    EXPECT_EQ(answered[1].requestId, L"r-off");
    EXPECT_EQ(answered[1].sync, L"off");
    EXPECT_EQ(answered[1].cloudId, kPublic);
    EXPECT_TRUE(hub().sentNamed(L"sync.in.request.job.enable").empty());
    EXPECT_TRUE(hub().sentNamed(L"sync.in.request.job.destroy").empty());
    EXPECT_EQ(pending(), 0u);
}

// The second request for the same cloud and state joins the first instead of sending another
// enable. When the engine answers, each panel gets its own response with its own request id.
TEST_F(PanelApiTest, TwoRequestsToTurnOnAreAnsweredByTheOneEnable) {
    setJob(kAcme, L"paused");
    setPreference(kAcme, L"paused");
    hub::OtherPanel assets(hub(), L"Dunmere_BL");
    setStatus(L"velmorra-1", L"on", kAcme);
    setStatus(L"dunmere-1", L"on", kAcme, &assets);
    ASSERT_EQ(count(L"enable"), 1u);
    EXPECT_EQ(pending(), 2u);
    EXPECT_TRUE(panel->answers(kSetResponse).empty());
    // The turn-on came from the requesting panel->
    const auto event = hub().lastSent(L"wexo.analytics.gqn.sendEvent");
    ASSERT_TRUE(event.has_value());
    // Including the angle brackets makes the id match as the complete text of an element and not
    // as part of a longer one.
    EXPECT_NE(event->record.payload.find(L">Velmorra_BL<"), std::wstring::npos);

    // Another cloud's answer settles nothing here.
    answer(L"enable", L"success", kPublic);
    EXPECT_EQ(pending(), 2u);

    answer(L"enable", L"success", kAcme);
    // One engine answer removes both waiting requests together.
    EXPECT_EQ(pending(), 0u);
    for (const auto& [from, id] :
         {std::pair<hub::OtherPanel*, const wchar_t*>{panel.get(), L"velmorra-1"},
          {&assets, L"dunmere-1"}}) {
        const std::vector<Response> r = responses(kSetResponse, *from);
        // Exactly one each: a response must not go to the other requester as well.
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].requestId, id);
        EXPECT_EQ(r[0].status, L"success");
        EXPECT_EQ(r[0].sync, L"on");
        EXPECT_EQ(r[0].cloudId, kAcme);
    }
    EXPECT_EQ(hub().countSent(L"wexo.files.updatePreferences"), 2u);
}

// The number of waiting requests is limited per cloud, so an engine that stays silent cannot make
// the queue grow without end. Requests up to kMaxWaitingPerCloud wait, and the next one fails at
// once.
TEST_F(PanelApiTest, RequestsBeyondTheBoundOfACloudAreRefusedAtOnce) {
    setJob(kAcme, L"paused");
    setPreference(kAcme, L"paused");
    constexpr std::size_t kMax = PendingSyncStatusRequests::kMaxWaitingPerCloud;
    // The engine does not answer: the same request, again and again.
    for (std::size_t i = 0; i < kMax; ++i) setStatus(L"r-" + std::to_wstring(i), L"on", kAcme);
    // However many requests wait, the engine has been asked once.
    EXPECT_EQ(count(L"enable"), 1u);
    EXPECT_EQ(pending(), kMax);
    EXPECT_TRUE(panel->answers(kSetResponse).empty());

    struct Case {
        const char* label;
        const wchar_t* sync;
    };
    // The limit counts requests for a cloud whatever state they ask for, so an off is refused as
    // well while the queue is full of requests for on.
    for (const Case& c : {Case{"the state that waits", L"on"}, Case{"the other state", L"off"}}) {
        SCOPED_TRACE(c.label);
        hub().clearRecords();
        setStatus(L"over", c.sync, kAcme);
        const Response r = only(kSetResponse);
        EXPECT_EQ(r.elements,
                  (std::vector<std::wstring>{L"request-id", L"status", L"cloud-id", L"error"}));
        EXPECT_EQ(r.requestId, L"over");
        EXPECT_EQ(r.status, L"failure");
        EXPECT_EQ(r.cloudId, kAcme);
        EXPECT_EQ(r.errorId, L"UnresponsivePlugin");
        EXPECT_EQ(r.errorText, L"Too many requests are waiting for Brindle");
        const auto log = findLog(L"Too many set-status requests are waiting for Brindle");
        ASSERT_TRUE(log.has_value());
        EXPECT_EQ(log->level, 40);
        EXPECT_NE(log->text.find(kAcme), std::wstring::npos);
        // A refused off must not reach the engine either, since a destroy would undo the enable
        // that the others are waiting for.
        EXPECT_EQ(count(L"enable") + count(L"destroy"), 0u);
        EXPECT_EQ(pending(), kMax);
    }
    // Another cloud is not held up by this one.
    hub().clearRecords();
    setStatus(L"public-1", L"off", kPublic);
    EXPECT_EQ(only(kSetResponse).status, L"success");

    // The waiting ones are answered as ever, and there is room again.
    hub().clearRecords();
    answer(L"enable", L"success", kAcme);
    const std::vector<Response> answered = responses(kSetResponse);
    ASSERT_EQ(answered.size(), kMax);
    for (std::size_t i = 0; i < kMax; ++i) {
        // The waiting requests are answered in the order in which they were asked, from r-0
        // upwards.
        EXPECT_EQ(answered[i].requestId, L"r-" + std::to_wstring(i));
        EXPECT_EQ(answered[i].status, L"success");
    }
    EXPECT_EQ(pending(), 0u);
    hub().clearRecords();
    setStatus(L"after", L"off", kAcme);
    // The cloud is on by now, so this off is a real change: it asks for a destroy and takes a
    // place in the emptied queue.
    EXPECT_EQ(count(L"destroy"), 1u);
    EXPECT_EQ(pending(), 1u);
}

// Gives the state before the request, the engine request it must lead to, and the response
// expected after the engine's status.
struct EngineCase {
    const char* label;
    const wchar_t* sync;
    const wchar_t* job;  // the job before, or nullptr for none
    const wchar_t* preference;
    const wchar_t* request;  // the request the engine answers
    const wchar_t* status;
    const wchar_t* responseStatus;
    const wchar_t* responseSync;
    const wchar_t* errorId;
};

// An engine success becomes a success with the sync value asked for. A failing status becomes
// BrindleError whatever its text, such as connectivity or disk_full. The exception is
// does_not_exist for a destroy: with no job left, off has been reached, so it counts as success.
TEST_F(PanelApiTest, TheEngineAnswerSettlesAWaitingRequest) {
    const std::vector<EngineCase> cases = {
        {"on, enabled", L"on", L"paused", L"paused", L"enable", L"success", L"success", L"on", L""},
        {"on, enable refused", L"on", L"paused", L"paused", L"enable", L"connectivity", L"failure",
         L"", L"BrindleError"},
        {"on, no job, creation failed", L"on", nullptr, L"off", L"create", L"disk_full", L"failure",
         L"", L"BrindleError"},
        {"off, job destroyed", L"off", L"on", L"on", L"destroy", L"success", L"success", L"off",
         L""},
        {"off, no job to destroy", L"off", nullptr, L"on", L"destroy", L"does_not_exist",
         L"success", L"off", L""},
        {"off, destroy refused", L"off", L"on", L"on", L"destroy", L"failure", L"failure", L"",
         L"BrindleError"},
    };
    for (const EngineCase& c : cases) {
        SCOPED_TRACE(c.label);
        hub().clearRecords();
        {
            // The lock is confined to this block, so it is released before the requests below are
            // handled.
            PanelStateGuard lock(*p);
            p->jobStates.clear();
            p->destroyedJobs.clear();
        }
        // Without a job the turn-on has to ask for a create; with a paused one it asks for an
        // enable.
        if (c.job) setJob(kAcme, c.job);
        setPreference(kAcme, c.preference);

        setStatus(L"r-1", c.sync, kAcme);
        ASSERT_EQ(count(c.request), 1u);
        // Turning off destroys the job: no disable is asked for.
        EXPECT_EQ(count(L"disable"), 0u);
        // Nothing may be sent to the requester before the engine has answered.
        EXPECT_TRUE(panel->answers(kSetResponse).empty());

        answer(c.request, c.status, kAcme);
        const Response r = only(kSetResponse);
        EXPECT_EQ(r.requestId, L"r-1");
        EXPECT_EQ(r.status, c.responseStatus);
        EXPECT_EQ(r.sync, c.responseSync);
        EXPECT_EQ(r.cloudId, kAcme);
        EXPECT_EQ(r.errorId, c.errorId);
        EXPECT_EQ(pending(), 0u);
    }
}

// The mask does not count against readiness, so this request passes that check and fails only when
// the job is to be created. Hence the error is BrindleError with a cloud-id, not NotOperational.
// No engine answer will come, so the request must not be left waiting.
TEST_F(PanelApiTest, ATurnOnThatAsksTheEngineNothingFailsAtOnce) {
    // Masked, the panel refuses to create jobs, though it answers requests.
    p->isQuillbayMaskedViaServiceConfig = true;
    setStatus(L"r-1", L"on", kAcme);
    EXPECT_EQ(count(L"create"), 0u);
    const Response r = only(kSetResponse);
    EXPECT_EQ(r.status, L"failure");
    EXPECT_EQ(r.errorId, L"BrindleError");
    EXPECT_EQ(r.cloudId, kAcme);
    EXPECT_EQ(pending(), 0u);
}

// A successful create is only half of a turn-on. The request stays waiting through the enable that
// follows, and that answer settles it. A failed create, by contrast, settles it at once.
TEST_F(PanelApiTest, ASuccessfulCreationWaitsForTheEnableThatFollows) {
    setStatus(L"r-1", L"on", kAcme);
    ASSERT_EQ(count(L"create"), 1u);
    answer(L"create", L"success", kAcme);
    ASSERT_EQ(count(L"enable"), 1u);
    EXPECT_TRUE(panel->answers(kSetResponse).empty());
    answer(L"enable", L"success", kAcme);
    const Response r = only(kSetResponse);
    EXPECT_EQ(r.status, L"success");
    EXPECT_EQ(r.sync, L"on");
}

// Signing out settles requests for both states and for every cloud that has one waiting, with the
// same error a new request would get from a signed-out panel.
TEST_F(PanelApiTest, WaitingRequestsFailWhenTheUserSignsOut) {
    setJob(kAcme, L"paused");
    setPreference(kAcme, L"paused");
    setPreference(kPublic, L"on");
    setStatus(L"r-on", L"on", kAcme);
    setStatus(L"r-off", L"off", kPublic);
    // One turn-on and one turn-off for different clouds must really be waiting, or the sign-out
    // would have nothing to fail.
    ASSERT_EQ(pending(), 2u);

    hub().deliver(hub::incomingMessage(L"SigningOut"));
    const std::vector<Response> r = responses(kSetResponse);
    ASSERT_EQ(r.size(), 2u);
    for (const Response& each : r) {
        EXPECT_EQ(each.status, L"failure");
        EXPECT_EQ(each.errorId, L"SignInPending");
        EXPECT_EQ(each.errorText, L"User is not signed in");
    }
    EXPECT_EQ(pending(), 0u);
    // A late answer of the engine finds nothing to settle.
    answer(L"enable", L"success", kAcme);
    // The records were not cleared, so a total that is still two means the late answer added no
    // response.
    EXPECT_EQ(responses(kSetResponse).size(), 2u);
}

// The list is checked twice, as the response to a request and as the announcement after a setting
// changes, and then once more with no clouds at all.
TEST_F(PanelApiTest, TheCloudListNamesEachCloudWithItsSyncSetting) {
    setPreference(kAcme, L"on");
    {
        PanelStateGuard lock(*p);
        p->preferences.syncPreferences[kAcme].folderPath = folders[kAcme];
        // The public cloud is given a folder here but no preference, and its syncPref is expected
        // to be off.
        p->preferences.syncPreferences[kPublic].folderPath = folders[kPublic];
    }
    panel->ask(panel->cloudsListRequest(L"list-1"));
    const std::vector<hub::SentMessage> sent = panel->answers(kListResponse);
    ASSERT_EQ(sent.size(), 1u);
    const DocumentReader list(sent[0].record.payload);
    EXPECT_EQ(list.rootName(), L"response");
    EXPECT_EQ(list.childNames(), (std::vector<std::wstring>{L"request-id", L"clouds"}));
    EXPECT_EQ(list.text("request-id"), L"list-1");
    // Both clouds are listed whatever their sync setting, so a cloud that is off appears as well.
    const auto clouds = list.elements("clouds", "cloud");
    ASSERT_EQ(clouds.size(), 2u);
    // Map order: the public cloud's id sorts first.
    EXPECT_EQ(DocumentReader::childNamesOf(clouds[0]),
              (std::vector<std::wstring>{L"id", L"name", L"folderLocation", L"syncPref"}));
    EXPECT_EQ(DocumentReader::textOf(clouds[0], "id"), kPublic);
    EXPECT_EQ(DocumentReader::textOf(clouds[0], "folderLocation"), folders[kPublic]);
    EXPECT_EQ(DocumentReader::textOf(clouds[0], "syncPref"), L"off");
    // A private cloud carries its addresses and capabilities after the four common elements, while
    // the public entry ends with syncPref. The order of the elements is part of the check.
    EXPECT_EQ(DocumentReader::childNamesOf(clouds[1]),
              (std::vector<std::wstring>{L"id", L"name", L"folderLocation", L"syncPref", L"syncUrl",
                                         L"viewUrl", L"storageUrl", L"quota", L"jump", L"shareLink",
                                         L"jumpTargetClientId"}));
    EXPECT_EQ(DocumentReader::textOf(clouds[1], "id"), kAcme);
    EXPECT_EQ(DocumentReader::textOf(clouds[1], "name"), L"Acme");
    EXPECT_EQ(DocumentReader::textOf(clouds[1], "folderLocation"), folders[kAcme]);
    EXPECT_EQ(DocumentReader::textOf(clouds[1], "syncPref"), L"on");
    EXPECT_EQ(DocumentReader::textOf(clouds[1], "syncUrl"), L"https://sync.acme");
    EXPECT_EQ(DocumentReader::textOf(clouds[1], "viewUrl"), L"https://view.acme");
    EXPECT_EQ(DocumentReader::textOf(clouds[1], "shareLink"), L"true");

    // The same tree goes to every panel when the user changes a sync setting.
    hub().clearRecords();
    // Gives the processor a running job to act on, so that the call below is a real change of
    // setting.
    setJob(kAcme, L"on");
    EXPECT_TRUE(p->TurnSyncOffOrPause(true, L"Settings", kAcme, false));
    const auto broadcast = hub().lastSent(L"orvproduct.files.updateCloudsList");
    ASSERT_TRUE(broadcast.has_value());
    EXPECT_EQ(broadcast->record.targetKind, L"CmdCtr");
    EXPECT_EQ(broadcast->record.targetId, L"Broadcast");
    // The announcement answers no request, so its root is message and not response, though the
    // clouds inside have the same form.
    const DocumentReader announced(broadcast->record.payload);
    EXPECT_EQ(announced.rootName(), L"message");
    EXPECT_EQ(announced.elements("clouds", "cloud").size(), 2u);

    // Without clouds only the request id is left.
    p->tqePrivate.clearCloudState();
    // Clearing the cloud state is not enough, because an enabled panel still lists the public
    // cloud. Disabling it takes that one away too.
    p->isQuillbayEnabled = false;
    hub().clearRecords();
    panel->ask(panel->cloudsListRequest(L"list-2"));
    // Makes sure there is a response before the first one is indexed below. The clouds element is
    // then left out entirely instead of being sent empty.
    ASSERT_EQ(panel->answers(kListResponse).size(), 1u);
    EXPECT_EQ(DocumentReader(panel->answers(kListResponse)[0].record.payload).childNames(),
              std::vector<std::wstring>{L"request-id"});
}

// These two requests concern which cloud is active, not its sync state, and the log lines show
// that each reached its own handler.
TEST_F(PanelApiTest, ActiveCloudRequestsGoToThePrivateCloudManager) {
    p->tqePrivate.setActiveCloud(kAcme, L"Acme");
    panel->ask(panel->activeCloudRequest(L"active-1"));
    EXPECT_TRUE(hasLog(L"Inside GetActiveCloudRequest"));
    const auto active = panel->lastAnswer(L"any.app.GetActiveCloudResponse");
    ASSERT_TRUE(active.has_value());
    // This response spells the element requestid, without the hyphen that the files responses use.
    EXPECT_EQ(DocumentReader(active->record.payload).text("requestid"), L"active-1");

    EXPECT_EQ(panel->ask(panel->changeActiveCloudRequest()).reply, L"Success");
    EXPECT_TRUE(hasLog(L"Inside ChangeActiveCloudRequest"));
    // The request to change the active cloud leads to the container window being shown, so that
    // message is the effect checked here.
    EXPECT_TRUE(findSent(L"ShowContainerWindow").has_value());
}

}  // namespace
