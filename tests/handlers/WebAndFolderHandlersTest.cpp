// Opening a cloud's sync folder and its web pages: the sync engine's URL,
// path and menu answers, and the clicks on the error list.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "handlers/PanelTextsSupport.h"
#include "handlers/SyncJobTestSupport.h"

namespace {

using namespace jobtest;

// Adjacent literals join without a separator, so the split after "additional_info." still yields
// additional_info.secondary_email. A space or comma added at a break would change the scope.
constexpr const wchar_t* kPublicScope =
    L"openid,tessaly,read_organizations,additional_info.screen_name,additional_info."
    L"secondary_email";

class WebAndFolderTest : public SyncJobTest {
  protected:
    // Order matters: the cloud list is parsed first, then the cloud state is refreshed, and then
    // the public cloud is made active. Cases that name no cloud therefore end up at the public
    // one. The two link texts get recognizable addresses that later tests look for, and the
    // records are cleared last so that set-up messages do not count.
    void SetUp() override {
        SyncJobTest::SetUp();
        // Acme with a jump scope of its own.
        ASSERT_TRUE(p->tqePrivate.parseCloudFeatureData(
            entitlement(L"[{\"id\":\"" + kAcme +
                        L"\",\"name\":\"Acme\",\"etag\":\"e2\",\"private\":true,"
                        L"\"features\":{\"files\":{\"sync\":{\"uri\":\"https://sync.acme\"},"
                        L"\"view\":{\"uri\":\"https://view.acme\"}}},"
                        L"\"parameters\":{\"quota\":5,\"jumpTargetScope\":\"acme.read\"}}]")));
        p->tqePrivate.refreshCloudState(true, true);
        p->tqePrivate.setActiveCloud(kPublic, L"Tessaly");
        p->syncState.setText(SyncText::ManageStorageLink, L"https://manage.example/storage");
        p->syncState.setText(SyncText::CustomerSupportLinkStr, L"https://help.example/");
        hub().clearRecords();
    }
    std::vector<std::wstring> browsedPages() { return browser.pages(); }
    // Adds 1 for each event whose payload holds the code as the whole text of an element. The
    // comparison yields a bool, which counts as 0 or 1.
    std::size_t events(const std::wstring& code) {
        std::size_t n = 0;
        for (const hub::SentMessage& s : hub().sentNamed(L"wexo.analytics.gqn.sendEvent"))
            n += s.record.payload.find(L">" + code + L"<") != std::wstring::npos;
        return n;
    }
    // Builds the engine's answer to a geturl request. Empty arguments leave empty elements rather
    // than missing ones. Nothing is escaped, so an address with an ampersand would make the answer
    // unreadable.
    static std::wstring urlAnswer(const std::wstring& cloudId, const std::wstring& url,
                                  const std::wstring& clientId, const std::wstring& scope,
                                  const std::wstring& status = L"success") {
        return L"<message><cloudid>" + cloudId + L"</cloudid><status>" + status +
               L"</status><url>" + url + L"</url><targetclientid>" + clientId +
               L"</targetclientid><targetscope>" + scope + L"</targetscope></message>";
    }
    std::wstring folder(const std::wstring& cloudId, const std::string& below = "") {
        // Returned as stored: joining a path with an empty string would add a trailing separator,
        // and the comparison with the opened folder would fail.
        if (below.empty()) return folders[cloudId];
        return StringUtils::fromUTF8String(
            (fs::path(StringUtils::toUTF8String(folders[cloudId])) / below)
                .lexically_normal()
                .string());
    }

    // Catches pages opened straight in the browser. Jumps are not among them; they go out through
    // the hub as LaunchYMTJumpURL.
    paneltexts::BrowserRecorder browser;
};

struct ScopeCase {
    const char* label;
    std::wstring cloudId;
    std::wstring targetScope;
    std::wstring expected;
};

TEST_F(WebAndFolderTest, AJumpTakesItsScopeFromTheCloud) {
    // The choice runs in three steps. The public cloud has a fixed scope, whatever the engine
    // says. A private cloud takes the engine's scope if there is one, and otherwise the
    // jumpTargetScope of its entitlement, which SetUp() sets to acme.read for Acme.
    const std::vector<ScopeCase> cases = {
        {"the public cloud ignores the engine's scope", kPublic, L"engine.scope", kPublicScope},
        {"a private cloud takes the engine's scope", kAcme, L"engine.scope", L"engine.scope"},
        {"a private cloud without one takes its own", kAcme, L"", L"acme.read"},
    };
    for (const ScopeCase& c : cases) {
        SCOPED_TRACE(c.label);
        hub().clearRecords();
        const std::wstring page = L"https://view.example/files?id=1";
        EXPECT_EQ(fromEngine(L"sync.out.response.job.geturl",
                             urlAnswer(c.cloudId, page, L"client-7", c.targetScope))
                      .reply,
                  L"Success");
        const auto jumps = hub().sentNamed(L"LaunchYMTJumpURL");
        ASSERT_EQ(jumps.size(), 1u);
        EXPECT_EQ(jumps[0].record.targetId, L"K4Container_BL");
        DocumentReader jump(jumps[0].record.payload);
        EXPECT_EQ(jump.text("clientId"), L"client-7");
        // A jump carries the address unchanged. The parameters added to a page opened in the
        // browser do not appear here.
        EXPECT_EQ(jump.text("redirectURI"), page);
        EXPECT_EQ(jump.text("scope"), c.expected);
        EXPECT_EQ(jump.text("responseType"), L"code");
        // An answer with a client id leads to a jump instead of the browser, not to both.
        EXPECT_TRUE(browsedPages().empty());
    }
}

TEST_F(WebAndFolderTest, AJumpCarriesTheProxyCredentialsWithoutLoggingThem) {
    // The credentials are asked of the container, so the test scripts that answer before the
    // engine's address arrives.
    hub().replyTo(L"Applet", L"K4Container_BL", L"GetProxyCredentials",
                  L"<proxy-preferences><proxy-user>pat</proxy-user>"
                  L"<proxy-password>s3cr3t-pw</proxy-password></proxy-preferences>");
    fromEngine(L"sync.out.response.job.geturl",
               urlAnswer(kAcme, L"https://view.acme/x", L"client-7", L""));
    const auto jump = hub().lastSent(L"LaunchYMTJumpURL");
    ASSERT_TRUE(jump.has_value());
    DocumentReader document(jump->record.payload);
    EXPECT_EQ(document.text("proxyUserName"), L"pat");
    EXPECT_EQ(document.text("proxyPassword"), L"s3cr3t-pw");
    // The password has to be in the message, as checked above, but in none of the log lines.
    EXPECT_TRUE(hub().logsContaining(L"s3cr3t-pw").empty());
}

TEST_F(WebAndFolderTest, AJumpFromAnyoneButTheSyncEngineIsRefused) {
    hub::MessageRecord forged =
        hub::incomingMessage(L"sync.out.response.job.geturl",
                             urlAnswer(kPublic, L"https://evil.example/", L"client-7", L""));
    // The payload is a successful answer with a client id, which would lead to a jump if it came
    // from the engine. The sender alone makes the difference.
    forged.senderId = L"Quillbay_UI";
    EXPECT_EQ(hub().deliver(forged).reply, L"Failure");
    EXPECT_EQ(hub().countSent(L"LaunchYMTJumpURL"), 0u);
    // The refusal comes before the credentials are fetched, so they are not even asked for.
    EXPECT_EQ(hub().countSent(L"GetProxyCredentials"), 0u);
}

struct UrlCase {
    const char* label;
    std::wstring payload;
    std::wstring reply;
    std::vector<std::wstring> browsed;
};

TEST_F(WebAndFolderTest, AnAddressWithoutAClientOpensInTheBrowserWhenItIsAWebPage) {
    // A page without a client gets the mv parameters appended, here after a question mark because
    // the address has no query yet. A file URL is refused with or without a client id, and a
    // status other than success is refused even with a good address.
    const std::vector<UrlCase> cases = {
        {"a web page",
         urlAnswer(kPublic, L"https://view.example/a", L"", L""),
         L"Success",
         {L"https://view.example/a?mv=product&mv2=wexo"}},
        {"a file URL", urlAnswer(kPublic, L"file:///etc/passwd", L"", L""), L"Failure", {}},
        {"a file URL for a jump",
         urlAnswer(kPublic, L"file:///etc/passwd", L"c", L""),
         L"Failure",
         {}},
        {"a failed answer",
         urlAnswer(kPublic, L"https://view.example/a", L"", L"", L"error"),
         L"Failure",
         {}},
        {"not XML", L"<message>", L"Failure", {}},
    };
    for (const UrlCase& c : cases) {
        SCOPED_TRACE(c.label);
        hub().clearRecords();
        browser.clear();
        EXPECT_EQ(fromEngine(L"sync.out.response.job.geturl", c.payload).reply, c.reply);
        EXPECT_EQ(browsedPages(), c.browsed);
        if (c.browsed.empty()) {
            // A refused address must not slip out by the other route as a jump.
            EXPECT_EQ(hub().countSent(L"LaunchYMTJumpURL"), 0u);
        }
    }
}

TEST_F(WebAndFolderTest, TheWebsiteIsAskedOfTheSyncEngine) {
    // Each round has one request and one action. "view" asks for the root path and reports an
    // event; "viewarchive" does neither.
    for (const wchar_t* action : {L"view", L"viewarchive"}) {
        SCOPED_TRACE(testing::Message() << StringUtils::toUTF8String(action));
        hub().clearRecords();
        p->openCloudWebsite(kAcme, action);
        const auto asked = requests(L"geturl");
        ASSERT_EQ(asked.size(), 1u);
        DocumentReader request(asked[0].record.payload);
        EXPECT_EQ(request.text("cloudid"), kAcme);
        EXPECT_EQ(request.text("requestid"), p->appletInstanceID);
        EXPECT_EQ(request.text("action"), action);
        // The archive is the cloud's as a whole: it names no path.
        EXPECT_EQ(request.has("path"), std::wstring(action) == L"view");
        // Guarded because the archive request has no path to read.
        if (request.has("path")) {
            EXPECT_EQ(request.text("path"), L"/");
        }
        EXPECT_EQ(events(L"WEXO_FILES_LAUNCH_WEBSITE"), std::wstring(action) == L"view" ? 1u : 0u);
    }
}

TEST_F(WebAndFolderTest, TheEnginesMenuChoiceAsksForItsAddress) {
    EXPECT_EQ(fromEngine(L"sync.out.notify.job.menuselected",
                         L"<message><cloudid>" + kAcme +
                             L"</cloudid><path>/Designs</path><action>share</action></message>")
                  .reply,
              L"Success");
    const auto asked = requests(L"geturl");
    ASSERT_EQ(asked.size(), 1u);
    DocumentReader request(asked[0].record.payload);
    EXPECT_EQ(request.text("action"), L"share");
    // The chosen action and path are handed on to the geturl request unchanged, and the address
    // then comes back as a separate answer.
    EXPECT_EQ(request.text("path"), L"/Designs");
    EXPECT_EQ(fromEngine(L"sync.out.notify.job.menuselected", L"not xml").reply, L"Failure");
}

TEST_F(WebAndFolderTest, TheSyncFolderOpensWithItsEvent) {
    // The empty second argument asks for the sync folder itself, and that is what makes the
    // open-folder event go out.
    p->OpenSyncFolder(kAcme, L"");
    EXPECT_EQ(openedFolders(), std::vector<std::wstring>{folders[kAcme]});
    EXPECT_EQ(events(L"WEXO_FILES_OPEN_FOLDER"), 1u);

    // A cloud the database does not know opens nothing; the event still goes.
    p->OpenSyncFolder(L"unknown-cloud", L"");
    p->OpenSyncFolder(L"", L"");
    EXPECT_EQ(openedFolders().size(), 1u);
    // One event from the known cloud and two from the calls without a usable one make 3, while the
    // list of opened folders stays at 1.
    EXPECT_EQ(events(L"WEXO_FILES_OPEN_FOLDER"), 3u);
}

// An empty expectedBelow stands for the sync folder itself, or, for the absolute path, leaves open
// whether a folder opens at all.
struct PathCase {
    const char* label;
    std::wstring path;
    std::string expectedBelow;  // the folder opened, below the sync folder
};

// Paths come from the sync engine's answer and from the UI's error list:
// whatever they say, only the sync folder and what lies below it open.
TEST_F(WebAndFolderTest, APathOpensOnlyBelowTheSyncFolder) {
    fs::create_directories(fs::path(StringUtils::toUTF8String(folders[kAcme])) / "Designs");
    const std::vector<PathCase> cases = {
        {"a folder below", L"/Designs", "Designs"},
        {"a file below opens its folder", L"/Designs/plan.pdf", "Designs"},
        {"climbing out", L"/../../x", ""},
        {"climbing out without a separator", L"../../x", ""},
        {"another cloud's absolute path", folders[kPublic], ""},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.label);
        hub().clearRecords();
        {
            // The list is shared under openedMutex and carries over between cases, so it is
            // emptied before each answer is delivered.
            std::lock_guard lock(openedMutex);
            opened.clear();
        }
        EXPECT_EQ(fromEngine(L"sync.out.response.job.getpath",
                             L"<message><cloudid>" + kAcme + L"</cloudid><path>" + c.path +
                                 L"</path><status>success</status></message>")
                      .reply,
                  L"Success");
        const std::vector<std::wstring> seen = openedFolders();
        for (const std::wstring& path : seen) {
            // rfind with position 0 looks for the prefix at the very start, so the opened path has
            // to begin with Acme's folder.
            EXPECT_EQ(path.rfind(folders[kAcme], 0), 0u) << StringUtils::toUTF8String(path);
        }
        // The exact folder is compared when one is named or when the path climbs. For "/../../x"
        // the expected folder is the sync folder. The other cloud's absolute path meets neither
        // condition, so it is held just to the prefix check above, which also passes when nothing
        // opens.
        if (!c.expectedBelow.empty() || c.path.find(L"..") != std::wstring::npos) {
            EXPECT_EQ(seen, std::vector<std::wstring>{folder(kAcme, c.expectedBelow)});
        }
        // A path is not the sync folder itself: no open-folder event.
        EXPECT_EQ(events(L"WEXO_FILES_OPEN_FOLDER"), 0u);
    }
}

TEST_F(WebAndFolderTest, AFailedPathAnswerOpensTheSyncFolder) {
    // With a status of error the path is ignored and the sync folder opens instead. This counts as
    // opening the folder, so the event is sent, unlike for a path that was answered with success.
    fromEngine(L"sync.out.response.job.getpath",
               L"<message><cloudid>" + kAcme +
                   L"</cloudid><path>/Designs</path><status>error</status></message>");
    EXPECT_EQ(openedFolders(), std::vector<std::wstring>{folders[kAcme]});
    EXPECT_EQ(events(L"WEXO_FILES_OPEN_FOLDER"), 1u);
    EXPECT_EQ(fromEngine(L"sync.out.response.job.getpath", L"<message").reply, L"Failure");
}

// A click leads either to folders or to the storage page: managesStorage is true exactly in the
// cases where folders is empty.
struct ErrorClickCase {
    const char* label;
    std::wstring payload;
    std::vector<std::wstring> folders;  // opened
    bool managesStorage;
};

TEST_F(WebAndFolderTest, AnErrorLineOpensTheFolderOrTheStoragePage) {
    fs::create_directories(fs::path(StringUtils::toUTF8String(folders[kAcme])) / "Designs");
    // A local item opens its folder unless forceOpenWeb is set, which outweighs isfilelocal.
    // Without a cloud id the active cloud is used, the public one here. Whatever is not known to
    // be local, including a payload that does not parse, goes to the storage page.
    const std::vector<ErrorClickCase> cases = {
        {"a local item",
         L"<error cloudId=\"" + kAcme + L"\" isfilelocal=\"true\" path=\"/Designs\"/>",
         {folder(kAcme, "Designs")},
         false},
        {"a local item climbing out: the cloud's folder",
         L"<error cloudId=\"" + kAcme + L"\" isfilelocal=\"true\" path=\"../../x\"/>",
         {folders[kAcme]},
         false},
        {"a local item without a cloud: the active cloud's folder",
         L"<error isfilelocal=\"true\"/>",
         {folders[kPublic]},
         false},
        {"a local item that must open on the web",
         L"<error cloudId=\"" + kAcme + L"\" isfilelocal=\"true\" forceOpenWeb=\"true\"/>",
         {},
         true},
        {"a remote item", L"<error cloudId=\"" + kAcme + L"\" isfilelocal=\"false\"/>", {}, true},
        {"not XML", L"<error", {}, true},
    };
    for (const ErrorClickCase& c : cases) {
        SCOPED_TRACE(c.label);
        hub().clearRecords();
        {
            std::lock_guard lock(openedMutex);
            opened.clear();
        }
        // The reply is Success in each case, even for the unreadable payload, so it says nothing
        // about which way the click went.
        EXPECT_EQ(hub().deliver(L"ErrorItemClicked", c.payload), L"Success");
        EXPECT_EQ(openedFolders(), c.folders);
        const auto launches = hub().sentNamed(L"LaunchYMTJumpURL");
        ASSERT_EQ(launches.size(), c.managesStorage ? 1u : 0u);
        EXPECT_EQ(events(L"WEXO_FILES_MANAGE_STORAGE_CLICKED"), c.managesStorage ? 1u : 0u);
        if (c.managesStorage) {
            DocumentReader jump(launches[0].record.payload);
            EXPECT_EQ(jump.text("redirectURI"), L"https://manage.example/storage");
            // The storage page is launched without a client, a scope or proxy credentials, unlike
            // a jump to a cloud's page. The name is streamed so that a failure tells which field
            // was filled.
            for (const char* empty :
                 {"clientId", "scope", "responseType", "proxyUserName", "proxyPassword"}) {
                EXPECT_EQ(jump.text(empty), L"") << empty;
            }
        }
    }
}

TEST_F(WebAndFolderTest, HelpOpensTheCustomerSupportPage) {
    EXPECT_EQ(hub().deliver(L"GetHelpClicked", L""), L"Success");
    const auto launch = hub().lastSent(L"LaunchYMTJumpURL");
    ASSERT_TRUE(launch.has_value());
    EXPECT_EQ(launch->record.targetId, L"K4Container_BL");
    // The address is the customer support text set in SetUp(). It goes to the container as a
    // launch request, the same way as the storage page.
    EXPECT_EQ(DocumentReader(launch->record.payload).text("redirectURI"), L"https://help.example/");
}

}  // namespace
