/*
 * Checks how a UserContextData message turns into feature flags, a list of private clouds and
 * messages to the UI, and how PanelsHUVData makes the panel look again at whether it is hidden.
 * Tests deliver container messages to the processor and then read its flags, the hub's records and
 * the log. Order matters in several of them: a feature message needs a UI instance started by
 * Init, and the stored clouds show up after sign-in. The flag cases run as a parameterized suite
 * over the same fixture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SignInTestSupport.h"
#include "platform/ThreadSafety.h"
#include "utils/XMLParser.h"

namespace {

using namespace signin_test;

class UserContextTest : public SignInTest {
  protected:
    // A snapshot of the flags that the user context can set. The defaulted comparison covers all
    // five, so one check also shows that no other flag has moved. The members are filled by
    // position, so their order must stay in step with flags() and with the braces in the
    // parameterized test.
    struct Flags {
        bool policy, quillbayEnabled, hidden, tqep, defaultSyncOn;
        bool operator==(const Flags&) const = default;
    };
    Flags flags() {
        auto& p = processor();
        return {p.isPolicyServiceEnabled, p.isQuillbayEnabled, p.isQuillbayHidden, p.isTQEPEnabled,
                p.preferences.isDefaultFileSyncOn};
    }
    // Init with an instance id makes a UI instance known. Tests that expect EnableTQEPFeature or
    // DisableTQEPFeature need this call first.
    void startUI(const std::wstring& instanceId = L"ui-1") {
        container(L"Init", L"<data><uiInstanceID>" + instanceId + L"</uiInstanceID></data>");
    }
    static std::wstring tabDisplayName(const hub::SentMessage& sent) {
        XMLParser document;
        // This marker stays in place when the payload does not parse, so a failing comparison can
        // be told from one with an empty name.
        std::wstring name = L"<not xml>";
        if (document.initWithXMLString(sent.record.payload))
            document.stringValueForXQuery(L"//data/tabDisplayName", name);
        return name;
    }
};

TEST_F(UserContextTest, WithoutEntriesChangesNoFlagAndSendsNoFeatureMessage) {
    startUI();
    // Set to true so that clearing it would show. With entries present the flag is cleared, as the
    // cases of the parameterized test expect; a context without entries must leave it alone.
    processor().isPolicyServiceEnabled = true;
    const Flags before = flags();

    auto reply = container(L"UserContextData", userContext({}));

    EXPECT_EQ(reply.reply, L"Success");
    EXPECT_EQ(flags(), before);
    EXPECT_FALSE(findSent(L"EnableTQEPFeature").has_value());
    EXPECT_FALSE(findSent(L"DisableTQEPFeature").has_value());
    EXPECT_TRUE(hasLog(L"Inside postUserContextData"));
    EXPECT_FALSE(hasLog(L"UserContextData: isPolicyServiceEnabled"));
}

TEST_F(UserContextTest, PayloadThatIsNotXmlFails) {
    EXPECT_EQ(container(L"UserContextData", L"<feature-response>").reply, L"Failure");
    // The line is logged for a context that parses, even one without entries, so its absence shows
    // that the broken payload was turned away earlier.
    EXPECT_FALSE(hasLog(L"Inside postUserContextData"));
}

// The name becomes part of the test's name, so it has to be unique and made of letters and digits,
// without spaces.
struct FlagCase {
    const char* name;
    std::vector<std::wstring> entries;
    bool policy, quillbayEnabled, hidden, tqep, defaultSyncOn;
};

// TEST_P needs the parameter interface. A class of its own keeps UserContextTest usable with
// TEST_F.
class UserContextFlagsTest : public UserContextTest,
                             public testing::WithParamInterface<FlagCase> {};

TEST_P(UserContextFlagsTest, EntriesSetTheFeatureFlags) {
    // Starts as true while each case expects false: entries of whatever kind, even unknown ones,
    // clear the policy flag.
    processor().isPolicyServiceEnabled = true;
    std::wstring xml = L"<feature-response>";
    for (const std::wstring& e : GetParam().entries) xml += e;
    xml += L"</feature-response>";

    EXPECT_EQ(container(L"UserContextData", xml).reply, L"Success");

    const FlagCase& c = GetParam();
    EXPECT_EQ(flags(), (Flags{c.policy, c.quillbayEnabled, c.hidden, c.tqep, c.defaultSyncOn}));
    auto line = findLog(L"UserContextData: isPolicyServiceEnabled: ");
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->level, 30);
}

// The five booleans follow the order policy, quillbayEnabled, hidden, tqep, defaultSyncOn. Values
// and ids are matched exactly: "false" disables the panel, while "FALSE", or an id with a capital
// Q, leaves it enabled. Entries apply in order and the last one wins. In
// LaterEntryOverridesEarlier the load entry goes from DISABLED to ENABLED, so hidden ends false,
// and the private clouds go from ENABLED to DISABLED, so tqep ends false.
INSTANTIATE_TEST_SUITE_P(
    Entries, UserContextFlagsTest,
    testing::Values(FlagCase{"UnknownAndPolicyEntriesOnlyClearThePolicyFlag",
                             {featureEntry(L"com.orvane.quib.wex.v1.PolicyApplied", L"ON"),
                              featureEntry(L"", L"ON"), featureEntry(L"com.example.other", L"ON")},
                             false,
                             true,
                             false,
                             false,
                             false},
                    FlagCase{"DefaultFileSyncOnlyForOn",
                             {featureEntry(L"com.orvane.quib.wex.v1.files.defaultFileSync", L"ON")},
                             false,
                             true,
                             false,
                             false,
                             true},
                    FlagCase{"CloudSyncLoadHidesUnlessEnabled",
                             {featureEntry(L"com.orvane.quib.tqd.TQDCloudSyncLoad", L"DISABLED")},
                             false,
                             true,
                             true,
                             false,
                             false},
                    FlagCase{"QuillbayDisabledOnlyByFalse",
                             {featureEntry(L"com.orvane.quib.wex.v1.quillbayEnabled", L"false")},
                             false,
                             false,
                             false,
                             false,
                             false},
                    FlagCase{"QuillbayStaysEnabledForOtherText",
                             {featureEntry(L"com.orvane.quib.wex.v1.quillbayEnabled", L"FALSE")},
                             false,
                             true,
                             false,
                             false,
                             false},
                    FlagCase{"IdsAreCaseSensitive",
                             {featureEntry(L"com.orvane.quib.wex.v1.QuillbayEnabled", L"false")},
                             false,
                             true,
                             false,
                             false,
                             false},
                    FlagCase{
                        "LaterEntryOverridesEarlier",
                        {featureEntry(L"com.orvane.quib.tqd.TQDCloudSyncLoad", L"DISABLED"),
                         featureEntry(L"com.orvane.quib.tqd.TQDCloudSyncLoad", L"ENABLED"),
                         privateCloudEntry({}, L"ENABLED"), privateCloudEntry({}, L"DISABLED")},
                        false,
                        true,
                        false,
                        false,
                        false},
                    FlagCase{"PrivateCloudsEnabled",
                             {privateCloudEntry({{L"c-1", L"Team"}})},
                             false,
                             true,
                             false,
                             true,
                             false}),
    [](const testing::TestParamInfo<FlagCase>& info) { return info.param.name; });

TEST_F(UserContextTest, PrivateCloudEntryHandsTheCloudListToTheCloudManager) {
    // The list arrives before the sign-in and has to be kept until then; it is read back
    // afterwards.
    container(L"UserContextData", userContext({privateCloudEntry({{L"c-1", L"Team A"}})}));
    signIn();

    const auto names = processor().tqePrivate.getCloudIdNameMap();
    ASSERT_EQ(names.count(L"c-1"), 1u);
    EXPECT_EQ(names.at(L"c-1"), L"Team A");
    // The public cloud stays in the map beside the private one.
    EXPECT_EQ(names.count(kPublicId), 1u);
}

TEST_F(UserContextTest, MaskedPanelIgnoresThePrivateCloudList) {
    processor().isQuillbayMaskedViaServiceConfig = true;
    container(L"UserContextData", userContext({privateCloudEntry({{L"c-1", L"Team A"}})}));
    // Masking does not stop the flag from being set. It keeps the list from being handed on, so
    // the count of received clouds stays 0.
    EXPECT_TRUE(processor().isTQEPEnabled);
    EXPECT_EQ(processor().tqePrivate.receivedCloudCount(), 0u);
}

TEST_F(UserContextTest, WithoutUIInstancesNoFeatureMessageIsSent) {
    // No UI was started, so neither turning the feature on nor turning it off has anyone to tell.
    container(L"UserContextData", userContext({privateCloudEntry({{L"c-1", L"Team A"}})}));
    container(L"UserContextData", userContext({privateCloudEntry({}, L"DISABLED")}));
    EXPECT_FALSE(findSent(L"EnableTQEPFeature").has_value());
    EXPECT_FALSE(findSent(L"DisableTQEPFeature").has_value());
}

TEST_F(UserContextTest, DisabledPrivateCloudsNameTheTabAfterThePanel) {
    startUI();
    container(L"UserContextData", userContext({privateCloudEntry({}, L"DISABLED")}));

    auto sent = findSent(L"DisableTQEPFeature");
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(sent->record.targetId, L"Quillbay_UI");
    EXPECT_EQ(sent->record.targetVersion, L"1.0");
    EXPECT_EQ(sent->record.isAsync, 1);
    // With private clouds off there is no cloud name to show, so the tab takes the panel's title.
    EXPECT_EQ(tabDisplayName(*sent), processor().syncState.text(SyncText::Title));
}

// A cloud's name is the user's own text: it must arrive as text, not markup.
TEST_F(UserContextTest, CloudNameWithMarkupIsSentEscaped) {
    const std::wstring name = L"R&D <Team> \"1\"";
    // The same name as it stands inside JSON, where each quote needs a backslash. Once parsed it
    // must equal the name above, with plain quotes around the 1.
    const std::wstring json = L"R&D <Team> \\\"1\\\"";
    // Stored before the sign-in so that c-1 becomes the active cloud, whose name the tab then
    // carries.
    preferences->set(kFilesApp, L"activeCloudId", L"c-1");
    container(L"UserContextData", userContext({privateCloudEntry({{L"c-1", json}})}));
    signIn();
    startUI();

    // The first delivery came before any UI was started, so the context is sent again to make the
    // feature message go out.
    container(L"UserContextData", userContext({privateCloudEntry({{L"c-1", json}})}));

    auto sent = findSent(L"EnableTQEPFeature");
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(tabDisplayName(*sent), name);
    // Parsing the payload back shows that the name survives; this looks at the raw text to show
    // that the ampersand and the brackets travel as entities.
    EXPECT_NE(sent->record.payload.find(L"R&amp;D &lt;Team&gt;"), std::wstring::npos)
        << hub_->describe(*sent);
}

TEST_F(UserContextTest, SignedInUserContextStoresTheCloudsAndResetsTheIcon) {
    receiveUserContext({{L"c-1", L"Team A"}});
    signIn();
    processor().isPinErrorShown = true;
    // Messages sent up to here, such as those of the sign-in, have to be left out. Only an icon
    // change with a higher seq counts as the reset.
    const auto mark = hub_->mark();

    container(L"UserContextData", userContext({privateCloudEntry({{L"c-1", L"Team A"}})}));

    EXPECT_FALSE(processor().isPinErrorShown);
    bool iconReset = false;
    for (const hub::SentMessage& s : hub_->sentNamed(L"ChangeNotificationIcon"))
        iconReset = iconReset || s.seq > mark;
    EXPECT_TRUE(iconReset);
    EXPECT_TRUE(processor().viewPublisher.knows(L"c-1"));
}

TEST_F(UserContextTest, PanelHiddenStateChangeStopsOrRestartsTheJobs) {
    receiveUserContext();
    signIn();
    const std::wstring active = processor().tqePrivate.getActiveCloudId();
    {
        // A running job leaves traces in two places, the job states and the view publisher. Both
        // are filled here so that the test can see both emptied once the panel is hidden.
        PanelStateGuard lock(processor());
        processor().jobStates[active] = L"on";
    }
    {
        ViewPublisher::Turn turn(processor().viewPublisher);
        turn.record(active, {8, 0, 0}, true);
    }

    // Visible before and after: nothing to do.
    container(L"PanelsHUVData");
    EXPECT_TRUE(hasLog(L"postUserContextData: Visibility of files panel same"));

    // The next PanelsHUVData finds the panel hidden where it was visible before. That change, not
    // the message itself, clears the jobs.
    hub_->replyTo(L"Applet", L"K4Container_BL", L"IsPanelHidden", L"true");
    container(L"PanelsHUVData");
    EXPECT_TRUE(hasLog(L"postUserContextData: Visibility of files panel changed"));
    EXPECT_TRUE(processor().isPanelHidden);
    {
        PanelStateGuard lock(processor());
        EXPECT_TRUE(processor().jobStates.empty());
        EXPECT_TRUE(processor().viewPublisher.empty());
    }
}

TEST_F(UserContextTest, PanelHiddenStateIsIgnoredWhileSignedOut) {
    const auto mark = hub_->mark();
    EXPECT_EQ(container(L"PanelsHUVData").reply, L"Success");
    // Earlier questions are allowed; after the mark there may be none, though the reply is still
    // Success.
    for (const hub::SentMessage& s : hub_->sentNamed(L"IsPanelHidden")) EXPECT_LE(s.seq, mark);
}

}  // namespace
