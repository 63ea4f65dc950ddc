// The whole main road through the shared library as the hub loads it: user
// context, sign-in in both orders, folders and records, the observer, jobs,
// the engine's status, progress and quota reaching the panel UI, sign-out
// and shut-down.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "host/HubServices.h"
#include "host/HubTest.h"
#include "host/SyncEngineJobs.h"
#include "support/ModuleLibraryFixture.h"

namespace {

// Runs one whole session against the loaded module, then reads the database file it leaves behind.
// The fixture class scripts the answers of the hub's services before the module is initialised.
// The test then delivers messages in the order a session brings them and checks what the module
// sends, stores and logs. One hub records the whole run, so counts taken after the second sign-in
// include the first. rows() opens the database read-only, after ShuttingDown has been answered.
constexpr const wchar_t* kPublicId = L"00000000-0000-0000-0000-000000000000";

// Three layers are nested here: the entry's data holds escaped XML, and that XML's payload holds a
// JSON array. The &lt; marks become tags only after the outer document has been parsed. The one
// private cloud, 6f1c2a7e..., is expected later as the second mapping row.
const std::wstring kUserContext =
    L"<feature-response>"
    L"<feature-entry id=\"com.orvane.quib.wex.v1.files.defaultFileSync\" state=\"ON\"/>"
    L"<feature-entry id=\"com.orvane.quib.wex.v1.tqePrivate\" state=\"ENABLED\"><data>"
    L"&lt;krt-response&gt;&lt;payload&gt;[{\"id\":\"6f1c2a7e-0b5d-4c1e-9a3f-2d8e4b7c9a10\","
    L"\"name\":\"Design Team\",\"etag\":\"e1\",\"private\":true}]&lt;/payload&gt;&lt;/krt-"
    L"response&gt;</data></feature-entry></feature-response>";

// The token has a text found nowhere else in the input, so the log search near the end can
// recognise it. The bucket id comes back in the database joined to the cloud id with an
// underscore.
const std::wstring kGrant =
    L"<message><status>success</status><bucketid>bucket-77</bucketid>"
    L"<accesstoken>tok-E2E-SECRET</accesstoken></message>";

// Rows of one query on the module's database file, each as "a|b|...".
std::vector<std::string> rows(const std::string& path, const std::string& sql) {
    std::vector<std::string> out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 usually hands back a handle even when it fails, so it has to be closed
        // on this path too. Closing a null handle does nothing.
        sqlite3_close(db);
        // A marker row keeps a file that cannot be opened apart from a query that finds nothing,
        // and shows up in the failed comparison.
        return {"<cannot open>"};
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                if (i > 0) row += "|";
                const unsigned char* text = sqlite3_column_text(statement, i);
                // SQLite gives a null pointer for an SQL NULL, which must not be appended to a
                // std::string. It is written as the word NULL, so it differs from an empty text.
                row += text != nullptr ? reinterpret_cast<const char*>(text) : "NULL";
            }
            out.push_back(row);
        }
    }
    // The statement goes before the connection, because sqlite3_close refuses while a statement is
    // still open. Finalizing a null statement does nothing, which covers a query that did not
    // prepare.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return out;
}

class MainRoadTest : public hub::ModuleLibraryFixture {
  protected:
    void scriptServices() {
        // The first read of the active cloud is the first grant's: the
        // container's "SignInComplete" follows it 100 ms later, from another
        // thread, while the grant waits.
        hub::ScriptedReply trigger;
        trigger.targetKind = L"Applet";
        trigger.targetId = L"K4Prefs_CoreExt";
        trigger.messageName = L"GetValue";
        trigger.payloadContains = L"<key>activeCloudId</key>";
        trigger.text = L"public";
        // The reply is good for one read, so SignInComplete is sent once, during the first grant.
        // The second sign-in delivers its own.
        trigger.times = 1;
        hub::LaterMessage complete;
        // The loaded library runs on real time, so a delay on the test's clock would not match its
        // wait.
        complete.when = hub::LaterMessage::When::kRealDelay;
        complete.delayMs = 100;
        complete.message = hub::incomingMessage(L"SignInComplete");
        trigger.later.push_back(complete);
        hub().script(trigger);

        scriptSignedInServices();
        hub().replyTo(L"Applet", L"K4Container_*", L"ShowStatusBar", L"true");
        hub().replyTo(L"Applet", L"K4Container_*", L"ShowAlert", L"true");
        // Job answers from another thread shortly after each request, while the
        // panel waits for them (one round of its job wait per sign-in).
        hub::scriptJobAnswers(hub(), hub::LaterMessage::When::kRealDelay, 10);
    }

    // Counts over the whole run, not since the last step. After two sign-ins the waiting line is
    // still expected once, but the task line twice.
    std::size_t logCount(const std::wstring& text) { return hub().logsContaining(text).size(); }
};

TEST_F(MainRoadTest, SignInSyncAndSignOutThroughTheLoadedLibrary) {
    ASSERT_NE(module_, nullptr);
    scriptServices();
    ASSERT_EQ(initializeModule(), 1);

    EXPECT_EQ(hub().deliver(L"UserContextData", kUserContext), L"Success");
    EXPECT_EQ(hub().deliver(L"brindleLaunched"), L"Success");

    // Sign-in, the grant first.
    EXPECT_EQ(hub().deliver(hub::engineMessage(L"sync.out.response.auth.grant", kGrant)).reply,
              L"Success");
    // The grant's work involves messages from other threads, so the checks below wait until the
    // hub is idle.
    hub().waitIdle();
    EXPECT_TRUE(hasLog(L"SigninComplete is not executed yet hence waiting for the event.."));
    EXPECT_TRUE(hasLog(L"SignInComplete executed sucessfully. Start performing task"));
    // Two events lead to this task, the grant and SignInComplete, but it must run once per
    // sign-in.
    EXPECT_EQ(logCount(L"Inside performTaskAfterSignInComplete"), 1u);
    EXPECT_EQ(preferences_->get(L"com.orvane.wex.files", L"activeCloudId"),
              std::wstring(kPublicId));
    EXPECT_EQ(preferences_->get(L"com.orvane.wex.files", L"hasMigrated"), std::wstring(L"true"));
    EXPECT_EQ(hub().countSent(L"sync.in.request.observer.create"), 1u);
    auto create = hub().findSent(L"sync.in.request.job.create");
    // A failed ASSERT leaves the test here, before the empty optional would be dereferenced.
    ASSERT_TRUE(create.has_value());
    EXPECT_NE(create->record.payload.find(kPublicId), std::wstring::npos);
    EXPECT_TRUE(hub().findSent(L"sync.in.request.job.enable").has_value());

    // The UI starts, and the engine's reports reach it.
    EXPECT_EQ(hub().deliver(L"Init", L"<data><uiInstanceID>ui-1</uiInstanceID></data>"),
              L"Success");
    const std::wstring cloud = std::wstring(L"<cloudid>") + kPublicId + L"</cloudid>";
    hub().deliver(hub::engineMessage(L"sync.out.notify.job.status",
                                     L"<message>" + cloud +
                                         L"<majorstate>syncing</majorstate><minorstate>transferring"
                                         L"</minorstate></message>"));
    // 3 of 10 items would be 30 percent, so the 25 expected below cannot be this report's figure.
    hub().deliver(
        hub::engineMessage(L"sync.out.notify.job.progress",
                           L"<message>" + cloud +
                               L"<items>3</items><total>10</total><timeleft>125</timeleft>"
                               L"</message>"));
    hub().deliver(hub::engineMessage(
        L"sync.out.notify.job.quota",
        L"<message>" + cloud + L"<total>2147483648</total><used>536870912</used></message>"));
    auto views = hub().sentNamed(L"UPDATE_VIEW");
    // front() and back() need a non-empty list, and two views are needed to tell the status report
    // from the quota report.
    ASSERT_GE(views.size(), 2u);
    EXPECT_NE(views.front().record.payload.find(L"WV_STATE_SYNCING"), std::wstring::npos);
    // The quota came last, so the last view shows it: 536870912 used of 2147483648 is a quarter,
    // hence 25.
    EXPECT_NE(views.back().record.payload.find(L"<percentage>25</percentage>"), std::wstring::npos)
        << hub().describe(views.back());
    EXPECT_TRUE(hub().findSent(L"File_Syncing_Status").has_value());

    // Sign-out, then sign-in again in the other order: no wait.
    EXPECT_EQ(hub().deliver(L"SigningOut"), L"Success");
    EXPECT_EQ(hub().countSent(L"sync.in.request.observer.destroy"), 1u);
    // The user context is delivered again after the sign-out. SignInComplete now comes before the
    // grant, so the grant finds it done and logs no second wait.
    hub().deliver(L"UserContextData", kUserContext);
    hub().deliver(L"SignInComplete");
    hub().deliver(hub::engineMessage(L"sync.out.response.auth.grant", kGrant));
    hub().waitIdle();
    EXPECT_EQ(logCount(L"SigninComplete is not executed yet hence waiting for the event.."), 1u);
    EXPECT_EQ(logCount(L"Inside performTaskAfterSignInComplete"), 2u);
    EXPECT_EQ(hub().countSent(L"sync.in.request.observer.create"), 2u);

    // Looks through the lines of both sign-ins and the sign-out, since both grants carried the
    // token.
    for (const hub::LogLine& line : hub().logs()) {
        EXPECT_EQ(line.text.find(L"tok-E2E-SECRET"), std::wstring::npos) << hub().describe(line);
    }

    // Shut-down commits and closes; the file holds the user's records.
    EXPECT_EQ(hub().deliver(L"ShuttingDown"), L"Success");
    // XDG_DATA_HOME must be set, because a std::string cannot be built from the null that getenv
    // gives otherwise.
    const std::string db = std::string(std::getenv("XDG_DATA_HOME")) + "/Orvane/QUIB/filesync.db";
    EXPECT_EQ(rows(db, "SELECT user_id, user_email FROM users"),
              std::vector<std::string>{"user-1|ann@example.com"});
    // ORDER BY fixes the row order: the public id starts with 0 and sorts before 6f1c2a7e. The
    // public cloud's bucket is the granted one plus its id and is on. The private cloud's is the
    // user id plus its id and is off.
    EXPECT_EQ(rows(db,
                   "SELECT cloud_id, bucket_id, sync_status FROM user_bucket_mapping ORDER BY "
                   "cloud_id"),
              (std::vector<std::string>{
                  "00000000-0000-0000-0000-000000000000|bucket-77_00000000-0000-0000-0000-"
                  "000000000000|on",
                  std::string("6f1c2a7e-0b5d-4c1e-9a3f-2d8e4b7c9a10|user-1_") +
                      "6f1c2a7e-0b5d-4c1e-9a3f-2d8e4b7c9a10|off"}));
    EXPECT_EQ(rows(db, "SELECT COUNT(*) FROM folders"), std::vector<std::string>{"2"});

    EXPECT_EQ(hub().finalize(), 0);
}

}  // namespace
