// The container's no-network alert, raised when the sync engine reports the
// cloud offline and the hub confirms that the device is.

#include "applet/AlertData.h"
#include "applet/ContainerClient.h"
#include "applet/NotificationIconData.h"
#include "panel/QuillbayBLMessageProcessor.h"

// Asks the hub whether the device is online and, if it is not, records that the alert is up and
// shows both a modal alert and the offline icon. The engine's report and a click on the scrim
// share this path and differ in the action message they pass.
bool QuillbayBLMessageProcessor::showNoNetworkAlert() {
    if (!isPanelOperational()) return false;
    return alertWhenOffline(L"FILES_NO_NETWORK_ERROR_RETRY");
}

HandlerResult& QuillbayBLMessageProcessor::NoInternetScrimClick(HandlerResult& result,
                                                                const std::wstring&) {
    if (!isPanelOperational()) return answerStatus(result, Status::kFailure);
    alertWhenOffline(L"NoInternetScrimClick");
    return answerStatus(result, Status::kSuccess);
}

bool QuillbayBLMessageProcessor::alertWhenOffline(const wchar_t* onActionMessage) {
    std::wstring reply;
    sendToCore(reply, L"IsOnline", L"<valid/>");
    // Anything but the exact text true counts as offline, an empty reply included.
    if (reply == L"true") {
        isNoNetworkAlertShown = false;
        return false;
    }
    // Set before the drawing calls, which return early without a container client; the flag is
    // then set though nothing appears.
    isNoNetworkAlertShown = true;
    showOfflineAlert(onActionMessage);
    showOfflineIcon();
    return true;
}

void QuillbayBLMessageProcessor::showOfflineAlert(const wchar_t* onActionMessage) {
    if (!blContainerClient) return;
    AlertData alert;
    alert.visibilityState = AlertData::kNoNetwork;
    alert.showIcon = true;
    alert.iconType = AlertData::kIconWarn;
    alert.isModal = true;
    alert.onActionMessage = onActionMessage;
    blContainerClient->showAlert(alert, false);
}

void QuillbayBLMessageProcessor::showOfflineIcon() {
    if (!blContainerClient) return;
    NotificationIconData icon;
    icon.iconType = NotificationIconData::kOffline;
    blContainerClient->changeNotificationIcon(icon);
}
