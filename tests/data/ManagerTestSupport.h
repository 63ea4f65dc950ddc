#pragma once

// A database manager over a temporary home, with its log lines and analytics
// events recorded, and an independent description of the current layout to
// compare files with.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "data/DataTestSupport.h"
#include "data/FileSyncDataManager.h"
#include "support/TestSeams.h"

namespace datatest {

// The layout at version 6, written out independently of the module.
inline const std::vector<std::string>& currentLayout() {
    static const std::vector<std::string> statements = {
        "CREATE TABLE user_bucket_mapping (cloud_id TEXT, user_id TEXT, bucket_id TEXT, cloud_name "
        "TEXT, sync_status TEXT DEFAULT 'off', favorite TEXT DEFAULT 'yes', PRIMARY KEY(cloud_id, "
        "user_id))",
        "CREATE TABLE users (user_id TEXT\tPRIMARY KEY, user_email TEXT, user_account_type TEXT)",
        "CREATE TABLE custom_folder_locations (cloud_id TEXT, user_id TEXT, path TEXT, PRIMARY KEY "
        "(cloud_id, user_id))",
        "CREATE TABLE global_data (key varchar2(255), value TEXT, PRIMARY KEY (key))",
        "INSERT INTO global_data (key, value) VALUES ('schema_version', 6)",
        "INSERT INTO global_data (key,value) VALUES ('active_userID', '')",
        "CREATE TABLE folders (bucket_id TEXT, path TEXT, PRIMARY KEY (bucket_id))",
    };
    return statements;
}

// Every table's name and its PRAGMA table_info rows, in name order.
inline std::vector<std::string> describeTables(RawDb& db) {
    std::vector<std::string> out;
    for (const std::string& table :
         db.rows("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
        out.push_back("table " + table);
        const std::vector<std::string> info = db.rows("PRAGMA table_info(" + table + ")");
        for (std::size_t i = 0; i + 5 < info.size(); i += 6) {
            out.push_back("  " + info[i + 1] + " " + info[i + 2] + " notnull=" + info[i + 3] +
                          " default=" + info[i + 4] + " pk=" + info[i + 5]);
        }
    }
    return out;
}

inline std::vector<std::string> describeFreshLayout(const std::filesystem::path& scratch) {
    std::filesystem::remove(scratch);
    RawDb db(scratch);
    for (const std::string& statement : currentLayout()) db.exec(statement);
    return describeTables(db);
}

// Every row of the five tables, for comparing contents.
inline std::vector<std::string> dumpRows(RawDb& db) {
    std::vector<std::string> out;
    const char* const queries[] = {
        "SELECT 'ubm', cloud_id, user_id, bucket_id, cloud_name, sync_status, favorite FROM "
        "user_bucket_mapping ORDER BY cloud_id, user_id",
        "SELECT 'users', user_id, user_email, user_account_type FROM users ORDER BY user_id",
        "SELECT 'folders', bucket_id, path FROM folders ORDER BY bucket_id",
        "SELECT 'custom', cloud_id, user_id, path FROM custom_folder_locations ORDER BY cloud_id, "
        "user_id",
        "SELECT 'global', key, value FROM global_data ORDER BY key",
    };
    for (const char* query : queries) {
        for (const std::string& cell : db.rows(query)) out.push_back(cell);
    }
    return out;
}

inline std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Makes every run of one statement, named by its whole text, fail with code.
struct StatementFault {
    std::string statement;
    int code = SQLITE_OK;
    static int hook(const std::string& sql, void* context) {
        const auto* fault = static_cast<const StatementFault*>(context);
        return sql == fault->statement ? fault->code : SQLITE_OK;
    }
};

// A manager over the current home as the panel makes it (statements built,
// not started), with a short busy time-out.
inline std::unique_ptr<FileSyncDataManager> makeManager(const UserProfile& user = {}) {
    auto manager = std::make_unique<FileSyncDataManager>(20);
    manager->setCurrentUser(user);
    manager->buildSchemaStatements();
    return manager;
}

class ManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        clearLog();
        seams.setHostLog(recordLog);
        dbFile = home.root / "data" / "Orvane" / "QUIB" / "filesync.db";
        legacyFile = home.root / "config" / "Orvane" / "Brindle" / "brindle.db";
        manager.setAnalyticsSender([this](const AnalyticsEventData& event) {
            std::lock_guard<std::mutex> lock(eventMutex);
            events.push_back(event);
        });
        manager.buildSchemaStatements();
    }
    void TearDown() override { seams.reset(); }

    // Until TearDown or the next call, every run of statement fails with code.
    void failStatement(const std::string& statement, int code) {
        fault = {statement, code};
        seams.setStatementFaultHook(StatementFault::hook, &fault);
    }

    std::vector<std::wstring> eventErrorCodes() {
        std::lock_guard<std::mutex> lock(eventMutex);
        std::vector<std::wstring> codes;
        for (const auto& event : events) {
            EXPECT_EQ(event.eventCode, L"WEXO_FILES_SYNC_ERROR");
            for (const auto& [name, value] : event.params) {
                if (name == L"Error_Code") codes.push_back(value);
            }
        }
        return codes;
    }

    // True when another connection can take the write lock at once, so the
    // manager holds no transaction open.
    bool noTransactionLeftOpen() {
        RawDb raw(dbFile);
        if (raw.exec("BEGIN IMMEDIATE") != SQLITE_OK) return false;
        raw.exec("ROLLBACK");
        return true;
    }

    TempHome home;
    FileSyncDataManager manager{20};
    std::filesystem::path dbFile;
    std::filesystem::path legacyFile;
    std::mutex eventMutex;
    std::vector<AnalyticsEventData> events;
    StatementFault fault;
    test_support::TestSeams seams;
};

}  // namespace datatest
