// The panel's preferences: the hub's preference service, the default of
// file sync, the preference screens and their actions, the sync engine's
// transfer rates, and what survives a restart of the module.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "applet/CmdCtrClient.h"
#include "applet/DocumentReader.h"
#include "handlers/SyncJobTestSupport.h"
#include "host/HubServices.h"
#include "panel/K4Prefs.h"
#include "platform/FileShell.h"
#include "platform/ThreadSafety.h"
#include "utils/FileUtils.h"

namespace {

namespace fs = std::filesystem;
using jobtest::kAcme;
using jobtest::kPublic;

constexpr const wchar_t* kNotifications = L"com.orvane.wex.notifications";
constexpr const wchar_t* kTrayKey = L"files.general.showTrayNotifications";

std::wstring uiAction(const std::wstring& action, const std::wstring& value,
                      const std::wstring& cloudId) {
    return L"<data><userAction>" + action + L"</userAction><value>" + value + L"</value><cloudID>" +
           cloudId + L"</cloudID></data>";
}

std::wstring engineAnswer(const std::wstring& type, const std::wstring& status,
                          const std::wstring& extra = L"") {
    return L"<message><type>" + type + L"</type><status>" + status + L"</status>" + extra +
           L"</message>";
}

// A signed-in panel whose hub plays the preference service.
class PreferencesTest : public jobtest::SyncJobTest {
  protected:
    void SetUp() override {
        SyncJobTest::SetUp();
        playPreferences();
    }

    void playPreferences() {
        hub().replyWith(
            L"Applet", L"K4Prefs_CoreExt", L"*",
            [service = service](const hub::SentMessage& sent) { return service->answer(sent); });
    }

    hub::Delivered fromUI(const std::wstring& name, const std::wstring& payload = L"") {
        hub::MessageRecord m = hub::incomingMessage(name, payload);
        m.senderId = L"Quillbay_UI";
        m.senderVersion = L"1.0";
        return hub().deliver(m);
    }
    hub::Delivered action(const std::wstring& name, const std::wstring& value,
                          const std::wstring& cloudId = kPublic) {
        return fromUI(L"HandlePrefMessagesFromUI", uiAction(name, value, cloudId));
    }

    // The document of the last message of that name sent to the UI.
    DocumentReader screen(const std::wstring& name) {
        std::optional<hub::SentMessage> sent = hub().lastSent(name);
        EXPECT_TRUE(sent) << "no " << StringUtils::toUTF8String(name);
        return DocumentReader(sent ? sent->record.payload : L"");
    }

    std::pair<std::wstring, std::wstring> speeds() {
        PanelStateGuard lock(*p);
        return {p->preferences.downloadSpeed, p->preferences.uploadSpeed};
    }

    std::shared_ptr<hub::PreferenceService> service = std::make_shared<hub::PreferenceService>();
};

// --- The preference service ------------------------------------------------------

TEST_F(PreferencesTest, ReadsFallBackToTheDefaultOnlyWhenTheServiceAnswersNothing) {
    hub().clearScript();
    hub().replyTo(L"Applet", L"K4Prefs_CoreExt", L"GetValue", L"");
    EXPECT_EQ(K4Prefs::getValue(kNotifications, kTrayKey, L"1", false), L"1");
    EXPECT_EQ(K4Prefs::getValue(kNotifications, kTrayKey, L"", false), L"");

    hub().clearScript();
    hub().replyTo(L"Applet", L"K4Prefs_CoreExt", L"GetValue", L"0");
    EXPECT_EQ(K4Prefs::getValue(kNotifications, kTrayKey, L"1", false), L"0");

    const DocumentReader request(hub().lastSent(L"GetValue")->record.payload);
    EXPECT_EQ(request.childNames(),
              (std::vector<std::wstring>{L"appID", L"key", L"default", L"encrypted"}));
}

TEST_F(PreferencesTest, WritesCarryTheValueAndPersist) {
    ASSERT_TRUE(K4Prefs::setValue(kNotifications, kTrayKey, L"0"));
    const DocumentReader request(hub().lastSent(L"SetValue")->record.payload);
    EXPECT_EQ(request.childNames(),
              (std::vector<std::wstring>{L"appID", L"key", L"value", L"encrypted", L"persist"}));
    EXPECT_EQ(service->get(kNotifications, kTrayKey), L"0");
}

// --- The default of file sync ----------------------------------------------------

struct DefaultCase {
    const char* name;
    bool marker;
    bool unreadable;
    std::optional<std::wstring> fileSync;  // none: the service holds nothing
    std::optional<std::wstring> fileSyncState;
    const wchar_t* expected;
};

void PrintTo(const DefaultCase& c, std::ostream* os) { *os << c.name; }

class DefaultSyncPreferenceTest : public PreferencesTest,
                                  public ::testing::WithParamInterface<DefaultCase> {};

TEST_P(DefaultSyncPreferenceTest, FollowsTheHubDefaultsOnlyWhenTheMarkerExists) {
    const DefaultCase& c = GetParam();
    std::wstring folder;
    ASSERT_TRUE(FileUtils::getSpecialFolderPath(platform::kCsidlLocalAppData, folder));
    const fs::path marker = fs::path(StringUtils::toUTF8String(folder)) / "Orvane" / "QUIB" /
                            "com.orvane.wex.files.default.prefs";
    if (c.marker) {
        fs::create_directories(marker.parent_path());
        std::ofstream(marker) << "not read";
        if (c.unreadable) fs::permissions(marker, fs::perms::none);
    }
    if (c.fileSync) service->set(L"com.orvane.wex.files", L"fileSync", *c.fileSync);
    if (c.fileSyncState) service->set(L"com.orvane.wex.files", L"fileSyncState", *c.fileSyncState);

    std::wstring preference = L"as set";
    p->readDefaultFileSyncPreference(preference);

    EXPECT_EQ(preference, c.expected);
    const std::vector<hub::SentMessage> reads = hub().sentNamed(L"GetValue");
    EXPECT_EQ(reads.size(), c.marker ? 2u : 0u);
    for (const hub::SentMessage& read : reads)
        EXPECT_EQ(DocumentReader(read.record.payload).text("global"), L"true");
}

INSTANTIATE_TEST_SUITE_P(
    Markers, DefaultSyncPreferenceTest,
    ::testing::Values(DefaultCase{"Absent", false, false, L"OFF", L"PAUSED", L"as set"},
                      DefaultCase{"OnAndResumed", true, false, L"ON", L"RESUMED", L"on"},
                      DefaultCase{"OnAndPaused", true, false, L"ON", L"PAUSED", L"paused"},
                      DefaultCase{"OffWhateverTheState", true, false, L"OFF", L"RESUMED", L"off"},
                      DefaultCase{"NothingStored", true, false, std::nullopt, std::nullopt, L"on"},
                      DefaultCase{"UnknownSyncValue", true, false, L"on", L"RESUMED", L"off"},
                      DefaultCase{"UnknownStateValue", true, false, L"ON", L"STOPPED", L"paused"},
                      DefaultCase{"UnreadableMarker", true, true, L"ON", L"PAUSED", L"paused"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The preference screens ------------------------------------------------------

const std::vector<std::wstring> kShowingElements = {
    L"syncOnOffControlState", L"fileSyncOffDescText", L"userPreferenceIsFileSyncOn",
    L"syncLocation",          L"downloadSpeed",       L"uploadSpeed",
    L"notificationPref1Value"};

const std::vector<std::wstring> kCreateElements = {L"chooseCloudTitle",
                                                   L"chooseCloudDesc",
                                                   L"textSyncOnOffSetting",
                                                   L"textOnSetting",
                                                   L"textOffSetting",
                                                   L"fileSyncOffDescText",
                                                   L"userPreferenceIsFileSyncOn",
                                                   L"syncLocation",
                                                   L"syncOnOffControlState",
                                                   L"textSyncLocation",
                                                   L"textSyncLocationButton",
                                                   L"textTransferSpeed",
                                                   L"textDownload",
                                                   L"textUpload",
                                                   L"transferSpeedOption1",
                                                   L"transferSpeedOption2",
                                                   L"transferSpeedOption3",
                                                   L"transferSpeedOption4",
                                                   L"downloadSpeed",
                                                   L"uploadSpeed",
                                                   L"textShowHideNotifications",
                                                   L"notificationPref1Name",
                                                   L"notificationPref1"};

std::vector<std::wstring> withVersion(std::vector<std::wstring> names) {
    names.insert(names.begin(), {L"syncVersionText", L"syncVersionValue"});
    return names;
}

std::vector<std::wstring> withWaiting(std::vector<std::wstring> names) {
    names.push_back(L"isWaitingForUpdateActiveCloudCompleted");
    return names;
}

TEST_F(PreferencesTest, ScreensListTheirElementsInOrderWithAndWithoutTheVersion) {
    p->isTQEPEnabled = false;
    fromUI(L"CreatePrefsView");
    fromUI(L"ShowingPreferences");
    EXPECT_EQ(screen(L"CreatePrefView").childNames(), kCreateElements);
    EXPECT_EQ(screen(L"ShowingPreferences").childNames(), kShowingElements);

    p->isTQEPEnabled = true;
    p->installedSyncBuildVersion = [] { return std::optional<std::wstring>(L"5.1.0.12"); };
    fromUI(L"CreatePrefsView");
    fromUI(L"ShowingPreferences");
    const DocumentReader created = screen(L"CreatePrefView");
    EXPECT_EQ(created.childNames(), withWaiting(withVersion(kCreateElements)));
    EXPECT_EQ(created.text("syncVersionValue"), L"Tessaly Sync 5.1.0.12");
    EXPECT_EQ(screen(L"ShowingPreferences").childNames(),
              withWaiting(withVersion(kShowingElements)));
}

TEST_F(PreferencesTest, ScreensShowTheActiveCloudsSettingUnlessSyncIsDisabled) {
    {
        PanelStateGuard lock(*p);
        p->preferences.syncPreferences[kPublic] = {L"paused", L"/home/ann/Sync/Tessaly Files/"};
    }
    ASSERT_TRUE(p->signInSession.begin());
    fromUI(L"ShowingPreferences");
    DocumentReader shown = screen(L"ShowingPreferences");
    EXPECT_EQ(shown.text("syncOnOffControlState"), L"undisabled");
    EXPECT_EQ(shown.text("userPreferenceIsFileSyncOn"), L"true");
    EXPECT_EQ(shown.text("syncLocation"), L"/home/ann/Sync");

    // Until the engine's grant is handled the control is disabled and empty.
    p->signInSession.end();
    fromUI(L"ShowingPreferences");
    shown = screen(L"ShowingPreferences");
    EXPECT_EQ(shown.text("syncOnOffControlState"), L"disabled");
    EXPECT_EQ(shown.text("fileSyncOffDescText"), L"");
    EXPECT_EQ(shown.text("userPreferenceIsFileSyncOn"), L"false");
    EXPECT_EQ(shown.text("syncLocation"), L"");
}

TEST_F(PreferencesTest, ShowingPreferencesSendsNothingWhileTheStorageErrorIsUp) {
    p->tqePrivate.setJobCreationResult(kPublic, 1);
    EXPECT_EQ(fromUI(L"ShowingPreferences").reply, L"Success");
    p->tqePrivate.setJobCreationResult(kPublic, 3);
    p->tqePrivate.setCloudDataState(0);
    EXPECT_EQ(fromUI(L"ShowingPreferences").reply, L"Success");
    EXPECT_EQ(hub().countSent(L"ShowingPreferences"), 0u);

    // The built screen is sent whatever the cloud-data state.
    fromUI(L"CreatePrefsView");
    EXPECT_EQ(hub().countSent(L"CreatePrefView"), 1u);
}

// --- The tray-notification switch ------------------------------------------------

TEST_F(PreferencesTest, TheNotificationSwitchIsStoredAndItsCacheFollowsTheChange) {
    fromUI(L"CreatePrefsView");
    EXPECT_EQ(screen(L"CreatePrefView").text("notificationPref1"), L"checked");
    ASSERT_TRUE(p->preferences.showTrayNotifications);

    EXPECT_EQ(action(L"fileShowOsNotification", L"false").reply, L"Success");
    EXPECT_FALSE(p->preferences.showTrayNotifications);
    EXPECT_EQ(service->get(kNotifications, kTrayKey), L"0");
    const hub::SentMessage event = *hub().lastSent(L"wexo.analytics.ingest.sendEvent");
    EXPECT_NE(event.record.payload.find(L"name=\"event.value\">unchecked<"), std::wstring::npos);

    // The screen shown next reads the cache, not the service.
    const std::size_t reads = hub().countSent(L"GetValue");
    fromUI(L"ShowingPreferences");
    EXPECT_EQ(screen(L"ShowingPreferences").text("notificationPref1Value"), L"unchecked");
    EXPECT_EQ(hub().countSent(L"GetValue"), reads);

    action(L"fileShowOsNotification", L"true");
    EXPECT_TRUE(p->preferences.showTrayNotifications);
    EXPECT_EQ(service->get(kNotifications, kTrayKey), L"1");
}

TEST_F(PreferencesTest, ANotificationSwitchThatCannotBeStoredIsNotShownAsSaved) {
    // No hub to send to: the module has lost its callbacks.
    p->sendCallback = nullptr;
    p->preferences.showTrayNotifications = true;
    EXPECT_EQ(action(L"fileShowOsNotification", L"false").reply, L"Failure");
    EXPECT_TRUE(p->preferences.showTrayNotifications);
    EXPECT_FALSE(service->get(kNotifications, kTrayKey));
    EXPECT_TRUE(hasLog(L"the notification preference could not be saved"));
}

// --- The transfer rates ----------------------------------------------------------

struct RateCase {
    const char* name;
    const wchar_t* action;
    const wchar_t* value;
    bool accepted;
};

void PrintTo(const RateCase& c, std::ostream* os) { *os << c.name; }

class TransferRateTest : public PreferencesTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(TransferRateTest, OnlyRatesTheEngineUnderstandsReachIt) {
    const RateCase& c = GetParam();
    const bool download = std::wstring(c.action) == L"ChangeDownloadSpeed";
    {
        PanelStateGuard lock(*p);
        p->preferences.downloadSpeed = L"256";
        p->preferences.uploadSpeed = L"128";
    }

    EXPECT_EQ(action(c.action, c.value).reply, c.accepted ? L"Success" : L"Failure");

    const std::vector<hub::SentMessage> updates =
        hub().sentNamed(L"sync.in.request.preferences.update");
    if (!c.accepted) {
        EXPECT_TRUE(updates.empty());
        EXPECT_EQ(speeds(), (std::pair<std::wstring, std::wstring>{L"256", L"128"}));
        if (*c.value) {
            EXPECT_TRUE(hasLog(L"refused"));
        }
        return;
    }
    ASSERT_EQ(updates.size(), 1u);
    const DocumentReader update(updates[0].record.payload);
    EXPECT_EQ(
        update.childNames(),
        (std::vector<std::wstring>{L"type", L"requestid", L"downloaddatarate", L"uploaddatarate"}));
    EXPECT_EQ(update.text("downloaddatarate"), download ? c.value : L"256");
    EXPECT_EQ(update.text("uploaddatarate"), download ? L"128" : c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Values, TransferRateTest,
    ::testing::Values(RateCase{"Max", L"ChangeDownloadSpeed", L"max", true},
                      RateCase{"Zero", L"ChangeUploadSpeed", L"0", true},
                      RateCase{"Largest", L"ChangeDownloadSpeed", L"2147483647", true},
                      RateCase{"OneTooLarge", L"ChangeDownloadSpeed", L"2147483648", false},
                      RateCase{"Overflowing", L"ChangeUploadSpeed", L"99999999999999999999", false},
                      RateCase{"Negative", L"ChangeUploadSpeed", L"-5", false},
                      RateCase{"NotANumber", L"ChangeDownloadSpeed", L"fast", false},
                      RateCase{"TrailingText", L"ChangeDownloadSpeed", L"12kb", false},
                      RateCase{"Spaced", L"ChangeUploadSpeed", L" 5", false},
                      RateCase{"UpperCaseMax", L"ChangeUploadSpeed", L"MAX", false},
                      RateCase{"Empty", L"ChangeDownloadSpeed", L"", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PreferencesTest, GetAnswersChangeOnlyTheRatesTheyCarry) {
    const std::wstring type = L"sync.out.response.preferences.get";
    EXPECT_EQ(fromEngine(
                  type, engineAnswer(type, L"success", L"<downloaddatarate>512</downloaddatarate>"))
                  .reply,
              L"Success");
    EXPECT_EQ(speeds(), (std::pair<std::wstring, std::wstring>{L"512", L"max"}));

    EXPECT_EQ(
        fromEngine(type, engineAnswer(type, L"failure", L"<uploaddatarate>64</uploaddatarate>"))
            .reply,
        L"Failure");
    EXPECT_EQ(fromEngine(type, L"<message>").reply, L"Failure");
    EXPECT_EQ(speeds(), (std::pair<std::wstring, std::wstring>{L"512", L"max"}));
}

TEST_F(PreferencesTest, ARateTheEngineRefusedGoesBackToTheOneItHolds) {
    const std::wstring type = L"sync.out.response.preferences.update";
    fromEngine(L"sync.out.response.preferences.get",
               engineAnswer(L"sync.out.response.preferences.get", L"success",
                            L"<downloaddatarate>512</downloaddatarate>"
                            L"<uploaddatarate>64</uploaddatarate>"));

    // Saved: the new rate stays.
    action(L"ChangeDownloadSpeed", L"1024");
    EXPECT_EQ(fromEngine(type, engineAnswer(type, L"success")).reply, L"Success");
    EXPECT_EQ(speeds(), (std::pair<std::wstring, std::wstring>{L"1024", L"64"}));

    // Refused: the rate saved last comes back, and the screen shows it.
    action(L"ChangeUploadSpeed", L"32");
    EXPECT_EQ(fromEngine(type, engineAnswer(type, L"failure")).reply, L"Failure");
    EXPECT_TRUE(hasLog(L"brindle could not save preferences"));
    EXPECT_EQ(speeds(), (std::pair<std::wstring, std::wstring>{L"1024", L"64"}));
    EXPECT_EQ(screen(L"ShowingPreferences").text("uploadSpeed"), L"64");
}

TEST_F(PreferencesTest, ARefusalWithALaterUpdateOnItsWayLeavesTheRatesToThatUpdate) {
    const std::wstring type = L"sync.out.response.preferences.update";
    action(L"ChangeDownloadSpeed", L"100");
    action(L"ChangeUploadSpeed", L"50");

    fromEngine(type, engineAnswer(type, L"failure"));
    EXPECT_EQ(speeds(), (std::pair<std::wstring, std::wstring>{L"100", L"50"}));
    EXPECT_EQ(hub().countSent(L"ShowingPreferences"), 0u);

    // The second update carried both rates; the engine saved them.
    fromEngine(type, engineAnswer(type, L"success"));
    action(L"ChangeDownloadSpeed", L"200");
    fromEngine(type, engineAnswer(type, L"failure"));
    EXPECT_EQ(speeds(), (std::pair<std::wstring, std::wstring>{L"100", L"50"}));
}

TEST_F(PreferencesTest, ARateThatCannotBeSentIsNotKept) {
    // Kept alive: the job manager still points at the client.
    std::unique_ptr<CmdCtrClient> client = std::move(p->cmdCtrClient);
    EXPECT_EQ(action(L"ChangeDownloadSpeed", L"512").reply, L"Failure");
    p->cmdCtrClient = std::move(client);
    EXPECT_EQ(speeds(), (std::pair<std::wstring, std::wstring>{L"max", L"max"}));
    EXPECT_TRUE(hasLog(L"transfer rates could not be sent to brindle"));
}

// An update the engine never answers must not take the next answer.
struct RateRestartCase {
    const char* name;
    const wchar_t* between;  // delivered between the update and the answer
    bool saved;              // how the engine answers the update after it
};

void PrintTo(const RateRestartCase& c, std::ostream* os) { *os << c.name; }

class RateQueueRestartTest : public PreferencesTest,
                             public ::testing::WithParamInterface<RateRestartCase> {};

TEST_P(RateQueueRestartTest, AnUnansweredUpdateIsDroppedAndTheNextAnswerIsTheNextUpdates) {
    const RateRestartCase& c = GetParam();
    const std::wstring type = L"sync.out.response.preferences.update";
    using Rates = std::pair<std::wstring, std::wstring>;
    fromEngine(L"sync.out.response.preferences.get",
               engineAnswer(L"sync.out.response.preferences.get", L"success",
                            L"<downloaddatarate>512</downloaddatarate>"
                            L"<uploaddatarate>64</uploaddatarate>"));
    action(L"ChangeDownloadSpeed", L"1024");

    EXPECT_EQ(hub().deliver(hub::incomingMessage(c.between)).reply, L"Success");
    EXPECT_EQ(speeds(), (Rates{L"512", L"64"}));

    action(L"ChangeUploadSpeed", L"32");
    EXPECT_EQ(speeds(), (Rates{L"512", L"32"}));
    hub().clearRecords();
    fromEngine(type, engineAnswer(type, c.saved ? L"success" : L"failure"));
    if (c.saved) {
        EXPECT_EQ(speeds(), (Rates{L"512", L"32"}));
        // The rates the answer confirmed are those a later refusal goes back to.
        fromEngine(type, engineAnswer(type, L"failure"));
        EXPECT_EQ(speeds(), (Rates{L"512", L"32"}));
    } else {
        EXPECT_EQ(speeds(), (Rates{L"512", L"64"}));
        if (p->isUIInitialized) {
            EXPECT_EQ(screen(L"ShowingPreferences").text("uploadSpeed"), L"64");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Values, RateQueueRestartTest,
    ::testing::Values(RateRestartCase{"TerminatedThenSaved", L"brindleTerminated", true},
                      RateRestartCase{"TerminatedThenRefused", L"brindleTerminated", false},
                      RateRestartCase{"LaunchedThenSaved", L"brindleLaunched", true},
                      RateRestartCase{"LaunchedThenRefused", L"brindleLaunched", false},
                      RateRestartCase{"SigningOutThenSaved", L"SigningOut", true},
                      RateRestartCase{"SigningOutThenRefused", L"SigningOut", false},
                      RateRestartCase{"SignedOutThenSaved", L"SignedOut", true},
                      RateRestartCase{"SignedOutThenRefused", L"SignedOut", false}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The other actions -----------------------------------------------------------

TEST_F(PreferencesTest, MalformedActionsAreRefused) {
    EXPECT_EQ(fromUI(L"HandlePrefMessagesFromUI", L"<data>").reply, L"Failure");
    EXPECT_EQ(fromUI(L"HandlePrefMessagesFromUI", L"<data><value>true</value></data>").reply,
              L"Failure");
    EXPECT_EQ(action(L"SyncOn", L"true", L"").reply, L"Failure");
    EXPECT_EQ(action(L"SyncOn", L"", kPublic).reply, L"Failure");
    EXPECT_TRUE(hub().sentNamed(L"sync.in.request.job.create").empty());
    EXPECT_TRUE(hub().sentNamed(L"sync.in.request.job.enable").empty());
}

TEST_F(PreferencesTest, ReleaseNotesOpenEvenFromAnIncompleteClick) {
    EXPECT_EQ(fromUI(L"HandlePrefMessagesFromUI",
                     L"<data><userAction>SyncVersionStringClicked</userAction></data>")
                  .reply,
              L"Failure");
    const std::optional<hub::SentMessage> jump = findSent(L"LaunchYMTJumpURL");
    ASSERT_TRUE(jump);
    EXPECT_EQ(DocumentReader(jump->record.payload).rootName(), L"JumpUrlData");
}

TEST_F(PreferencesTest, SyncOnTurnsOnOnlyForTrueAndOnlyForTheUsersClouds) {
    setJob(kAcme, L"on");
    EXPECT_EQ(action(L"SyncOn", L"TRUE", kAcme).reply, L"Success");
    EXPECT_EQ(storedStatus(kAcme), L"off");
    EXPECT_EQ(cloudsOf(L"destroy"), std::vector<std::wstring>{kAcme});
    EXPECT_FALSE(job(kAcme));

    EXPECT_EQ(action(L"SyncOn", L"true", kAcme).reply, L"Success");
    EXPECT_EQ(storedStatus(kAcme), L"on");

    const std::wstring stranger = L"99999999-0000-0000-0000-000000000000";
    EXPECT_EQ(action(L"SyncOn", L"true", stranger).reply, L"Failure");
    EXPECT_EQ(storedStatus(stranger), L"");
}

TEST_F(PreferencesTest, ChangeFolderLocationOpensThePickerForTheCloud) {
    p->canSelfUpdate = true;
    EXPECT_EQ(action(L"ChangeFolderLocation", L"x", kAcme).reply, L"Success");
    EXPECT_FALSE(p->canSelfUpdate);
    const std::optional<hub::SentMessage> picker = findSent(L"ShowFileOpenDialogWithData");
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->record.targetId, L"K4Container_UINative");
    EXPECT_EQ(DocumentReader(picker->record.payload).text("cloudID"), kAcme);
}

TEST_F(PreferencesTest, ChangingAPreferenceTellsTheUIOnlyForTheActiveCloud) {
    p->changeSyncPreference(kAcme, L"paused");
    EXPECT_EQ(hub().countSent(L"ChangeSyncPreference"), 0u);
    EXPECT_EQ(storedStatus(kAcme), L"paused");

    p->changeSyncPreference(kPublic, L"on");
    EXPECT_EQ(screen(L"ChangeSyncPreference").text("syncPreference"), L"on");
    EXPECT_EQ(storedStatus(kPublic), L"on");
    EXPECT_EQ(p->cloudSyncPreference(kPublic), L"on");
}

// --- The messages of the hub's other parts ---------------------------------------

TEST_F(PreferencesTest, TurnFileSyncOnTurnsTheNamedOrActiveCloudOn) {
    const hub::Delivered named = hub().deliver(hub::incomingMessage(
        L"TurnFileSyncOn",
        L"<filePrefs><source>Home</source><cloudId>" + kAcme + L"</cloudId></filePrefs>"));
    EXPECT_EQ(named.reply, L"Succcess");
    EXPECT_EQ(storedStatus(kAcme), L"on");

    EXPECT_EQ(hub().deliver(L"TurnFileSyncOn", L"<filePrefs/>"), L"Succcess");
    EXPECT_EQ(storedStatus(kPublic), L"on");

    EXPECT_EQ(
        hub().deliver(L"TurnFileSyncOn", L"<filePrefs><cloudId>not-a-cloud</cloudId></filePrefs>"),
        L"Failure");
}

TEST_F(PreferencesTest, GetFileSyncPrefAnswersTheStoredStatus) {
    p->dataManager->setSyncStatus(kAcme, L"paused");
    const DocumentReader acme(hub().deliver(
        L"GetFileSyncPref", L"<filePrefs><cloudId>" + kAcme + L"</cloudId></filePrefs>"));
    EXPECT_EQ(acme.rootName(), L"filePrefs");
    EXPECT_EQ(acme.text("fileSync"), L"paused");

    // The active cloud when none is named.
    EXPECT_EQ(DocumentReader(hub().deliver(L"GetFileSyncPref", L"<filePrefs/>")).text("fileSync"),
              L"off");
    const DocumentReader unknown(hub().deliver(
        L"GetFileSyncPref", L"<filePrefs><cloudId>no-such-cloud</cloudId></filePrefs>"));
    EXPECT_TRUE(unknown.has("fileSync"));
    EXPECT_EQ(unknown.text("fileSync"), L"");
}

// --- A restart of the module -----------------------------------------------------

TEST_F(PreferencesTest, APreferenceStoredWithTheHubSurvivesARestartOfTheModule) {
    action(L"fileShowOsNotification", L"false");

    std::string error;
    ASSERT_EQ(hub().restartModule(initXml(), error), 1) << error;
    p = QuillbayBLMessageProcessor::GetInstance();
    ASSERT_FALSE(p->isSignedIn) << "the restart kept the old panel";

    hub().clearRecords();
    fromUI(L"CreatePrefsView");
    EXPECT_EQ(screen(L"CreatePrefView").text("notificationPref1"), L"unchecked");
}

}  // namespace
