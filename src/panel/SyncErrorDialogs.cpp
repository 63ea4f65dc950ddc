// The sync error dialogs of the panel UI: a cloud's folder is missing, cannot
// be created or cannot be restored, or an old folder stayed behind after a
// move; and what the answers to the dialogs of a failed move lead to.

#include <string>

#include "applet/AppletIds.h"
#include "applet/Logging.h"
#include "applet/PayloadDocument.h"
#include "panel/QuillbayBLMessageProcessor.h"
#include "platform/FileShell.h"
#include "utils/FileUtils.h"
#include "utils/StringUtils.h"

namespace {

constexpr const wchar_t* kComponent = L"VantorBLMessageProcessor";
// Placeholders in the UI texts, replaced by filled before a text is sent.
constexpr const wchar_t* kNameMarker = L"@#<name>@#";
constexpr const wchar_t* kLocationMarker = L"@#<location>@#";

// Takes the text by value, so the replacement works on a copy. The name goes in before the
// location. Without withName, a name marker in the text stays as it is.
std::wstring filled(std::wstring text, const std::wstring& name, const std::wstring& location,
                    bool withName) {
    if (withName) StringUtils::replaceAll(text, kNameMarker, name);
    StringUtils::replaceAll(text, kLocationMarker, location);
    return text;
}

// The place a restore moves the folders back to, and the location named when that restore fails.
std::wstring profileFolder() {
    std::wstring path;
    FileUtils::getSpecialFolderPath(platform::kCsidlProfile, path);
    return path;
}

}  // namespace

// What tells the three folder dialogs apart: their kind and texts.
struct QuillbayBLMessageProcessor::FolderDialogKind {
    // Selects both the tracker's flag and the error type sent to the UI, so it must match the
    // texts beside it.
    SyncErrorDialogKind kind;
    SyncText header;
    SyncText body;
    // Sent as it stands, without filling in markers.
    SyncText options;
    // The restore-failed body names the location only.
    bool bodyNamesFolder;
    // Written to the trace log after the send call, so a refused claim leaves no such line.
    const wchar_t* sentLog;
};

namespace {

using P = QuillbayBLMessageProcessor;

// Initialised by position: the three texts are header, body, options, and share one type, so a
// swapped pair would still compile.
const P::FolderDialogKind kFolderMissing{SyncErrorDialogKind::FolderMissing,
                                         SyncText::SyncErr_FolderMissingHeader,
                                         SyncText::SyncErr_FolderMissing,
                                         SyncText::SyncErr_FolderMissingOptions,
                                         true,
                                         L"Sending ShowFolderMissingDialog to UI"};
const P::FolderDialogKind kFolderCreationFailed{SyncErrorDialogKind::FolderCreationFailed,
                                                SyncText::SyncErr_FolderCreationFailedHeader,
                                                SyncText::SyncErr_FolderCreationFailed,
                                                SyncText::SyncErr_FolderCreationFailedOptions,
                                                true,
                                                L"Sending ShowFolderCreationFailedDialog to UI"};
const P::FolderDialogKind kFolderRestoreFailed{SyncErrorDialogKind::FolderRestoreFailed,
                                               SyncText::SyncErr_FolderRestoreFailedHeader,
                                               SyncText::SyncErr_FolderRestoreFailed,
                                               SyncText::SyncErr_FolderRestoreFailedOptions,
                                               false,
                                               L"Sending ShowFolderRestoreFailedDialog to UI"};

}  // namespace

// This and the next two functions differ only in the constant they pass; the work is done in
// showFolderDialog.
void QuillbayBLMessageProcessor::ShowFolderMissingDialog(const std::wstring& cloudId,
                                                         const std::wstring& reason,
                                                         const std::wstring& name,
                                                         const std::wstring& location) {
    showFolderDialog(kFolderMissing, cloudId, reason, name, location);
}

void QuillbayBLMessageProcessor::ShowFolderCreationFailedDialog(const std::wstring& cloudId,
                                                                const std::wstring& reason,
                                                                const std::wstring& name,
                                                                const std::wstring& location) {
    showFolderDialog(kFolderCreationFailed, cloudId, reason, name, location);
}

void QuillbayBLMessageProcessor::ShowFolderRestoreFailedDialog(const std::wstring& cloudId,
                                                               const std::wstring& reason,
                                                               const std::wstring& name,
                                                               const std::wstring& location) {
    showFolderDialog(kFolderRestoreFailed, cloudId, reason, name, location);
}

void QuillbayBLMessageProcessor::showFolderDialog(const FolderDialogKind& kind,
                                                  const std::wstring& cloudId,
                                                  const std::wstring& reason,
                                                  const std::wstring& name,
                                                  const std::wstring& location) {
    // The claim tests and sets the flag in one step, so of two threads that
    // meet the same problem one sends the dialog; the send itself holds no
    // lock.
    const wchar_t* errorType = SyncErrorDialogTracker::errorTypeOf(kind.kind);
    // The braces follow the field order of SyncErrorDialogRecord: cloudId, name, location,
    // errorType, reason. All are strings, so a wrong order would compile and mix up the stored
    // context. When the claim is refused, the new reason and location are dropped and the earlier
    // record stays.
    if (!syncErrorDialogs.claim(kind.kind, {cloudId, name, location, errorType, reason})) return;

    PayloadDocument document(L"data");
    document.add(L"errorType", errorType);
    // The header gets the name for every kind; only the body text depends on bodyNamesFolder.
    document.add(L"header", filled(syncState.text(kind.header), name, location, true));
    document.add(L"headerText",
                 filled(syncState.text(kind.body), name, location, kind.bodyNamesFolder));
    document.add(L"options", syncState.text(kind.options));
    document.add(L"button1Text", syncState.text(SyncText::TurnOff));
    document.add(L"button2Text", syncState.text(SyncText::Retry));
    document.add(L"button3Text", syncState.text(SyncText::Restore));
    XmlElement context;
    XmlElement ignored;
    // Creates an empty element under the root and fills it with the same five values that the
    // tracker recorded. If it cannot be created, the dialog is still sent, but without a context.
    if (document.add(L"context", L"", document.root(), context)) {
        // The last argument receives the new child element, which is not needed here.
        document.add(L"cloudId", cloudId, context, ignored);
        document.add(L"reason", reason, context, ignored);
        document.add(L"errorType", errorType, context, ignored);
        document.add(L"name", name, context, ignored);
        document.add(L"location", location, context, ignored);
    }
    std::wstring reply;
    sendToAppletAsync(reply, kQuillbayUIId, kQuillbayUIVersion, L"ShowSyncErrorDialog",
                      document.text());
    hostLog(kLogTrace, kComponent, L"", kind.sentLog);
}

// Bypasses the tracker, so every call sends a dialog, even when an earlier one is still open.
void QuillbayBLMessageProcessor::showCleanUpFailedDialogAfterMove(const std::wstring& location) {
    // It only informs: no flag, no record, not shown again after a restart.
    PayloadDocument document(L"data");
    document.add(L"errorType", L"CleanUpFailed");
    document.add(L"header", syncState.text(SyncText::SyncErr_CleanUpFailedHeader));
    // The name is empty and withName is false, so only the location marker is replaced.
    document.add(L"headerText",
                 filled(syncState.text(SyncText::SyncErr_CleanUpFailedText), L"", location, false));
    // The single button uses its own key, apart from the three that the folder dialogs fill.
    document.add(L"button4Text", syncState.text(SyncText::SyncErr_Ok));
    std::wstring reply;
    sendToAppletAsync(reply, kQuillbayUIId, kQuillbayUIVersion, L"ShowSyncErrorDialog",
                      document.text());
    hostLog(kLogTrace, kComponent, L"", L"Sending showCleanUpFailedDialogAfterMove to UI");
}

// Acts on the pair of action and error type. "restore" works for any error type, "retry" only for
// the two named below, and any other pair does nothing and leaves canSelfUpdate alone. The result
// is true in every case, so it does not tell whether the folders were moved.
bool QuillbayBLMessageProcessor::HandleRestoreFailure(const std::wstring& cloudId,
                                                      const std::wstring& action,
                                                      const std::wstring& errorType,
                                                      const std::wstring& location,
                                                      const std::wstring& name) {
    if (action == L"restore") {
        // Asks for the move alert, and passes false for restore on to relocateSyncFolders.
        if (!handleRestoreOnMoveError(cloudId, true, false)) {
            hostLog(kLogWarning, kComponent, L"",
                    L"Showing FolderRestoreFailedDialog due to restoreFailed for Move Operation");
            // Names the profile folder rather than the location argument, because that is where
            // the restore tried to put the folders. The tracker still has its say: if this kind's
            // flag is set for the cloud, no second dialog goes out.
            ShowFolderRestoreFailedDialog(cloudId, L"MoveFailure", name, profileFolder());
        }
        // The move alert held off self-updates only while the folders moved.
        canSelfUpdate = true;
    } else if (action == L"retry" && errorType == L"FolderCreationFailed") {
        // The preferences UI hears of the location only when the move succeeded, whereas
        // self-updates are allowed again either way.
        if (moveSyncFolder(cloudId, location)) sendChangeFolderLocationInPrefUI(location);
        canSelfUpdate = true;
    } else if (action == L"retry" && errorType == L"FolderRestoreFailed") {
        // Trying a failed restore again is simply another restore. The call goes one level deep,
        // since the "restore" branch does not come back here, and that branch also sets
        // canSelfUpdate.
        HandleRestoreFailure(cloudId, L"restore", errorType, profileFolder(), name);
    }
    return true;
}

// Moves the cloud's folders to the profile folder and returns whether that worked. showAlert
// chooses the log text and whether the move alert is shown; restore is only passed through.
bool QuillbayBLMessageProcessor::handleRestoreOnMoveError(const std::wstring& cloudId,
                                                          bool showAlert, bool restore) {
    hostLog(kLogWarning, kComponent, L"",
            showAlert ? L"handleRestoreOnMoveError called by clicking restore on the scrim due to "
                        L"move failure"
                      : L"handleRestoreOnMoveError called by clicking restore on the scrim due to "
                        L"folder Creation failed");
    // Looked up once, so the move and the message to the preferences UI use the same path.
    const std::wstring profile = profileFolder();
    if (showAlert) showFolderMoveAlert();
    const bool relocated = relocateSyncFolders(cloudId, profile, restore);
    if (relocated) sendChangeFolderLocationInPrefUI(profile);
    // Runs whether or not the move worked, so a failed one does not leave the alert up. On success
    // the preferences UI has the new location before the alert goes away.
    if (showAlert) hideFolderMoveAlert();
    return relocated;
}

// Both callers here send it only after a move reported success, so the UI does not show a place
// the folders never reached. The reply is not used.
void QuillbayBLMessageProcessor::sendChangeFolderLocationInPrefUI(const std::wstring& location) {
    PayloadDocument document(L"data");
    document.add(L"folderLocation", location);
    std::wstring reply;
    sendToApplet(reply, kQuillbayUIId, kQuillbayUIVersion, L"ChangeFolderLocationInPrefUI",
                 document.text());
}
