// How long one host call may be held by the waits for the sync engine: for
// its readiness before a job request, and for its answers to job destroys
// before jobs start again.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "handlers/SignInTestSupport.h"
#include "host/SyncEngineJobs.h"

namespace {

using namespace signin_test;

constexpr const wchar_t* kAcmeId = L"6f1c0a52-2b1e-4f57-9a3e-acme00000002";

class SyncEngineWaitsTest : public SignInTest {
  protected:
    // Signed in with the public cloud and one private cloud, sync on by
    // default, the engine launched and ready.
    void signInWithTwoClouds() {
        container(L"UserContextData",
                  userContext({featureEntry(L"com.orvane.quib.wex.v1.files.defaultFileSync", L"ON"),
                               privateCloudEntry({{kAcmeId, L"Acme"}})}));
        container(L"brindleLaunched");
        signIn();
        ASSERT_TRUE(processor().isSignedIn);
        ASSERT_TRUE(processor().isBrindleReady);
        hub_->clearRecords();
    }

    // The engine answers each destroy of the cloud delayMs of virtual time
    // after the request.
    void answerDestroysOf(const std::wstring& cloudId, std::int64_t delayMs) {
        hub::ScriptedReply reply;
        reply.targetKind = L"CmdCtr";
        reply.targetId = L"BRDL";
        reply.messageName = L"sync.in.request.job.destroy";
        reply.payloadContains = L"<cloudid>" + cloudId + L"</cloudid>";
        hub::LaterMessage later;
        later.when = hub::LaterMessage::When::kVirtualTime;
        later.delayMs = delayMs;
        later.message = hub::jobAnswerMessage(L"destroy", L"success");
        reply.later.push_back(later);
        scripts.push_back(hub_->script(reply));
    }
    void forgetDestroyAnswers() {
        for (hub::StandInHub::ScriptId id : scripts) hub_->removeScript(id);
        scripts.clear();
    }

    std::size_t jobRequests() const {
        std::size_t n = 0;
        for (const hub::SentMessage& s : hub_->sent())
            if (s.record.messageName.rfind(L"sync.in.request.job.", 0) == 0) ++n;
        return n;
    }
    // The readiness sleeps of the module since the count given.
    std::vector<std::int64_t> sleepsSince(std::size_t before) {
        const std::vector<std::int64_t> all = clock().sleeps();
        return std::vector<std::int64_t>(all.begin() + before, all.end());
    }

    std::vector<hub::StandInHub::ScriptId> scripts;
};

// --- Readiness ----------------------------------------------------------------------

TEST_F(SyncEngineWaitsTest, AnUnreadyEngineHoldsOneHostCallForOneBoundOnly) {
    struct Case {
        const char* label;
        const wchar_t* withdrawal;  // the message that leaves the engine unready
        const wchar_t* withdrawalPayload;
        bool fromEngine;
        const wchar_t* call;  // the host call that then sends several requests
        const wchar_t* callPayload;
        bool callFromEngine;
    };
    const std::vector<Case> cases = {
        {"an auth update that is no success after a sign-out", L"SigningOut", L"", false,
         L"sync.out.response.auth.update",
         L"<message><type>sync.out.response.auth.update</type>"
         L"<status>fare</status></message>",
         true},
        {"a launch after auth was withdrawn", L"sync.out.response.auth.invalidate",
         L"<message><status>success</status></message>", true, L"brindleLaunched", L"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        signInWithTwoClouds();
        if (c.fromEngine) {
            engine(c.withdrawal, c.withdrawalPayload);
        } else {
            container(c.withdrawal, c.withdrawalPayload);
        }
        ASSERT_FALSE(processor().isBrindleReady);
        const std::size_t before = clock().sleeps().size();

        if (c.callFromEngine) {
            EXPECT_EQ(engine(c.call, c.callPayload).reply, L"Success");
        } else {
            EXPECT_EQ(container(c.call, c.callPayload).reply, L"Success");
        }
        // Several requests, each sent; only the first waited.
        EXPECT_GE(jobRequests(), 2u);
        EXPECT_EQ(sleepsSince(before), std::vector<std::int64_t>(10, 1000));

        // A grant makes the requests wait for readiness again.
        engine(L"sync.out.response.auth.grant", authAnswer(L"success"));
        engine(L"sync.out.response.auth.invalidate",
               L"<message><status>success</status></message>");
        const std::size_t afterGrant = clock().sleeps().size();
        processor().jobManager.getJobStatus(kPublicId, L"r");
        EXPECT_EQ(sleepsSince(afterGrant), std::vector<std::int64_t>(10, 1000));

        TearDown();
        SetUp();
    }
}

// --- Destroy answers ----------------------------------------------------------------

TEST_F(SyncEngineWaitsTest, ARelaunchEndsItsWaitWithTheLastDestroyAnswer) {
    signInWithTwoClouds();
    struct Case {
        const char* label;
        std::int64_t publicAnswerMs, acmeAnswerMs, heldMs;
    };
    for (const Case& c : {Case{"both answered at once", 30, 30, 30},
                          Case{"the private cloud answered later", 30, 500, 500},
                          Case{"the private cloud never answers", 30, -1, 2000}}) {
        SCOPED_TRACE(c.label);
        forgetDestroyAnswers();
        answerDestroysOf(kPublicId, c.publicAnswerMs);
        if (c.acmeAnswerMs >= 0) answerDestroysOf(kAcmeId, c.acmeAnswerMs);
        hub_->clearRecords();
        const std::int64_t start = clock().nowMs();

        EXPECT_EQ(container(L"brindleLaunched").reply, L"Success");
        EXPECT_EQ(hub_->sentNamed(L"sync.in.request.job.destroy").size(), 2u);
        EXPECT_EQ(clock().nowMs() - start, c.heldMs);
        EXPECT_TRUE(processor().canStartJobs);
        hub_->waitIdle();
    }
    EXPECT_TRUE(clock().sleeps().empty());
}

}  // namespace
