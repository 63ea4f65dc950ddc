// A hub that reloads the panel: finalize, then initialize again in the same
// process. dlclose leaves the library loaded, so whatever the first session
// left in the module would meet the second.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/HubServices.h"
#include "host/HubTest.h"
#include "host/ModuleLoader.h"
#include "host/SyncEngineJobs.h"
#include "support/ModuleLibraryFixture.h"

namespace {

constexpr const wchar_t* kPublicId = L"00000000-0000-0000-0000-000000000000";

const std::wstring kUserContext =
    L"<feature-response><feature-entry id=\"com.orvane.quib.wex.v1.files.defaultFileSync\" "
    L"state=\"ON\"/></feature-response>";
const std::wstring kGrant =
    L"<message><status>success</status><bucketid>bucket-5</bucketid></message>";

enum class Module { kLinkedIn, kLoadedLibrary };

class ModuleReloadTest : public hub::ModuleLibraryFixture,
                         public testing::WithParamInterface<Module> {
  protected:
    hub::ModuleEntryPoints moduleEntryPoints() override {
        if (GetParam() == Module::kLinkedIn) return hub::inProcessModule();
        return ModuleLibraryFixture::moduleEntryPoints();
    }

    // The hub's services outlive the module, as they do in a real hub.
    void scriptServices() {
        scriptSignedInServices();
        // The library keeps real time; the linked-in core runs on the
        // test's clock.
        if (GetParam() == Module::kLoadedLibrary) {
            hub::scriptJobAnswers(hub(), hub::LaterMessage::When::kRealDelay, 10);
        } else {
            hub::scriptJobAnswers(hub());
        }
    }

    void signIn() {
        EXPECT_EQ(hub().deliver(L"UserContextData", kUserContext), L"Success");
        EXPECT_EQ(hub().deliver(L"brindleLaunched"), L"Success");
        EXPECT_EQ(hub().deliver(L"SignInComplete"), L"Success");
        EXPECT_EQ(hub().deliver(hub::engineMessage(L"sync.out.response.auth.grant", kGrant)).reply,
                  L"Success");
        hub().waitIdle();
    }

    std::size_t publicJobCreations() {
        std::size_t count = 0;
        for (const hub::SentMessage& sent : hub().sentNamed(L"sync.in.request.job.create")) {
            if (sent.record.payload.find(kPublicId) != std::wstring::npos) ++count;
        }
        return count;
    }
};

TEST_P(ModuleReloadTest, EachInitializeAfterFinalizeSignsInAsTheFirstDid) {
    scriptServices();
    for (std::size_t session = 1; session <= 3; ++session) {
        SCOPED_TRACE("session " + std::to_string(session));
        ASSERT_EQ(initializeModule(), 1);
        signIn();
        EXPECT_EQ(hub().logsContaining(L"Inside performTaskAfterSignInComplete").size(), session);
        EXPECT_EQ(hub().countSent(L"sync.in.request.observer.create"), session);
        // Only the first session migrates the preference; the later ones
        // find it in the database the first one wrote.
        EXPECT_EQ(publicJobCreations(), session);
        EXPECT_EQ(hub().logsContaining(L"We are doing the migration activity").size(), 1u);
        EXPECT_EQ(hub().finalize(), 0);
    }
}

TEST_P(ModuleReloadTest, MessagesBetweenFinalizeAndInitializeAreNotHandled) {
    scriptServices();
    ASSERT_EQ(initializeModule(), 1);
    signIn();
    ASSERT_EQ(publicJobCreations(), 1u);
    ASSERT_EQ(hub().finalize(), 0);

    const std::uint64_t before = hub().mark();
    const std::vector<hub::MessageRecord> late = {
        hub::incomingMessage(L"SignInComplete"),
        hub::engineMessage(L"sync.out.response.auth.grant", kGrant),
        hub::incomingMessage(L"SigningOut"),
        hub::incomingMessage(L"NoSuchMessage"),
    };
    for (const hub::MessageRecord& message : late) {
        const hub::Delivered d = hub().deliver(message);
        EXPECT_EQ(d.reply, L"");
        EXPECT_EQ(d.releaseSlot, hub::ReleaseSlot::kCleared);
    }
    hub().waitIdle();
    for (const hub::SentMessage& sent : hub().sent()) {
        EXPECT_LE(sent.seq, before) << hub().describe(sent);
    }
    EXPECT_EQ(hub().logsContaining(L"message after finalize is not handled").size(), late.size());
    // A second finalize finds no session and still answers as the first.
    EXPECT_EQ(hub().finalize(), 0);

    ASSERT_EQ(initializeModule(), 1);
    signIn();
    EXPECT_EQ(publicJobCreations(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Modules, ModuleReloadTest,
                         testing::Values(Module::kLinkedIn, Module::kLoadedLibrary),
                         [](const testing::TestParamInfo<Module>& info) {
                             return info.param == Module::kLinkedIn ? "LinkedIn" : "LoadedLibrary";
                         });

}  // namespace
