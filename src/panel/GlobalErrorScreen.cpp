// The panel's last resort when the user's profile or folders cannot be set
// up: the global error screen, with a tray notification that leads to it.

#include <string>

#include "applet/AnalyticsEventData.h"
#include "applet/TrayNotificationData.h"
#include "panel/QuillbayBLMessageProcessor.h"
#include "utils/XMLParser.h"

void QuillbayBLMessageProcessor::SendShowGlobalErrorScreen() {
    isGlobalErrorScreenShown = true;

    XMLParser document;
    XmlElement root;
    std::wstring text;
    if (document.initWithXMLString(L"<message/>") && document.getRootNode(root) &&
        document.addChildToNode(L"data", L"Initialization Error", root) &&
        document.getXMLString(text)) {
        // Before the UI has started this only asks for it; its start then
        // shows the screen again.
        launchUIIfNotRunning(L"ShowGlobalErrorScreen", text, true);
    }

    AnalyticsEventData event;
    event.eventCode = L"WEXO_FILES_GLOBAL_ERROR_SCREEN";
    SendAnalyticsEvent(event);

    TrayNotificationData notification;
    notification.iconType = TrayNotificationData::kIconError;
    notification.title = syncState.text(SyncText::Err_GlobalErrorScreen_Notification);
    notification.onActionMessage = L"FilesGlobalErrorNotificationclicked";
    showTrayNotification(notification);
}
