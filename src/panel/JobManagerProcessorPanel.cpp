// The job manager's view of the panel processor.

#include <mutex>

#include "panel/ProcessorPanels.h"
#include "panel/QuillbayBLMessageProcessor.h"

bool ProcessorJobPanel::isSyncEngineReady() { return p.isBrindleReady; }

TqeCloudInfo ProcessorJobPanel::cloudInfo(const std::wstring& cloudId) {
    return p.tqePrivate.getCloudInfo(cloudId);
}

bool ProcessorJobPanel::ensureSyncFolder(FolderManager* folderManager, const std::wstring& cloudId,
                                         std::wstring& path) {
    return p.ensureJobSyncFolder(folderManager, cloudId, path);
}

std::wstring ProcessorJobPanel::cachedSyncFolderPath(const std::wstring& cloudId) {
    PanelStateGuard guard(p);
    auto it = p.preferences.syncPreferences.find(cloudId);
    return it != p.preferences.syncPreferences.end() ? it->second.folderPath : std::wstring();
}

std::wstring ProcessorJobPanel::syncPreference(const std::wstring& cloudId) {
    return p.cloudSyncPreference(cloudId);
}

void ProcessorJobPanel::showFolderCreationFailedDialog(const std::wstring& cloudId,
                                                       const std::wstring& reason,
                                                       const std::wstring& name,
                                                       const std::wstring& location) {
    p.ShowFolderCreationFailedDialog(cloudId, reason, name, location);
}

void ProcessorJobPanel::showFolderRestoreFailedDialog(const std::wstring& cloudId,
                                                      const std::wstring& reason,
                                                      const std::wstring& name,
                                                      const std::wstring& location) {
    p.ShowFolderRestoreFailedDialog(cloudId, reason, name, location);
}

bool ProcessorJobPanel::createOrResumeJobForCloud(const std::wstring& cloudId, bool run,
                                                  const std::wstring& requestId) {
    return p.CreateOrResumeJobForCloud(cloudId, run, requestId);
}

bool ProcessorJobPanel::restoreFoldersAfterMoveError(const std::wstring& cloudId) {
    return p.restoreJobFoldersAfterMoveError(cloudId);
}
