/*
 * Checks the model that turns the engine's state names into numbers and keeps one record per
 * cloud. Setting a cloud's Brindle state together with the sync preference derives the view state
 * in its record, and the used-space percentage in turn reads that view state. A record comes into
 * being when its cloud id is first asked for, so the tests need no setup beyond a fresh model.
 * Those that touch records first take a RoleGuard on the model's recordsRole.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panel/SyncStateModel.h"

namespace {

// Looks up names in two separate tables. Several names may share a number, such as local_quota and
// local_folder_not_empty with 25, so a number cannot be turned back into one name. An unknown name
// gives 0, which is also the value of disabled and unconfigured.
TEST(SyncStateModelTest, NameTablesReadTheEnginesSpellings) {
    SyncStateModel model;
    struct Case {
        const wchar_t* name;
        bool major;
        int value;
    };
    const std::vector<Case> cases = {
        {L"disabled", true, 0},
        {L"stopped", true, 1},
        {L"syncing", true, 2},
        {L"idle", true, 3},
        {L"error", true, 4},
        {L"unconfigured", false, 0},
        {L"auth", false, 3},
        {L"unauthorized", false, 3},
        {L"local_quota", false, 25},
        {L"local_folder_not_empty", false, 25},
        {L"too_many_jobs ", false, 30},
        {L"too_many_jobs", false, 0},  // the engine's name carries a trailing blank
        {L"disk_full", false, 41},
        {L"no_such_state", false, 0},
        {L"no_such_state", true, 0},
    };
    for (const Case& c : cases) {
        const int value = c.major ? model.majorStateValue(c.name) : model.minorStateValue(c.name);
        // Narrows the name one character at a time for the failure message, which is enough
        // because the names are plain ASCII.
        EXPECT_EQ(value, c.value) << (c.major ? "major " : "minor ")
                                  << std::string(c.name, c.name + std::wcslen(c.name));
    }
    // The sizes are checked after the loop on purpose: it has looked up names that are in neither
    // table, and a lookup that inserted them would show up as a larger count.
    EXPECT_EQ(model.majorStateTable.size(), 5u);
    EXPECT_EQ(model.minorStateTable.size(), 44u);
    EXPECT_EQ(model.minorStateTable.count(L"too_many_jobs"), 0u);
}

TEST(SyncStateModelTest, ReadingAnUnknownCloudCreatesADefaultRecord) {
    SyncStateModel model;
    platform::RoleGuard owned(model.recordsRole);  // the test keeps the model to itself
    EXPECT_TRUE(model.cloudRecords.empty());
    // record() is not a pure read: asking for c1 takes the map from 0 entries to 1. Code that only
    // wants to know whether a cloud exists must not ask this way.
    const CloudSyncRecord& record = model.record(L"c1");
    EXPECT_EQ(model.cloudRecords.size(), 1u);
    EXPECT_EQ(record.viewState, WV_STATE_UNDEFINED);
    EXPECT_EQ(record.brindleState, BrindleStateNone);
    EXPECT_TRUE(record.changedFiles.empty());
    EXPECT_TRUE(record.deletedFiles.empty());
    EXPECT_EQ(record.totalSpace, 0);
    EXPECT_EQ(record.usedSpace, 0);
    EXPECT_EQ(record.filesSynced, 0);
    EXPECT_TRUE(record.statusText.empty());
    EXPECT_TRUE(record.quotaText.empty());
    EXPECT_TRUE(record.percentageText.empty());
}

// The preference is looked at first, and the engine's state matters only when it is on. Most
// states then lead to one fixed view, but paused, stopped and disabled depend on the view before:
// a paused or off view becomes syncing, while a synced or error view stays.
TEST(SyncStateModelTest, SetBrindleStateDerivesTheViewState) {
    struct Case {
        const char* label;
        const wchar_t* preference;
        // A plain integer instead of the enum, so that a row can hold 37, a number outside the
        // named states.
        std::int32_t state;
        std::int32_t previousView;
        std::int32_t expectedView;
    };
    const std::vector<Case> cases = {
        // The preference decides first.
        {"paused wins over any state", L"paused", BrindleStateSyncOk, WV_STATE_SYNCED,
         WV_STATE_SYNC_PAUSED},
        {"paused wins over an error", L"paused", BrindleStateAuthError, WV_STATE_SYNCING,
         WV_STATE_SYNC_PAUSED},
        {"off", L"off", BrindleStateSyncing, WV_STATE_SYNCING, WV_STATE_SYNC_OFF},
        {"any other text is off", L"", BrindleStateSyncing, WV_STATE_SYNCING, WV_STATE_SYNC_OFF},
        // Preference on: the state decides.
        {"signed in", L"on", BrindleStateSignedIn, WV_STATE_UNDEFINED, WV_STATE_NOT_SYNCED},
        {"welcome", L"on", BrindleStateWelcome, WV_STATE_SYNCED, WV_STATE_NOT_SYNCED},
        {"online", L"on", BrindleStateOnline, WV_STATE_SYNCED, WV_STATE_NOT_SYNCED},
        {"syncing", L"on", BrindleStateSyncing, WV_STATE_SYNCED, WV_STATE_SYNCING},
        {"not yet analysed", L"on", BrindleStateNotYetAnalyzed, WV_STATE_SYNCED, WV_STATE_SYNCING},
        {"synced", L"on", BrindleStateSyncOk, WV_STATE_SYNCING, WV_STATE_SYNCED},
        {"migrating", L"on", BrindleStateMigrating, WV_STATE_SYNCED, WV_STATE_MIGRATING},
        {"paused engine keeps a synced view", L"on", BrindleStatePaused, WV_STATE_SYNCED,
         WV_STATE_SYNCED},
        {"paused engine lifts a paused view", L"on", BrindleStatePaused, WV_STATE_SYNC_PAUSED,
         WV_STATE_SYNCING},
        {"stopped engine lifts an off view", L"on", BrindleStateStopped, WV_STATE_SYNC_OFF,
         WV_STATE_SYNCING},
        {"disabled engine keeps an error view", L"on", BrindleStateSyncDisabled,
         WV_STATE_SYNC_ERROR, WV_STATE_SYNC_ERROR},
        {"offline is an error", L"on", BrindleStateOffline, WV_STATE_SYNCED, WV_STATE_SYNC_ERROR},
        {"quota limited", L"on", BrindleStateQuotaLimited, WV_STATE_SYNCED, WV_STATE_SYNC_ERROR},
        {"item errors", L"on", BrindleStateSyncItemError, WV_STATE_SYNCED, WV_STATE_SYNC_ERROR},
        {"failure", L"on", BrindleStateFailure, WV_STATE_SYNCED, WV_STATE_SYNC_ERROR},
        {"none", L"on", BrindleStateNone, WV_STATE_SYNCED, WV_STATE_UNDEFINED},
        {"signed out", L"on", BrindleStateSignedOut, WV_STATE_SYNCING, WV_STATE_UNDEFINED},
        {"beyond the table", L"on", 37, WV_STATE_SYNCING, WV_STATE_UNDEFINED},
    };
    for (const Case& c : cases) {
        // A fresh model for each row, so no view or state left by the row before can influence the
        // result.
        SyncStateModel model;
        platform::RoleGuard owned(model.recordsRole);
        // Seeds the earlier view directly in the record. The rows for a paused, stopped or
        // disabled engine mean nothing without it.
        model.record(L"c").viewState = c.previousView;
        // The flag is true only for the exact text on. With it false the text still separates
        // paused from the rest: an empty text gives false and ends as off.
        model.setBrindleState(L"c", static_cast<BrindleState>(c.state),
                              c.preference == std::wstring(L"on"), c.preference);
        EXPECT_EQ(model.record(L"c").viewState, c.expectedView) << c.label;
        // The state is stored as given even when the preference overrides the view. The first row
        // ends with a paused view but keeps BrindleStateSyncOk, and 37 is kept as well.
        EXPECT_EQ(model.record(L"c").brindleState, c.state) << c.label;
    }
}

// 300 of 200 would be 150 percent and is capped at 100, and -5 of 100 is raised to 0. A total of 0
// gives 0 without dividing. During a migration the result is 0 even though 50 of 100 is in use.
TEST(SyncStateModelTest, UsedSpacePercentageStaysWithinItsRange) {
    struct Case {
        std::int64_t used;
        std::int64_t total;
        std::int32_t view;
        double expected;
    };
    const std::vector<Case> cases = {
        {50, 0, WV_STATE_SYNCED, 0.0},     // no total known yet
        {25, 100, WV_STATE_SYNCED, 25.0},  //
        {300, 200, WV_STATE_SYNCED, 100.0}, {-5, 100, WV_STATE_SYNCED, 0.0},
        {50, 100, WV_STATE_MIGRATING, 0.0},
    };
    for (const Case& c : cases) {
        SyncStateModel model;
        platform::RoleGuard owned(model.recordsRole);
        // The fields are written through the reference, so the view state can be set freely
        // without going through a Brindle state and a preference.
        CloudSyncRecord& record = model.record(L"c");
        record.usedSpace = c.used;
        record.totalSpace = c.total;
        record.viewState = c.view;
        EXPECT_DOUBLE_EQ(model.GetUsedSpacePercentage(L"c"), c.expected)
            << c.used << " of " << c.total;
    }
}

TEST(SyncStateModelTest, NamesOfStates) {
    // Compares the characters and not the pointers, so the names need not be the same literal
    // object.
    EXPECT_STREQ(SyncStateModel::BrindleStateName(BrindleStateNone), L"BrindleStateNone");
    EXPECT_STREQ(SyncStateModel::BrindleStateName(BrindleStateSyncOk), L"BrindleStateSyncOk");
    EXPECT_STREQ(SyncStateModel::BrindleStateName(BrindleStateFailure), L"BrindleStateFailure");
    // Numbers past the last state and below zero both have to reach the fallback text instead of
    // indexing outside a table.
    EXPECT_STREQ(SyncStateModel::BrindleStateName(37), L"Undefined");
    EXPECT_STREQ(SyncStateModel::BrindleStateName(-2), L"Undefined");
    EXPECT_STREQ(SyncStateModel::ViewStateName(WV_STATE_UNKNOWN), L"WV_STATE_UNKNOWN");
    EXPECT_STREQ(SyncStateModel::ViewStateName(WV_STATE_SYNC_ERROR), L"WV_STATE_SYNC_ERROR");
    EXPECT_STREQ(SyncStateModel::ViewStateName(WV_STATE_RESUMING), L"WV_STATE_RESUMING");
    // The name is looked up by the whole value; a combination is not split into its single states.
    EXPECT_STREQ(SyncStateModel::ViewStateName(3), L"Undefined");  // two bits at once
}

// The model is changed only after the copy is made. If the two shared their storage, the copy
// would show after and Changed.
TEST(SyncStateModelTest, ACopyHoldsItsOwnRecordsAndTexts) {
    SyncStateModel model;
    platform::RoleGuard owned(model.recordsRole);
    model.record(L"c").statusText = L"before";
    model.setText(SyncText::Title, L"Files");
    SyncStateModel copy = model;
    // The copy has a role of its own, so the guard on the original does not cover its records.
    platform::RoleGuard ownedCopy(copy.recordsRole);
    model.record(L"c").statusText = L"after";
    model.setText(SyncText::Title, L"Changed");
    EXPECT_EQ(copy.record(L"c").statusText, L"before");
    EXPECT_EQ(copy.text(SyncText::Title), L"Files");
    // The name tables come along with the copy, so it can translate engine names by itself.
    EXPECT_EQ(copy.minorStateValue(L"disk_full"), 41);
}

}  // namespace
