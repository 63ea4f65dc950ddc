/*
 * Lets the folder manager, the job manager and TqePrivate call back into the processor through the
 * Panel interface nested in each, so that they need not know the processor's type. Each adapter
 * holds only a reference to the processor that contains it. The processor declares the adapters
 * before the managers, so they are constructed first and destroyed last, and a manager's reference
 * to its adapter stays valid for the manager's whole life.
 */
#pragma once

// What the managers see of the panel processor: one adapter per manager,
// each a member of the processor and handed to its manager at construction.

#include <string>

#include "data/FolderManager.h"
#include "data/JobManager.h"
#include "panel/TqePrivate.h"

// A forward declaration is enough for the references below, and an include would be circular: the
// processor's header needs these classes complete to hold them as members.
class QuillbayBLMessageProcessor;

class ProcessorFolderPanel final : public FolderManager::Panel {
  public:
    // Runs while the processor is still being constructed, so it may only bind the reference;
    // members declared after the adapter do not exist yet.
    explicit ProcessorFolderPanel(QuillbayBLMessageProcessor& processor) : p(processor) {}

    std::wstring activeCloudId() override;
    void sendAnalyticsEvent(const AnalyticsEventData& event) override;
    void onFolderMoveFailed(FolderManager& manager, const std::wstring& cloudId) override;
    void showCleanUpFailedDialogAfterMove(const std::wstring& oldPath) override;
    void setCachedSyncFolderPath(const std::wstring& cloudId, const std::wstring& path) override;

  private:
    QuillbayBLMessageProcessor& p;
};

// The module's lock order makes the job manager's mutex a leaf, so the manager has to let it go
// before calling a method here that takes stateLock.
class ProcessorJobPanel final : public JobManager::Panel {
  public:
    explicit ProcessorJobPanel(QuillbayBLMessageProcessor& processor) : p(processor) {}

    bool isSyncEngineReady() override;
    TqeCloudInfo cloudInfo(const std::wstring& cloudId) override;
    bool ensureSyncFolder(FolderManager* folderManager, const std::wstring& cloudId,
                          std::wstring& path) override;
    // Returned by value, so the manager keeps no reference to a string that another thread may
    // change.
    std::wstring cachedSyncFolderPath(const std::wstring& cloudId) override;
    std::wstring syncPreference(const std::wstring& cloudId) override;
    void showFolderCreationFailedDialog(const std::wstring& cloudId, const std::wstring& reason,
                                        const std::wstring& name,
                                        const std::wstring& location) override;
    void showFolderRestoreFailedDialog(const std::wstring& cloudId, const std::wstring& reason,
                                       const std::wstring& name,
                                       const std::wstring& location) override;
    bool createOrResumeJobForCloud(const std::wstring& cloudId, bool run,
                                   const std::wstring& requestId) override;
    bool restoreFoldersAfterMoveError(const std::wstring& cloudId) override;

  private:
    QuillbayBLMessageProcessor& p;
};

class ProcessorTqePanel final : public TqePrivate::Panel {
  public:
    explicit ProcessorTqePanel(QuillbayBLMessageProcessor& processor) : p(processor) {}

    Flags flags() override;
    bool sendToUI(const std::wstring& name, const std::wstring& payload, bool async) override;
    void sendToContainer(const std::wstring& name, const std::wstring& payload,
                         const std::wstring& targetVersion) override;
    std::wstring appletVersion() override;
    void broadcast(const std::wstring& name, const std::wstring& payload) override;
    void sendToApplet(const std::wstring& name, const std::wstring& payload,
                      const std::wstring& targetId, const std::wstring& targetVersion) override;
    // TqePrivate's lock ranks above stateLock and may span the first preference read, so this call
    // can arrive with that lock held. It may take stateLock then, but not noNetworkFailureLock or
    // updateQuotaStringLock, which rank higher.
    std::wstring getPreference(const std::wstring& appId, const std::wstring& key,
                               const std::wstring& defaultValue, bool global) override;
    void setPreference(const std::wstring& appId, const std::wstring& key,
                       const std::wstring& value) override;
    std::wstring localizedText(const std::wstring& key) override;
    void showTrayNotification(TrayNotificationData& data) override;
    void sendAnalyticsEvent(const AnalyticsEventData& event) override;

  private:
    QuillbayBLMessageProcessor& p;
};
