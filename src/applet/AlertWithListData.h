#pragma once

#include <string>
#include <vector>

#include "applet/ActionReceiverClientInfo.h"

// One entry of the list shown by an alert with a list.
struct AlertListMessage {
    // iconType values.
    static constexpr int kIconNone = 0;
    static constexpr int kIconWarning = 1;

    std::wstring heading;
    std::wstring subHeading;
    std::wstring linkText;
    std::wstring context;
    std::wstring onActionMessage;
    int iconType = kIconNone;

    static const wchar_t* iconTypeName(int value);
};

// The container's alert with a list of messages.
struct AlertWithListData {
    // type values.
    static constexpr int kFloat = 0;
    static constexpr int kModal = 1;
    static constexpr int kModalNoTitle = 2;
    static constexpr int kModalNoTitleFloat = 3;
    // iconType values.
    static constexpr int kIconAppsError = 0;
    static constexpr int kIconFontsError = 1;
    static constexpr int kIconFilesError = 2;
    static constexpr int kIconApp = 4;

    AlertWithListData();

    int type;
    std::wstring title;
    std::wstring heading;
    std::wstring subHeading;
    std::wstring picture;
    int iconType;
    std::wstring onActionMessage;
    std::wstring context;
    bool sendViaMainThread;
    std::wstring okText;
    std::wstring cancelText;
    std::wstring tertiatyButtonText;
    std::wstring linkText;
    ActionReceiverClientInfo actionReceiver;
    std::vector<AlertListMessage> messages;

    // The `AlertWithList` document; empty when it cannot be built.
    std::wstring toXML() const;

    static const wchar_t* typeName(int value);
    static const wchar_t* iconTypeName(int value);
};
