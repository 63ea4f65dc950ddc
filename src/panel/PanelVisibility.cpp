// Whether the panel can work now, and the two ways of reaching its UI: the
// pin status and a message that waits for the UI to have started.

#include "applet/AppletIds.h"
#include "applet/Logging.h"
#include "applet/PayloadDocument.h"
#include "panel/QuillbayBLMessageProcessor.h"
#include "utils/XMLParser.h"

namespace {

constexpr const wchar_t* kComponent = L"VantorBLMessageProcessor";

}  // namespace

bool QuillbayBLMessageProcessor::isPanelOperational() {
    // The flags first: the hidden test asks the container.
    return isSignedIn && isBrindleRunning && !isSelfUpdatePending &&
           !isQuillbayMaskedViaServiceConfig && !isPanelUIHidden();
}

bool QuillbayBLMessageProcessor::IsSyncDisabledForUser() {
    if (isSelfUpdatePending || isQuillbayMaskedViaServiceConfig) return true;
    bool noCloud;
    if (!isTQEPEnabled) {
        noCloud = !isQuillbayEnabled;
    } else {
        const std::size_t publicCloud = isQuillbayEnabled ? 1 : 0;
        noCloud =
            tqePrivate.cloudCount() == 0 && tqePrivate.receivedCloudCount() + publicCloud == 0;
    }
    return noCloud || !signInSession.isGrantHandled();
}

bool QuillbayBLMessageProcessor::isPanelUIHidden() {
    hostLog(kLogInfo, kComponent, L"", L"Inside isPanelUIHidden, is policy service enabled - %d",
            isPolicyServiceEnabled ? 1 : 0);
    std::wstring reply;
    // Made once: every status and progress message asks this.
    static const std::wstring kTarget = kContainerBLId;
    static const std::wstring kName = L"IsPanelHidden";
    sendToApplet(reply, kTarget, appletVersion, kName, appletID);
    // isPanelHidden is left to the visibility and sign-in handlers: they
    // compare a fresh answer with the one they stored, and a store made here
    // by any status or progress check would hide the change from them.
    return reply == L"true" || isQuillbayHidden;
}

void QuillbayBLMessageProcessor::SendPinStatus(bool showError) {
    PayloadDocument document(L"data");
    if (!document.isValid()) return;
    document.add(L"showError", showError ? L"TRUE" : L"FALSE");
    const std::wstring text = document.text();
    std::wstring reply;
    sendToApplet(reply, kQuillbayUIId, kQuillbayUIVersion, L"SET_PIN_STATUS", text);
}

void QuillbayBLMessageProcessor::BuildLaunchArguments(std::wstring& out) {
    out.clear();
    PayloadDocument document(L"arguments");
    if (!document.isValid()) return;
    document.add(L"appletID", appletID);
    document.add(L"appletVersion", appletVersion);
    out = document.text();
}

void QuillbayBLMessageProcessor::BuildTabLaunchData(std::wstring& out) {
    PayloadDocument document(L"data");
    document.add(L"TabId", appletID);
    document.add(L"TabVersion", appletVersion);
    out = document.text();
}

bool QuillbayBLMessageProcessor::launchUIIfNotRunning(const std::wstring& name,
                                                      const std::wstring& payload,
                                                      bool asynchronous) {
    std::wstring reply;
    if (!isUIInitialized) {
        // The UI's "Init" later receives the whole state at once, so the
        // message itself is not kept.
        std::wstring arguments;
        BuildLaunchArguments(arguments);
        sendToAppletAsync(reply, kContainerBLId, appletVersion, L"LaunchUIIfNotRunning", arguments);
        return false;
    }
    if (asynchronous) {
        sendToAppletAsync(reply, kQuillbayUIId, kQuillbayUIVersion, name, payload);
    } else {
        sendToApplet(reply, kQuillbayUIId, kQuillbayUIVersion, name, payload);
    }
    return true;
}
