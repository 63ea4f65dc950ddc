#pragma once

#include <string>

#include "applet/ActionReceiverClientInfo.h"

// The container's alert ("ShowAlert").
struct AlertData {
    // visibilityState values.
    static constexpr int kModal = 0;
    static constexpr int kHideModal = 1;
    static constexpr int kHideNoNetwork = 2;
    static constexpr int kNoNetwork = 3;
    static constexpr int kSignIn = 4;
    static constexpr int kGeneric = 5;
    static constexpr int kNoNetworkRetryAfter = 6;
    // iconType values.
    static constexpr int kIconWarn = 0;
    static constexpr int kIconPanel = 1;

    AlertData();

    int visibilityState;
    bool showIcon;
    int iconType;
    std::wstring titleText;
    std::wstring alertText;
    bool isModal;
    bool isAutoRetry;
    std::wstring onActionMessage;
    std::wstring context;
    std::wstring okText;
    std::wstring cancelText;
    ActionReceiverClientInfo actionReceiver;

    // The `AlertData` document; empty when it cannot be built.
    std::wstring toXML() const;

    static const wchar_t* visibilityStateName(int value);
    static const wchar_t* iconTypeName(int value);
};
