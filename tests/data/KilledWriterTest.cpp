// A writer process killed outright, in the middle of a burst of writes,
// must leave a file that the next start opens as it is, with every write
// that had been committed before the kill.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "data/FileSyncDataManager.h"
#include "data/ManagerTestSupport.h"
#include "support/TestSeams.h"

namespace {

using namespace datatest;

const UserProfile kWriter{L"w@example.com", L"u1", L"type1"};

std::wstring bucketOf(std::int32_t n) { return L"bucket-" + std::to_wstring(n); }
std::wstring pathOf(std::int32_t n) { return L"/home/u1/Folder " + std::to_wstring(n); }
std::wstring cloudOf(std::int32_t n) { return L"cloud-" + std::to_wstring(n); }

// The child: writes numbered pairs of rows from first on as fast as it can
// and reports each number on the pipe once both of its writes returned.
[[noreturn]] void writeUntilKilled(int reportFd, std::int32_t first) {
    auto manager = makeManager(kWriter);
    if (!manager->initDatabase()) _exit(3);
    for (std::int32_t n = first;; ++n) {
        if (!manager->addNewRecordInBucketTable(bucketOf(n), pathOf(n))) _exit(4);
        if (!manager->addCustomFolderLocation(cloudOf(n), pathOf(n))) _exit(5);
        if (write(reportFd, &n, sizeof n) != sizeof n) _exit(6);
    }
}

struct Round {
    std::int32_t lastReported = -1;
    std::string failure;
};

// Starts a writer at first, lets it report at least minimum numbers, kills
// it a moment later and reaps it.
Round runAndKill(std::int32_t first, std::int32_t minimum, std::chrono::microseconds extra) {
    Round round;
    int fds[2];
    if (pipe(fds) != 0) return {-1, "pipe failed"};
    const pid_t child = fork();
    if (child < 0) return {-1, "fork failed"};
    if (child == 0) {
        close(fds[0]);
        writeUntilKilled(fds[1], first);
    }
    close(fds[1]);
    std::int32_t n = 0;
    while (round.lastReported < first + minimum - 1 && read(fds[0], &n, sizeof n) == sizeof n) {
        round.lastReported = n;
    }
    std::this_thread::sleep_for(extra);
    kill(child, SIGKILL);
    // Reports written before the kill count as committed too.
    while (read(fds[0], &n, sizeof n) == sizeof n) round.lastReported = n;
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) {
        round.failure = "the writer ended on its own, status " + std::to_string(status);
    }
    return round;
}

TEST(KilledWriterTest, EveryCommittedWriteSurvivesAKillMidBurst) {
    TempHome home;
    const auto dbFile = home.root / "data" / "Orvane" / "QUIB" / "filesync.db";
    std::mt19937 random(20261231);
    std::int32_t next = 0;
    std::vector<std::int32_t> committed;
    test_support::TestSeams seams;
    seams.setHostLog(recordLog);
    // Several kills on the same file: each start must also cope with what
    // the previous kill left behind.
    for (int r = 0; r < 5; ++r) {
        SCOPED_TRACE("round " + std::to_string(r));
        const auto extra = std::chrono::microseconds(random() % 3000);
        const Round round = runAndKill(next, 20, extra);
        ASSERT_TRUE(round.failure.empty()) << round.failure;
        ASSERT_GE(round.lastReported, next + 19);
        for (std::int32_t n = next; n <= round.lastReported; ++n) committed.push_back(n);

        {
            RawDb raw(dbFile);
            EXPECT_EQ(raw.rows("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
            EXPECT_EQ(raw.rows("SELECT value FROM global_data WHERE key = 'schema_version'"),
                      std::vector<std::string>{"6"});
        }
        clearLog();
        auto reader = makeManager(kWriter);
        ASSERT_TRUE(reader->initDatabase());
        for (const std::int32_t n : committed) {
            std::wstring path;
            ASSERT_TRUE(reader->getPathForBucketId(bucketOf(n), path)) << "row " << n;
            EXPECT_EQ(path, pathOf(n));
            ASSERT_TRUE(reader->getCustomFolderLocation(cloudOf(n), path)) << "row " << n;
            EXPECT_EQ(path, pathOf(n));
        }
        // The start adopted the file rather than building a new one.
        EXPECT_FALSE(hasLogAtLevel(kLogSevere));
        reader->shutDownDatabase();
        // The write that the kill interrupted may or may not have landed;
        // the next round starts after it.
        next = round.lastReported + 2;
    }
}

}  // namespace
