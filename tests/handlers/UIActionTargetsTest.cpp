// The panel UI's buttons and links that lead to the cloud's folder, its web
// site, the error details and the storage page.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "handlers/PanelTextsSupport.h"
#include "handlers/SyncJobTestSupport.h"
#include "platform/ThreadSafety.h"

namespace {

using namespace jobtest;

class UIActionTargetsTest : public SyncJobTest {
  protected:
    void SetUp() override {
        SyncJobTest::SetUp();
        paneltexts::useKeysAsTexts(p->syncState);
    }
    // All the actions arrive in one message and are told apart by the text of the action element.
    // The cloud is Acme in each of them.
    std::wstring act(const std::wstring& action) {
        return hub().deliver(L"HandleMessagesFromUI", L"<xmldata><action>" + action +
                                                          L"</action><cloudID>" + kAcme +
                                                          L"</cloudID></xmldata>");
    }
};

struct TargetCase {
    const char* label;
    std::wstring action;
    const wchar_t* sent;  // the message the action leads to
};

TEST_F(UIActionTargetsTest, EachLinkReachesItsTarget) {
    {
        // The error details link needs a stored error to show. The guard is released before the
        // first action is delivered.
        PanelStateGuard lock(*p);
        p->itemErrorsByCloud[kAcme] = {L"<error path=\"/a\" type=\"local_err\" code=\"x\"/>"};
    }
    // The web site and the archive share one target: the panel first asks the sync engine for the
    // address instead of opening a page at once.
    const std::vector<TargetCase> cases = {
        {"the web site", L"handleTQWebSiteButtonClick", L"sync.in.request.job.geturl"},
        {"the archive", L"handleViewArchiveLinkClick", L"sync.in.request.job.geturl"},
        {"the storage upgrade page", L"handleUpgradeStorageLinkClick", L"LaunchYMTJumpURL"},
        {"the error details", L"handleFilesLearnMoreLinkClick", L"FILE_SYNCING_ERROR_DETAILS"},
    };
    for (const TargetCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Without clearing, the second geturl case would count two requests instead of one.
        hub().clearRecords();
        EXPECT_EQ(act(c.action), L"Success");
        EXPECT_EQ(hub().countSent(c.sent), 1u);
    }
}

TEST_F(UIActionTargetsTest, TheOpenFolderButtonOpensTheCloudsFolder) {
    EXPECT_EQ(act(L"handleOpenFolderButtonClick"), L"Success");
    // The folder opens exactly once, and unlike a click on a file notification this one is
    // reported as an analytics event.
    EXPECT_EQ(openedFolders(), std::vector<std::wstring>{folders[kAcme]});
    const auto event = hub().lastSent(L"wexo.analytics.gqn.sendEvent");
    ASSERT_TRUE(event.has_value());
    EXPECT_NE(event->record.payload.find(L">WEXO_FILES_OPEN_FOLDER<"), std::wstring::npos);
}

}  // namespace
