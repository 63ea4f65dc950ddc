#include "applet/TrayNotificationData.h"

#include "applet/PayloadDocument.h"

TrayNotificationData::TrayNotificationData()
    : iconType(kIconInfo), activityRequired(false), contextHasLocalizationInfo(false) {}

const wchar_t* TrayNotificationData::iconTypeName(int value) {
    switch (value) {
        case kIconWarning:
            return L"warning";
        case kIconError:
            return L"error";
        case kIconApp:
            return L"app";
        default:
            return L"info";
    }
}

std::wstring TrayNotificationData::toXML() const {
    return PayloadDocument::build(L"TrayNotificationData", [this](auto& doc) {
        doc.add(L"iconType", iconTypeName(iconType));
        doc.add(L"title", title);
        doc.add(L"message", message);
        doc.add(L"notificationID", notificationID);
        doc.addBool(L"activityRequired", activityRequired);
        doc.add(L"onActionMessage", onActionMessage);
        doc.add(L"context", context);
        doc.addBool(L"contextHasLocalizationInfo", contextHasLocalizationInfo);
        actionReceiver.appendTo(doc);
    });
}
