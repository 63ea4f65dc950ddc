#pragma once

#include <string>

#include "applet/ActionReceiverClientInfo.h"

// The container's status bar ("ShowStatusBar").
struct StatusBarData {
    // imageType values; any other value shows no image.
    static constexpr int kImageNone = 0;
    static constexpr int kImageSpinner = 1;
    static constexpr int kImagePause = 2;
    // actionType values; any other value offers no action.
    static constexpr int kActionNone = 0;
    static constexpr int kActionPause = 1;
    static constexpr int kActionResume = 2;
    static constexpr int kActionText = 3;

    StatusBarData();

    int imageType;
    std::wstring message;
    std::wstring progress;
    int actionType;
    std::wstring actionText;
    ActionReceiverClientInfo actionReceiver;
    std::wstring onActionMessage;
    std::wstring context;

    // The `StatusBar` document; empty when it cannot be built.
    std::wstring toXML() const;

    static const wchar_t* imageTypeName(int value);
    static const wchar_t* actionTypeName(int value);
};
