#pragma once

#include <string>

// The container's notification icon ("ChangeNotificationIcon").
struct NotificationIconData {
    // iconType values; any other value is the normal icon.
    static constexpr int kSync = 0;
    static constexpr int kSyncError = 1;
    static constexpr int kBadge = 2;
    static constexpr int kSyncPaused = 3;
    static constexpr int kOffline = 4;
    static constexpr int kNormal = 5;

    int iconType = kSync;
    bool showCount = false;
    int count = 0;

    // The `NotificationIconData` document; empty when it cannot be built.
    std::wstring toXML() const;

    static const wchar_t* iconTypeName(int value);
};
