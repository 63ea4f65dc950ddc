#include "applet/JumpUrlData.h"

#include "applet/PayloadDocument.h"

JumpUrlData JumpUrlData::forURL(const std::wstring& url) {
    JumpUrlData data;
    data.redirectURI = url;
    return data;
}

std::wstring JumpUrlData::toXML() const {
    PayloadDocument doc(L"JumpUrlData");
    if (!doc.isValid()) return std::wstring();
    doc.add(L"clientId", clientId);
    doc.add(L"redirectURI", redirectURI);
    doc.add(L"scope", scope);
    doc.add(L"responseType", responseType);
    doc.add(L"proxyUserName", proxyUserName);
    doc.add(L"proxyPassword", proxyPassword);
    doc.add(L"errorHandlingEnabled", errorHandlingEnabled);
    return doc.text();
}
