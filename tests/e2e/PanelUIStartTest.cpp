// The panel UI starting before and after the panel's sign-in, through the
// exports with the stand-in hub playing the container, the UI and the
// sync engine.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/HubServices.h"
#include "host/HubTest.h"
#include "host/SyncEngineJobs.h"
#include "utils/XMLParser.h"

namespace {

// Starts the panel UI on either side of the sign-in and checks which views it is sent. SetUp()
// scripts the services and initialises the module, and signIn() brings the panel to a running job.
// A status report that arrives while no UI is there sends no view, but its state has to appear
// once the UI starts. With the UI started first, the same report leads to a view. Message sequence
// numbers show what was sent after the start.
constexpr const wchar_t* kPublicId = L"00000000-0000-0000-0000-000000000000";
const std::wstring kCloud = std::wstring(L"<cloudid>") + kPublicId + L"</cloudid>";

// Names the UI as the sender, in place of the sender that incomingMessage() fills in.
hub::MessageRecord fromUI(const std::wstring& name, const std::wstring& payload) {
    hub::MessageRecord m = hub::incomingMessage(name, payload);
    m.senderId = L"Quillbay_UI";
    return m;
}

std::wstring valueAt(const std::wstring& xml, const std::wstring& query) {
    XMLParser parser;
    // The marker is what the caller gets when the document does not parse, so a broken payload is
    // not mistaken for an empty value.
    std::wstring value = L"<missing>";
    if (parser.initWithXMLString(xml)) parser.stringValueForXQuery(query, value);
    return value;
}

class PanelUIStartTest : public hub::HubTest {
  protected:
    void SetUp() override {
        hub::HubTest::SetUp();
        auto preferences = std::make_shared<hub::PreferenceService>();
        hub().replyWith(
            L"Applet", L"K4Prefs_CoreExt", L"*",
            [preferences](const hub::SentMessage& s) { return preferences->answer(s); });
        hub().replyTo(L"Applet", L"K4Container_BL", L"GetUserProfileXml",
                      L"<profileData><AccountType>free</AccountType><Email>ann@example.com</Email>"
                      L"<UserID>user-1</UserID></profileData>");
        hub().replyTo(L"Applet", L"K4Container_BL", L"IsPanelHidden", L"false");
        hub().replyTo(L"Applet", L"K4Container_BL", L"IsWindowVisible", L"true");
        hub().replyTo(L"Core", L"*", L"IsOnline", L"true");
        // No real delay is asked for, so these answers follow the test's clock, which signIn()
        // moves on.
        hub::scriptJobAnswers(hub());
        // The engine answers a quota request at once.
        hub::ScriptedReply quota;
        quota.targetKind = L"CmdCtr";
        quota.targetId = L"BRDL";
        quota.messageName = L"sync.in.request.job.getquota";
        hub::LaterMessage answer;
        answer.message =
            hub::engineMessage(L"sync.out.response.job.getquota",
                               L"<message><cloudid>{{cloudid}}</cloudid><total>2147483648"
                               L"</total><used>536870912</used></message>");
        quota.later.push_back(answer);
        hub().script(quota);
        // Initialising comes last, so the scripted replies are in place before the module can ask
        // for anything.
        ASSERT_EQ(initializeModule(), 1);
    }

    // SignInComplete is delivered before the grant, so the grant does not have to wait for it.
    void signIn() {
        EXPECT_EQ(hub().deliver(L"UserContextData",
                                L"<feature-response><feature-entry id=\"com.orvane.quib.wex.v1."
                                L"files.defaultFileSync\" state=\"ON\"/></feature-response>"),
                  L"Success");
        EXPECT_EQ(hub().deliver(L"brindleLaunched"), L"Success");
        EXPECT_EQ(hub().deliver(L"SignInComplete"), L"Success");
        EXPECT_EQ(hub()
                      .deliver(hub::engineMessage(L"sync.out.response.auth.grant",
                                                  L"<message><status>success</status><bucketid>b-1"
                                                  L"</bucketid></message>"))
                      .reply,
                  L"Success");
        // Time stands still on the test's clock until it is advanced. The step lets delayed work
        // fall due, and waitIdle() then lets it finish.
        clock().advance(400);
        hub().waitIdle();
    }
};

TEST_F(PanelUIStartTest, UIStartingAfterSignInReceivesTheCurrentView) {
    signIn();
    // Shows that the sign-in got as far as a job. Without this, the absence of views below would
    // prove nothing.
    ASSERT_TRUE(hub().findSent(L"sync.in.request.job.create"));
    // No view for a UI that is not there.
    EXPECT_FALSE(hub().findSent(L"UpdateCloudList"));
    hub().deliver(hub::engineMessage(L"sync.out.notify.job.status",
                                     L"<message>" + kCloud +
                                         L"<majorstate>syncing</majorstate><minorstate>transferring"
                                         L"</minorstate></message>"));
    // The report is taken in without a view being sent. Its syncing state is looked for again at
    // the end of the test.
    EXPECT_EQ(hub().countSent(L"UPDATE_VIEW"), 0u);

    // Marks the present point in the hub's sequence, so a message with a higher number was sent
    // after the UI started.
    const std::uint64_t started = hub().mark();
    EXPECT_EQ(
        hub().deliver(fromUI(L"Init", L"<data><uiInstanceID>ui-1</uiInstanceID></data>")).reply,
        L"Success");
    hub().waitIdle();
    const auto init = hub().findSent(L"INIT");
    ASSERT_TRUE(init);
    EXPECT_GT(init->seq, started);
    EXPECT_EQ(valueAt(init->record.payload, L"/data/selectedCloudId"), kPublicId);
    // The preference is on because the sign-in is complete. The test below starts the UI first and
    // gets off.
    EXPECT_EQ(valueAt(init->record.payload, L"/data/syncPreference"), L"on");
    EXPECT_TRUE(hub().findSent(L"UpdateCloudList"));

    // The quota asked for at the start brings the view the panel holds.
    const auto view = hub().lastSent(L"UPDATE_VIEW");
    ASSERT_TRUE(view);
    // The view has to follow INIT. It says syncing although no status report came after the UI
    // started, so that state was held from before.
    EXPECT_GT(view->seq, init->seq);
    EXPECT_NE(view->record.payload.find(L"WV_STATE_SYNCING"), std::wstring::npos)
        << hub().describe(*view);
}

TEST_F(PanelUIStartTest, UIStartingBeforeSignInGetsTheViewAsItComes) {
    EXPECT_EQ(
        hub().deliver(fromUI(L"Init", L"<data><uiInstanceID>ui-1</uiInstanceID></data>")).reply,
        L"Success");
    const auto init = hub().findSent(L"INIT");
    ASSERT_TRUE(init);
    EXPECT_EQ(valueAt(init->record.payload, L"/data/syncPreference"), L"off");

    signIn();
    hub().deliver(hub::engineMessage(L"sync.out.notify.job.status",
                                     L"<message>" + kCloud +
                                         L"<majorstate>syncing</majorstate><minorstate>transferring"
                                         L"</minorstate></message>"));
    // The same status report sent no view in the test above. Here the UI was started first.
    EXPECT_TRUE(hub().findSent(L"UPDATE_VIEW"));
}

}  // namespace
