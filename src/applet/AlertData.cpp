#include "applet/AlertData.h"

#include "applet/PayloadDocument.h"

using namespace std::string_view_literals;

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
    return PayloadDocument::build(L"AlertData", [this](auto& doc) {
        doc.addBool(L"showIcon"sv, showIcon);
        doc.add(L"iconType"sv, iconTypeName(iconType));
        doc.add(L"titleText"sv, titleText);
        doc.add(L"alertText"sv, alertText);
        doc.addBool(L"isModal"sv, isModal);
        doc.addBool(L"isAutoRetry"sv, isAutoRetry);
        doc.add(L"onActionMessage"sv, onActionMessage);
        doc.add(L"context"sv, context);
        doc.add(L"okText"sv, okText);
        doc.add(L"cancelText"sv, cancelText);
        doc.add(L"visibilityState"sv, visibilityStateName(visibilityState));
        actionReceiver.appendTo(doc);
    });
}
