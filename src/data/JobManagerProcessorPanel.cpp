// The job manager's view of the panel processor.

#include "data/JobManager.h"
#include "panel/QuillbayBLMessageProcessor.h"

namespace {

class ProcessorJobPanel final : public JobManager::Panel {
  public:
    bool isSyncEngineReady() override {
        QuillbayBLMessageProcessor* p = QuillbayBLMessageProcessor::GetInstance();
        return p != nullptr && p->isBrindleReady;
    }

    TqeCloudInfo cloudInfo(const std::wstring& cloudId) override {
        QuillbayBLMessageProcessor* p = QuillbayBLMessageProcessor::GetInstance();
        return p != nullptr ? p->tqePrivate.getCloudInfo(cloudId) : TqeCloudInfo{};
    }

    bool ensureSyncFolder(FolderManager* folderManager, const std::wstring& cloudId,
                          std::wstring& path) override {
        QuillbayBLMessageProcessor* p = QuillbayBLMessageProcessor::GetInstance();
        return p != nullptr && p->ensureJobSyncFolder(folderManager, cloudId, path);
    }

    std::wstring cachedSyncFolderPath(const std::wstring& cloudId) override {
        QuillbayBLMessageProcessor* p = QuillbayBLMessageProcessor::GetInstance();
        if (p == nullptr) return std::wstring();
        std::lock_guard guard(p->stateLock);
        auto it = p->preferences.syncPreferences.find(cloudId);
        return it != p->preferences.syncPreferences.end() ? it->second.folderPath : std::wstring();
    }

    std::wstring syncPreference(const std::wstring& cloudId) override {
        QuillbayBLMessageProcessor* p = QuillbayBLMessageProcessor::GetInstance();
        return p != nullptr ? p->cloudSyncPreference(cloudId) : std::wstring(L"off");
    }

    void showFolderCreationFailedDialog(const std::wstring& cloudId, const std::wstring& reason,
                                        const std::wstring& name,
                                        const std::wstring& location) override {
        if (QuillbayBLMessageProcessor* p = QuillbayBLMessageProcessor::GetInstance())
            p->ShowFolderCreationFailedDialog(cloudId, reason, name, location);
    }

    void showFolderRestoreFailedDialog(const std::wstring& cloudId, const std::wstring& reason,
                                       const std::wstring& name,
                                       const std::wstring& location) override {
        if (QuillbayBLMessageProcessor* p = QuillbayBLMessageProcessor::GetInstance())
            p->ShowFolderRestoreFailedDialog(cloudId, reason, name, location);
    }

    bool createOrResumeJobForCloud(const std::wstring& cloudId, bool run,
                                   const std::wstring& requestId) override {
        QuillbayBLMessageProcessor* p = QuillbayBLMessageProcessor::GetInstance();
        return p != nullptr && p->CreateOrResumeJobForCloud(cloudId, run, requestId);
    }

    bool restoreFoldersAfterMoveError(const std::wstring& cloudId) override {
        QuillbayBLMessageProcessor* p = QuillbayBLMessageProcessor::GetInstance();
        return p != nullptr && p->restoreJobFoldersAfterMoveError(cloudId);
    }
};

}  // namespace

JobManager::Panel& JobManager::processorPanel() {
    static ProcessorJobPanel panel;
    return panel;
}
