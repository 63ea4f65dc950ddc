// Where some of the panel UI's links and buttons lead: the details of the
// sync errors and the storage upgrade page. Not available yet: each says so
// in the log and does nothing else.

#include "applet/Logging.h"
#include "panel/QuillbayBLMessageProcessor.h"

namespace {

constexpr const wchar_t* kComponent = L"VantorBLMessageProcessor";

}  // namespace

void QuillbayBLMessageProcessor::ShowSyncErrorDetails(const std::wstring& cloudId) {
    hostLog(kLogWarning, kComponent, L"", L"Sync error details of cloudId %ls not shown", cloudId);
}

void QuillbayBLMessageProcessor::openUpgradeStorageURL() {
    hostLog(kLogWarning, kComponent, L"", L"Storage upgrade page not opened");
}
