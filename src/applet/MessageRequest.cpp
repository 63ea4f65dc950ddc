#include "applet/MessageRequest.h"

namespace {
std::wstring orEmpty(const wchar_t* s) { return s ? std::wstring(s) : std::wstring(); }

std::unique_ptr<HostMessage> zeroedRecord() {
    auto record = std::make_unique<HostMessage>();
    *record = HostMessage{};
    record->version = 1;
    return record;
}
}  // namespace

MessageRequest::MessageRequest() : targetKind(L"Invalid"), scratch_(zeroedRecord()) {}

MessageRequest::MessageRequest(const HostMessage& m)
    : targetKind(orEmpty(m.targetKind)),
      targetId(orEmpty(m.targetId)),
      targetVersion(orEmpty(m.targetVersion)),
      targetInstanceId(orEmpty(m.targetInstanceId)),
      senderId(orEmpty(m.senderId)),
      senderVersion(orEmpty(m.senderVersion)),
      senderInstanceId(orEmpty(m.senderInstanceId)),
      messageName(orEmpty(m.messageName)),
      payload(orEmpty(m.payload)),
      isAsync(m.isAsync),
      secondFlag(m.secondFlag),
      dialogFlag(m.dialogFlag),
      scratch_(zeroedRecord()) {
    if (m.version >= 2) {
        extraString = orEmpty(m.extraString);
        fourthFlag = m.fourthFlag;
    }
    if (m.version >= 3) {
        fifthFlag = m.fifthFlag;
        sixthFlag = m.sixthFlag;
    }
}

MessageRequest::MessageRequest(const MessageRequest& o)
    : targetKind(o.targetKind),
      targetId(o.targetId),
      targetVersion(o.targetVersion),
      targetInstanceId(o.targetInstanceId),
      senderId(o.senderId),
      senderVersion(o.senderVersion),
      senderInstanceId(o.senderInstanceId),
      extraString(o.extraString),
      messageName(o.messageName),
      payload(o.payload),
      isAsync(o.isAsync),
      secondFlag(o.secondFlag),
      dialogFlag(o.dialogFlag),
      fourthFlag(o.fourthFlag),
      fifthFlag(o.fifthFlag),
      sixthFlag(o.sixthFlag),
      scratch_(zeroedRecord()) {}

MessageRequest& MessageRequest::operator=(const MessageRequest& o) {
    if (this == &o) return *this;
    targetKind = o.targetKind;
    targetId = o.targetId;
    targetVersion = o.targetVersion;
    targetInstanceId = o.targetInstanceId;
    senderId = o.senderId;
    senderVersion = o.senderVersion;
    senderInstanceId = o.senderInstanceId;
    extraString = o.extraString;
    messageName = o.messageName;
    payload = o.payload;
    isAsync = o.isAsync;
    secondFlag = o.secondFlag;
    dialogFlag = o.dialogFlag;
    fourthFlag = o.fourthFlag;
    fifthFlag = o.fifthFlag;
    sixthFlag = o.sixthFlag;
    // The scratch record is never shared; this one keeps its own.
    return *this;
}

MessageRequest::~MessageRequest() = default;

HostMessage* MessageRequest::prepareScratch() {
    HostMessage& m = *scratch_;
    m.version = 3;
    m.targetKind = targetKind.c_str();
    m.targetId = targetId.c_str();
    m.targetVersion = targetVersion.c_str();
    m.targetInstanceId = targetInstanceId.c_str();
    m.senderId = senderId.c_str();
    m.senderVersion = senderVersion.c_str();
    m.senderInstanceId = senderInstanceId.c_str();
    m.messageName = messageName.c_str();
    m.payload = payload.c_str();
    m.extraString = extraString.c_str();
    m.isAsync = isAsync;
    m.secondFlag = secondFlag;
    m.dialogFlag = dialogFlag;
    m.fourthFlag = fourthFlag;
    m.fifthFlag = fifthFlag;
    m.sixthFlag = sixthFlag;
    return &m;
}

void SendHostMessage(HostSendCallback* callbackSlot, std::wstring& reply, MessageRequest& request) {
    reply.clear();
    HostSendCallback callback = callbackSlot ? *callbackSlot : nullptr;
    if (callback == nullptr) return;
    ReleaseFunction release = nullptr;
    const wchar_t* answer = callback(request.prepareScratch(), &release);
    if (answer == nullptr) return;
    reply.assign(answer);
    if (release) release(answer);
}
