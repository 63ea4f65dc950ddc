#include "applet/AlertWithListData.h"

#include <type_traits>

#include "applet/PayloadDocument.h"

const wchar_t* AlertListMessage::iconTypeName(int value) {
    return value == kIconNone ? L"none" : L"warning";
}

AlertWithListData::AlertWithListData()
    : type(kModal), iconType(kIconAppsError), sendViaMainThread(false) {}

const wchar_t* AlertWithListData::typeName(int value) {
    switch (value) {
        case kFloat:
            return L"float";
        case kModalNoTitle:
            return L"modal_noTitle";
        case kModalNoTitleFloat:
            return L"modal_noTitle_float";
        default:
            return L"modal";
    }
}

const wchar_t* AlertWithListData::iconTypeName(int value) {
    switch (value) {
        case kIconFontsError:
            return L"FontsError";
        case kIconFilesError:
            return L"FilesError";
        case kIconApp:
            return L"App";
        default:
            return L"AppsError";
    }
}

std::wstring AlertWithListData::toXML() const {
    return PayloadDocument::build(L"AlertWithList", [this](auto& doc) {
        doc.add(L"type", typeName(type));
        doc.add(L"title", title);
        doc.add(L"heading", heading);
        doc.add(L"subHeading", subHeading);
        doc.add(L"picture", picture);
        doc.add(L"linkText", linkText);
        doc.add(L"iconType", iconTypeName(iconType));
        doc.add(L"onActionMessage", onActionMessage);
        doc.addBool(L"sendViaMainThread", sendViaMainThread);
        doc.add(L"context", context);
        actionReceiver.appendTo(doc);
        doc.add(L"okText", okText);
        doc.add(L"cancelText", cancelText);
        doc.add(L"tertiatyButtonText", tertiatyButtonText);

        using Element = typename std::decay_t<decltype(doc)>::Element;
        Element list;
        if (doc.add(L"messages", L"", doc.root(), list)) {
            for (const AlertListMessage& entry : messages) {
                Element message;
                if (!doc.add(L"message", L"", list, message)) continue;
                doc.add(L"heading", entry.heading, message);
                doc.add(L"subHeading", entry.subHeading, message);
                doc.add(L"linkText", entry.linkText, message);
                doc.add(L"iconType", AlertListMessage::iconTypeName(entry.iconType), message);
                doc.add(L"context", entry.context, message);
                doc.add(L"onActionMessage", entry.onActionMessage, message);
            }
        }
    });
}
