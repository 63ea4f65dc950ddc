/*
 * Gives each file test its own folder tree and environment and puts things back afterwards. SetUp
 * makes the folder, then changes the variables, then installs the recorders; TearDown undoes these
 * steps in reverse. Environment variables belong to the whole process, so tests on this fixture
 * must not run side by side in one process. A derived fixture that overrides SetUp or TearDown has
 * to call the one here.
 */
#pragma once

// A scratch folder per test with HOME and the XDG variables pointed into it,
// and a recorder for the utility log sink.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "applet/Logging.h"
#include "platform/FileFaults.h"
#include "platform/FileShell.h"
#include "support/LogRecorder.h"
#include "support/TestSeams.h"

namespace files_test {

namespace fs = std::filesystem;

using LogLine = test_support::LoggedLine;
using test_support::recordLog;

inline std::wstring wide(const fs::path& p) { return p.wstring(); }

class ScratchFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quillbay-files-XXXXXX").string();
        // mkdtemp writes the final name over the X's, so it needs a writable buffer, and root is
        // read from it afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        home = root / "home";
        fs::create_directories(home);
        for (const char* name : kVariables) {
            const char* value = ::getenv(name);
            // nullopt marks a variable that was not set, which TearDown must unset again rather
            // than leave empty.
            saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
        }
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
        ::setenv("XDG_DATA_DIRS", (root / "shared").c_str(), 1);
        test_support::clearRecordedLogs();
        seams.setUtilityLog(&recordLog);
        seams.setFolderOpener([this](const std::wstring& path) {
            opened.push_back(path);
            return true;
        });
    }

    void TearDown() override {
        // Comes first because the installed opener holds a pointer to this fixture.
        seams.reset();
        for (const auto& [name, value] : saved) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
        std::error_code ec;
        // Restore permissions a test took away, so the folder can go.
        for (auto it = fs::recursive_directory_iterator(root, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            // Links are skipped because permissions() follows them and could change a file outside
            // the tree. A folder gets its rights back before increment() steps into it.
            if (!it->is_symlink()) {
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
            }
        }
        fs::remove_all(root, ec);
    }

    static void writeFile(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        // The temporary stream closes at the end of the statement, so the text is on file when
        // this returns.
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string readBytes(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static mode_t modeOf(const fs::path& path) {
        struct stat st;
        // lstat gives the mode of a link itself, not of its target. A missing path yields 0, the
        // same as a file without any permission.
        return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
    }

    static std::vector<LogLine> logs() { return test_support::recordedLogs(); }
    static std::vector<std::wstring> logTexts() {
        std::vector<std::wstring> texts;
        for (const LogLine& line : logs()) texts.push_back(line.text);
        return texts;
    }
    static void clearLogs() { test_support::clearRecordedLogs(); }

    test_support::TestSeams seams;
    fs::path root;
    fs::path home;
    std::vector<std::wstring> opened;

  private:
    static constexpr const char* kVariables[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME",
                                                 "XDG_CACHE_HOME", "XDG_DATA_DIRS"};
    std::map<std::string, std::optional<std::string>> saved;
};

}  // namespace files_test
