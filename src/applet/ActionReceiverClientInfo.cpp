#include "applet/ActionReceiverClientInfo.h"

#include "applet/PayloadDocument.h"

void ActionReceiverClientInfo::appendTo(PayloadDocument& document) const {
    XmlElement info;
    if (!document.add(L"ActionReceiverClientInfo", L"", document.root(), info)) return;
    XmlElement ignored;
    document.add(L"id", id, info, ignored);
    document.add(L"version", version, info, ignored);
    document.add(L"instanceId", instanceId, info, ignored);
}
