/*
 * Checks how the panel gets its display texts from the LocManager_CoreExt applet. At start-up the
 * keys without the kTextSingle flag travel together in one batch request, and the flagged panel
 * keys follow in a request each; flagged preference keys wait until the preferences view is
 * initialized. If the batch reply is unusable, keys are fetched singly instead. The tests count
 * requests and compare the keys in them with lists built from the two textKeys() tables, so the
 * order of those tables matters as well as their content.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "PanelTestSupport.h"
#include "panel/QuillbayBLMessageProcessor.h"
#include "utils/XMLParser.h"

namespace {

using panel_test::requestedKeys;
using Processor = QuillbayBLMessageProcessor;

// Collects from both tables, panel texts first and preference texts second. The batch is compared
// as a vector, so it must keep this order.
std::vector<std::wstring> keysWhere(bool single) {
    std::vector<std::wstring> keys;
    for (const LocalizedTextKey& k : SyncStateModel::textKeys()) {
        if (((k.flags & kTextSingle) != 0) == single) keys.push_back(k.key);
    }
    for (const LocalizedTextKey& k : PanelPreferences::textKeys()) {
        if (((k.flags & kTextSingle) != 0) == single) keys.push_back(k.key);
    }
    return keys;
}

// Leaves out the preference keys, which start-up does not request singly. With singleOnly the list
// has 55 keys, without it all 155.
std::vector<std::wstring> panelKeys(bool singleOnly) {
    std::vector<std::wstring> keys;
    for (const LocalizedTextKey& k : SyncStateModel::textKeys()) {
        if (!singleOnly || (k.flags & kTextSingle)) keys.push_back(k.key);
    }
    return keys;
}

class LocalizationTest : public panel_test::PanelTest {};

TEST_F(LocalizationTest, StartUpAsksOnceForTheBatchThenSinglyForTheRest) {
    ASSERT_EQ(initialize(), 1);
    const auto requests = localizeRequests();
    ASSERT_FALSE(requests.empty());

    const auto& batch = requests.front().record;
    EXPECT_EQ(batch.targetKind, L"Applet");
    EXPECT_EQ(batch.targetId, L"LocManager_CoreExt");
    EXPECT_EQ(batch.targetVersion, L"1.0");
    EXPECT_EQ(batch.isAsync, 0);
    XMLParser parser;
    ASSERT_TRUE(parser.initWithXMLString(batch.payload));
    std::wstring value;
    EXPECT_TRUE(parser.stringValueForXQuery(L"/localize/appletID", value));
    EXPECT_EQ(value, L"Quillbay_UI");
    EXPECT_TRUE(parser.stringValueForXQuery(L"/localize/appletVersion", value));
    EXPECT_EQ(value, L"1.0");
    EXPECT_TRUE(parser.stringValueForXQuery(L"/localize/path", value));
    EXPECT_EQ(value, appletDir() + L"/resource/Dictionary");

    std::vector<std::wstring> expectedBatch = keysWhere(false);
    // This key comes after those of both tables. The tables supply 123 unflagged keys, 100 for the
    // panel and 23 for the preferences, and this one makes 124.
    expectedBatch.push_back(L"$$$/Quillbay/PreferencesHomeFeed=Home Feed");
    EXPECT_EQ(requestedKeys(batch.payload), expectedBatch);
    EXPECT_EQ(expectedBatch.size(), 124u);
    // Keys go out exactly as written, odd capitals and defaults included.
    const auto batchKeys = requestedKeys(batch.payload);
    for (const wchar_t* key : {L"$$$/QuillbAy/Mask_NoStorageAvailable",
                               L"$$$/Quillbay/DecimalSeperator=.", L"$$$/Quillbay/Title=Files"}) {
        EXPECT_NE(std::find(batchKeys.begin(), batchKeys.end(), key), batchKeys.end()) << key;
    }

    // Every later request names one key that the batch did not carry.
    std::vector<std::wstring> singles;
    // Starts at 1 because request 0 is the batch checked above.
    for (std::size_t i = 1; i < requests.size(); ++i) {
        const auto keys = requestedKeys(requests[i].record.payload);
        ASSERT_EQ(keys.size(), 1u);
        singles.push_back(keys[0]);
    }
    EXPECT_EQ(singles, panelKeys(true));
    EXPECT_EQ(singles.size(), 55u);
}

TEST_F(LocalizationTest, TextsLandInTheirMembersWithLineBreaksWhereMarked) {
    ASSERT_EQ(initialize(), 1);
    const SyncStateModel& texts = processor().syncState;
    EXPECT_EQ(texts.text(SyncText::Title), L"Files");
    EXPECT_EQ(texts.text(L"KBText"), L"@#<space>@# KB");
    // The key with the capital A is sent as written.
    EXPECT_EQ(texts.text(SyncText::Mask_NoStorageAvailable), L"Mask_NoStorageAvailable");
    // A default after "=" is part of the key.
    EXPECT_EQ(texts.text(SyncText::SyncVersionText), L"Sync Version");
    // Marked keys: every line feed becomes markup, in the batch and singly.
    EXPECT_EQ(texts.text(SyncText::NotSyncedMsgWin),
              L"Sync keeps your files up to date.<br/>They stay on this computer.<br/>And in the "
              L"cloud.");
    EXPECT_EQ(texts.text(SyncText::SyncErr_FolderMissingOptions),
              L"Restore the folder.<br/>Or turn sync off.");
    // An unmarked key keeps its line feeds.
    EXPECT_EQ(texts.text(SyncText::NotSyncedText1),
              L"Your files are not synced yet.\nStart syncing to see them here.");
    // Preference texts are fetched with the preferences view, not at start-up.
    EXPECT_TRUE(processor().preferences.text(PrefText::PreferencesSyncing).empty());
}

TEST_F(LocalizationTest, CachedKeyIsNotAskedForAgainButAnUncachedOneIsEveryTime) {
    ASSERT_EQ(initialize(), 1);
    const std::wstring path = processor().localizationDictionaryPath();
    const std::size_t before = localizeRequests().size();

    EXPECT_EQ(processor().getLocalizedString(L"$$$/Quillbay/Title=Files", path), L"Files");
    EXPECT_EQ(localizeRequests().size(), before);

    const std::wstring single = L"$$$/Quillbay/SyncVersionText=Sync Version";
    EXPECT_EQ(processor().getLocalizedString(single, path), L"Sync Version");
    EXPECT_EQ(processor().getLocalizedString(single, path), L"Sync Version");
    // Two calls cost two requests, because the text of a singly fetched key is not kept for the
    // next call. The Title key above came with the batch and cost none.
    EXPECT_EQ(localizeRequests().size(), before + 2);
}

TEST_F(LocalizationTest, PreferencesViewAsksOnlyForTheKeysOutsideTheBatch) {
    ASSERT_EQ(initialize(), 1);
    const std::size_t before = localizeRequests().size();
    processor().initPrefsLocalization();
    const auto requests = localizeRequests();
    // Three preference keys carry the single flag; the texts of the others are already there from
    // the batch.
    ASSERT_EQ(requests.size(), before + 3);
    EXPECT_EQ(requestedKeys(requests.back().record.payload),
              std::vector<std::wstring>{L"$$$/Quillbay/NetworkDriveErrorConfirmationText"});
    EXPECT_EQ(processor().preferences.text(PrefText::PreferencesSyncing), L"Syncing");
    EXPECT_EQ(processor().preferences.text(PrefText::NetworkDriveErrorTitle), L"Network drive");
    EXPECT_EQ(hub_->logsContaining(L"initPrefsLocalization done").size(), 2u);
}

// The name only labels the failing case in the test output; the reply is what the applet answers
// to the batch request.
struct BatchFailure {
    const char* name;
    std::wstring reply;
};

TEST_F(LocalizationTest, UnusableBatchReplyFetchesEveryKeySingly) {
    const std::vector<BatchFailure> failures = {
        {"empty", L""},
        {"not XML", L"<localizedData><data"},
        {"no data", L"<localizedData/>"},
    };
    for (const BatchFailure& failure : failures) {
        SCOPED_TRACE(failure.name);
        // Each case needs a fresh panel, or the requests and texts of the previous one would be
        // counted again. The reply must be in place before initialize(), which sends the batch.
        restart();
        batchReply = failure.reply;
        ASSERT_EQ(initialize(), 1);
        const auto requests = localizeRequests();
        // One batch request that fails, then one request for each of the 155 panel keys, flagged
        // or not.
        ASSERT_EQ(requests.size(), 1u + 155u);
        std::vector<std::wstring> singles;
        for (std::size_t i = 1; i < requests.size(); ++i) {
            const auto keys = requestedKeys(requests[i].record.payload);
            ASSERT_EQ(keys.size(), 1u);
            singles.push_back(keys[0]);
        }
        EXPECT_EQ(singles, panelKeys(false));
        EXPECT_EQ(processor().syncState.text(SyncText::Title), L"Files");
        // The line break markup is also applied when a key that normally travels in the batch is
        // fetched singly.
        EXPECT_EQ(processor().syncState.text(SyncText::SyncOffMsgWin),
                  L"Sync is off.<br/>Turn it on to keep your files up to date.");

        const std::size_t before = requests.size();
        processor().initPrefsLocalization();
        // With nothing from the batch to draw on, all 26 preference keys are requested: the 23 it
        // would have carried and the 3 flagged ones.
        EXPECT_EQ(localizeRequests().size(), before + 26);
    }
}

TEST_F(LocalizationTest, SingleRequestWithoutAnswerLeavesTheTextEmpty) {
    // The usual script is replaced before start-up, so the batch and every single request alike
    // get an empty reply.
    hub_->removeScript(localizationScript);
    hub_->replyTo(L"Applet", L"LocManager_CoreExt", L"LocalizeData", L"");
    ASSERT_EQ(initialize(), 1);
    EXPECT_TRUE(processor().syncState.text(SyncText::Title).empty());
    // An empty answer does not end the sequence; the panel still asks for every remaining key and
    // initialization succeeds.
    EXPECT_EQ(localizeRequests().size(), 1u + 155u);
}

}  // namespace
