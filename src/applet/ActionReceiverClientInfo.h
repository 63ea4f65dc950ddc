#pragma once

#include <string>

class PayloadDocument;

// The applet to which the container or the tray service sends the user's
// action on an alert, status bar or notification.
struct ActionReceiverClientInfo {
    std::wstring id;
    std::wstring version;
    std::wstring instanceId;

    // Appends the `ActionReceiverClientInfo` element with its three children.
    void appendTo(PayloadDocument& document) const;
};
