#include "panel/K4Prefs.h"

#include "applet/PayloadDocument.h"
#include "panel/QuillbayBLMessageProcessor.h"

namespace {

bool buildRequest(const std::wstring& appId, const std::wstring& key,
                  const std::wstring* defaultValue, const std::wstring* value, bool global,
                  std::wstring& out) {
    PayloadDocument document(L"k4prefs");
    if (!document.isValid()) return false;
    document.add(L"appID", appId);
    document.add(L"key", key);
    if (defaultValue != nullptr) document.add(L"default", *defaultValue);
    if (value != nullptr) document.add(L"value", *value);
    document.add(L"encrypted", L"false");
    if (global) document.add(L"global", L"true");
    if (value != nullptr) document.add(L"persist", L"true");
    out = document.text();
    return !out.empty();
}

// False when there is no hub to send to (before initialize).
bool deliver(std::wstring& reply, const std::wstring& command, const std::wstring& requestXml) {
    reply.clear();
    QuillbayBLMessageProcessor* processor = QuillbayBLMessageProcessor::GetInstance();
    if (processor == nullptr || processor->sendCallback == nullptr) return false;
    processor->sendToApplet(reply, L"K4Prefs_CoreExt", L"1.0", command, requestXml);
    return true;
}

}  // namespace

std::wstring& K4Prefs::sendRequest(std::wstring& reply, const std::wstring& command,
                                   const std::wstring& requestXml) {
    deliver(reply, command, requestXml);
    return reply;
}

std::wstring K4Prefs::getValue(const std::wstring& appId, const std::wstring& key,
                               const std::wstring& defaultValue, bool global) {
    std::wstring request;
    if (!buildRequest(appId, key, &defaultValue, nullptr, global, request)) return std::wstring();
    std::wstring reply;
    sendRequest(reply, L"GetValue", request);
    // A service that did not answer must not turn a setting with a default
    // into an empty one (tray notifications off, a migration skipped).
    if (reply.empty()) return defaultValue;
    return reply;
}

bool K4Prefs::setValue(const std::wstring& appId, const std::wstring& key,
                       const std::wstring& value) {
    std::wstring request;
    if (!buildRequest(appId, key, nullptr, &value, false, request)) return false;
    std::wstring reply;
    return deliver(reply, L"SetValue", request);
}
