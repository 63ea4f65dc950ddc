#pragma once

#include <string>

// The applet to which the container or the tray service sends the user's
// action on an alert, status bar or notification.
struct ActionReceiverClientInfo {
    std::wstring id;
    std::wstring version;
    std::wstring instanceId;

    // Appends the `ActionReceiverClientInfo` element with its three children
    // to a PayloadDocument or an XmlTextWriter.
    template <typename Document>
    void appendTo(Document& document) const {
        typename Document::Element info;
        if (!document.add(L"ActionReceiverClientInfo", L"", document.root(), info)) {
            return;
        }
        document.add(L"id", id, info);
        document.add(L"version", version, info);
        document.add(L"instanceId", instanceId, info);
    }
};
