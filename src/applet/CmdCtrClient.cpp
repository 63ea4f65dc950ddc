#include "applet/CmdCtrClient.h"

#include "applet/MessageRequest.h"
#include "applet/ProcessMessageManager.h"
#include "applet/TrayNotificationData.h"

namespace {
const std::wstring kNone;
}  // namespace

CmdCtrClient::CmdCtrClient(HostSendCallback* sendCallbackSlot, const std::wstring& ownId,
                           const std::wstring& ownVersion, const std::wstring& ownInstanceId)
    : sendCallbackSlot_(sendCallbackSlot),
      ownId_(ownId),
      ownVersion_(ownVersion),
      ownInstanceId_(ownInstanceId) {}

CmdCtrClient::CmdCtrClient(ProcessMessageManager& processor)
    : CmdCtrClient(processor.getSendCallbackSlot(), processor.appletID, processor.appletVersion,
                   processor.appletInstanceID) {}

void CmdCtrClient::fillRequest(MessageRequest& request, const wchar_t* targetKind,
                               const std::wstring& targetId, const std::wstring& targetVersion,
                               const std::wstring& messageName, const std::wstring& payload) const {
    request.targetKind = targetKind;
    request.targetId = targetId;
    request.targetVersion = targetVersion;
    request.senderId = ownId_;
    request.senderVersion = ownVersion_;
    request.senderInstanceId = ownInstanceId_;
    request.messageName = messageName;
    request.payload = payload;
    request.isAsync = 1;
}

bool CmdCtrClient::send(const std::wstring& messageName, const std::wstring& payload,
                        const std::wstring& targetId, const std::wstring& targetVersion,
                        const std::wstring& targetInstanceId) const {
    if (messageName.empty()) return false;
    PooledRequest request;
    fillRequest(*request, L"CmdCtr", targetId, targetVersion, messageName, payload);
    request->targetInstanceId = targetInstanceId;
    std::wstring ignored;
    SendHostMessage(sendCallbackSlot_, ignored, *request);
    return true;
}

bool CmdCtrClient::sendToBRDL(const std::wstring& messageName, const std::wstring& payload) const {
    // Made once: every job request and status query goes here.
    static const std::wstring kEngine = L"BRDL";
    return send(messageName, payload, kEngine, kNone, kNone);
}

bool CmdCtrClient::broadcast(const std::wstring& messageName, const std::wstring& payload) const {
    static const std::wstring kBroadcast = L"Broadcast";
    return send(messageName, payload, kBroadcast, kNone, kNone);
}

std::wstring& CmdCtrClient::showTrayNotification(std::wstring& reply,
                                                 TrayNotificationData& data) const {
    ActionReceiverClientInfo& receiver = data.actionReceiver;
    if (receiver.id.empty()) receiver.id = ownId_;
    if (receiver.version.empty()) receiver.version = ownVersion_;
    if (receiver.instanceId.empty()) receiver.instanceId = ownInstanceId_;

    PooledRequest request;
    fillRequest(*request, L"Applet", L"TrayNotificationManager_CoreExt", L"1.0",
                L"ShowTrayNotification", data.toXML());
    request->dialogFlag = 0;
    SendHostMessage(sendCallbackSlot_, reply, *request);
    return reply;
}
