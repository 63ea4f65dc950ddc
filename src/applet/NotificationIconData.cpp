#include "applet/NotificationIconData.h"

#include "applet/PayloadDocument.h"

const wchar_t* NotificationIconData::iconTypeName(int value) {
    switch (value) {
        case kSync:
            return L"sync";
        case kSyncError:
            return L"syncerror";
        case kBadge:
            return L"badge";
        case kSyncPaused:
            return L"syncpaused";
        case kOffline:
            return L"offline";
        default:
            return L"normal";
    }
}

std::wstring NotificationIconData::toXML() const {
    PayloadDocument doc(L"NotificationIconData");
    if (!doc.isValid()) return std::wstring();
    doc.add(L"iconType", iconTypeName(iconType));
    doc.addBool(L"showCount", showCount);
    // The count goes out even when it is not shown.
    doc.addInt(L"count", count);
    return doc.text();
}
