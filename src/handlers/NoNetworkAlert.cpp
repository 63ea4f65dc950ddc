// The container's no-network alert, raised when the sync engine reports the
// cloud offline and the hub confirms that the device is.

#include "applet/AlertData.h"
#include "applet/ContainerClient.h"
#include "applet/NotificationIconData.h"
#include "panel/QuillbayBLMessageProcessor.h"

bool QuillbayBLMessageProcessor::showNoNetworkAlert() {
    if (!isPanelOperational()) return false;
    std::wstring reply;
    sendToCore(reply, L"IsOnline", L"<valid/>");
    if (reply == L"true") {
        isNoNetworkAlertShown = false;
        return false;
    }
    isNoNetworkAlertShown = true;
    if (!blContainerClient) return true;
    AlertData alert;
    alert.visibilityState = AlertData::kNoNetwork;
    alert.showIcon = true;
    alert.iconType = AlertData::kIconWarn;
    alert.isModal = true;
    alert.onActionMessage = L"FILES_NO_NETWORK_ERROR_RETRY";
    blContainerClient->showAlert(alert, false);
    NotificationIconData icon;
    icon.iconType = NotificationIconData::kOffline;
    blContainerClient->changeNotificationIcon(icon);
    return true;
}
