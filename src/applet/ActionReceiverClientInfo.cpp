#include "applet/ActionReceiverClientInfo.h"

#include "applet/PayloadDocument.h"

using namespace std::string_view_literals;

void ActionReceiverClientInfo::appendTo(PayloadDocument& document) const {
    XmlElement info;
    if (!document.add(L"ActionReceiverClientInfo"sv, L"", document.root(), info)) return;
    XmlElement ignored;
    document.add(L"id"sv, id, info, ignored);
    document.add(L"version"sv, version, info, ignored);
    document.add(L"instanceId"sv, instanceId, info, ignored);
}
