// The texts of the sync engine's item errors and the error list sent to the
// panel UI.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "handlers/PanelTextsSupport.h"
#include "handlers/SyncJobTestSupport.h"
#include "platform/ThreadSafety.h"

namespace {

using namespace jobtest;
using paneltexts::kKeys;

class SyncErrorCodesTest : public SyncJobTest {
  protected:
    void SetUp() override {
        SyncJobTest::SetUp();
        paneltexts::useKeysAsTexts(p->syncState);
    }

    void setErrors(const std::wstring& cloudId, std::list<std::wstring> errors) {
        PanelStateGuard lock(*p);
        p->itemErrorsByCloud[cloudId] = std::move(errors);
    }
    void goOffline() { paneltexts::answerHiddenAndOnline(hub(), L"false", L"false"); }
    std::vector<std::wstring> browsedPages() { return browser.pages(); }

    paneltexts::BrowserRecorder browser;
};

struct TextCase {
    const char* label;
    std::wstring type;
    std::wstring code;
    bool isFileLocal;
    std::wstring title;  // keys without the common prefix; "caller" is unchanged
    std::wstring description;
    std::wstring link;
};

TEST_F(SyncErrorCodesTest, TheFirstMatchingRuleGivesTheTexts) {
    const std::vector<TextCase> cases = {
        {"a code rule comes before a type rule", L"memory_full", L"file_locked", true,
         L"FileErr_SibErrCode_FileLocked", L"caller", L"FileErr_Link_ViewInFolder"},
        {"a type rule for a code no rule names", L"memory_full", L"what_now", false,
         L"Err_HardDriveFull", L"Err_HardDriveFull_Resolution", L"FileErr_Link_ViewInTQ"},
        {"the code with its trailing blank", L"", L"time_too_skewed ", false,
         L"FileErr_SibErrCode_TimeTooSkewed", L"caller", L"FileErr_Link_ViewInTQ"},
        {"the code without the blank falls to the type", L"local_err", L"time_too_skewed", true,
         L"FileErr_Generic", L"caller", L"FileErr_Link_ViewInFolder"},
        {"the code without the blank and no known type", L"", L"time_too_skewed", false,
         L"FileErr_Generic", L"caller", L"FileErr_Link_ViewInFolder"},
        {"an empty code sets only the link", L"disk_full", L"", false, L"caller", L"caller",
         L"FileErr_Link_ViewInTQ"},
        {"disk full has its own link, local or not", L"disk_full", L"x", true, L"Err_OutOfStorage",
         L"Err_OutOfStorage_Resolution", L"Err_OutOfStorage_Link"},
        {"disk full comes before the generic codes", L"disk_full", L"move_failed", false,
         L"Err_OutOfStorage", L"Err_OutOfStorage_Resolution", L"Err_OutOfStorage_Link"},
        {"a generic code", L"server_err", L"journal_too_large", false, L"FileErr_Generic",
         L"caller", L"FileErr_Link_ViewInTQ"},
        {"a server type", L"bad_server_ver", L"x", false, L"FileErr_ServerError", L"caller",
         L"FileErr_Link_ViewInTQ"},
        {"access denied", L"access_denied", L"x", true, L"FileErr_AccessDenied",
         L"FileErr_AccessDenied_Resolution", L"FileErr_Link_ViewInFolder"},
        {"an unknown type and code, not local", L"odd_err", L"odd_code", false, L"FileErr_Generic",
         L"caller", L"FileErr_Link_ViewInFolder"},
        {"the local disk code", L"", L"out_of_local_disk_space", false, L"Err_HardDriveFull",
         L"Err_HardDriveFull_Resolution", L"FileErr_Link_ViewInTQ"},
        {"the read-only share", L"", L"read_only_share", false,
         L"FileErr_SibErrCode_ReadOnlyShareNotWritable", L"caller", L"FileErr_Link_ViewInTQ"},
    };
    const auto key = [](const std::wstring& name) {
        return name == L"caller" ? name : kKeys + name;
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::wstring title = L"caller";
        std::wstring description = L"caller";
        std::wstring link = L"caller";
        p->GetSyncErrorText(c.type, c.code, c.isFileLocal, title, description, link);
        EXPECT_EQ(title, key(c.title));
        EXPECT_EQ(description, key(c.description));
        EXPECT_EQ(link, key(c.link));
    }
}

TEST_F(SyncErrorCodesTest, TheErrorListHasALinePerError) {
    p->syncState.setText(SyncText::FileErr_SibErrCode_FileLocked, L"@#<fileName>@# is locked");
    p->syncState.setText(SyncText::FileErr_SibErrCode_BadFolderName,
                         L"@#<folderName>@# / @#<folderName>@# (@#<fileName>@#)");
    p->syncState.setText(SyncText::FileErr_Generic, L"@#<fileName>@#");
    const std::vector<std::wstring> errors = {
        L"<error path=\"/Designs/a:b.txt\" type=\"local_err\" code=\"file_locked\" "
        L"isfilelocal=\"true\"/>",
        L"<error path=\"/Top/x:y/plan.pdf\" type=\"local_err\" code=\"bad_folder_name\" "
        L"isfilelocal=\"false\"/>",
        L"<error path=\"/root.txt\" type=\"local_err\" code=\"move_failed\"/>",
        L"<error path=\"\" title=\"Engine title\" description=\"Engine text\" "
        L"linkText=\"Engine link\"/>",
    };
    setErrors(kAcme, {errors.begin(), errors.end()});
    p->ShowSyncErrorDetails(kAcme);

    const auto sent = hub().sentNamed(L"FILE_SYNCING_ERROR_DETAILS");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].record.targetId, L"Quillbay_UI");
    EXPECT_EQ(sent[0].record.targetVersion, L"1.0");
    EXPECT_TRUE(sent[0].record.isAsync);
    DocumentReader alert(sent[0].record.payload);
    EXPECT_EQ(alert.text("heading"), kKeys + L"ErrorListHeading");
    EXPECT_EQ(alert.text("subHeading"), kKeys + L"ErrorListSubHeading");
    EXPECT_EQ(alert.text("iconType"), L"FilesError");
    EXPECT_EQ(alert.text("linkText"), kKeys + L"GetHelpText");
    EXPECT_EQ(alert.text("context"), L"Context");
    EXPECT_EQ(alert.text("okText"), kKeys + L"ErrorListButtonText");
    EXPECT_EQ(alert.text("onActionMessage"), L"GetHelpClicked");

    struct Line {
        std::wstring heading, subHeading, linkText;
    };
    const std::vector<Line> expected = {
        {L"a/b.txt is locked", L"", kKeys + L"FileErr_Link_ViewInFolder"},
        {L"x/y / x/y (plan.pdf)", L"", kKeys + L"FileErr_Link_ViewInTQ"},
        // The separator at the start: the whole path is the "folder".
        {L"root.txt", L"", kKeys + L"FileErr_Link_ViewInTQ"},
        {L"Engine title", L"Engine text", L"Engine link"},
    };
    const auto lines = alert.elements("messages", "message");
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        const auto text = [&](const char* name) {
            return StringUtils::fromUTF8String(lines[i].child(name).text().get());
        };
        EXPECT_EQ(text("heading"), expected[i].heading);
        EXPECT_EQ(text("subHeading"), expected[i].subHeading);
        EXPECT_EQ(text("linkText"), expected[i].linkText);
        EXPECT_EQ(text("iconType"), L"none");
        EXPECT_EQ(text("onActionMessage"), L"ErrorItemClicked");
        EXPECT_EQ(text("context"), errors[i]);
    }
    EXPECT_TRUE(browsedPages().empty());
}

struct HelpCase {
    const char* label;
    BrindleState state;
    bool noNetworkAlertShown;
    SyncText page;
};

TEST_F(SyncErrorCodesTest, WithoutItemErrorsAHelpPageOpens) {
    const std::vector<HelpCase> cases = {
        {"syncing", BrindleStateSyncing, true, SyncText::LearnMoreWebPage},
        {"offline with the alert shown", BrindleStateOffline, true,
         SyncText::LearnMoreOfflineWebPage},
        {"offline without the alert", BrindleStateOffline, false, SyncText::LearnMoreOutageWebPage},
    };
    p->syncState.setText(SyncText::LearnMoreWebPage, L"https://help.example/learn");
    p->syncState.setText(SyncText::LearnMoreOfflineWebPage, L"https://help.example/offline");
    p->syncState.setText(SyncText::LearnMoreOutageWebPage, L"https://help.example/outage");
    for (const HelpCase& c : cases) {
        SCOPED_TRACE(c.label);
        browser.clear();
        hub().clearRecords();
        {
            PanelStateGuard lock(*p);
            p->syncState.record(kAcme).brindleState = c.state;
        }
        p->isNoNetworkAlertShown = c.noNetworkAlertShown;
        p->ShowSyncErrorDetails(kAcme);
        EXPECT_EQ(browsedPages(),
                  std::vector<std::wstring>{p->syncState.text(c.page) + L"?mv=product&mv2=wexo"});
        EXPECT_EQ(hub().countSent(L"FILE_SYNCING_ERROR_DETAILS"), 0u);
        EXPECT_EQ(hub().countSent(L"ShowAlert"), 0u);
    }
}

TEST_F(SyncErrorCodesTest, WithoutItemErrorsOrNetworkTheNoNetworkAlertShows) {
    goOffline();
    p->ShowSyncErrorDetails(kAcme);
    EXPECT_EQ(hub().countSent(L"FILE_SYNCING_ERROR_DETAILS"), 0u);
    EXPECT_TRUE(browsedPages().empty());
    const auto icon = hub().lastSent(L"ChangeNotificationIcon");
    ASSERT_TRUE(icon.has_value());
    DocumentReader iconData(icon->record.payload);
    EXPECT_EQ(iconData.text("iconType"), L"offline");
    EXPECT_EQ(iconData.text("showCount"), L"false");
    EXPECT_EQ(iconData.text("count"), L"0");
    const auto alert = hub().lastSent(L"ShowAlert");
    ASSERT_TRUE(alert.has_value());
    EXPECT_LT(icon->seq, alert->seq);
    DocumentReader alertData(alert->record.payload);
    EXPECT_EQ(alertData.text("visibilityState"), L"no_network");
    EXPECT_EQ(alertData.text("onActionMessage"), L"NoInternetScrimClick");
    EXPECT_EQ(alertData.text("isModal"), L"true");
    PanelStateGuard lock(*p);
    EXPECT_EQ(p->itemErrorsByCloud.count(kAcme), 1u);
}

}  // namespace
