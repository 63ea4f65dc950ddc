#include "applet/AlertData.h"

#include "applet/PayloadDocument.h"

AlertData::AlertData()
    : visibilityState(kNoNetwork),
      showIcon(false),
      iconType(kIconPanel),
      isModal(false),
      isAutoRetry(false) {}

const wchar_t* AlertData::visibilityStateName(int value) {
    switch (value) {
        case kModal:
            return L"modal";
        case kHideModal:
            return L"hide_modal";
        case kHideNoNetwork:
            return L"hide_no_network";
        case kSignIn:
            return L"signin";
        case kGeneric:
            return L"generic";
        case kNoNetworkRetryAfter:
            return L"no_network_retryafter";
        default:
            return L"no_network";
    }
}

const wchar_t* AlertData::iconTypeName(int value) {
    return value == kIconWarn ? L"warn" : L"panel";
}

std::wstring AlertData::toXML() const {
    PayloadDocument doc(L"AlertData");
    if (!doc.isValid()) return std::wstring();
    doc.addBool(L"showIcon", showIcon);
    doc.add(L"iconType", iconTypeName(iconType));
    doc.add(L"titleText", titleText);
    doc.add(L"alertText", alertText);
    doc.addBool(L"isModal", isModal);
    doc.addBool(L"isAutoRetry", isAutoRetry);
    doc.add(L"onActionMessage", onActionMessage);
    doc.add(L"context", context);
    doc.add(L"okText", okText);
    doc.add(L"cancelText", cancelText);
    doc.add(L"visibilityState", visibilityStateName(visibilityState));
    actionReceiver.appendTo(doc);
    return doc.text();
}
