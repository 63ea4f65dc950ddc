#include "applet/StatusBarData.h"

#include "applet/PayloadDocument.h"

using namespace std::string_view_literals;

StatusBarData::StatusBarData() : imageType(kImageNone), actionType(kActionNone) {}

const wchar_t* StatusBarData::imageTypeName(int value) {
    switch (value) {
        case kImageSpinner:
            return L"spinner";
        case kImagePause:
            return L"pause";
        default:
            return L"none";
    }
}

const wchar_t* StatusBarData::actionTypeName(int value) {
    switch (value) {
        case kActionPause:
            return L"pause";
        case kActionResume:
            return L"resume";
        case kActionText:
            return L"text";
        default:
            return L"none";
    }
}

std::wstring StatusBarData::toXML() const {
    return PayloadDocument::build(L"StatusBar", [this](auto& doc) {
        doc.add(L"message"sv, message);
        doc.add(L"progress"sv, progress);
        doc.add(L"actionText"sv, actionText);
        doc.add(L"imageType"sv, imageTypeName(imageType));
        doc.add(L"actionType"sv, actionTypeName(actionType));
        doc.add(L"onActionMessage"sv, onActionMessage);
        doc.add(L"context"sv, context);
        actionReceiver.appendTo(doc);
    });
}
