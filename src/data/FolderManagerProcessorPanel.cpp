// The folder manager's view of the panel processor.

#include "applet/AnalyticsEventData.h"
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

    void onFolderMoveFailed(FolderManager& /*manager*/, const std::wstring& cloudId) override {
        // The processor's own manager is the one that moves folders.
        if (QuillbayBLMessageProcessor* p = QuillbayBLMessageProcessor::GetInstance())
            p->onFolderMoveFailed(cloudId);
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
