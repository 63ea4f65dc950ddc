// The folder manager's view of the panel processor.

#include "applet/AnalyticsEventData.h"
#include "applet/Logging.h"
#include "data/FolderManager.h"
#include "handlers/TqePrivate.h"
#include "panel/QuillbayBLMessageProcessor.h"

namespace {

class ProcessorFolderPanel final : public FolderManager::Panel {
  public:
    std::wstring activeCloudId() override {
        QuillbayBLMessageProcessor* p = QuillbayBLMessageProcessor::GetInstance();
        return p != nullptr ? p->tqePrivate.getActiveCloudId(false) : std::wstring();
    }

    void sendAnalyticsEvent(const AnalyticsEventData& event) override {
        if (QuillbayBLMessageProcessor* p = QuillbayBLMessageProcessor::GetInstance()) {
            p->SendAnalyticsEvent(event);
        }
    }

    void onFolderMoveFailed(FolderManager& manager, const std::wstring& cloudId) override {
        // The move-failure dialog belongs to the folder-move handlers; until
        // they are in place the failure is logged and the set emptied.
        for (const std::wstring& failed : manager.takeFailedMoveCloudIds()) {
            hostLog(kLogError, L"FolderManager", L"",
                    L"Sync folder of cloud %ls could not be moved (%ls)", failed, cloudId);
        }
    }

    void showCleanUpFailedDialogAfterMove(const std::wstring& oldPath) override {
        if (QuillbayBLMessageProcessor* p = QuillbayBLMessageProcessor::GetInstance())
            p->showCleanUpFailedDialogAfterMove(oldPath);
    }

    void setCachedSyncFolderPath(const std::wstring& cloudId, const std::wstring& path) override {
        QuillbayBLMessageProcessor* p = QuillbayBLMessageProcessor::GetInstance();
        if (p == nullptr) return;
        std::lock_guard guard(p->stateLock);
        p->preferences.syncPreferences[cloudId].folderPath = path;
    }
};

}  // namespace

FolderManager::Panel& FolderManager::processorPanel() {
    static ProcessorFolderPanel panel;
    return panel;
}
