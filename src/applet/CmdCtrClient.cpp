#include "applet/CmdCtrClient.h"

#include "applet/MessageRequest.h"
#include "applet/ProcessMessageManager.h"
#include "applet/TrayNotificationData.h"

CmdCtrClient::CmdCtrClient(HostSendCallback* sendCallbackSlot, const std::wstring& ownId,
                           const std::wstring& ownVersion, const std::wstring& ownInstanceId)
    : sendCallbackSlot_(sendCallbackSlot),
      ownId_(ownId),
      ownVersion_(ownVersion),
      ownInstanceId_(ownInstanceId) {}

CmdCtrClient::CmdCtrClient(ProcessMessageManager& processor)
    : CmdCtrClient(processor.getSendCallbackSlot(), processor.appletID, processor.appletVersion,
                   processor.appletInstanceID) {}

MessageRequest CmdCtrClient::newRequest(const wchar_t* targetKind, const std::wstring& targetId,
                                        const std::wstring& targetVersion,
                                        const std::wstring& messageName,
                                        const std::wstring& payload) const {
    MessageRequest request;
    request.targetKind = targetKind;
    request.targetId = targetId;
    request.targetVersion = targetVersion;
    request.senderId = ownId_;
    request.senderVersion = ownVersion_;
    request.senderInstanceId = ownInstanceId_;
    request.messageName = messageName;
    request.payload = payload;
    request.isAsync = 1;
    return request;
}

bool CmdCtrClient::send(const std::wstring& messageName, const std::wstring& payload,
                        const std::wstring& targetId, const std::wstring& targetVersion,
                        const std::wstring& targetInstanceId) const {
    if (messageName.empty()) return false;
    MessageRequest request = newRequest(L"CmdCtr", targetId, targetVersion, messageName, payload);
    request.targetInstanceId = targetInstanceId;
    std::wstring ignored;
    SendHostMessage(sendCallbackSlot_, ignored, request);
    return true;
}

bool CmdCtrClient::sendToBRDL(const std::wstring& messageName, const std::wstring& payload) const {
    return send(messageName, payload, L"BRDL", L"", L"");
}

bool CmdCtrClient::broadcast(const std::wstring& messageName, const std::wstring& payload) const {
    return send(messageName, payload, L"Broadcast", L"", L"");
}

std::wstring& CmdCtrClient::showTrayNotification(std::wstring& reply,
                                                 TrayNotificationData& data) const {
    ActionReceiverClientInfo& receiver = data.actionReceiver;
    if (receiver.id.empty()) receiver.id = ownId_;
    if (receiver.version.empty()) receiver.version = ownVersion_;
    if (receiver.instanceId.empty()) receiver.instanceId = ownInstanceId_;

    MessageRequest request = newRequest(L"Applet", L"TrayNotificationManager_CoreExt", L"1.0",
                                        L"ShowTrayNotification", data.toXML());
    request.dialogFlag = 0;
    SendHostMessage(sendCallbackSlot_, reply, request);
    return reply;
}
