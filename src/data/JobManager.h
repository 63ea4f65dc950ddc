#pragma once

// The panel's sync jobs as the sync engine (BRDL) sees them: every request
// about a cloud's job ("sync.in.request.job.*"), the preparation of the
// job's local folder, and the folder choices of the sync error dialogs. The
// engine's answers arrive later as messages of their own; nothing here waits
// for them.
//
// Threads: any thread may call any operation, several at once. A request is
// built and sent on the calling thread, which it may first block for up to
// kReadyWaitRounds * kReadyWaitMs while the engine is not ready; no lock of
// the manager is held while it waits, sends or calls the panel. The panel's
// calls take the processor's locks and send to the host, so a caller holds
// none of the processor's locks.
//
// Failure: nothing throws. A request goes out asynchronously and whatever
// becomes of it is the engine's answer to tell; one made before the
// command-centre client is set is logged and dropped.

#include <atomic>
#include <mutex>
#include <string>

#include "data/TqeCloudInfo.h"
#include "data/UserProfile.h"
#include "platform/ThreadSafety.h"

class CmdCtrClient;
class FileSyncDataManager;
class FolderManager;
class PayloadDocument;

class JobManager {
  public:
    // What the manager needs of the panel around it. The processor provides
    // the real one; tests put a recorder in its place. Called on the thread
    // of the manager's operation.
    class Panel {
      public:
        virtual ~Panel() = default;
        // The sync engine granted auth and takes job requests.
        virtual bool isSyncEngineReady() = 0;
        // The cloud's record in the private-cloud manager (empty when unknown).
        virtual TqeCloudInfo cloudInfo(const std::wstring& cloudId) = 0;
        // Makes sure the cloud's sync folder exists and gives its path.
        virtual bool ensureSyncFolder(FolderManager* folderManager, const std::wstring& cloudId,
                                      std::wstring& path) = 0;
        // The sync-folder path cached with the cloud's sync preference.
        virtual std::wstring cachedSyncFolderPath(const std::wstring& cloudId) = 0;
        // The cloud's sync preference ("on", "paused", "off").
        virtual std::wstring syncPreference(const std::wstring& cloudId) = 0;
        virtual void showFolderCreationFailedDialog(const std::wstring& cloudId,
                                                    const std::wstring& reason,
                                                    const std::wstring& name,
                                                    const std::wstring& location) = 0;
        virtual void showFolderRestoreFailedDialog(const std::wstring& cloudId,
                                                   const std::wstring& reason,
                                                   const std::wstring& name,
                                                   const std::wstring& location) = 0;
        // Creates (or resumes or pauses) the cloud's job.
        virtual bool createOrResumeJobForCloud(const std::wstring& cloudId, bool run,
                                               const std::wstring& requestId) = 0;
        // Puts the sync folders back under the user's profile folder after a
        // failed move; true when they were restored.
        virtual bool restoreFoldersAfterMoveError(const std::wstring& cloudId) = 0;
    };

    static constexpr const wchar_t* kCreate = L"sync.in.request.job.create";
    static constexpr const wchar_t* kDestroy = L"sync.in.request.job.destroy";
    static constexpr const wchar_t* kEnable = L"sync.in.request.job.enable";
    static constexpr const wchar_t* kDisable = L"sync.in.request.job.disable";
    static constexpr const wchar_t* kRestart = L"sync.in.request.job.restart";
    static constexpr const wchar_t* kGetQuota = L"sync.in.request.job.getquota";
    static constexpr const wchar_t* kGetStatus = L"sync.in.request.job.getstatus";
    static constexpr const wchar_t* kGetUrl = L"sync.in.request.job.geturl";
    static constexpr const wchar_t* kGetPath = L"sync.in.request.job.getpath";

    // How often and how long a request waits for the sync engine to be ready
    // before it is sent all the same. Once one wait has run out, later
    // requests go at once until resetReadyWait(): a handler that sends
    // several requests holds the host's thread for one bound, not for each.
    static constexpr int kReadyWaitRounds = 10;
    static constexpr int kReadyWaitMs = 1000;

    // The panel outlives the manager.
    explicit JobManager(Panel& panel);
    ~JobManager();
    JobManager(const JobManager&) = delete;
    JobManager& operator=(const JobManager&) = delete;

    // The job's name, sent as the element "job" ("files" until set).
    void setJobName(const std::wstring& name);
    std::wstring jobName();
    // The signed-in user; its id is sent as "userid" (empty before sign-in).
    void setUserProfile(const UserProfile& profile);
    UserProfile userProfile();
    // Not owned. Without a client a request is logged and dropped.
    void setCommandCentreClient(const CmdCtrClient* client);
    // Not owned; kept for the panel, the requests do not use it.
    void setDataManager(FileSyncDataManager* dataManager);
    // The engine was launched or granted auth: requests wait for its
    // readiness again.
    void resetReadyWait();

    // The requests, each about the cloud's job and named by requestId.
    //
    // True once the request went out (or was dropped for want of a client).
    // False, with nothing sent, when the local folder could not be made (the
    // folder-creation-failed dialog was shown).
    bool createJob(const std::wstring& cloudId, const std::wstring& requestId,
                   FolderManager* folderManager, const std::wstring& syncUrl,
                   const std::wstring& viewUrl, const std::wstring& persistencePolicy);
    void destroyJob(const std::wstring& cloudId, const std::wstring& requestId);
    void enableJob(const std::wstring& cloudId, const std::wstring& requestId);
    void disableJob(const std::wstring& cloudId, const std::wstring& requestId);
    void getJobQuota(const std::wstring& cloudId, const std::wstring& requestId);
    void getJobStatus(const std::wstring& cloudId, const std::wstring& requestId);
    // As createJob, but no dialog is shown when the folder cannot be made.
    bool restartJob(const std::wstring& cloudId, const std::wstring& requestId,
                    FolderManager* folderManager, const std::wstring& action);
    // path is left out for the action "viewarchive".
    void getJobUrl(const std::wstring& cloudId, const std::wstring& requestId,
                   const std::wstring& action, const std::wstring& path);
    // url is sent URL-encoded.
    void getJobPath(const std::wstring& cloudId, const std::wstring& requestId,
                    const std::wstring& url);

    // True, with its path in localPath, when the cloud's sync folder exists
    // (or was made); otherwise false and, with showDialog, the
    // folder-creation-failed dialog is shown.
    bool prepareLocalFolder(const std::wstring& cloudId, std::wstring& localPath,
                            FolderManager* folderManager, bool showDialog);
    // Carries out the user's answer to a folder dialog (a retry or a
    // restore); an answer it does not know does nothing. Always true: what
    // fails shows a dialog of its own.
    bool handleSyncErrorDialogAction(const std::wstring& cloudId, const std::wstring& reason,
                                     const std::wstring& dialogType, const std::wstring& action,
                                     FolderManager* folderManager, const std::wstring& folderName,
                                     const std::wstring& folderLocation);
    // "restore" after a missing folder restarts the job with "restorefiles";
    // after a failed folder creation, puts the moved folders back. When that
    // fails, the folder-restore-failed dialog is shown; other answers do
    // nothing.
    void restoreJobFolder(const std::wstring& cloudId, const std::wstring& dialogType,
                          const std::wstring& action, FolderManager* folderManager,
                          const std::wstring& folderName, const std::wstring& folderLocation);

    // The user and the job every request names.
    struct RequestHeader {
        std::wstring userId;
        std::wstring job;
    };

  private:
    RequestHeader requestHeader();
    void appendCloudParameters(PayloadDocument& document, const std::wstring& cloudId);
    // Waits for the engine to be ready, logs and sends the request's text;
    // "what" names the request in the log line ("destroying job", ...).
    void sendRequest(const std::wstring& xml, const std::wstring& cloudId, const std::wstring& type,
                     const wchar_t* what, int logLevel);
    void sendSimpleRequest(const std::wstring& cloudId, const std::wstring& requestId,
                           const std::wstring& type, const wchar_t* what);
    void waitForSyncEngine();

    Panel* const panel_;
    // Guards the job name and the profile: sign-in replaces the profile while
    // requests are built on other threads.
    platform::Mutex mutex_;
    std::wstring jobName_ GUARDED_BY(mutex_) = L"files";
    UserProfile userProfile_ GUARDED_BY(mutex_);
    std::atomic<const CmdCtrClient*> cmdCtrClient_{nullptr};
    std::atomic<FileSyncDataManager*> dataManager_{nullptr};
    // A wait for readiness ran out since the engine was last launched or
    // granted auth.
    std::atomic<bool> readyWaitRanOut_{false};
};
