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

bool CmdCtrClient::send(const std::wstring& messageName, const std::wstring& payload,
                        const std::wstring& targetId, const std::wstring& targetVersion,
                        const std::wstring& targetInstanceId) const {
    if (messageName.empty()) return false;
    MessageRequest request;
    request.targetKind = L"CmdCtr";
    request.targetId = targetId;
    request.targetVersion = targetVersion;
    request.targetInstanceId = targetInstanceId;
    request.senderId = ownId_;
    request.senderVersion = ownVersion_;
    request.senderInstanceId = ownInstanceId_;
    request.messageName = messageName;
    request.payload = payload;
    request.isAsync = 1;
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

    MessageRequest request;
    request.targetKind = L"Applet";
    request.targetId = L"TrayNotificationManager_CoreExt";
    request.targetVersion = L"1.0";
    request.senderId = ownId_;
    request.senderVersion = ownVersion_;
    request.senderInstanceId = ownInstanceId_;
    request.messageName = L"ShowTrayNotification";
    request.payload = data.toXML();
    request.isAsync = 1;
    request.dialogFlag = 0;
    SendHostMessage(sendCallbackSlot_, reply, request);
    return reply;
}
