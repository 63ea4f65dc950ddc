#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "applet/AnalyticsEventData.h"
#include "applet/ProcessMessageManager.h"
#include "data/FolderManager.h"
#include "data/JobManager.h"
#include "data/UserProfile.h"
#include "panel/InstalledSyncPackage.h"
#include "panel/PanelPreferences.h"
#include "panel/PendingJobDestroys.h"
#include "panel/PendingSyncStatusRequests.h"
#include "panel/ProcessorPanels.h"
#include "panel/SignInSession.h"
#include "panel/SyncErrorDialogTracker.h"
#include "panel/SyncStateModel.h"
#include "panel/SyncStatusQueue.h"
#include "panel/SyncStatusReport.h"
#include "panel/TqePrivate.h"
#include "panel/TransferRatePreferences.h"
#include "panel/ViewPublisher.h"
#include "platform/Clock.h"
#include "platform/ThreadSafety.h"
#include "utils/NamedLock.h"
#include "utils/QUIBEvents.h"

class CmdCtrClient;
class ContainerClient;
class FileSyncDataManager;
class K4ConfigClient;
class XMLParser;
class XmlNode;
struct TrayNotificationData;

// One local file operation reported by the sync engine.
struct LocalFileOperation {
    std::int32_t type = 0;  // a value of fileEventTypes
    std::wstring path;
    bool isFolder = false;
};

// The panel's processor and the owner of all panel state; one instance for
// each session, from initialize to finalize.
//
// Threads: the host calls in on several threads at once.
// - Every flag is atomic: one thread polls while another sets it.
// - Containers and strings (the per-cloud maps above all) are touched only
//   under stateLock, in short scopes that never span a host send, a sleep or
//   a wait; loops that send iterate over a copy. The exceptions are the
//   fields that a NamedLock below names as its own. GUARDED_BY says which.
//   stateLock is taken through PanelStateGuard, which also claims what it
//   guards inside syncState and preferences.
// - The components keep their own locks and state.
//
// Lock order of the whole module (a lock may be taken while holding one
// above it, never one below it). Only 1, 2, 3 and 5 are held across a host
// send, each because its scope is the operation it serialises:
//   1. noNetworkFailureLock   re-enabling the jobs after a network failure,
//      the enable requests included, so that two retries re-enable once
//   2. updateQuotaStringLock  the quota warning, its tray send included
//   3. TqePrivate's lock      the first preference read, a synchronous send
//   4. recentlyChangedFilesLock  taken before stateLock where the cloud
//      records' file lists change with the local operations
//   5. viewPublisher's turn   UpdateView from the view's snapshot to its
//      "UPDATE_VIEW" send, so that views reach the UI in the order their
//      states were reached
//   6. stateLock              only viewPublisher's record of the views sent
//      is taken under it
//   7. leaves, none taken while holding another: viewPublisher's record,
//      statusQueue's lock (Quillbay_Brindle), signInSession's lock, the three
//      sync error dialog locks in syncErrorDialogs (each kind's own, held
//      only while its flag is tested and set, never across the send),
//      pendingSyncStatusRequests' lock, transferRates' lock, the database
//      manager's dbLock, the job and folder managers' mutexes, the pending
//      job destroys' and the localised texts' locks, the configuration
//      client's lock, the base's relation lock, the handler tables' and the
//      processor registry's locks, the instance holder's lock, and the
//      platform's and utilities' own (clock, events, process scans).
// Within this class and its components clang checks the order (ACQUIRED_AFTER,
// in the thread-safety build); across objects ThreadSanitizer's lock-order
// check sees the nesting that the tests run. Re-entry into stateLock and the
// NamedLocks through called functions is allowed and not checked (see
// platform/ThreadSafety.h).
class QuillbayBLMessageProcessor : public ProcessMessageManager {
  public:
    // Makes the state only; nothing is sent before initialize.
    QuillbayBLMessageProcessor();
    // Lets the clients, the database and the configuration client go, in
    // that order. Only once no other thread is inside the processor.
    ~QuillbayBLMessageProcessor() override;

    // The library's processor; nullptr after finalize let it go, until the
    // next initialize. Any thread; the pointer is valid until finalize, and
    // for the length of a call of the exports that holds it (SharedInstance).
    static QuillbayBLMessageProcessor* GetInstance();
    // The same, held: it is destroyed only when the last holder lets go.
    static std::shared_ptr<QuillbayBLMessageProcessor> SharedInstance();
    // For initialize: the processor, a fresh one when finalize let the
    // previous one go, so that each initialize after a finalize starts as
    // the first did. The host's loading thread.
    static std::shared_ptr<QuillbayBLMessageProcessor> StartInstance();
    // For finalize: ends the panel's session by letting the processor go
    // (what the database holds stays in its file). The host's loading thread.
    static void EndInstance();
    // Replaces the instance with a fresh one, so each test starts from a new
    // processor. Not for use while other threads hold the old instance;
    // built into the test builds only.
    static void ResetInstanceForTesting();

    // Registers the handlers, makes the clients, registers with the command
    // centre and opens the database (a database that cannot be opened is
    // logged and the panel runs on without it). Returns 1, or 0 when the
    // base refuses. Called once, by the host's loading thread, before any
    // message; it sends synchronously.
    int initialize(const std::wstring& initXml, const HostContext* context) override;
    // Refuses the sync engine's messages from anyone but the sync engine
    // (false, answered with a failure), then routes as the base does. Any
    // thread; the handler runs on the caller's thread.
    bool dispatch(const std::wstring& messageName, const std::wstring& payload,
                  HandlerResult& result, const MessageRequest& request) override;

    // Adds a handler to the process-wide table, replacing one of the same
    // name. Called while initialising; a payload handler sees the payload
    // only, a request handler the whole request with its sender.

    template <typename Derived>
    static void RegisterPayloadHandler(const std::wstring& name,
                                       HandlerResult& (Derived::*handler)(HandlerResult&,
                                                                          const std::wstring&)) {
        storePayloadHandler(name, handler);
    }
    template <typename Derived>
    static void RegisterRequestHandler(const std::wstring& name,
                                       HandlerResult& (Derived::*handler)(HandlerResult&,
                                                                          const MessageRequest&)) {
        storeRequestHandler(name, handler);
    }

    // ---- Localisation (Localization.cpp) ----
    bool requestLocalizedStrings();
    std::wstring getLocalizedString(const std::wstring& key, const std::wstring& dictionaryPath);
    void initLocalization();
    void initPrefsLocalization();
    bool formatOneDecimal(std::wstring& out, double value);
    void formatByteSize(std::wstring& out, std::uint64_t bytes);
    // The applet's dictionary folder, named to the localisation service.
    std::wstring localizationDictionaryPath() const;

    // ---- Initialisation (PanelInitialization.cpp) ----
    void registerMessageHandlers();
    void checkIsQuillbayMaskedFromServiceConfig();

    // ======== The panel's state ========
    // Each component keeps its own lock; the containers and strings left
    // here are guarded by stateLock or by the NamedLock that names them.

    // Guards the containers and strings below (see the class comment); take
    // it with PanelStateGuard.
    mutable platform::ReentrantMutex stateLock ACQUIRED_AFTER(noNetworkFailureLock,
                                                              updateQuotaStringLock,
                                                              recentlyChangedFilesLock,
                                                              viewPublisher);

    // ---- Clients and managers (the managers' view of the processor before
    // ---- the managers) ----
    std::unique_ptr<ContainerClient> blContainerClient;
    std::unique_ptr<ContainerClient> nativeContainerClient;
    ProcessorJobPanel jobPanel{*this};
    ProcessorTqePanel tqePanel{*this};
    ProcessorFolderPanel folderPanel{*this};
    // The sync-job requester; it reaches the sync engine from initialize on.
    JobManager jobManager{jobPanel};
    // The private-cloud manager; it keeps its own lock.
    TqePrivate tqePrivate{tqePanel};
    std::unique_ptr<CmdCtrClient> trayClient;
    std::unique_ptr<FileSyncDataManager> dataManager;
    // The sync-folder lifecycle and, inside it, favourites and folder icons.
    FolderManager folderManager{folderPanel};
    std::unique_ptr<CmdCtrClient> cmdCtrClient;

    // ---- Components that own their state and lock ----
    // The sync engine's statuses waiting to be applied, and their drainer.
    SyncStatusQueue statusQueue;
    // The grant handled, "SignInComplete" arrived, the wait between them.
    SignInSession signInSession;
    // The sync error dialogs: shown flags, records and their locks.
    SyncErrorDialogTracker syncErrorDialogs;
    // The other panels' set-status requests waiting for the engine.
    PendingSyncStatusRequests pendingSyncStatusRequests;
    // Its records are guarded by stateLock (the model cannot name the lock);
    // its name tables and texts are safe from any thread.
    SyncStateModel syncState;
    // Its map and speeds are guarded by stateLock; its flags are atomic and
    // its texts keep a lock of their own.
    PanelPreferences preferences;

    // ---- The user and the session ----
    std::atomic<bool> isSignedIn{false};
    std::atomic<bool> canStartJobs{true};
    std::atomic<bool> isShuttingDown{false};
    std::atomic<bool> isGlobalErrorScreenShown{false};
    UserProfile userProfile GUARDED_BY(stateLock);
    std::wstring bucketId GUARDED_BY(stateLock);
    // Feature flags of the user context and the service configuration.
    std::atomic<bool> isPolicyServiceEnabled{false};
    std::atomic<bool> isQuillbayEnabled{true};
    std::atomic<bool> isQuillbayHidden{false};
    std::atomic<bool> canSelfUpdate{true};
    std::atomic<bool> isTQEPEnabled{false};
    std::atomic<bool> isQuillbayMaskedViaServiceConfig{false};

    // ---- The panel UI session ----
    std::atomic<bool> isUIInitialized{false};
    std::atomic<bool> isUIRelaunch{false};
    std::atomic<bool> isPanelVisible{false};
    std::atomic<bool> isPanelHidden{false};
    std::atomic<bool> isProgressStatusBarShown{false};
    std::atomic<bool> isWaitingForUpdateActiveCloudCompleted{false};
    std::set<std::wstring> uiInstanceIds GUARDED_BY(stateLock);

    // ---- The sync engine ----
    std::atomic<bool> isBrindleRunning{false};
    std::atomic<bool> isBrindleReady{false};
    std::atomic<bool> isSelfUpdatePending{false};
    std::wstring observerId GUARDED_BY(stateLock);

    // ---- The clouds' jobs and item errors ----
    std::map<std::wstring, std::wstring> jobStates GUARDED_BY(stateLock);
    std::map<std::wstring, bool> syncToggleInFlight GUARDED_BY(stateLock);
    std::map<std::wstring, bool> resumeAfterJobCreation GUARDED_BY(stateLock);
    std::map<std::wstring, bool> openFolderOnEnable GUARDED_BY(stateLock);
    // Reason ("connectivity", "unauthorized", "generic") to cloud ids.
    std::map<std::wstring, std::set<std::wstring>> disabledJobsByReason GUARDED_BY(stateLock);
    // Each item error is the serialised XML of one error element.
    std::map<std::wstring, std::list<std::wstring>> itemErrorsByCloud GUARDED_BY(stateLock);

    // ---- Network loss ----
    NamedLock noNetworkFailureLock{L"WEXO.FILES.BL.NoNetworkFailure.LOCK.ID"};
    std::atomic<bool> isReenablingConnectivityJobs{false};
    std::atomic<bool> isNoNetworkAlertShown{false};
    std::atomic<bool> notifyConnectivityStop{false};

    // ---- Alerts shown once, and the quota's text ----
    NamedLock updateQuotaStringLock ACQUIRED_AFTER(noNetworkFailureLock){
        L"WEXO.FILES.BL.UpdateQuotaString.LOCK.ID"};
    std::atomic<bool> quotaLimitedAlertShown{false};
    std::atomic<bool> localSpaceLimitedAlertShown{false};
    std::atomic<bool> nearQuotaNotificationShown{false};
    std::atomic<bool> isPinErrorShown{false};

    // ---- Local file operations ----
    std::map<std::wstring, std::int32_t> fileEventTypes;
    // Guards recentlyChangedFiles, idleCompleteByCloud and the changed and
    // deleted file lists of the cloud records.
    NamedLock recentlyChangedFilesLock ACQUIRED_AFTER(noNetworkFailureLock, updateQuotaStringLock){
        L"WEXO.FILES.BL.RecentlyChangedFiles.LOCK.ID"};
    // In arrival order.
    std::map<std::wstring, std::list<LocalFileOperation>> recentlyChangedFiles
        GUARDED_BY(recentlyChangedFilesLock);
    std::map<std::wstring, bool> idleCompleteByCloud GUARDED_BY(recentlyChangedFilesLock);

    // ---- The view the UI was sent ----
    // What the UI was last sent of each cloud's view, and the sending of the
    // next one; its turn spans the send to the UI.
    ViewPublisher viewPublisher;

    // ---- The sync package's install workflow ----
    std::atomic<std::int32_t> deploymentState{7};  // no workflow
    // Filled by initialize, read-only afterwards.
    std::map<std::wstring, std::int32_t> deploymentStateValues;
    std::wstring installUpdateScreenDocument GUARDED_BY(stateLock);
    // ======== end of the panel's state ========

    // ---- File events (FileEventHandlers.cpp) ----
    HandlerResult& FileEventFromSyncCore(HandlerResult& result, const std::wstring& payload);
    // One tray notification that sums up the local operations of a span.
    void showFileOperationTrayNotification(const std::wstring& cloudId,
                                           std::list<LocalFileOperation> operations);

    // ---- Requests of other panels (PanelApi.cpp, PanelApiBroadcasts.cpp) ----
    HandlerResult& HandleSetFilesSyncStatusRequest(HandlerResult& result,
                                                   const MessageRequest& request);
    HandlerResult& HandleGetFilesSyncStatusRequest(HandlerResult& result,
                                                   const MessageRequest& request);
    HandlerResult& HandleGetCloudsListRequest(HandlerResult& result, const MessageRequest& request);
    HandlerResult& GetActiveCloudRequest(HandlerResult& result, const MessageRequest& request);
    HandlerResult& ChangeActiveCloudRequest(HandlerResult& result, const MessageRequest& request);
    // Signed in, the engine running, no self-update pending; otherwise the
    // error that a response carries.
    bool CheckOperational(std::wstring& errorId, std::wstring& errorText);
    // False, with xml empty, when the document could not be built.
    static bool BuildRequestResponse(std::wstring& xml, bool success, const std::wstring& requestId,
                                     const std::wstring& sync, const std::wstring& cloudId,
                                     const std::wstring& errorId, const std::wstring& errorText);
    void BuildCloudsListXml(XMLParser& document, const XmlNode& parent);
    // False, with nothing sent, when the panel is not operational.
    bool BroadcastUpdateCloudsList();
    // Answers the waiting requests of one cloud for a requested state once
    // the engine answered; failed: the engine refused.
    void CompleteSetFilesSyncStatusRequest(const std::wstring& cloudId, std::int32_t state,
                                           bool failed);
    // Answers every waiting request with a failure (the user left).
    void FailPendingSetSyncStatusRequests(const std::wstring& errorId,
                                          const std::wstring& errorText);

    // ==== Sign-in, sign-out, user context, the sync engine's life, the
    // ==== observer and the analytics senders (SignInHandlers.cpp,
    // ==== UserContextHandlers.cpp, ShutdownHandlers.cpp,
    // ==== ObserverRegistration.cpp, AnalyticsSenders.cpp) ====

    // Both forms of the event, synchronously; the answers are not read.
    bool SendAnalyticsEvent(const AnalyticsEventData& event);
    // The ingest form of a bare parameter list, synchronously.
    bool SendIngestAnalyticsEvent(const AnalyticsParamList& params);
    // The event-service form, then the ingest form, sent synchronously or
    // asynchronously.
    void sendAnalyticsEventForms(const AnalyticsEventData& event, bool asynchronous);
    void sendAnalyticsDocument(const std::wstring& name, const std::wstring& document,
                               bool asynchronous);

    // Registers the panel's observer with the sync engine, unless one is
    // registered or its registration is on its way.
    void SendObserverCreate();
    static bool addObserveElement(const XmlNode& parent, const std::wstring& type,
                                  const std::wstring& attributeName,
                                  const std::wstring& attributeValue);
    // The engine's observer is gone (sign-out, engine restart): empties
    // observerId and allows a new registration.
    void forgetObserver();
    // Guarded by stateLock, with observerId.
    bool isObserverCreatePending GUARDED_BY(stateLock) = false;

    // The user context, sign-in and sign-out, shut-down, the UI's start and
    // quit, and the sync engine's life.
    HandlerResult& UserContextData(HandlerResult& result, const std::wstring& payload);
    HandlerResult& PanelsHUVData(HandlerResult& result, const std::wstring& payload);
    HandlerResult& AuthGrantResponseFromSyncCore(HandlerResult& result,
                                                 const std::wstring& payload);
    HandlerResult& AuthInvalidateResponseFromSyncCore(HandlerResult& result,
                                                      const std::wstring& payload);
    HandlerResult& PingResponseFromSyncCore(HandlerResult& result, const std::wstring& payload);
    HandlerResult& SignInComplete(HandlerResult& result, const std::wstring& payload);
    HandlerResult& SigningOut(HandlerResult& result, const MessageRequest& request);
    HandlerResult& SignedOut(HandlerResult& result, const MessageRequest& request);
    HandlerResult& ShuttingDown(HandlerResult& result, const MessageRequest& request);
    HandlerResult& OnUIQuit(HandlerResult& result, const MessageRequest& request);
    HandlerResult& HandleUIInit(HandlerResult& result, const MessageRequest& request);
    HandlerResult& BrindleLaunched(HandlerResult& result, const std::wstring& payload);
    HandlerResult& BrindleTerminated(HandlerResult& result, const std::wstring& payload);

    // Once per sign-in, when both the grant and "SignInComplete" are in.
    void performTaskAfterSignInComplete();
    // Every cloud gets an entry in each per-cloud map; existing ones stay.
    void InitCloudEntries();
    // Existing per-cloud entries go back to their defaults.
    void resetCloudMaps();
    void ReenableUnauthorizedJobs();
    void postUserContextData();
    void SendShowGlobalErrorScreen();
    // Reloads the cached sync preferences and the tray switch; true.
    bool isTrayNotificationEnabled();
    // Leaves the preference as it is unless the hub keeps global defaults.
    void readDefaultFileSyncPreference(std::wstring& preference);
    // The first sign-in of a user who used the sync engine's own setting.
    void migrateSyncPreference();
    // The preference for the active cloud (or, when it is not listed, the
    // smallest id) and "off" for every other cloud; nothing for no clouds.
    void writeMigratedSyncPreference(const std::vector<std::wstring>& cloudIds,
                                     const std::wstring& activeCloudId,
                                     const std::wstring& preference);
    void sendTabDisplayName(const std::wstring& messageName, const std::wstring& tabDisplayName);
    // Empties the status queue under its lock (the draining thread keeps
    // its flag).
    void clearStatusQueue();

    // False when the user signed out while this sign-in waited.
    bool waitForSignInComplete(std::uint64_t generation);
    bool signedOutWhileSigningIn();
    // Sign-out: a new generation, no grant handled, no event, not complete.
    void endSignInSession();
    // ==== end of sign-in ====

    // ---- Localisation cache: key to text ----
    std::map<std::wstring, std::wstring> localizedTextCache GUARDED_BY(stateLock);
    // Created on first use.
    std::unique_ptr<K4ConfigClient> hubConfigClient;

    // ==== Sync status, view state and view updates ====
    // (StateManager.cpp, ViewStateMachine.cpp, ViewUpdates.cpp,
    // SyncStatusHandlers.cpp, PanelVisibility.cpp, TrayNotifications.cpp,
    // NoNetworkAlert.cpp.) None of these is called with stateLock held.

    // Turns the sync engine's (major, minor) state pair for a cloud into the
    // cloud's BrindleState; true when it stored one.
    class StateManager {
      public:
        explicit StateManager(QuillbayBLMessageProcessor& owner) : owner_(owner) {}
        bool mapToBrindleState(const std::wstring& cloudId, std::uint32_t major,
                               std::int32_t minor);
        bool onIdleComplete(const std::wstring& cloudId, std::int32_t minor);
        bool mapErrorSubState(const std::wstring& cloudId, std::int32_t minor);

      private:
        bool store(const std::wstring& cloudId, BrindleState state);
        QuillbayBLMessageProcessor& owner_;
    };
    StateManager stateManager{*this};

    // Settles the cloud's view state and shows it outside the panel.
    void UpdateViewState(BrindleState state, const SyncStatusReport& status,
                         const std::wstring& cloudId);
    void UpdateViewState(BrindleState state, const std::wstring& statusXml,
                         const std::wstring& cloudId) {
        UpdateViewState(state, SyncStatusReport(statusXml), cloudId);
    }
    void UpdateQuotaString(const std::wstring& cloudId);
    // Empty cloud id: the active cloud.
    void UpdateView(const std::wstring& cloudId);
    void AddSpaceAttributes(XMLParser& document, const XmlNode& viewUpdate,
                            const std::wstring& cloudId);
    static std::wstring EscapeXmlAttribute(const std::wstring& text);

    HandlerResult& SyncStatusFromSyncCore(HandlerResult& result, const std::wstring& payload);
    HandlerResult& SyncStatusResponseFromSyncCore(HandlerResult& result,
                                                  const std::wstring& payload);
    HandlerResult& SyncProgressFromSyncCore(HandlerResult& result, const std::wstring& payload);
    HandlerResult& QuotaResponseFromSyncCore(HandlerResult& result, const std::wstring& payload);
    void ApplySyncStatus(const std::wstring& cloudId, std::uint32_t major, std::int32_t minor,
                         const std::wstring& payload);
    void ApplySyncStatus(const std::wstring& cloudId, std::uint32_t major, std::int32_t minor,
                         const SyncStatusReport& status);
    // The second half of ApplySyncStatus: the view derived from the state the
    // state manager stored for the cloud, then the view-state machine run.
    void ApplyStoredBrindleState(const std::wstring& cloudId, const SyncStatusReport& status);
    void File_Syncing_Status(const std::wstring& cloudId);
    bool refreshCloudInfo(bool withPreferences, const std::wstring& cloudId);
    bool requestQuotaForCloud(const std::wstring& cloudId);

    // Signed in, the engine running, no self-update pending, not masked and
    // the panel UI not hidden (the last asks the container).
    bool isPanelOperational();
    bool isPanelUIHidden();
    void SendPinStatus(bool showError);
    // True when the message went to the UI; before the UI's "Init" the
    // container is asked to launch it and the message is dropped.
    bool launchUIIfNotRunning(const std::wstring& name, const std::wstring& payload,
                              bool asynchronous);
    void BuildLaunchArguments(std::wstring& out);
    // The one gate of every tray notification of the panel.
    void showTrayNotification(TrayNotificationData& data);
    // True when the device was found offline and the alert shown.
    bool showNoNetworkAlert();
    // An error notification whose click opens the cloud's error details.
    void showErrorTrayNotification(const std::wstring& cloudId, const std::wstring& title);

  private:
    void drainStatusQueue();
    void applyQueuedStatus(const std::wstring& cloudId, const SyncStatusReport& status);
    // ==== end of sync status, view state and view updates ====

  public:
    // ==== Sync jobs: the engine's job answers, turning sync on and off, job
    // ==== control and cloud switching (JobResponseHandlers.cpp, SyncToggle.cpp,
    // ==== SyncJobControl.cpp, SyncJobSupport.cpp). None of these is called
    // ==== with stateLock held.

    // Job, observer and favourite answers of the sync engine.
    HandlerResult& JobCreationResponse(HandlerResult& result, const std::wstring& payload);
    HandlerResult& JobDestroyResponse(HandlerResult& result, const std::wstring& payload);
    HandlerResult& JobRestartResponse(HandlerResult& result, const std::wstring& payload);
    HandlerResult& EnableDisableSyncResponse(HandlerResult& result, const std::wstring& payload);
    HandlerResult& ObserverCreateResponseFromSyncCore(HandlerResult& result,
                                                      const std::wstring& payload);
    HandlerResult& CreateFavoriteResponseFromSyncCore(HandlerResult& result,
                                                      const std::wstring& payload);
    HandlerResult& DestroyFavoriteResponseFromSyncCore(HandlerResult& result,
                                                       const std::wstring& payload);
    void addDisabledReason(const std::wstring& reason, const std::wstring& cloudId);
    void removeDisabledReasons(const std::wstring& cloudId);

    // A trigger text ("Files", "Settings", a requesting panel...) marks a
    // user action: only then are the preference broadcast, the analytics
    // event and the view refresh done. None for the panel's own calls.
    using SyncTrigger = std::optional<std::wstring>;
    // False only when a folder move that had to come first failed.
    bool TurnSyncOnOrResume(bool resume, const SyncTrigger& trigger, const std::wstring& cloudId,
                            bool openFolder);
    bool TurnSyncOffOrPause(bool pause, const SyncTrigger& trigger, const std::wstring& cloudId,
                            bool forgetJob);

    // Job control and cloud switching.
    void StartSyncWorkflow();
    // True when a request was made or the job already exists.
    bool CreateOrResumeJobForCloud(const std::wstring& cloudId, bool run,
                                   const std::wstring& requestId);
    // True when at least one cloud had a job.
    bool TurnOffAllJobs(bool emptyJobStates);
    void RestartAllJobs();
    void ApplyStoredSyncPreference(const std::wstring& cloudId);
    void DestroyJobsOfAllClouds(const std::wstring& cloudId);
    bool SendObserverDestroy();
    HandlerResult& openFolderForCloudFromHomePanel(HandlerResult& result,
                                                   const std::wstring& payload);
    HandlerResult& UpdateCloudsInfo(HandlerResult& result, const std::wstring& payload);
    HandlerResult& NoNetworkRetry(HandlerResult& result, const std::wstring& payload);
    HandlerResult& NoNetworkRetryCancel(HandlerResult& result, const std::wstring& payload);

    // Sets isShuttingDown and ends the waits that must not outlive the hub
    // (the online poll). The shut-down handler calls it.
    void signalShutDown();

    // The job's state text; none when the panel knows no job for the cloud
    // (never creates an entry).
    std::optional<std::wstring> jobState(const std::wstring& cloudId);
    // Waits until canStartJobs is set and every destroy sent is answered, at
    // most rounds times 1000 ms; ends with the last answer.
    void waitForJobsToStop(int rounds);
    // Sends a destroy request, noting it as awaiting its answer.
    void sendJobDestroy(const std::wstring& cloudId, const std::wstring& requestId);
    // The cached sync preference; "off" for a cloud without one.
    std::wstring cloudSyncPreference(const std::wstring& cloudId);
    bool ensureJobSyncFolder(FolderManager* manager, const std::wstring& cloudId,
                             std::wstring& path);
    bool restoreJobFoldersAfterMoveError(const std::wstring& cloudId);
    void sendSyncActionEvent(const std::wstring& trigger, const wchar_t* action);
    void sendUpdateActiveCloudCompleted(const std::wstring& cloudName, const std::wstring& cloudId);
    // The user's cloud list holds the cloud (ids from other panels).
    bool isInCloudList(const std::wstring& cloudId);

    // How often a create answered "remote_path_conflict" was retried, for the
    // whole module; a successful create resets it.
    std::atomic<std::int32_t> createJobRetryCount{0};
    // Clouds whose job was destroyed while their jobStates entry was kept
    // (so that the jobs can be re-created in their state); a turn-on then
    // creates the job rather than enabling one that is gone. Guarded by
    // stateLock.
    std::set<std::wstring> destroyedJobs GUARDED_BY(stateLock);
    // The destroys sent and not answered yet, which waitForJobsToStop awaits.
    PendingJobDestroys jobDestroys;
    // Set with isShuttingDown; shared with the poll that waits on it.
    std::shared_ptr<platform::Event> shutDownEvent = std::make_shared<platform::Event>();
    // One online poll at a time.
    std::atomic<bool> isPollingForNetwork{false};

    // ==== The sync package's install and update workflow
    // ==== (SyncPackageWorkflow.cpp) ====

    // The screen the panel UI shows while the sync package is installed or
    // updated; empty texts leave their elements out.
    struct InstallUpdateScreen {
        std::wstring kind;  // "Waiting", "SelfUpdate", "AutoUpdate", "Progress" or "Error"
        std::wstring header;
        std::wstring description;
        std::wstring primaryText;
        std::wstring primaryHandler;
        std::wstring secondaryText;
        std::wstring secondaryHandler;
        bool showSpinner = false;
        bool showError = false;
        std::wstring hyperlink;
        std::wstring progress;
    };

    HandlerResult& InitSyncWorkflow(HandlerResult& result, const MessageRequest& request);
    HandlerResult& FinalizeSyncWorkflow(HandlerResult& result, const MessageRequest& request);
    HandlerResult& OnRetryUpdateButtonClick(HandlerResult& result, const std::wstring& payload);
    HandlerResult& OnLearnMoreLinkClick(HandlerResult& result, const std::wstring& payload);
    // Shows a restarted UI the workflow's screen and badge again.
    void updateNotificationIcon();
    void initInstallStateTable();
    // Builds the screen's document and keeps it in installUpdateScreenDocument.
    void storeInstallUpdateScreen(const InstallUpdateScreen& screen);
    void sendInstallUpdateScreen();
    // Sends to the panel UI only once it has started.
    void sendToUIIfInitialized(const std::wstring& name, const std::wstring& payload,
                               bool asynchronous);
    void requestPinStatus(const std::wstring& type, bool shouldShow);
    void showBadge(const std::wstring& type);
    void hideBadge();
    // Both forms of the event, asynchronously, the parameters in key order.
    void SendAnalyticsEventPair(const std::wstring& eventName,
                                const std::map<std::wstring, std::wstring>& params);
    // ==== end of the sync package's workflow ====

  private:
    bool createOrResumeJob(const std::wstring& cloudId, bool run, const std::wstring& requestId,
                           bool& createSent);
    // ==== end of sync jobs ====
  public:
    // ==== Preferences: the hub's stored preferences, the preference screens
    // ==== and their actions, the sync engine's transfer rates
    // ==== (StoredPreferences.cpp, PreferenceScreens.cpp,
    // ==== SyncEnginePreferences.cpp, PanelApiBroadcasts.cpp). None of these
    // ==== is called with stateLock held.

    // Stores a cloud's sync preference: the cache, the database and, for the
    // active cloud, the UI.
    void changeSyncPreference(const std::wstring& cloudId, const std::wstring& preference);
    // Tells the other panels that a cloud's sync setting changed.
    void BroadcastUpdatePreferences(const std::wstring& cloudId, const std::wstring& sync);
    // True when syncing must be shown as disabled in the preference screens.
    bool IsSyncDisabledForUser();

    // The installed sync package's build version, none when it is not known;
    // read from the product-installation database each time.
    std::function<std::optional<std::wstring>()> installedSyncBuildVersion =
        &installedSyncPackageBuildVersion;
    // "Tessaly Sync " and the build version; false, text untouched, without one.
    bool GetSyncVersionDisplayText(std::wstring& text);

    HandlerResult& HandleShowingPreferences(HandlerResult& result, const std::wstring& payload);
    HandlerResult& HandleCreatePrefsView(HandlerResult& result, const std::wstring& payload);
    HandlerResult& HandlePrefMessagesFromUI(HandlerResult& result, const std::wstring& payload);
    HandlerResult& TurnFileSyncOn(HandlerResult& result, const std::wstring& payload);
    HandlerResult& GetFileSyncPref(HandlerResult& result, const std::wstring& payload);

    // The transfer rates, to and from the sync engine.
    void requestBrindlePreferences();
    // False when the request could not be sent.
    bool updateBrindlePreferences();
    HandlerResult& PreferencesGetResponse(HandlerResult& result, const std::wstring& payload);
    HandlerResult& PreferencesUpdateResponse(HandlerResult& result, const std::wstring& payload);
    // Drops the updates the engine will never answer (it stopped, started
    // again, or the user left) and shows the confirmed rates again.
    void forgetUnansweredRateUpdates();

  private:
    // Shows these rates on the preference screens; true when they changed.
    bool showTransferRates(const TransferRates& rates);
    // The rates the engine holds as far as the panel knows, and the updates
    // it has not answered yet; it keeps its own lock.
    TransferRatePreferences transferRates;
    // ==== end of preferences ====

  public:
    // ==== The panel UI: its start, its actions and dialog replies, the error
    // ==== screens and the sync error dialogs (PanelUIInit.cpp, UIActions.cpp,
    // ==== SyncErrorDialogs.cpp, GlobalErrorScreen.cpp, PanelVisibility.cpp).
    // ==== None of these is called with stateLock held.

    // The INIT document with the panel's selection and every screen text;
    // sends nothing.
    void SendInitToUI(std::wstring& out);
    // Shows every recorded sync error dialog again; true when one was sent.
    bool ReshowSyncErrorDialog();
    // The global error screen again, when it is up; true when it was sent.
    bool ResendShowGlobalErrorScreen();

    HandlerResult& HandleMessagesFromUI(HandlerResult& result, const std::wstring& payload);
    HandlerResult& SyncErrorDialogResponseFromUI(HandlerResult& result,
                                                 const std::wstring& payload);
    HandlerResult& HandleErrorScreenReloadClick(HandlerResult& result, const std::wstring& payload);
    HandlerResult& ErrorCustomerSupportClicked(HandlerResult& result, const std::wstring& payload);
    HandlerResult& GlobalErrorRetryClicked(HandlerResult& result, const std::wstring& payload);
    HandlerResult& IsPrivateCloudAvailable(HandlerResult& result, const std::wstring& payload);
    // The "canSelfUpdate" message: "1" while canSelfUpdate is set, else "0".
    HandlerResult& CanSelfUpdateQuery(HandlerResult& result, const std::wstring& payload);
    void BuildTabLaunchData(std::wstring& out);

    // Each folder dialog is shown once per cloud until it is answered, and
    // recorded so that a restarted UI shows it again.
    void ShowFolderMissingDialog(const std::wstring& cloudId, const std::wstring& reason,
                                 const std::wstring& name, const std::wstring& location);
    void ShowFolderCreationFailedDialog(const std::wstring& cloudId, const std::wstring& reason,
                                        const std::wstring& name, const std::wstring& location);
    void ShowFolderRestoreFailedDialog(const std::wstring& cloudId, const std::wstring& reason,
                                       const std::wstring& name, const std::wstring& location);
    void showCleanUpFailedDialogAfterMove(const std::wstring& location);
    // The user answered a folder dialog raised by a failed move; true.
    bool HandleRestoreFailure(const std::wstring& cloudId, const std::wstring& action,
                              const std::wstring& errorType, const std::wstring& location,
                              const std::wstring& name);
    // Puts the sync folders back under the user's profile folder; true when
    // they were moved.
    bool handleRestoreOnMoveError(const std::wstring& cloudId, bool showAlert, bool restore);
    void sendChangeFolderLocationInPrefUI(const std::wstring& location);

    // Moving the sync folders (SyncFolderMoves.cpp).
    bool moveSyncFolder(const std::wstring& cloudId, const std::wstring& newParent);
    bool relocateSyncFolders(const std::wstring& activeCloudId, const std::wstring& newParent,
                             bool restore);
    void showFolderMoveAlert();
    void hideFolderMoveAlert();
    // Shows the failure of the last moves and empties the folder manager's
    // set of failed clouds. The dialog offers the attempted parent folder
    // when one is given, else the described cloud's recorded location.
    void onFolderMoveFailed(const std::wstring& cloudId, const std::wstring& attemptedParent = {});

    // Choosing a new sync-folder location (SyncFolderLocationChanges.cpp).
    HandlerResult& ShowFileOpenDialog_Response(HandlerResult& result, const std::wstring& payload);
    HandlerResult& MoveSyncFolderClicked(HandlerResult& result, const std::wstring& payload);
    HandlerResult& MoveSyncFolderClickedCancel(HandlerResult& result, const std::wstring& payload);
    HandlerResult& NetworkDriveErrorDialogClicked(HandlerResult& result,
                                                  const std::wstring& payload);
    HandlerResult& GetPreferencesMetadata(HandlerResult& result, const std::wstring& payload);
    void ShowChangeLocationDialog(const std::wstring& cloudId, const std::wstring& newPath);
    void ShowNetworkDriveErrorDialog(const std::wstring& cloudId);
    // Asks the native container for the folder picker; its answer comes as
    // "ShowFileOpenDialog_Response".
    void showFolderPicker(const std::wstring& cloudId);
    // The cloud and parent folder that the open confirmation dialog offers;
    // only its answer moves folders, and only there. Guarded by stateLock.
    struct PendingLocationChange {
        std::wstring cloudId;
        std::wstring path;
    };
    std::optional<PendingLocationChange> pendingLocationChange GUARDED_BY(stateLock);

    // Where the UI's links and buttons lead. The web site
    // (WebAndFolderHandlers.cpp): the sync engine is asked for the cloud's
    // address, and its answer opens it.
    void openCloudWebsite(const std::wstring& cloudId, const std::wstring& action);
    // The cloud's item errors as a list in the UI (SyncErrorCodes.cpp);
    // without any, a help page (or, offline, the no-network alert).
    void ShowSyncErrorDetails(const std::wstring& cloudId);
    // The web page for more storage (TrayAndStatusBarHandlers.cpp): the hub's
    // configured address, else the panel's own.
    void openUpgradeStorageURL();

    // What sets the three folder dialogs apart (SyncErrorDialogs.cpp).
    struct FolderDialogKind;

  private:
    void showFolderDialog(const FolderDialogKind& kind, const std::wstring& cloudId,
                          const std::wstring& reason, const std::wstring& name,
                          const std::wstring& location);
    // ==== end of the panel UI ====

  public:
    // ==== Web pages and folders (WebAndFolderHandlers.cpp) ====

    // Empty relative path: the cloud's sync folder and the open-folder
    // event. Otherwise the folder below the sync folder (never outside it).
    void OpenSyncFolder(const std::wstring& cloudId, const std::wstring& relativePath);
    // A page that needs no client or scope, through the container's jump
    // command.
    void launchJumpURL(const std::wstring& url);

    HandlerResult& GetUrlResponseFromSyncCore(HandlerResult& result, const std::wstring& payload);
    HandlerResult& GetPathResponse(HandlerResult& result, const std::wstring& payload);
    HandlerResult& MenuSelectedFromSyncCore(HandlerResult& result, const std::wstring& payload);
    HandlerResult& ErrorItemClicked(HandlerResult& result, const std::wstring& payload);
    HandlerResult& GetHelpClicked(HandlerResult& result, const std::wstring& payload);
    // ==== end of web pages and folders ====

    // ==== The sync engine's item errors (SyncErrorCodes.cpp) ====

    // The localised texts for an error's type and code; a text that the
    // matching rule does not name keeps the caller's value.
    void GetSyncErrorText(std::wstring type, std::wstring code, bool isFileLocal,
                          std::wstring& title, std::wstring& description, std::wstring& linkText);
    void showHelpForCloudWithoutItemErrors(const std::wstring& cloudId);

    // The container's no-network alert whose click sends onActionMessage,
    // and the offline notification icon (NoNetworkAlert.cpp).
    void showOfflineAlert(const wchar_t* onActionMessage);
    void showOfflineIcon();
    // Asks the hub whether the device is online; offline, shows the alert
    // and the icon. True when offline.
    bool alertWhenOffline(const wchar_t* onActionMessage);
    // ==== end of item errors ====

    // ==== The container's menus, view, tray and status bar
    // ==== (ContainerMenuHandlers.cpp, TrayAndStatusBarHandlers.cpp) ====
    HandlerResult& ShowView(HandlerResult& result, const std::wstring& payload);
    HandlerResult& GetMenuList(HandlerResult& result, const std::wstring& payload);
    HandlerResult& ContainerMenuItemClicked(HandlerResult& result, const std::wstring& payload);
    HandlerResult& CanOpenTQFFolder(HandlerResult& result, const MessageRequest& request);
    // "OpenTQFFolder" comes as a request, "OnOpenFolderButtonClick" with a
    // payload; neither is read.
    HandlerResult& OpenTQFFolder(HandlerResult& result, const MessageRequest& request);
    HandlerResult& OpenTQFFolder(HandlerResult& result, const std::wstring& payload);
    HandlerResult& TrayNotificationclicked(HandlerResult& result, const std::wstring& payload);
    HandlerResult& FilesGlobalErrorNotificationclicked(HandlerResult& result,
                                                       const std::wstring& payload);
    HandlerResult& TrayNotificationClickedForFileOperation(HandlerResult& result,
                                                           const std::wstring& payload);
    HandlerResult& StatusBarResumeSync(HandlerResult& result, const std::wstring& payload);
    HandlerResult& StatusBarPauseSync(HandlerResult& result, const std::wstring& payload);
    HandlerResult& NoInternetScrimClick(HandlerResult& result, const std::wstring& payload);
    HandlerResult& ShowProxyDialog(HandlerResult& result, const std::wstring& payload);
    // Makes hubConfigClient once, even for two threads asking together.
    std::once_flag hubConfigOnce;
    // ==== end of menus, view, tray and status bar ====
};

// Holds the processor's stateLock for its own lifetime. For the analysis it
// also claims the roles that stand for what stateLock guards inside member
// objects: the sync-state model's records and the cached preferences.
class SCOPED_CAPABILITY PanelStateGuard {
  public:
    // Inside the processor: PanelStateGuard lock(this). The analysis matches
    // the roles only when the guard names its processor as the code that
    // reads the state does: through this, or through the same reference.
    explicit PanelStateGuard(const QuillbayBLMessageProcessor* processor)
        ACQUIRE(processor->stateLock, processor->syncState.recordsRole,
                processor->preferences.recordsRole)
        : lock_(processor->stateLock) {
        lock_.lock();
    }
    explicit PanelStateGuard(const QuillbayBLMessageProcessor& processor)
        ACQUIRE(processor.stateLock, processor.syncState.recordsRole,
                processor.preferences.recordsRole)
        : lock_(processor.stateLock) {
        lock_.lock();
    }
    ~PanelStateGuard() RELEASE() { lock_.unlock(); }
    PanelStateGuard(const PanelStateGuard&) = delete;
    PanelStateGuard& operator=(const PanelStateGuard&) = delete;

  private:
    platform::ReentrantMutex& lock_;
};
