// The clouds of a signed-in user getting their records and folders, with the
// private-cloud manager and the folder manager inside the panel processor
// and the stand-in hub playing the preference service and the sync engine.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>

#include "data/FileSyncDataManager.h"
#include "data/FileSyncUtilsTestSupport.h"
#include "data/FolderManager.h"
#include "host/HubTest.h"
#include "panel/QuillbayBLMessageProcessor.h"
#include "platform/ThreadSafety.h"
#include "utils/StringUtils.h"
#include "utils/XMLParser.h"

namespace fs = std::filesystem;

namespace {

using foldertest::wide;

// Neither test lists this cloud in its sign-in JSON, yet the cloud map is expected to hold it
// under the name Tessaly for the user who signs in.
const std::wstring kPublic = L"00000000-0000-0000-0000-000000000000";

// Returns an empty string both for XML that does not parse and for a query without a result, so
// callers cannot tell these from a value that is really empty.
std::wstring field(const std::wstring& xml, const std::wstring& query) {
    XMLParser parser;
    std::wstring value;
    if (!parser.initWithXMLString(xml) || !parser.stringValueForXQuery(query, value)) return L"";
    return value;
}

// The JSON is pasted in without escaping, so test data must not contain characters such as & or <
// that would break the XML.
std::wstring entitlement(const std::wstring& json) {
    return L"<krt-response><payload>" + json + L"</payload></krt-response>";
}

// Signs users in against a scripted preference service whose contents live in prefs. A test can
// fill that map before signIn to decide what the panel will read.
class FolderManagerProcessorTest : public hub::HubTest {
  protected:
    // The reply script is installed before initializeModule, so a preference request made during
    // start-up is already answered from the map.
    void SetUp() override {
        HubTest::SetUp();
        // The preference service keeps what it is given.
        hub().replyWith(L"Applet", L"K4Prefs_CoreExt", L"*", [this](const hub::SentMessage& sent) {
            const std::wstring& request = sent.record.payload;
            std::lock_guard guard(prefsMutex);
            // Entries are stored as appID/key, for example com.orvane.wex.files/activeCloudId,
            // which is the form the tests use when they fill the map directly.
            const std::wstring key =
                field(request, L"/k4prefs/appID") + L"/" + field(request, L"/k4prefs/key");
            if (sent.record.messageName == L"SetValue") {
                prefs[key] = field(request, L"/k4prefs/value");
                return std::optional<std::wstring>(L"");
            }
            // Every message other than SetValue is treated as a read. A key that was never stored
            // is answered with the default carried in the request itself.
            auto it = prefs.find(key);
            return std::optional<std::wstring>(
                it != prefs.end() ? it->second : field(request, L"/k4prefs/default"));
        });
        ASSERT_EQ(initializeModule(), 1);
        processor = QuillbayBLMessageProcessor::GetInstance();
        processor->isTQEPEnabled = true;
        profile = fs::path(std::getenv("HOME"));
    }

    // What sign-in does with the user's clouds, as far as it reaches here.
    bool signIn(const UserProfile& user, const std::wstring& cloudsJson,
                const std::wstring& bucket) {
        // The cloud list has to be parsed first, because the map handed to initializeFolders is
        // taken from it. The result is kept in ok so that the refresh still runs when the folders
        // could not be set up.
        processor->tqePrivate.parseCloudFeatureData(entitlement(cloudsJson));
        processor->dataManager->setCurrentUser(user);
        const bool ok = processor->folderManager.initializeFolders(
            user, processor->tqePrivate.getCloudIdNameMap(), bucket);
        processor->tqePrivate.refreshCloudState(true, true);
        return ok;
    }
    // The answer is for the user last passed to setCurrentUser, and the path stays empty when that
    // user has no folder recorded for the cloud.
    std::wstring folderOf(const std::wstring& cloudId) {
        std::wstring path;
        processor->dataManager->getSyncFolderPath(cloudId, path);
        return path;
    }

    std::mutex prefsMutex;
    std::map<std::wstring, std::wstring> prefs;
    // Borrowed from GetInstance; the fixture does not delete it.
    QuillbayBLMessageProcessor* processor = nullptr;
    fs::path profile;
};

TEST_F(FolderManagerProcessorTest, UsersCloudsGetTheirRecordsAndFolders) {
    // Has to be in the map before sign-in, since the check on getActiveCloudId below expects the
    // panel to have picked this id up.
    prefs[L"com.orvane.wex.files/activeCloudId"] = kPublic;
    const UserProfile alice{L"alice@example.com", L"u1", L"type1"};
    ASSERT_TRUE(
        signIn(alice, LR"([{"id":"c1","name":"Design Team","etag":"1","private":true}])", L"B7"));

    // The public cloud gets the plain folder name, and any further cloud gets its own name added
    // in parentheses, here "Tessaly Files (Design Team)" for c1.
    EXPECT_EQ(folderOf(kPublic), wide(profile / "Tessaly Files"));
    EXPECT_EQ(folderOf(L"c1"), wide(profile / "Tessaly Files (Design Team)"));
    std::wstring bucket;
    ASSERT_TRUE(processor->dataManager->getBucketIdForUserIdAndCloudID(L"u1", kPublic, bucket));
    // A bucket id is the bucket given at sign-in, an underscore and the cloud id, so B7 becomes
    // B7_ followed by the public id.
    EXPECT_EQ(bucket, L"B7_" + kPublic);
    std::wstring lastUser;
    ASSERT_TRUE(processor->dataManager->getLastActiveUserId(lastUser));
    EXPECT_EQ(lastUser, L"u1");
    EXPECT_EQ(processor->tqePrivate.getActiveCloudId(), kPublic);
    EXPECT_TRUE(findSent(L"any.wexo.app.UpdateActiveCloud").has_value());

    // The job manager makes sure a cloud's folder exists before its job.
    std::wstring path;
    // Beyond creating the directory, this call asks for a favourite through the BRDL command
    // centre target and stores the path in the panel's preferences, as the next checks show.
    ASSERT_TRUE(processor->folderManager.ensureSyncFolder(L"c1", path));
    EXPECT_TRUE(fs::is_directory(profile / "Tessaly Files (Design Team)"));
    auto favorite = findSent(L"fsui.in.request.favorite.create");
    ASSERT_TRUE(favorite.has_value());
    EXPECT_EQ(favorite->record.targetKind, L"CmdCtr");
    EXPECT_EQ(favorite->record.targetId, L"BRDL");
    {
        // The preferences are shared panel state, so they are read under the guard. The block
        // releases it before the second sign-in.
        PanelStateGuard guard(*processor);
        EXPECT_EQ(processor->preferences.syncPreferences[L"c1"].folderPath, path);
    }

    // Signing in again: the inactive cloud's folder is marked offline and
    // its favourite is not asked for twice.
    hub().clearRecords();
    ASSERT_TRUE(
        signIn(alice, LR"([{"id":"c1","name":"Design Team","etag":"1","private":true}])", L"B7"));
    auto icons = hub().sentNamed(L"fsui.in.request.customfoldericon.create");
    // Two clouds exist but only c1 is inactive, so a second request would mean the active public
    // cloud was marked offline too.
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(field(icons[0].record.payload, L"/message/path"), path);
    EXPECT_EQ(field(icons[0].record.payload, L"/message/predefinedicon"), L"offline");
    EXPECT_TRUE(hub().sentNamed(L"fsui.in.request.favorite.create").empty());
}

TEST_F(FolderManagerProcessorTest, NextUserStartsWithOnlyHisOwnClouds) {
    prefs[L"com.orvane.wex.files/activeCloudId"] = kPublic;
    ASSERT_TRUE(signIn({L"alice@example.com", L"u1", L"type1"},
                       LR"([{"id":"c1","name":"Design Team","etag":"1"}])", L"B7"));
    // Alice signs out.
    processor->tqePrivate.clearCloudState();

    // Bob brings another bucket, B8, so his public cloud has a record separate from Alice's
    // although the cloud id is the same.
    ASSERT_TRUE(signIn({L"bob@example.com", L"u2", L"type1"},
                       LR"([{"id":"c2","name":"Studio","etag":"1"}])", L"B8"));
    auto clouds = processor->tqePrivate.getCloudIdNameMap();
    // Comparing the whole map also catches a leftover c1 from Alice, which a lookup of c2 alone
    // would miss.
    EXPECT_EQ(clouds,
              (std::map<std::wstring, std::wstring>{{kPublic, L"Tessaly"}, {L"c2", L"Studio"}}));
    EXPECT_EQ(folderOf(L"c2"), wide(profile / "Tessaly Files (Studio)"));
    EXPECT_EQ(folderOf(L"c1"), L"");
    // Alice's folders made room for Bob's and are named after her.
    std::wstring alicePublic;
    // Looked up by bucket id because folderOf would answer for Bob, who is now the current user.
    // The plain name "Tessaly Files" is his, and Alice's folder carries her user name in front.
    ASSERT_TRUE(processor->dataManager->getPathForBucketId(L"B7_" + kPublic, alicePublic));
    EXPECT_EQ(alicePublic, wide(profile / "alice@example.com Tessaly Files"));
    EXPECT_EQ(folderOf(kPublic), wide(profile / "Tessaly Files"));
    std::wstring lastUser;
    processor->dataManager->getLastActiveUserId(lastUser);
    EXPECT_EQ(lastUser, L"u2");
}

}  // namespace
