// The panel processor's start: its clients, its message table, the message
// types it asks the command centre for, its texts and its database.

#include <string>
#include <string_view>

#include "applet/AppletIds.h"
#include "applet/AppletInfo.h"
#include "applet/CmdCtrClient.h"
#include "applet/ContainerClient.h"
#include "applet/Logging.h"
#include "data/FileSyncDataManager.h"
#include "panel/QuillbayBLMessageProcessor.h"

namespace {

// Brings the processor up and guards its message intake. initialize runs the base start, fills the
// message table, creates the clients, asks the command centre for the message types, then opens
// the database and wires the managers that use it. Later, messages enter through dispatch, which
// checks the sender of sync engine messages and leaves the rest to the base class. The order in
// initialize matters: handlers come before the registration, and the clients and the data manager
// come before the managers that receive pointers to them.
constexpr const wchar_t* kInitComponent = L"VantorBLMessageProcessor";
// The refusals in dispatch are logged under this name and the start-up lines under kInitComponent,
// so a log filter has to look for both.
constexpr const wchar_t* kComponent = L"QuillbayBLMessageProcessor";
// Compared with the sender id exactly, case included. A different spelling here would make
// dispatch refuse the sync.out. and fsui.out. messages that come from this id.
constexpr const wchar_t* kSyncEngineId = L"BRDL";

// The sync engine's messages the panel asks the command centre to pass on.
// Sent exactly as written.
// clang-format off
constexpr const wchar_t* kRegistrationDocument =
    L"<msgTypes>\n"
    L"\t\t\t<msgType sendMessageViaMainThread=\"false\">sync.out.response.job.getquota</msgType>\n"
    L"\t\t\t<msgType sendMessageViaMainThread=\"false\">sync.out.response.job.geturl</msgType>\n"
    L"\t\t\t<msgType sendMessageViaMainThread=\"false\">sync.out.response.job.getstatus</msgType>\n"
    L"\t\t\t<msgType sendMessageViaMainThread=\"false\">sync.out.response.preferences.get</msgType>\n"
    L"\t\t\t<msgType "
    L"sendMessageViaMainThread=\"false\">sync.out.response.preferences.update</msgType>\n"
    L"\t\t\t<msgType sendMessageViaMainThread=\"false\">sync.out.response.job.enable</msgType>\n"
    L"\t\t\t<msgType sendMessageViaMainThread=\"false\">sync.out.response.job.disable</msgType>\n"
    L"\t\t\t<msgType "
    L"sendMessageViaMainThread=\"false\">wexo.files.getFilesSyncStatusRequest</msgType>\n"
    L"\t\t\t<msgType sendMessageViaMainThread=\"false\">wexo.files.getCloudsListRequest</msgType>\n"
    L"\t\t\t<msgType "
    L"sendMessageViaMainThread=\"false\">wexo.files.setFilesSyncStatusRequest</msgType>\n"
    L"\t\t\t<msgType sendMessageViaMainThread=\"false\">sync.out.response.job.create</msgType>\n"
    L"\t\t\t<msgType sendMessageViaMainThread=\"false\">wexo.app.GetActiveCloudRequest</msgType>\n"
    L"\t\t\t<msgType sendMessageViaMainThread=\"false\">wexo.app.ChangeActiveCloudRequest</msgType>\n"
    L"\t\t\t<msgType sendMessageViaMainThread=\"false\">sync.out.notify.job.status</msgType>\n"
    L"\t\t\t<msgType sendMessageViaMainThread=\"false\">sync.out.notify.job.progress</msgType>\n"
    L"\t\t\t<msgType sendMessageViaMainThread=\"false\">sync.out.notify.job.fileevent</msgType>\n"
    L"\t\t\t<msgType sendMessageViaMainThread=\"false\">sync.out.notify.job.fileprogress</msgType>\n"
    L"\t\t\t<msgType sendMessageViaMainThread=\"false\">sync.out.notify.job.quota</msgType>\n"
    L"\t\t\t<msgType sendMessageViaMainThread=\"false\">sync.out.response.job.getpath</msgType>\n"
    L"\t\t\t<msgType sendMessageViaMainThread=\"false\">sync.out.response.observer.create</msgType>\n"
    L"\t\t\t<msgType sendMessageViaMainThread=\"false\">sync.out.notify.job.menuselected</msgType>\n"
    L"\t\t\t<msgType sendMessageViaMainThread=\"false\">sync.out.response.auth.grant</msgType>\n"
    L"\t\t\t<msgType sendMessageViaMainThread=\"false\">sync.out.response.auth.update</msgType>\n"
    L"\t\t\t<msgType sendMessageViaMainThread=\"false\">sync.out.response.auth.invalidate</msgType>\n"
    L"\t\t\t<msgType sendMessageViaMainThread=\"false\">sync.out.broadcast.auth.failed</msgType>\n"
    L"\t\t\t<msgType sendMessageViaMainThread=\"false\">sync.out.response.job.restart</msgType>\n"
    L"\t\t\t<msgType sendMessageViaMainThread=\"false\">sync.out.response.job.destroy</msgType>\n"
    L"\t\t\t<msgType sendMessageViaMainThread=\"false\">fsui.out.response.favorite.destroy</msgType>\n"
    L"\t\t\t<msgType sendMessageViaMainThread=\"false\">fsui.out.response.favorite.create</msgType>\n"
    L"\t\t\t<msgType sendMessageViaMainThread=\"false\">sync.out.response.app.ping</msgType>\n"
    L"\t\t </msgTypes>";
// clang-format on

// Messages that only the sync engine sends; they open folders and web pages,
// change jobs and store state, so a sender's word is not taken for it.
bool isSyncEngineMessage(std::wstring_view name) {
    // The closing dot is part of each prefix and the match is case-sensitive:
    // sync.out.notify.job.quota counts as an engine message, while wexo.files.getCloudsListRequest
    // and sync.output do not. A new family of engine messages needs its prefix added here, or
    // dispatch will not check its sender.
    return name.starts_with(L"sync.out.") || name.starts_with(L"fsui.out.");
}

const wchar_t* boolText(bool value) { return value ? L"true" : L"false"; }

}  // namespace

// Returns 0 when the base class start fails and 1 otherwise. A database that does not open is
// logged and leaves the result at 1, so a caller cannot conclude from the 1 that the database is
// usable.
int QuillbayBLMessageProcessor::initialize(const std::wstring& initXml,
                                           const HostContext* context) {
    hostLog(kLogInfo, kInitComponent, L"", L"Files panel initialize");
    if (ProcessMessageManager::initialize(initXml, context) == 0) return 0;

    // The table is filled before the registration goes out further down, because messages may
    // arrive as soon as the command centre knows the types. Without a handler they would be
    // answered as unknown names.
    registerMessageHandlers();

    trayClient =
        std::make_unique<CmdCtrClient>(&sendCallback, appletID, appletVersion, appletInstanceID);
    cmdCtrClient =
        std::make_unique<CmdCtrClient>(&sendCallback, appletID, appletVersion, appletInstanceID);
    // The sync.out., fsui.out. and wexo. names in the message table also stand in this document. A
    // new message of these kinds needs an entry in both: without the one here the command centre
    // is not asked to pass it on, and without the one in the table it finds no handler.
    cmdCtrClient->send(L"WEXO.CmdCntr.registerMsg", kRegistrationDocument, L"", L"", L"");
    // Job requests may be made before sign-in completes (with an empty user
    // id); they must never find the manager without a client.
    jobManager.setCommandCentreClient(cmdCtrClient.get());

    AppletInfo info;
    info.id = kQuillbayBLId;
    info.version = L"1.0";
    info.instanceId = appletInstanceID;
    info.targetId = kContainerBLId;
    info.targetVersion = L"1.0";
    blContainerClient = std::make_unique<ContainerClient>(info, &sendCallback);
    info.targetId = L"K4Container_UINative";
    nativeContainerClient = std::make_unique<ContainerClient>(info, &sendCallback);

    initLocalization();

    // A database that cannot be opened leaves the panel running without it;
    // its operations then report their own failures.
    dataManager = std::make_unique<FileSyncDataManager>();
    // Set before the schema is built and the database opened, so an event raised during either
    // already has a route out. The lambda holds a bare this, so the data manager must not send
    // events after the processor is gone.
    dataManager->setAnalyticsSender(
        [this](const AnalyticsEventData& event) { SendAnalyticsEvent(event); });
    dataManager->buildSchemaStatements();
    // After a failed open dataManager stays set, so the pointer given to the folder manager below
    // is not null even then.
    if (!dataManager->initDatabase()) {
        hostLog(kLogSevere, kInitComponent, L"",
                L"There is some error in initialising the database");
    }
    // The folder manager and its favourites manager work with the database
    // and the clients.
    folderManager.initialize(dataManager.get(), blContainerClient.get(), cmdCtrClient.get());

    checkIsQuillbayMaskedFromServiceConfig();
    hostLog(kLogInfo, kInitComponent, L"",
            L"isQuillbayMaskedViaServiceConfig : %ls, isPolicyServiceEnabled : %ls",
            boolText(isQuillbayMaskedViaServiceConfig), boolText(isPolicyServiceEnabled));

    initInstallStateTable();
    return 1;
}

// Asks the container and stores the answer, so isPanelOperational and IsSyncDisabledForUser can
// read a flag instead of asking again. While the flag is true, the panel counts as not operational
// and sync as disabled for the user.
void QuillbayBLMessageProcessor::checkIsQuillbayMaskedFromServiceConfig() {
    hostLog(kLogInfo, kInitComponent, L"", L"Inside checkIsQuillbayMaskedFromServiceConfig");
    std::wstring reply;
    sendToApplet(reply, kContainerBLId, appletVersion, L"IsPanelMasked", kQuillbayUIId);
    // Just the exact text true sets the flag. An empty reply, TRUE or 1 counts as not masked, so a
    // container that gives no answer leaves the panel unmasked.
    isQuillbayMaskedViaServiceConfig = reply == L"true";
}

// Stands in front of the base class dispatch, so the sender check covers the whole table and no
// handler has to repeat it. When sync.out.notify.job.status comes from a sender other than
// kSyncEngineId, no handler runs and the caller gets false; when it comes from the engine, it goes
// on with its name, payload and request unchanged.
bool QuillbayBLMessageProcessor::dispatch(const std::wstring& messageName,
                                          const std::wstring& payload, HandlerResult& result,
                                          const MessageRequest& request) {
    // Both parts must hold for a refusal, so messages of the UI, the container and other panels,
    // whose names lack the two prefixes, pass whatever their sender id is.
    if (isSyncEngineMessage(messageName) && request.senderId != kSyncEngineId) {
        hostLog(kLogWarning, kComponent, L"UnexpectedSender",
                L"WARN: %ls message from %ls refused: only the sync engine sends it", messageName,
                request.senderId);
        // A refused message takes no text back: whatever result already held is cleared, and the
        // status says failure.
        result.text.clear();
        result.status = Status::kFailure;
        return false;
    }
    return ProcessMessageManager::dispatch(messageName, payload, result, request);
}

// The message table, by handler group. A name joins when its handler is
// built; until then it is answered as an unknown name. "R" names go to the
// request map (their handler needs the sender or another header field), the
// others to the payload map.
void QuillbayBLMessageProcessor::registerMessageHandlers() {
    using P = QuillbayBLMessageProcessor;
    // Panel UI start-up:
    RegisterRequestHandler(L"Init", &P::HandleUIInit);

    // UI actions and error screens:
    RegisterPayloadHandler(L"HandleMessagesFromUI", &P::HandleMessagesFromUI);
    RegisterPayloadHandler(L"SyncErrorDialogResponse", &P::SyncErrorDialogResponseFromUI);
    RegisterPayloadHandler(L"canSelfUpdate", &P::CanSelfUpdateQuery);
    RegisterPayloadHandler(L"IsPrivateCloudAvailable", &P::IsPrivateCloudAvailable);
    RegisterPayloadHandler(L"HandleErrorScreenReloadClick", &P::HandleErrorScreenReloadClick);
    RegisterPayloadHandler(L"ErrorCustomerSupportClicked", &P::ErrorCustomerSupportClicked);
    RegisterPayloadHandler(L"GlobalErrorRetryClicked", &P::GlobalErrorRetryClicked);

    // Requests of other panels:
    RegisterRequestHandler(L"wexo.files.getFilesSyncStatusRequest",
                           &P::HandleGetFilesSyncStatusRequest);
    RegisterRequestHandler(L"wexo.files.setFilesSyncStatusRequest",
                           &P::HandleSetFilesSyncStatusRequest);
    RegisterRequestHandler(L"wexo.app.GetActiveCloudRequest", &P::GetActiveCloudRequest);
    RegisterRequestHandler(L"wexo.app.ChangeActiveCloudRequest", &P::ChangeActiveCloudRequest);
    RegisterRequestHandler(L"wexo.files.getCloudsListRequest", &P::HandleGetCloudsListRequest);

    // Preferences:
    RegisterPayloadHandler(L"ShowingPreferences", &P::HandleShowingPreferences);
    RegisterPayloadHandler(L"CreatePrefsView", &P::HandleCreatePrefsView);
    RegisterPayloadHandler(L"HandlePrefMessagesFromUI", &P::HandlePrefMessagesFromUI);
    RegisterPayloadHandler(L"TurnFileSyncOn", &P::TurnFileSyncOn);
    RegisterPayloadHandler(L"GetFileSyncPref", &P::GetFileSyncPref);

    // Job control and cloud switching:
    RegisterPayloadHandler(L"openFolderForCloud", &P::openFolderForCloudFromHomePanel);
    RegisterPayloadHandler(L"UpdateCloudsInfo", &P::UpdateCloudsInfo);
    RegisterPayloadHandler(L"FILES_NO_NETWORK_ERROR_RETRY", &P::NoNetworkRetry);
    RegisterPayloadHandler(L"FILES_NO_NETWORK_ERROR_RETRYCancel", &P::NoNetworkRetryCancel);

    // Sign-in, sign-out, user context, the sync engine's life:
    RegisterRequestHandler(L"OnUIQuit", &P::OnUIQuit);
    RegisterRequestHandler(L"SigningOut", &P::SigningOut);
    RegisterRequestHandler(L"SignedOut", &P::SignedOut);
    RegisterRequestHandler(L"ShuttingDown", &P::ShuttingDown);
    RegisterPayloadHandler(L"UserContextData", &P::UserContextData);
    RegisterPayloadHandler(L"SignInComplete", &P::SignInComplete);
    RegisterPayloadHandler(L"PanelsHUVData", &P::PanelsHUVData);
    RegisterPayloadHandler(L"brindleTerminated", &P::BrindleTerminated);
    RegisterPayloadHandler(L"brindleLaunched", &P::BrindleLaunched);
    // This name and the others below that start with sync.out. or fsui.out. reach their handlers
    // only from kSyncEngineId, because dispatch looks at the sender before the table is consulted.
    RegisterPayloadHandler(L"sync.out.response.auth.grant", &P::AuthGrantResponseFromSyncCore);
    // An answer to an update runs the same code as an answer to a first grant, so the handler has
    // to suit both.
    RegisterPayloadHandler(L"sync.out.response.auth.update", &P::AuthGrantResponseFromSyncCore);
    RegisterPayloadHandler(L"sync.out.response.auth.invalidate",
                           &P::AuthInvalidateResponseFromSyncCore);
    // A failure that the engine broadcasts is treated like the answer to an invalidate request, so
    // the handler must not count on the panel having asked for anything.
    RegisterPayloadHandler(L"sync.out.broadcast.auth.failed",
                           &P::AuthInvalidateResponseFromSyncCore);
    RegisterPayloadHandler(L"sync.out.response.app.ping", &P::PingResponseFromSyncCore);

    // Container menus, view and tray:
    RegisterRequestHandler(L"CanOpenTQFFolder", &P::CanOpenTQFFolder);
    RegisterRequestHandler(L"OpenTQFFolder", &P::OpenTQFFolder);
    // OpenTQFFolder is registered in both maps, for the request OpenTQFFolder above and for this
    // payload message, so a change to how the folder is opened has to hold for both routes.
    RegisterPayloadHandler(L"OnOpenFolderButtonClick", &P::OpenTQFFolder);
    RegisterPayloadHandler(L"ShowProxyDialog", &P::ShowProxyDialog);
    RegisterPayloadHandler(L"ShowView", &P::ShowView);
    RegisterPayloadHandler(L"GetMenuList", &P::GetMenuList);
    RegisterPayloadHandler(L"ContainerMenuItemClicked", &P::ContainerMenuItemClicked);
    RegisterPayloadHandler(L"TrayNotificationclicked", &P::TrayNotificationclicked);
    RegisterPayloadHandler(L"TrayNotificationClickedForFileOperation",
                           &P::TrayNotificationClickedForFileOperation);
    RegisterPayloadHandler(L"FilesGlobalErrorNotificationclicked",
                           &P::FilesGlobalErrorNotificationclicked);
    RegisterPayloadHandler(L"TQEPrivateTrayNotificationClicked",
                           &P::FilesGlobalErrorNotificationclicked);
    RegisterPayloadHandler(L"NoInternetScrimClick", &P::NoInternetScrimClick);
    RegisterPayloadHandler(L"StatusBarResumeSync", &P::StatusBarResumeSync);
    RegisterPayloadHandler(L"StatusBarPauseSync", &P::StatusBarPauseSync);

    // Sync-folder location changes:
    RegisterPayloadHandler(L"GetPreferencesMetadata", &P::GetPreferencesMetadata);
    RegisterPayloadHandler(L"MoveSyncFolderClicked", &P::MoveSyncFolderClicked);
    RegisterPayloadHandler(L"MoveSyncFolderClickedCancel", &P::MoveSyncFolderClickedCancel);
    // Cancelling the network-drive error runs the same code as cancelling the folder move itself,
    // while the dialog's other click has a handler of its own.
    RegisterPayloadHandler(L"NetworkDriveErrorDialogClickedCancel",
                           &P::MoveSyncFolderClickedCancel);
    RegisterPayloadHandler(L"NetworkDriveErrorDialogClicked", &P::NetworkDriveErrorDialogClicked);
    RegisterPayloadHandler(L"ShowFileOpenDialog_Response", &P::ShowFileOpenDialog_Response);

    // Sync-package install and update:
    RegisterRequestHandler(L"InitSyncWorkflow", &P::InitSyncWorkflow);
    RegisterRequestHandler(L"FinalizeSyncWorkflow", &P::FinalizeSyncWorkflow);
    RegisterPayloadHandler(L"OnRetryUpdateButtonClick", &P::OnRetryUpdateButtonClick);
    RegisterPayloadHandler(L"OnLearnMoreLinkClick", &P::OnLearnMoreLinkClick);

    // Sync-engine status, progress and quota:
    RegisterPayloadHandler(L"sync.out.response.job.getquota", &P::QuotaResponseFromSyncCore);
    // Quota arrives as the answer to a getquota request and also as a notification; the handler
    // must not rely on a request having been made.
    RegisterPayloadHandler(L"sync.out.notify.job.quota", &P::QuotaResponseFromSyncCore);
    RegisterPayloadHandler(L"sync.out.response.job.getstatus", &P::SyncStatusResponseFromSyncCore);
    RegisterPayloadHandler(L"sync.out.notify.job.progress", &P::SyncProgressFromSyncCore);
    RegisterPayloadHandler(L"sync.out.notify.job.status", &P::SyncStatusFromSyncCore);

    // Job and favourite answers:
    RegisterPayloadHandler(L"sync.out.response.job.enable", &P::EnableDisableSyncResponse);
    // Enable and disable answers end in one method, so a change made for one also applies to the
    // other.
    RegisterPayloadHandler(L"sync.out.response.job.disable", &P::EnableDisableSyncResponse);
    RegisterPayloadHandler(L"sync.out.response.job.create", &P::JobCreationResponse);
    RegisterPayloadHandler(L"sync.out.response.job.destroy", &P::JobDestroyResponse);
    RegisterPayloadHandler(L"sync.out.response.job.restart", &P::JobRestartResponse);
    RegisterPayloadHandler(L"sync.out.response.observer.create",
                           &P::ObserverCreateResponseFromSyncCore);
    RegisterPayloadHandler(L"fsui.out.response.favorite.create",
                           &P::CreateFavoriteResponseFromSyncCore);
    RegisterPayloadHandler(L"fsui.out.response.favorite.destroy",
                           &P::DestroyFavoriteResponseFromSyncCore);

    // URLs, paths and error-list clicks:
    RegisterPayloadHandler(L"ErrorItemClicked", &P::ErrorItemClicked);
    RegisterPayloadHandler(L"GetHelpClicked", &P::GetHelpClicked);
    RegisterPayloadHandler(L"sync.out.response.job.geturl", &P::GetUrlResponseFromSyncCore);
    RegisterPayloadHandler(L"sync.out.response.job.getpath", &P::GetPathResponse);
    RegisterPayloadHandler(L"sync.out.notify.job.menuselected", &P::MenuSelectedFromSyncCore);

    // Sync-engine preferences:
    RegisterPayloadHandler(L"sync.out.response.preferences.get", &P::PreferencesGetResponse);
    RegisterPayloadHandler(L"sync.out.response.preferences.update", &P::PreferencesUpdateResponse);

    // File events:
    RegisterPayloadHandler(L"sync.out.notify.job.fileevent", &P::FileEventFromSyncCore);
}
