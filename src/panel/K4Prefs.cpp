#include "panel/K4Prefs.h"

#include "panel/QuillbayBLMessageProcessor.h"
#include "utils/XMLParser.h"

namespace {

bool buildRequest(const std::wstring& appId, const std::wstring& key,
                  const std::wstring* defaultValue, const std::wstring* value, bool global,
                  std::wstring& out) {
    XMLParser document;
    XmlElement root;
    if (!document.initWithXMLString(L"<k4prefs/>") || !document.getRootNode(root)) return false;
    document.addChildToNode(L"appID", appId, root);
    document.addChildToNode(L"key", key, root);
    if (defaultValue != nullptr) document.addChildToNode(L"default", *defaultValue, root);
    if (value != nullptr) document.addChildToNode(L"value", *value, root);
    document.addChildToNode(L"encrypted", L"false", root);
    if (global) document.addChildToNode(L"global", L"true", root);
    if (value != nullptr) document.addChildToNode(L"persist", L"true", root);
    return document.getXMLString(out);
}

}  // namespace

std::wstring& K4Prefs::sendRequest(std::wstring& reply, const std::wstring& command,
                                   const std::wstring& requestXml) {
    reply.clear();
    if (QuillbayBLMessageProcessor* processor = QuillbayBLMessageProcessor::GetInstance()) {
        processor->sendToApplet(reply, L"K4Prefs_CoreExt", L"1.0", command, requestXml);
    }
    return reply;
}

std::wstring K4Prefs::getValue(const std::wstring& appId, const std::wstring& key,
                               const std::wstring& defaultValue, bool global) {
    std::wstring request;
    if (!buildRequest(appId, key, &defaultValue, nullptr, global, request)) return std::wstring();
    std::wstring reply;
    return sendRequest(reply, L"GetValue", request);
}

bool K4Prefs::setValue(const std::wstring& appId, const std::wstring& key,
                       const std::wstring& value) {
    std::wstring request;
    if (!buildRequest(appId, key, nullptr, &value, false, request)) return false;
    std::wstring reply;
    sendRequest(reply, L"SetValue", request);
    return true;
}
