// The panel's journeys with each of their database writes failing in turn,
// as a full disk or a failing drive would make it: whichever write fails,
// the file stays a sound version-6 database with no record caught half-way
// between its state before the journey and its state after, and the panel
// goes on answering.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "data/ManagerTestSupport.h"
#include "handlers/SignInTestSupport.h"

namespace {

using namespace signin_test;

// Counts the statements that change the file and fails the failAt-th one.
// Without a failure it can instead note, before each write, every row that
// other connections see then: the states the journey commits on its way.
struct WriteFaults {
    std::atomic<int> failAt{0};  // 0: none fails
    std::atomic<int> writes{0};
    int code = SQLITE_IOERR;
    std::function<void()> beforeEachWrite;

    static bool isWrite(const std::string& sql) {
        static const char* const kWrites[] = {"INSERT ", "UPDATE ", "DELETE ", "REPLACE ",
                                              "CREATE ", "DROP ",   "ALTER ",  "COMMIT"};
        for (const char* prefix : kWrites) {
            if (sql.rfind(prefix, 0) == 0) return true;
        }
        return false;
    }
    static int hook(const std::string& sql, void* context) {
        auto* faults = static_cast<WriteFaults*>(context);
        if (!isWrite(sql)) return SQLITE_OK;
        if (faults->beforeEachWrite) faults->beforeEachWrite();
        return ++faults->writes == faults->failAt.load() ? faults->code : SQLITE_OK;
    }
};

class DatabaseFaultSweepTest : public SignInTest {
  protected:
    void restart() {
        TearDown();
        SetUp();
    }

    std::filesystem::path dbFile() const {
        return std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "Orvane" / "QUIB" /
               "filesync.db";
    }
    // Every row of the file as one text, the temporary home written as "~".
    std::vector<std::string> rowsNow() {
        datatest::RawDb raw(dbFile());
        return rowsOf(datatest::dumpRows(raw));
    }

    // The engine running, the user's clouds known and the user signed in,
    // with the observer registered.
    void signInFully() {
        container(L"brindleLaunched");
        receiveUserContext({{L"c-1", L"Team A"}});
        signIn();
        engine(L"sync.out.response.observer.create",
               L"<message><observerid>obs-1</observerid></message>");
        hub_->waitIdle();
    }

    std::filesystem::path newLocation() {
        return std::filesystem::path(home().path()) / "Documents";
    }
    // The user picks a new place for the active cloud's folder and confirms
    // the move, which takes every sync folder there.
    void moveSyncFolders() {
        const std::wstring cloudId = processor().tqePrivate.getActiveCloudId();
        const std::wstring path = StringUtils::fromUTF8String(newLocation().string());
        hub::MessageRecord picked = hub::incomingMessage(
            L"ShowFileOpenDialog_Response",
            L"<data><cloudID>" + cloudId + L"</cloudID><path>" + path + L"</path></data>");
        picked.senderId = L"K4Container_Native";
        hub_->deliver(picked);
        hub::MessageRecord confirmed = hub::incomingMessage(
            L"MoveSyncFolderClicked",
            L"<filePath><cloudID>" + cloudId + L"</cloudID><path>" + path + L"</path></filePath>");
        confirmed.senderId = L"Quillbay_UI";
        hub_->deliver(confirmed);
    }

    // The file as a whole: it opens, is sound, has the current layout and
    // holds only rows that the journey without faults commits at some point.
    void expectSoundFile(const std::set<std::string>& known) {
        datatest::RawDb raw(dbFile());
        EXPECT_EQ(raw.rows("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
        EXPECT_EQ(raw.rows("SELECT value FROM global_data WHERE key = 'schema_version'"),
                  std::vector<std::string>{"6"});
        const auto scratch = dbFile().parent_path() / "layout-check.db";
        EXPECT_EQ(datatest::describeTables(raw), datatest::describeFreshLayout(scratch));
        std::filesystem::remove(scratch);
        // Nothing is left waiting for a commit that will not come.
        EXPECT_EQ(raw.exec("BEGIN IMMEDIATE"), SQLITE_OK);
        raw.exec("ROLLBACK");
        for (const std::string& row : rowsNow()) {
            EXPECT_TRUE(known.count(row)) << "a row the journey never commits: " << row;
        }
    }

    // A status report of the engine reaches the panel and is answered.
    void expectPanelAnswers() {
        const hub::Delivered status =
            engine(L"sync.out.notify.job.status",
                   std::wstring(L"<message><cloudid>") + kPublicId +
                       L"</cloudid><majorstate>syncing</majorstate><minorstate>transferring"
                       L"</minorstate></message>");
        EXPECT_EQ(status.reply, L"Success");
    }

    // dumpRows gives each table's rows as a flat run of cells led by the
    // table's tag; they are joined back into one text per row here.
    std::vector<std::string> rowsOf(const std::vector<std::string>& cells) {
        static const std::vector<std::pair<std::string, std::size_t>> kWidths = {
            {"ubm", 7}, {"users", 4}, {"folders", 3}, {"custom", 4}, {"global", 3}};
        std::vector<std::string> rows;
        for (std::size_t i = 0; i < cells.size();) {
            std::size_t width = 1;
            for (const auto& [tag, w] : kWidths) {
                if (cells[i] == tag) width = w;
            }
            std::string row;
            for (std::size_t c = 0; c < width && i < cells.size(); ++c, ++i) row += cells[i] + "|";
            for (std::size_t at; (at = row.find(home().path())) != std::string::npos;) {
                row.replace(at, home().path().size(), "~");
            }
            rows.push_back(row);
        }
        return rows;
    }
    WriteFaults faults;
};

struct Journey {
    const char* name;
    // Brings the panel to where the journey starts, with no fault.
    std::function<void()> arrange;
    // The journey whose writes fail in turn.
    std::function<void()> act;
};

TEST_F(DatabaseFaultSweepTest, EveryFailingWriteLeavesASoundFileAndAnAnsweringPanel) {
    const std::vector<Journey> journeys = {
        {"sign-in", [this] { container(L"brindleLaunched"); },
         [this] {
             receiveUserContext({{L"c-1", L"Team A"}});
             signIn();
             engine(L"sync.out.response.observer.create",
                    L"<message><observerid>obs-1</observerid></message>");
         }},
        {"sign-out", [this] { signInFully(); }, [this] { container(L"SigningOut"); }},
        {"folder move",
         [this] {
             signInFully();
             std::filesystem::create_directories(newLocation());
         },
         [this] { moveSyncFolders(); }},
    };

    // A run without faults: the number of its writes, and, when its writes
    // each commit alone, every row state they pass through on their way (a
    // failed write inside a group is undone alone, leaving the file as that
    // write's own commit would have).
    const auto runWithoutFaults = [this](const Journey& journey, bool grouped,
                                         std::set<std::string>* known) {
        restart();
        journey.arrange();
        seams_.setWriteGrouping(grouped);
        faults.failAt = 0;
        faults.writes = 0;
        if (known) {
            faults.beforeEachWrite = [this, known] {
                for (const std::string& row : rowsNow()) known->insert(row);
            };
        }
        seams_.setStatementFaultHook(WriteFaults::hook, &faults);
        journey.act();
        hub_->waitIdle();
        seams_.setStatementFaultHook(nullptr, nullptr);
        seams_.setWriteGrouping(true);
        faults.beforeEachWrite = nullptr;
        if (known) {
            for (const std::string& row : rowsNow()) known->insert(row);
        }
        return faults.writes.load();
    };

    for (const Journey& journey : journeys) {
        SCOPED_TRACE(journey.name);
        restart();
        journey.arrange();
        const std::vector<std::string> before = rowsNow();
        std::set<std::string> known(before.begin(), before.end());
        runWithoutFaults(journey, false, &known);
        const int total = runWithoutFaults(journey, true, nullptr);
        ASSERT_GT(total, 0);

        for (int failAt = 1; failAt <= total; ++failAt) {
            SCOPED_TRACE("failing write " + std::to_string(failAt) + " of " +
                         std::to_string(total));
            restart();
            journey.arrange();
            ASSERT_EQ(rowsNow(), before);
            faults.failAt = failAt;
            faults.writes = 0;
            seams_.setStatementFaultHook(WriteFaults::hook, &faults);
            journey.act();
            hub_->waitIdle();
            seams_.setStatementFaultHook(nullptr, nullptr);
            EXPECT_GE(faults.writes, failAt);
            expectSoundFile(known);
            expectPanelAnswers();
        }
    }
}

}  // namespace
