#pragma once

// The process-wide seams of the core, set through one object: a clock in
// virtual time, the desktop openers, the file-system and process-table
// stand-ins, planted file and statement faults, the write grouping, a fresh
// panel processor and the log sinks. The object remembers what it changed;
// reset() and the destructor put each of those back to its default, so a
// fixture that holds one leaks nothing into the next test. The test
// programs' main also runs resetAll() after every test, for the seams that a
// test set some other way.

#include <cstdint>
#include <string>

#include "applet/HostRecords.h"
#include "data/SqliteDBWrapper.h"
#include "platform/Clock.h"
#include "platform/FileFaults.h"
#include "platform/FileShell.h"
#include "platform/Opener.h"
#include "platform/Processes.h"
#include "utils/UtilityLog.h"

namespace test_support {

class TestSeams {
  public:
    TestSeams() = default;
    ~TestSeams() { reset(); }
    TestSeams(const TestSeams&) = delete;
    TestSeams& operator=(const TestSeams&) = delete;

    // The clock is not owned; it must outlive the object or its reset().
    void setClock(platform::Clock* clock);
    void setOpenHook(platform::OpenHook hook);
    void setFolderOpener(platform::FolderOpener opener);
    void setFileSystemTypeProbe(platform::FileSystemTypeProbe probe);
    void setHandlePathFunction(platform::HandlePathFunction function);
    void setProcessTableRoot(const std::string& root);
    void injectFileFault(platform::FileOperation operation, const std::wstring& path,
                         int windowsError, int count = 1);
    void clearFileFaults();
    // The context is not owned either.
    void setStatementFaultHook(SqliteDBWrapper::StatementFaultHook hook, void* context);
    void setWriteGrouping(bool on);
    // Replaces the module's processor with a fresh one now and again on
    // reset, when the log sinks that its initialize installed are cleared
    // too: the next test starts, as the loaded module does, with no logger.
    void useFreshProcessor();
    void setHostLog(HostLogFunction callback);
    void setUtilityLog(UtilityLogFunction callback);
    void setUtilityLogger(LoggerObject* object);

    // Puts back the default of every seam this object changed, in the order
    // of the setters above; the processor goes after the hooks it may call.
    void reset();
    // Puts every seam back to its default, whoever changed it.
    static void resetAll();

  private:
    enum Seam : std::uint32_t {
        kClock = 1u << 0,
        kOpenHook = 1u << 1,
        kFolderOpener = 1u << 2,
        kFileSystemTypeProbe = 1u << 3,
        kHandlePathFunction = 1u << 4,
        kProcessTableRoot = 1u << 5,
        kFileFaults = 1u << 6,
        kStatementFaultHook = 1u << 7,
        kWriteGrouping = 1u << 8,
        kProcessor = 1u << 9,
        kHostLog = 1u << 10,
        kUtilityLog = 1u << 11,
        kUtilityLogger = 1u << 12,
        kEverySeam = (1u << 13) - 1,
    };
    static void restore(std::uint32_t seams);

    std::uint32_t changed_ = 0;
};

}  // namespace test_support
