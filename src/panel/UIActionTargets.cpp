// Where one of the panel UI's links leads: the storage upgrade page. Not
// available yet: it says so in the log and does nothing else.

#include "applet/Logging.h"
#include "panel/QuillbayBLMessageProcessor.h"

namespace {

constexpr const wchar_t* kComponent = L"VantorBLMessageProcessor";

}  // namespace

void QuillbayBLMessageProcessor::openUpgradeStorageURL() {
    hostLog(kLogWarning, kComponent, L"", L"Storage upgrade page not opened");
}
