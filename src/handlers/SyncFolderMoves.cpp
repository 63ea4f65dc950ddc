// Moving every sync folder under a new parent folder while the jobs are
// stopped. Not available yet: each operation says so and answers that
// nothing moved, so the dialogs that lead here report a failed move.

#include "applet/Logging.h"
#include "panel/QuillbayBLMessageProcessor.h"

namespace {

constexpr const wchar_t* kComponent = L"VantorBLMessageProcessor";

}  // namespace

bool QuillbayBLMessageProcessor::moveSyncFolder(const std::wstring& cloudId,
                                                const std::wstring& newParent) {
    hostLog(kLogWarning, kComponent, L"", L"Sync folders of cloudId %ls not moved to %ls", cloudId,
            newParent);
    return false;
}

bool QuillbayBLMessageProcessor::relocateSyncFolders(const std::wstring& activeCloudId,
                                                     const std::wstring& newParent,
                                                     bool /*restore*/) {
    hostLog(kLogWarning, kComponent, L"", L"Sync folders of cloudId %ls not moved to %ls",
            activeCloudId, newParent);
    return false;
}

void QuillbayBLMessageProcessor::showFolderMoveAlert() {}

void QuillbayBLMessageProcessor::hideFolderMoveAlert() {}
