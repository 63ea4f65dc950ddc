// The panel's last resort when the user's profile or folders cannot be set
// up: the global error screen, with a tray notification that leads to it.

#include <string>

#include "applet/AnalyticsEventData.h"
#include "applet/PayloadDocument.h"
#include "applet/TrayNotificationData.h"
#include "panel/QuillbayBLMessageProcessor.h"

namespace {

void showGlobalErrorScreen(QuillbayBLMessageProcessor& processor) {
    PayloadDocument document(L"message");
    document.add(L"data", L"Initialization Error");
    // Before the UI has started this only asks for it; its start then shows
    // the screen again.
    processor.launchUIIfNotRunning(L"ShowGlobalErrorScreen", document.text(), true);
}

}  // namespace

void QuillbayBLMessageProcessor::SendShowGlobalErrorScreen() {
    isGlobalErrorScreenShown = true;
    showGlobalErrorScreen(*this);

    AnalyticsEventData event;
    event.eventCode = L"WEXO_FILES_GLOBAL_ERROR_SCREEN";
    SendAnalyticsEvent(event);

    TrayNotificationData notification;
    notification.iconType = TrayNotificationData::kIconError;
    notification.title = syncState.text(SyncText::Err_GlobalErrorScreen_Notification);
    notification.onActionMessage = L"FilesGlobalErrorNotificationclicked";
    showTrayNotification(notification);
}

bool QuillbayBLMessageProcessor::ResendShowGlobalErrorScreen() {
    if (!isGlobalErrorScreenShown) return false;
    showGlobalErrorScreen(*this);
    return true;
}
