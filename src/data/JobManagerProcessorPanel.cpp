// The job manager's view of the panel processor.

#include "applet/Logging.h"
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

    bool ensureSyncFolder(FolderManager*, const std::wstring&, std::wstring&) override {
        // The folder manager joins the processor with the sync-folder lifecycle.
        return false;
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
        if (p == nullptr) return L"off";
        std::lock_guard guard(p->stateLock);
        auto it = p->preferences.syncPreferences.find(cloudId);
        return it != p->preferences.syncPreferences.end() ? it->second.preference : L"off";
    }

    // The sync error dialogs are not part of the panel yet; the job manager
    // has logged the failure.
    void showFolderCreationFailedDialog(const std::wstring&, const std::wstring&,
                                        const std::wstring&, const std::wstring&) override {}
    void showFolderRestoreFailedDialog(const std::wstring&, const std::wstring&,
                                       const std::wstring&, const std::wstring&) override {}

    // Joins with the processor's job control.
    bool createOrResumeJobForCloud(const std::wstring&, bool, const std::wstring&) override {
        return false;
    }

    // Joins with the folder moves.
    bool restoreFoldersAfterMoveError(const std::wstring&) override { return false; }
};

}  // namespace

JobManager::Panel& JobManager::processorPanel() {
    static ProcessorJobPanel panel;
    return panel;
}
