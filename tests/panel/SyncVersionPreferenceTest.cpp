// The preference screens show the installed sync engine's build, read from
// the product-installation database.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "applet/DocumentReader.h"
#include "handlers/SyncJobTestSupport.h"
#include "support/InstallDatabaseFixture.h"

namespace {

namespace fs = std::filesystem;

class SyncVersionPreferenceTest : public jobtest::SyncJobTest {
  protected:
    // Plays the UI opening its preferences and parses the reply, which has the same message name
    // as the request. Taking the last one sent gives each call its own screen.
    DocumentReader shownPreferences() {
        hub::MessageRecord m = hub::incomingMessage(L"ShowingPreferences");
        m.senderId = L"Quillbay_UI";
        hub().deliver(m);
        std::optional<hub::SentMessage> sent = hub().lastSent(L"ShowingPreferences");
        // Not an ASSERT, since those can only be used in functions returning void. A missing reply
        // goes on as an empty document.
        EXPECT_TRUE(sent);
        return DocumentReader(sent ? sent->record.payload : L"");
    }
    std::string installFolder(const std::string& name) {
        const fs::path folder = fs::path(home().path()) / "programs" / name;
        fs::create_directories(folder);
        return folder.string();
    }
};

TEST_F(SyncVersionPreferenceTest, TheScreenShowsTheHighestInstalledBuild) {
    {
        install_db::InstallDatabase db;
        db.addProduct("BRDL", "4.9.0", installFolder("a"), "4.9.0.5");
        db.addProduct("BRDL", "4.10.0", installFolder("b"), "4.10.0.12");
    }
    const DocumentReader shown = shownPreferences();
    EXPECT_EQ(shown.text("syncVersionValue"), L"Tessaly Sync 4.10.0.12");
    EXPECT_EQ(shown.childNames().front(), L"syncVersionText");
}

TEST_F(SyncVersionPreferenceTest, WithoutAnInstalledEngineTheVersionIsLeftOut) {
    // The version text comes first when there is one, so another element in front shows that it
    // was left out.
    const DocumentReader shown = shownPreferences();
    EXPECT_EQ(shown.childNames().front(), L"syncOnOffControlState");
}

TEST_F(SyncVersionPreferenceTest, AFileThatCannotBeReadIsLoggedOnceForEachScreen) {
    {
        install_db::InstallDatabase db;
        db.addProduct("BRDL", "4.9.0", installFolder("a"), "4.9.0.5");
        db.addProduct("BRDL", "4.10.0", installFolder("b"), "4.10.0.12");
        // The file still opens; each version's lookup then fails.
        db.exec("DROP TABLE product_installation_meta_info");
    }
    // Two products are installed, yet each screen logs this line once, not once per version. The
    // second screen logs it again, so the failure is not remembered between requests.
    const std::wstring line = L"kovDbGetProductInstalledVersions returned error = 12";
    EXPECT_EQ(shownPreferences().childNames().front(), L"syncOnOffControlState");
    EXPECT_EQ(hub().logsContaining(line).size(), 1u);
    shownPreferences();
    EXPECT_EQ(hub().logsContaining(line).size(), 2u);
}

}  // namespace
