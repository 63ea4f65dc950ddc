/*
 * Log helpers search a copy of the recorded lines, TempHome redirects the home and XDG variables
 * for its lifetime, and RawDb runs SQL over its own SQLite connection. A test creates the TempHome
 * first, lets the module write below it, then compares the file through RawDb, which sees
 * committed data only. The environment belongs to the whole process, so overlapping TempHome
 * objects must end in the reverse order of their creation.
 */
#pragma once

// Shared fixtures of the database tests: a temporary home with its XDG
// folders, a recorder of the module's log lines, and raw access to a file.

#include <sqlite3.h>

#include <cstdarg>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "applet/Logging.h"
#include "support/LogRecorder.h"
#include "utils/StringUtils.h"

namespace datatest {

using LogLine = test_support::LoggedLine;
using test_support::recordLog;

inline void clearLog() { test_support::clearRecordedLogs(); }

inline std::vector<LogLine> logSnapshot() { return test_support::recordedLogs(); }

inline bool hasLog(int level, const std::wstring& text) {
    for (const auto& line : logSnapshot()) {
        if (line.level == level && line.text == text) return true;
    }
    return false;
}

inline bool hasLogAtLevel(int level) {
    for (const auto& line : logSnapshot()) {
        if (line.level == level) return true;
    }
    return false;
}

// Lines of every level count: a text logged once as info and once as error gives 2.
inline int countLogs(const std::wstring& text) {
    int n = 0;
    for (const auto& line : logSnapshot()) {
        if (line.text == text) ++n;
    }
    return n;
}

// A temporary folder that stands in for the home folder and the XDG folders.
class TempHome {
  public:
    TempHome() {
        std::random_device rd;
        root = std::filesystem::temp_directory_path() /
               ("quillbay-data-" + std::to_string(rd()) + std::to_string(rd()));
        // Only home is made here; the four XDG folders are merely named, so code that needs one
        // has to create it.
        std::filesystem::create_directories(root / "home");
        saveAndSet("HOME", (root / "home").string());
        saveAndSet("XDG_DATA_HOME", (root / "data").string());
        saveAndSet("XDG_CONFIG_HOME", (root / "config").string());
        saveAndSet("XDG_CACHE_HOME", (root / "cache").string());
        saveAndSet("XDG_STATE_HOME", (root / "state").string());
    }
    ~TempHome() {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
            // A variable that was unset is removed again, because an empty value is not the same
            // as no value.
            if (it->hadValue) {
                setenv(it->name.c_str(), it->value.c_str(), 1);
            } else {
                unsetenv(it->name.c_str());
            }
        }
        std::error_code ec;
        // Without owner rights on the root, remove_all could not empty it after a test that took
        // them away. The error_code overloads keep the destructor from throwing.
        std::filesystem::permissions(root, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(root, ec);
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    std::filesystem::path root;

  private:
    struct Saved {
        std::string name;
        bool hadValue;
        std::string value;
    };
    void saveAndSet(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        // The old value is copied before setenv runs, which may invalidate the pointer getenv
        // returned.
        saved.push_back({name, old != nullptr, old ? old : ""});
        setenv(name, value.c_str(), 1);
    }
    std::vector<Saved> saved;
};

// A second, independent connection to a database file, for arranging and
// inspecting files behind the module's back.
class RawDb {
  public:
    explicit RawDb(const std::filesystem::path& path) {
        sqlite3_open_v2(path.string().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr);
        // A lock held by the module makes a statement here fail with SQLITE_BUSY after about 50
        // ms, so probes for an open transaction answer quickly.
        sqlite3_busy_timeout(db, 50);
    }
    ~RawDb() { sqlite3_close(db); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    int exec(const std::string& sql) {
        return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    }
    // Every cell of the result, NULL as "<null>".
    // A binding, when given, fills ?1.
    std::vector<std::string> rows(const std::string& sql, const std::string* binding = nullptr) {
        std::vector<std::string> out;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            // A bad statement becomes a single cell, so the comparison in the test fails and
            // prints SQLite's message.
            out.push_back("<error: " + std::string(sqlite3_errmsg(db)) + ">");
            return out;
        }
        if (binding != nullptr) {
            sqlite3_bind_text(stmt, 1, binding->data(), static_cast<int>(binding->size()),
                              SQLITE_TRANSIENT);
        }
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            // Rows are flattened in order: two rows of two columns give four strings.
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                const unsigned char* t = sqlite3_column_text(stmt, c);
                out.push_back(t ? reinterpret_cast<const char*>(t) : "<null>");
            }
        }
        sqlite3_finalize(stmt);
        return out;
    }
    std::vector<std::string> rows(const std::string& sql, const std::string& binding) {
        return rows(sql, &binding);
    }
    sqlite3* db = nullptr;
};

}  // namespace datatest
