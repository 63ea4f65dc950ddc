#include "applet/ContainerClient.h"

#include "applet/AlertData.h"
#include "applet/MessageRequest.h"
#include "applet/NotificationIconData.h"
#include "applet/StatusBarData.h"
#include "utils/XMLParser.h"

namespace {
constexpr const wchar_t* kEmptyContainerPayload = L"<container/>";
constexpr const wchar_t* kTrue = L"true";
}  // namespace

ContainerClient::ContainerClient(const AppletInfo& info, HostSendCallback* sendCallbackSlot)
    : info_(info), sendCallbackSlot_(sendCallbackSlot) {}

ContainerClient::~ContainerClient() = default;

std::wstring& ContainerClient::send(std::wstring& reply, const std::wstring& messageName,
                                    const std::wstring& payload, bool isAsync, bool dialogFlag,
                                    bool useAlternativeTarget) {
    PooledRequest request;
    request->targetId = (useAlternativeTarget && !info_.alternativeTargetId.empty())
                            ? info_.alternativeTargetId
                            : info_.targetId;
    request->targetVersion = info_.targetVersion;
    if (info_.targetKind.empty()) {
        request->targetKind = L"Applet";
    } else {
        request->targetKind = info_.targetKind;
    }
    request->senderId = info_.id;
    request->senderVersion = info_.version;
    request->senderInstanceId = info_.instanceId;
    request->isAsync = isAsync ? 1 : 0;
    request->dialogFlag = dialogFlag ? 1 : 0;
    request->messageName = messageName;
    request->payload = payload;
    SendHostMessage(sendCallbackSlot_, reply, *request);
    return reply;
}

bool ContainerClient::sendCommand(const std::wstring& messageName, const std::wstring& payload,
                                  bool isAsync, bool dialogFlag, bool useAlternativeTarget) {
    std::wstring reply;
    send(reply, messageName, payload, isAsync, dialogFlag, useAlternativeTarget);
    return reply == kTrue;
}

bool ContainerClient::showStatusBar(StatusBarData& data) {
    if (fillActionReceiver) {
        data.actionReceiver = {info_.id, info_.version, info_.instanceId};
    }
    return sendCommand(L"ShowStatusBar", data.toXML(), true, false, false);
}

bool ContainerClient::hideStatusBar() {
    return sendCommand(L"HideStatusBar", kEmptyContainerPayload, true, false, false);
}

bool ContainerClient::showFileOpenDialogWithData(const std::wstring& payload) {
    return sendCommand(L"ShowFileOpenDialogWithData", payload, true, true, false);
}

bool ContainerClient::showProxyDialog() {
    return sendCommand(L"ShowProxyDialog", kEmptyContainerPayload, true, false, false);
}

bool ContainerClient::changeNotificationIcon(const NotificationIconData& data) {
    return sendCommand(L"ChangeNotificationIcon", data.toXML(), true, false, false);
}

bool ContainerClient::showAlert(AlertData& data, bool useAlternativeTarget) {
    if (fillActionReceiver) {
        data.actionReceiver = {info_.id, info_.version, info_.instanceId};
    }
    return sendCommand(L"ShowAlert", data.toXML(), false, false, useAlternativeTarget);
}

std::wstring ContainerClient::launchYMTJumpURL(const std::wstring& payload) {
    std::wstring reply;
    send(reply, L"LaunchYMTJumpURL", payload, false, false, false);
    return reply;
}

bool ContainerClient::getProxyCredentials(std::wstring& user, std::wstring& password) {
    std::wstring reply;
    send(reply, L"GetProxyCredentials", kEmptyContainerPayload, false, false, false);
    if (reply.empty()) return false;
    XMLParser parser;
    if (!parser.initWithXMLString(reply)) return false;
    // The credentials are handed to the caller only; nothing here logs them.
    user.clear();
    password.clear();
    parser.stringValueForXQuery(L"/proxy-preferences/proxy-user", user);
    parser.stringValueForXQuery(L"/proxy-preferences/proxy-password", password);
    return true;
}
