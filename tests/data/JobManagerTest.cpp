/*
 * Drives a JobManager against a panel that records its calls, and checks the XML requests it
 * sends, the dialogs it asks for and the time it spends waiting for the sync engine. The fixture
 * hands the hub's context to the processor, the processor to the client and the client to the job
 * manager, so a call on jobs ends up as a record in hub().sent(). A test first fills the panel's
 * maps and flags, then makes the call, then reads the sent messages, the panel's vectors, the log
 * or the test clock. Tests that loop over a case table share one fixture, so they clear the
 * records at the start of each pass.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "applet/CmdCtrClient.h"
#include "applet/DocumentReader.h"
#include "applet/Logging.h"
#include "applet/ProcessMessageManager.h"
#include "data/JobManager.h"
#include "host/HubTest.h"
#include "utils/StringUtils.h"

namespace {

// The create cases for this id expect neither syncurl nor viewurl in the document, although both
// are passed to createJob. Those for kPrivate expect both.
constexpr const wchar_t* kPublic = L"00000000-0000-0000-0000-000000000000";
constexpr const wchar_t* kPrivate = L"7d0a4b84-1111-4c2e-9d5e-0123456789ab";

// The panel as the job manager sees it, with every call recorded.
class RecordingJobPanel : public JobManager::Panel {
  public:
    // Both dialog overrides push into one vector, in call order, and kind is what tells them
    // apart.
    struct Dialog {
        std::wstring kind, cloudId, reason, name, location;
    };
    struct CreateCall {
        std::wstring cloudId;
        bool run;
        std::wstring requestId;
    };

    // Takes no lock: ready and readyChecks are atomics, so another thread or a scheduled callback
    // can flip ready while a request is still polling here.
    bool isSyncEngineReady() override {
        ++readyChecks;
        return ready;
    }
    // Looks the id up with find, so an unknown cloud yields a default TqeCloudInfo and adds no
    // entry to the map.
    TqeCloudInfo cloudInfo(const std::wstring& cloudId) override {
        std::lock_guard lock(mutex);
        auto it = clouds.find(cloudId);
        return it != clouds.end() ? it->second : TqeCloudInfo{};
    }
    // Fails in two ways: with no entry for the cloud, path is left as it was; with an entry whose
    // folder is not on disk, path has already been set when false comes back. The FolderManager is
    // not looked at, which is why the tests can pass nullptr.
    bool ensureSyncFolder(FolderManager*, const std::wstring& cloudId,
                          std::wstring& path) override {
        std::lock_guard lock(mutex);
        auto it = folders.find(cloudId);
        if (it == folders.end()) return false;
        path = it->second;
        return std::filesystem::is_directory(StringUtils::toUTF8String(path));
    }
    // An unknown id gives an empty path, and operator[] leaves an empty entry behind for it.
    std::wstring cachedSyncFolderPath(const std::wstring& cloudId) override {
        std::lock_guard lock(mutex);
        return cachedPaths[cloudId];
    }
    // A cloud without a stored preference reads as "off".
    std::wstring syncPreference(const std::wstring& cloudId) override {
        std::lock_guard lock(mutex);
        auto it = preferences.find(cloudId);
        return it != preferences.end() ? it->second : L"off";
    }
    void showFolderCreationFailedDialog(const std::wstring& cloudId, const std::wstring& reason,
                                        const std::wstring& name,
                                        const std::wstring& location) override {
        std::lock_guard lock(mutex);
        dialogs.push_back({L"FolderCreationFailed", cloudId, reason, name, location});
    }
    void showFolderRestoreFailedDialog(const std::wstring& cloudId, const std::wstring& reason,
                                       const std::wstring& name,
                                       const std::wstring& location) override {
        std::lock_guard lock(mutex);
        dialogs.push_back({L"FolderRestoreFailed", cloudId, reason, name, location});
    }
    // Records the call and starts nothing, so a retry that ends here adds no request to the hub's
    // records.
    bool createOrResumeJobForCloud(const std::wstring& cloudId, bool run,
                                   const std::wstring& requestId) override {
        std::lock_guard lock(mutex);
        creates.push_back({cloudId, run, requestId});
        return true;
    }
    // Records the cloud before answering, so a restore that is told to fail still counts as
    // attempted.
    bool restoreFoldersAfterMoveError(const std::wstring& cloudId) override {
        std::lock_guard lock(mutex);
        restoredAfterMove.push_back(cloudId);
        return restoreSucceeds;
    }

    // Ready by default, so a test that isn't about waiting gets its request out without a sleep.
    std::atomic<bool> ready{true};
    std::atomic<int> readyChecks{0};
    // Guards the maps, the vectors and restoreSucceeds, since requests may come in from several
    // threads. Tests hold it while they fill the maps, and read the results without it once the
    // calls have returned.
    std::mutex mutex;
    TqeCloudMap clouds;
    std::map<std::wstring, std::wstring> folders;
    std::map<std::wstring, std::wstring> cachedPaths;
    std::map<std::wstring, std::wstring> preferences;
    std::vector<Dialog> dialogs;
    std::vector<CreateCall> creates;
    std::vector<std::wstring> restoredAfterMove;
    bool restoreSucceeds = false;
};

class JobManagerTest : public hub::HubTest {
  protected:
    // The base setup runs first because the lines after it use hub() and home(). The processor is
    // initialized before the client is built on it, and the job manager gets its client and its
    // user last, so each test starts signed in as user-42.
    void SetUp() override {
        HubTest::SetUp();
        seams_.setHostLog(hub().context()->logCallback);
        processor.initialize(
            L"<CommandLineArguments><appletID>Quillbay_BL</appletID>"
            L"<appletVersion>1.0</appletVersion><appletInstanceID>inst-1"
            L"</appletInstanceID></CommandLineArguments>",
            hub().context());
        client = std::make_unique<CmdCtrClient>(processor);
        jobs.setCommandCentreClient(client.get());
        UserProfile user;
        user.userId = L"user-42";
        jobs.setUserProfile(user);
        folderRoot = std::filesystem::path(home().path()) / "sync";
        // Drops whatever the setup itself recorded, so that onlyRequest() counts just the messages
        // a test causes.
        hub().clearRecords();
    }

    // A folder under the temporary home, with or without a file in it.
    std::wstring makeFolder(const std::string& name, bool withFile) {
        const std::filesystem::path folder = folderRoot / name;
        std::filesystem::create_directories(folder);
        // The stream is a temporary, so the file is written and closed by the end of this
        // statement, before any job looks at the folder.
        if (withFile) std::ofstream(folder / "notes.txt") << "kept";
        return StringUtils::fromUTF8String(folder.string());
    }

    // Keeps the order of sending and filters by the name prefix, so other traffic on the hub does
    // not upset the counts.
    std::vector<hub::SentMessage> requests() {
        std::vector<hub::SentMessage> out;
        for (const hub::SentMessage& s : hub().sent()) {
            if (s.record.messageName.starts_with(L"sync.in.request.job.")) out.push_back(s);
        }
        return out;
    }
    // Uses EXPECT because an ASSERT cannot stand in a function that returns a value. With no
    // request it hands back a default message, so the caller's checks fail one by one and front()
    // is not called on an empty vector.
    hub::SentMessage onlyRequest() {
        std::vector<hub::SentMessage> all = requests();
        EXPECT_EQ(all.size(), 1u);
        return all.empty() ? hub::SentMessage{} : all.front();
    }

    // The order of these members matters at destruction, which runs backwards: jobs goes first,
    // then the panel and the client it was given, and last the processor the client was built on.
    ProcessMessageManager processor;
    std::unique_ptr<CmdCtrClient> client;
    RecordingJobPanel panel;
    JobManager jobs{panel};
    std::filesystem::path folderRoot;
};

// The children that open each request document, in document order. The tests compare whole
// vectors, so an element that moves fails as surely as one that is missing.
std::vector<std::wstring> common() {
    return {L"userid", L"cloudid", L"requestid", L"job", L"type"};
}

// Takes the first list by value and extends that copy, so the caller's list stays as it was.
std::vector<std::wstring> concat(std::vector<std::wstring> a, const std::vector<std::wstring>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The two name lists must match the document exactly and in order, while texts names just the
// elements whose value matters to the case.
struct CreateCase {
    const char* label;
    const wchar_t* cloudId;
    TqeCloudInfo info;
    bool folderHasFile;
    // With "default" the cases expect no persistencepolicy element; "keepall" is expected to
    // appear as its text.
    const wchar_t* policy;
    std::vector<std::wstring> children;         // after the five common ones
    std::vector<std::wstring> cloudParameters;  // children of cloudparameters
    std::map<std::string, std::wstring> texts;  // path -> text
};

// The two addresses set here differ from the "sync-url" and "view-url" passed to createJob. The
// case that expects the passed texts therefore shows that the request does not take its addresses
// from the cloud info.
TqeCloudInfo privateCloud(const wchar_t* jump, const wchar_t* clientId) {
    TqeCloudInfo info;
    info.name = L"Acme";
    info.syncUri = L"https://sync.acme.example/";
    info.viewUri = L"https://view.acme.example/";
    info.quota = L"1099511627776";
    info.shareLink = L"false";
    info.jump = jump;
    info.jumpTargetClientId = clientId;
    return info;
}

// The cases differ by cloud, folder content and policy. An empty folder adds droplocalstate as the
// last child, a private cloud adds syncurl, viewurl and a quota, and an empty jump or client id
// leaves its element out altogether. The public cloud has a default info and still gets a
// sharelink of "true".
TEST_F(JobManagerTest, CreateRequestDocuments) {
    const std::vector<CreateCase> cases = {
        {"public cloud, folder with a file",
         kPublic,
         {},
         true,
         L"default",
         {L"remotepath", L"localpath", L"cloudparameters", L"showstatusicons", L"showmenus"},
         {L"sharelink"},
         {{"cloudparameters/sharelink", L"true"}, {"remotepath", L"/files"}}},
        {"public cloud, empty folder",
         kPublic,
         {},
         false,
         L"default",
         {L"remotepath", L"localpath", L"cloudparameters", L"showstatusicons", L"showmenus",
          L"droplocalstate"},
         {L"sharelink"},
         {{"droplocalstate", L"true"}}},
        {"private cloud with jump and client id, other policy",
         kPrivate,
         privateCloud(L"https://jump.acme.example/", L"acme-client"),
         true,
         L"keepall",
         {L"remotepath", L"localpath", L"syncurl", L"viewurl", L"cloudparameters",
          L"persistencepolicy", L"showstatusicons", L"showmenus"},
         {L"quota", L"jump", L"sharelink", L"jumptargetclientid"},
         {{"syncurl", L"sync-url"},
          {"viewurl", L"view-url"},
          {"persistencepolicy", L"keepall"},
          {"cloudparameters/quota", L"1099511627776"},
          {"cloudparameters/jump", L"https://jump.acme.example/"},
          {"cloudparameters/sharelink", L"false"},
          {"cloudparameters/jumptargetclientid", L"acme-client"},
          {"showstatusicons", L"true"},
          {"showmenus", L"true"}}},
        {"private cloud without jump and client id, empty folder",
         kPrivate,
         privateCloud(L"", L""),
         false,
         L"default",
         {L"remotepath", L"localpath", L"syncurl", L"viewurl", L"cloudparameters",
          L"showstatusicons", L"showmenus", L"droplocalstate"},
         {L"quota", L"sharelink"},
         {}},
    };
    // Gives each case its own folder, case0 to case3, so the file written for the first case
    // cannot turn up in the folder that the second needs empty.
    int n = 0;
    for (const CreateCase& c : cases) {
        SCOPED_TRACE(c.label);
        hub().clearRecords();
        const std::wstring folder = makeFolder("case" + std::to_string(n++), c.folderHasFile);
        {
            // The inner block releases the lock before createJob runs. The panel's overrides take
            // the same mutex on the calling thread, and std::mutex is not recursive, so holding it
            // across the call would hang the test.
            std::lock_guard lock(panel.mutex);
            panel.folders[c.cloudId] = folder;
            panel.clouds[c.cloudId] = c.info;
        }
        // A failed ASSERT leaves the whole test, so the cases after it would not run.
        ASSERT_TRUE(
            jobs.createJob(c.cloudId, L"req-1", nullptr, L"sync-url", L"view-url", c.policy));
        const hub::SentMessage sent = onlyRequest();
        EXPECT_EQ(sent.record.targetKind, L"CmdCtr");
        EXPECT_EQ(sent.record.targetId, L"BRDL");
        EXPECT_EQ(sent.record.messageName, L"sync.in.request.job.create");
        DocumentReader doc(sent.record.payload);
        ASSERT_TRUE(doc.loaded());
        EXPECT_EQ(doc.rootName(), L"message");
        EXPECT_EQ(doc.childNames(), concat(common(), c.children));
        EXPECT_EQ(doc.childNames("cloudparameters"), c.cloudParameters);
        EXPECT_EQ(doc.text("userid"), L"user-42");
        EXPECT_EQ(doc.text("cloudid"), c.cloudId);
        EXPECT_EQ(doc.text("requestid"), L"req-1");
        EXPECT_EQ(doc.text("job"), L"files");
        EXPECT_EQ(doc.text("type"), L"sync.in.request.job.create");
        EXPECT_EQ(doc.text("localpath"), folder);
        for (const auto& [path, text] : c.texts) EXPECT_EQ(doc.text(path), text) << path;
        // The payload starts directly with the root element, without an XML declaration.
        EXPECT_FALSE(sent.record.payload.starts_with(L"<?xml"));
    }
    // Looked up after the loop. The last case is for kPrivate too, so its line is present even
    // though the records are cleared between cases.
    const std::optional<hub::LogLine> line =
        findLog(L"xml to brindle for creating job for cloudId : " + std::wstring(kPrivate) +
                L"  is : <message>");
    ASSERT_TRUE(line.has_value());
    // Creating a job is logged at level 30, while the requests in OtherRequestDocuments are
    // expected at level 10.
    EXPECT_EQ(line->level, 30);
    EXPECT_EQ(line->component, L"JobManager");
}

// The panel has no folder entry for the cloud, so ensureSyncFolder fails and createJob gives up
// before sending. The dialog's two texts come from the cached path, cut at its last slash:
// "/home/someone" is the location and "Tessaly Files (Acme)" the name. That path is handled as
// text and need not exist.
TEST_F(JobManagerTest, CreateWithoutFolderShowsDialogAndSendsNothing) {
    {
        std::lock_guard lock(panel.mutex);
        panel.cachedPaths[kPrivate] = L"/home/someone/Tessaly Files (Acme)";
    }
    EXPECT_FALSE(jobs.createJob(kPrivate, L"req-1", nullptr, L"", L"", L"default"));
    EXPECT_TRUE(requests().empty());
    ASSERT_EQ(panel.dialogs.size(), 1u);
    EXPECT_EQ(panel.dialogs[0].kind, L"FolderCreationFailed");
    EXPECT_EQ(panel.dialogs[0].cloudId, kPrivate);
    EXPECT_EQ(panel.dialogs[0].reason, L"JobCreationFailure");
    EXPECT_EQ(panel.dialogs[0].name, L"Tessaly Files (Acme)");
    EXPECT_EQ(panel.dialogs[0].location, L"/home/someone");
    EXPECT_TRUE(hasLog(L"Showing folder creation failed dialog from job manager"));
}

struct SimpleCase {
    const char* label;
    // A call returns nothing to the loop, so the restart case checks its own bool inside the
    // lambda.
    std::function<void(JobManager&)> call;
    const wchar_t* type;
    std::vector<std::wstring> extra;
    std::map<std::string, std::wstring> texts;
    // Start of the expected log line, or nullptr to leave the log unchecked for that case.
    const wchar_t* logText;
};

TEST_F(JobManagerTest, OtherRequestDocuments) {
    const std::wstring folder = makeFolder("restart", true);
    {
        std::lock_guard lock(panel.mutex);
        // The restart case needs this entry: without a folder restartJob returns false and sends
        // nothing.
        panel.folders[kPrivate] = folder;
    }
    const std::vector<SimpleCase> cases = {
        {"destroy",
         [](JobManager& j) { j.destroyJob(kPrivate, L"r"); },
         L"sync.in.request.job.destroy",
         {},
         {},
         L"xml to brindle for destroying job"},
        {"enable",
         [](JobManager& j) { j.enableJob(kPrivate, L"r"); },
         L"sync.in.request.job.enable",
         {},
         {},
         L"xml to brindle for enabling job"},
        {"disable",
         [](JobManager& j) { j.disableJob(kPrivate, L"r"); },
         L"sync.in.request.job.disable",
         {},
         {},
         L"xml to brindle for disabling job"},
        {"quota",
         [](JobManager& j) { j.getJobQuota(kPrivate, L"r"); },
         L"sync.in.request.job.getquota",
         {},
         {},
         L"xml to brindle for getting quota for job"},
        {"status",
         [](JobManager& j) { j.getJobStatus(kPrivate, L"r"); },
         L"sync.in.request.job.getstatus",
         {},
         {},
         L"xml to brindle for getting status for job"},
        {"restart",
         [](JobManager& j) { EXPECT_TRUE(j.restartJob(kPrivate, L"r", nullptr, L"recommence")); },
         L"sync.in.request.job.restart",
         {L"action"},
         {{"action", L"recommence"}},
         L"xml to brindle for restarting job"},
        {"url with path",
         [](JobManager& j) { j.getJobUrl(kPrivate, L"r", L"view", L"/docs"); },
         L"sync.in.request.job.geturl",
         {L"action", L"path"},
         {{"action", L"view"}, {"path", L"/docs"}},
         L"xml to brindle for getting url for job"},
        {"url to the archive drops the path",
         [](JobManager& j) { j.getJobUrl(kPrivate, L"r", L"viewarchive", L"/docs"); },
         L"sync.in.request.job.geturl",
         {L"action"},
         {{"action", L"viewarchive"}},
         nullptr},
        {"path with blanks and non-ASCII letters",
         [](JobManager& j) {
             // The whole address is percent-encoded byte by byte from its UTF-8 form. A blank
             // becomes %20, a slash %2F, and the letter U+00E9, which is the two bytes C3 A9,
             // becomes %C3%A9. The marks ~ _ - . stay as they are.
             j.getJobPath(kPrivate, L"r", L"https://x.example/a b/\u00e9t\u00e9~_-.");
         },
         L"sync.in.request.job.getpath",
         {L"url"},
         {{"url", L"https%3A%2F%2Fx.example%2Fa%20b%2F%C3%A9t%C3%A9~_-."}},
         L"xml to brindle for getting path requested by homePanel for job"},
    };
    for (const SimpleCase& c : cases) {
        SCOPED_TRACE(c.label);
        hub().clearRecords();
        c.call(jobs);
        const hub::SentMessage sent = onlyRequest();
        EXPECT_EQ(sent.record.messageName, c.type);
        EXPECT_EQ(sent.record.targetId, L"BRDL");
        DocumentReader doc(sent.record.payload);
        EXPECT_EQ(doc.childNames(), concat(common(), c.extra));
        EXPECT_EQ(doc.text("type"), c.type);
        EXPECT_EQ(doc.text("requestid"), L"r");
        for (const auto& [path, text] : c.texts) EXPECT_EQ(doc.text(path), text) << path;
        if (c.logText) {
            const std::optional<hub::LogLine> line = findLog(c.logText);
            ASSERT_TRUE(line.has_value());
            // The line is compared as a whole, two blanks before "is" included, and ends with the
            // very payload that was sent.
            EXPECT_EQ(line->text, std::wstring(c.logText) + L" for cloudId : " + kPrivate +
                                      L"  is : " + sent.record.payload);
            EXPECT_EQ(line->level, 10);
            EXPECT_EQ(line->component, L"JobManager");
        }
    }
}

// Unlike createJob, a restart that finds no folder shows no dialog. The false result is the
// caller's only sign of it here.
TEST_F(JobManagerTest, RestartWithoutFolderSendsNothing) {
    EXPECT_FALSE(jobs.restartJob(kPrivate, L"r", nullptr, L"restorefiles"));
    EXPECT_TRUE(requests().empty());
    EXPECT_TRUE(panel.dialogs.empty());
}

// A second manager shares the panel and the client but has had no setUserProfile call. The userid
// element must still be there, only empty, so the document keeps its five common children.
TEST_F(JobManagerTest, RequestsBeforeSignInCarryAnEmptyUserId) {
    JobManager fresh{panel};
    fresh.setCommandCentreClient(client.get());
    fresh.destroyJob(kPublic, L"r");
    DocumentReader doc(onlyRequest().record.payload);
    EXPECT_TRUE(doc.has("userid"));
    EXPECT_EQ(doc.text("userid"), L"");
}

// With no client set, the request calls return normally, nothing reaches the hub, and the log
// names the message type that was dropped.
TEST_F(JobManagerTest, RequestWithoutClientIsDroppedAndLogged) {
    JobManager fresh{panel};
    fresh.enableJob(kPublic, L"r");
    fresh.getJobPath(kPublic, L"r", L"/x");
    EXPECT_TRUE(requests().empty());
    EXPECT_TRUE(hasLog(L"No command-centre client: sync.in.request.job.enable"));
}

// The sleeps are those of the test clock, so no real time passes. The vector holds ten elements of
// 1000, one per poll, and when the bound runs out the request is sent all the same.
TEST_F(JobManagerTest, NeverReadyWaitsTenSecondsThenSends) {
    panel.ready = false;
    jobs.disableJob(kPublic, L"r");
    EXPECT_EQ(clock().sleeps(), std::vector<std::int64_t>(10, 1000));
    EXPECT_EQ(requests().size(), 1u);
}

// The job manager remembers that a wait ran out, and does so across clouds and kinds of request:
// the first destroy polls ten times, then a destroy for another cloud and a status request go out
// with no sleep.
TEST_F(JobManagerTest, AWaitThatRanOutIsNotRepeatedUntilTheEngineMayBeReady) {
    panel.ready = false;
    jobs.destroyJob(kPublic, L"r1");
    jobs.destroyJob(kPrivate, L"r2");
    jobs.getJobStatus(kPublic, L"r3");
    // One bound for the first request; the others go at once.
    EXPECT_EQ(clock().sleeps(), std::vector<std::int64_t>(10, 1000));
    EXPECT_EQ(requests().size(), 3u);
    EXPECT_TRUE(hasLog(L"Brindle is not ready after 10000 ms"));

    // A launch or a grant: the next request waits again.
    jobs.resetReadyWait();
    jobs.enableJob(kPublic, L"r4");
    // The clock's list keeps growing through the test, so twenty means the ten from before plus
    // ten new ones after the reset.
    EXPECT_EQ(clock().sleeps(), std::vector<std::int64_t>(20, 1000));
    EXPECT_EQ(requests().size(), 4u);
}

TEST_F(JobManagerTest, AWaitThatEndsInTimeKeepsTheNextOneWaiting) {
    panel.ready = false;
    clock().schedule(2500, [this] { panel.ready = true; });
    jobs.enableJob(kPublic, L"r1");
    // Takes readiness away again. Since the first wait ended in time, no timeout is remembered, so
    // the next request waits its full bound: 3 sleeps and then 10 make the 13 below.
    panel.ready = false;
    jobs.disableJob(kPublic, L"r2");
    EXPECT_EQ(clock().sleeps(), std::vector<std::int64_t>(13, 1000));
}

TEST_F(JobManagerTest, ReadinessPartWayEndsTheWaitEarly) {
    panel.ready = false;
    // The auth answer arrives on another thread at 2.5 s of virtual time.
    clock().schedule(2500, [this] { panel.ready = true; });
    jobs.enableJob(kPublic, L"r");
    // The checks at 1000 and 2000 ms still find the engine not ready. The change at 2500 ms falls
    // within the third sleep and is seen at 3000 ms, so the wait ends on a whole step and not at
    // the moment of the change.
    EXPECT_EQ(clock().sleeps(), std::vector<std::int64_t>(3, 1000));
    EXPECT_EQ(requests().size(), 1u);
}

// Readiness is checked before the first sleep, so a ready engine costs no delay at all.
TEST_F(JobManagerTest, ReadyEngineMeansNoWait) {
    jobs.getJobStatus(kPublic, L"r");
    EXPECT_TRUE(clock().sleeps().empty());
}

// Signing in while requests may be waiting must neither lose a request nor block one. Only the
// number is checked, because the order of the four and the user id each carries depend on how the
// threads interleave.
TEST_F(JobManagerTest, ConcurrentRequestsAndSignIn) {
    panel.ready = false;
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back(
            [this, i] { jobs.getJobQuota(i % 2 ? kPublic : kPrivate, L"r" + std::to_wstring(i)); });
    }
    threads.emplace_back([this] {
        UserProfile user;
        user.userId = L"user-43";
        jobs.setUserProfile(user);
        panel.ready = true;
    });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(requests().size(), 4u);
}

// The user's answers to the folder dialogs.
struct DialogCase {
    const char* label;
    const wchar_t* dialogType;
    const wchar_t* action;
    const wchar_t* reason;
    // Whether the panel has a folder for the cloud, which decides if ensureSyncFolder succeeds.
    bool folderExists;
    // The answer the panel gives from restoreFoldersAfterMoveError. It matters only in cases that
    // reach that call, which restoresAfterMove counts.
    bool restoreAfterMoveSucceeds;
    const wchar_t* restartAction;       // the restart sent, or nullptr
    std::vector<std::wstring> dialogs;  // kind/reason of the dialogs shown
    int creates;
    int restoresAfterMove;
};

// The dialog type and the action choose the path, and for a retry the reason does too: a retry
// with an unlisted reason does nothing. A missing folder leads to a restart with "restorefiles", a
// retry after denied access to one with "recommence", and a failed restore to a further dialog
// with its own reason.
TEST_F(JobManagerTest, SyncErrorDialogAnswers) {
    const std::wstring location = L"/elsewhere";
    const std::vector<DialogCase> cases = {
        {"missing folder restored",
         L"FolderMissing",
         L"restore",
         L"anything",
         true,
         false,
         L"restorefiles",
         {},
         0,
         0},
        {"missing folder cannot be made",
         L"FolderMissing",
         L"restore",
         L"",
         false,
         false,
         nullptr,
         {L"FolderRestoreFailed/RestoreFailureForLocalFolderMissing"},
         0,
         0},
        {"restore failed, retry of a missing folder",
         L"FolderRestoreFailed",
         L"retry",
         L"RestoreFailureForLocalFolderMissing",
         true,
         false,
         L"restorefiles",
         {},
         0,
         0},
        {"restore failed, retry of a folder creation",
         L"FolderRestoreFailed",
         L"retry",
         L"RestoreFailureForFolderCreation",
         true,
         true,
         nullptr,
         {},
         0,
         1},
        {"restore failed, retry with another reason",
         L"FolderRestoreFailed",
         L"retry",
         L"MoveFailure",
         true,
         true,
         nullptr,
         {},
         0,
         0},
        {"creation failed, retry of the job",
         L"FolderCreationFailed",
         L"retry",
         L"JobCreationFailure",
         true,
         false,
         nullptr,
         {},
         1,
         0},
        {"creation failed, retry after access denied",
         L"FolderCreationFailed",
         L"retry",
         L"AccessDeniedFailure",
         true,
         false,
         L"recommence",
         {},
         0,
         0},
        {"creation failed, retry with another reason",
         L"FolderCreationFailed",
         L"retry",
         L"MoveFailure",
         true,
         false,
         nullptr,
         {},
         0,
         0},
        {"creation failed, restore",
         L"FolderCreationFailed",
         L"restore",
         L"x",
         true,
         true,
         nullptr,
         {},
         0,
         1},
        {"creation failed, restore that fails",
         L"FolderCreationFailed",
         L"restore",
         L"x",
         true,
         false,
         nullptr,
         {L"FolderRestoreFailed/RestoreFailureForFolderCreation"},
         0,
         1},
        {"unknown combination", L"FolderMissing", L"retry", L"x", true, true, nullptr, {}, 0, 0},
    };
    int n = 0;
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(c.label);
        hub().clearRecords();
        {
            std::lock_guard lock(panel.mutex);
            panel.dialogs.clear();
            panel.creates.clear();
            panel.restoredAfterMove.clear();
            panel.restoreSucceeds = c.restoreAfterMoveSucceeds;
            // Entries from the case before must go, or a case with folderExists false would still
            // find a folder.
            panel.folders.clear();
            if (c.folderExists) panel.folders[kPrivate] = makeFolder("d" + std::to_string(n), true);
            // With the preference "on", the retry of a job creation has to ask for a running job,
            // which is checked below through creates[0].run.
            panel.preferences[kPrivate] = L"on";
        }
        ++n;
        // True is expected in each case, also for an unknown combination and for a restore that
        // fails, so the result says nothing about whether anything was repaired.
        EXPECT_TRUE(jobs.handleSyncErrorDialogAction(kPrivate, c.reason, c.dialogType, c.action,
                                                     nullptr, L"Tessaly Files", location));
        std::vector<hub::SentMessage> sent = requests();
        if (c.restartAction) {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].record.messageName, L"sync.in.request.job.restart");
            DocumentReader doc(sent[0].record.payload);
            EXPECT_EQ(doc.text("action"), c.restartAction);
            // A fresh GUID each time.
            EXPECT_EQ(doc.text("requestid").size(), 38u);
        } else {
            EXPECT_TRUE(sent.empty());
        }
        // Joins kind and reason with a slash to match the table, so one comparison covers the
        // number, the order and the content of the dialogs.
        std::vector<std::wstring> shown;
        for (const auto& d : panel.dialogs) {
            shown.push_back(d.kind + L"/" + d.reason);
            EXPECT_EQ(d.name, L"Tessaly Files");
        }
        EXPECT_EQ(shown, c.dialogs);
        EXPECT_EQ(static_cast<int>(panel.creates.size()), c.creates);
        if (c.creates == 1) {
            EXPECT_TRUE(panel.creates[0].run);
            EXPECT_EQ(panel.creates[0].requestId, L"");
        }
        EXPECT_EQ(static_cast<int>(panel.restoredAfterMove.size()), c.restoresAfterMove);
    }
}

TEST_F(JobManagerTest, RestoreFailureLocations) {
    // A missing folder keeps the dialog's location; a failed restore after a
    // move points at the user's profile folder.
    jobs.restoreJobFolder(kPrivate, L"FolderMissing", L"restore", nullptr, L"n", L"/given");
    jobs.restoreJobFolder(kPrivate, L"FolderCreationFailed", L"restore", nullptr, L"n", L"/given");
    ASSERT_EQ(panel.dialogs.size(), 2u);
    EXPECT_EQ(panel.dialogs[0].location, L"/given");
    EXPECT_EQ(panel.dialogs[1].location, StringUtils::fromUTF8String(home().path()));
}

// With "paused" stored, the job is created but not run. The same retry asks for a running job in
// SyncErrorDialogAnswers, where the preference is "on".
TEST_F(JobManagerTest, JobCreationRetryFollowsTheStoredPreference) {
    {
        std::lock_guard lock(panel.mutex);
        panel.preferences[kPrivate] = L"paused";
    }
    jobs.handleSyncErrorDialogAction(kPrivate, L"JobCreationFailure", L"FolderCreationFailed",
                                     L"retry", nullptr, L"", L"");
    ASSERT_EQ(panel.creates.size(), 1u);
    EXPECT_FALSE(panel.creates[0].run);
}

}  // namespace
