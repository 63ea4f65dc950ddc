// Every tray notification of the panel passes here, so that the user's
// choice to turn them off holds for all of them.

#include "applet/CmdCtrClient.h"
#include "applet/Logging.h"
#include "applet/TrayNotificationData.h"
#include "panel/K4Prefs.h"
#include "panel/QuillbayBLMessageProcessor.h"

namespace {
constexpr const wchar_t* kComponent = L"VantorUIBrindleMessageProcessor";
}  // namespace

void QuillbayBLMessageProcessor::showTrayNotification(TrayNotificationData& data) {
    if (K4Prefs::getValue(PrefKeys::kNotificationsAppId, PrefKeys::kShowTrayNotifications, L"1",
                          false) != L"1") {
        hostLog(kLogWarning, kComponent, L"", L"Not showing notification as off from preferences");
        return;
    }
    if (!trayClient) return;
    std::wstring reply;
    trayClient->showTrayNotification(reply, data);
}
