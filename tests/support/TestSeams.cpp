#include "support/TestSeams.h"

#include <utility>

#include "applet/Logging.h"
#include "data/FileSyncDataManager.h"
#include "panel/QuillbayBLMessageProcessor.h"

namespace test_support {

void TestSeams::setClock(platform::Clock* clock) {
    changed_ |= kClock;
    platform::setClock(clock);
}

void TestSeams::setOpenHook(platform::OpenHook hook) {
    changed_ |= kOpenHook;
    platform::setOpenHook(std::move(hook));
}

void TestSeams::setFolderOpener(platform::FolderOpener opener) {
    changed_ |= kFolderOpener;
    platform::setFolderOpener(std::move(opener));
}

void TestSeams::setFileSystemTypeProbe(platform::FileSystemTypeProbe probe) {
    changed_ |= kFileSystemTypeProbe;
    platform::setFileSystemTypeProbe(std::move(probe));
}

void TestSeams::setHandlePathFunction(platform::HandlePathFunction function) {
    changed_ |= kHandlePathFunction;
    platform::setHandlePathFunction(function);
}

void TestSeams::setProcessTableRoot(const std::string& root) {
    changed_ |= kProcessTableRoot;
    platform::setProcessTableRoot(root);
}

void TestSeams::injectFileFault(platform::FileOperation operation, const std::wstring& path,
                                int windowsError, int count) {
    changed_ |= kFileFaults;
    platform::injectFileFault(operation, path, windowsError, count);
}

void TestSeams::clearFileFaults() { platform::clearFileFaults(); }

void TestSeams::setStatementFaultHook(SqliteDBWrapper::StatementFaultHook hook, void* context) {
    changed_ |= kStatementFaultHook;
    SqliteDBWrapper::setStatementFaultHook(hook, context);
}

void TestSeams::setWriteGrouping(bool on) {
    changed_ |= kWriteGrouping;
    FileSyncDataManager::setWriteGroupingForTesting(on);
}

void TestSeams::useFreshProcessor() {
    changed_ |= kProcessor;
    QuillbayBLMessageProcessor::ResetInstanceForTesting();
}

void TestSeams::setHostLog(HostLogFunction callback) {
    changed_ |= kHostLog;
    HostLogCallback.store(callback);
}

void TestSeams::setUtilityLog(UtilityLogFunction callback) {
    changed_ |= kUtilityLog;
    UtilityLogger.callback.store(callback);
}

void TestSeams::setUtilityLogger(LoggerObject* object) {
    changed_ |= kUtilityLogger;
    UtilityLogger.object.store(object);
}

void TestSeams::reset() {
    restore(changed_);
    changed_ = 0;
}

void TestSeams::resetAll() { restore(kEverySeam); }

void TestSeams::restore(std::uint32_t seams) {
    if (seams & kClock) platform::setClock(nullptr);
    if (seams & kOpenHook) platform::setOpenHook(nullptr);
    if (seams & kFolderOpener) platform::setFolderOpener(nullptr);
    if (seams & kFileSystemTypeProbe) platform::setFileSystemTypeProbe(nullptr);
    if (seams & kHandlePathFunction) platform::setHandlePathFunction(nullptr);
    if (seams & kProcessTableRoot) platform::setProcessTableRoot("");
    if (seams & kFileFaults) platform::clearFileFaults();
    if (seams & kStatementFaultHook) SqliteDBWrapper::setStatementFaultHook(nullptr, nullptr);
    if (seams & kWriteGrouping) FileSyncDataManager::setWriteGroupingForTesting(true);
    if (seams & kProcessor) {
        QuillbayBLMessageProcessor::ResetInstanceForTesting();
        seams |= kHostLog | kUtilityLog | kUtilityLogger;
    }
    if (seams & kHostLog) HostLogCallback.store(nullptr);
    if (seams & kUtilityLog) UtilityLogger.callback.store(nullptr);
    if (seams & kUtilityLogger) UtilityLogger.object.store(nullptr);
}

}  // namespace test_support
