// The folder manager's view of the panel processor.

#include <mutex>

#include "applet/AnalyticsEventData.h"
#include "panel/ProcessorPanels.h"
#include "panel/QuillbayBLMessageProcessor.h"

std::wstring ProcessorFolderPanel::activeCloudId() { return p.tqePrivate.getActiveCloudId(false); }

void ProcessorFolderPanel::sendAnalyticsEvent(const AnalyticsEventData& event) {
    p.SendAnalyticsEvent(event);
}

void ProcessorFolderPanel::onFolderMoveFailed(FolderManager& /*manager*/,
                                              const std::wstring& cloudId) {
    // The processor's own manager is the one that moves folders.
    p.onFolderMoveFailed(cloudId);
}

void ProcessorFolderPanel::showCleanUpFailedDialogAfterMove(const std::wstring& oldPath) {
    p.showCleanUpFailedDialogAfterMove(oldPath);
}

void ProcessorFolderPanel::setCachedSyncFolderPath(const std::wstring& cloudId,
                                                   const std::wstring& path) {
    PanelStateGuard guard(p);
    p.preferences.syncPreferences[cloudId].folderPath = path;
}
