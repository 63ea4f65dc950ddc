#include "applet/NotificationIconData.h"

#include "applet/PayloadDocument.h"

using namespace std::string_view_literals;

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
    return PayloadDocument::build(L"NotificationIconData", [this](auto& doc) {
        doc.add(L"iconType"sv, iconTypeName(iconType));
        doc.addBool(L"showCount"sv, showCount);
        // The count goes out even when it is not shown.
        doc.addInt(L"count"sv, count);
    });
}
