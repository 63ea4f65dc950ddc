#pragma once

#include <string>

#include "applet/ActionReceiverClientInfo.h"

// A notification for the hub's tray-notification service ("ShowTrayNotification").
struct TrayNotificationData {
    // iconType values; any other value is the info icon.
    static constexpr int kIconInfo = 0;
    static constexpr int kIconWarning = 1;
    static constexpr int kIconError = 2;
    static constexpr int kIconApp = 3;

    TrayNotificationData();

    int iconType;
    std::wstring message;
    std::wstring title;
    std::wstring notificationID;
    bool activityRequired;
    std::wstring onActionMessage;
    std::wstring context;
    ActionReceiverClientInfo actionReceiver;
    bool contextHasLocalizationInfo;

    // The `TrayNotificationData` document; empty when it cannot be built.
    std::wstring toXML() const;

    static const wchar_t* iconTypeName(int value);
};
