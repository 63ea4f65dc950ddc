#include "applet/MessageRequest.h"

#include <string_view>
#include <vector>

#include "utils/StringUtils.h"

namespace {
void assignOrEmpty(std::wstring& field, const wchar_t* s) {
    if (s) {
        field.assign(s);
    } else {
        field.clear();
    }
}

constexpr std::wstring_view kInvalidKind = L"Invalid";

HostMessage zeroedRecord() {
    HostMessage record{};
    record.version = 1;
    return record;
}

// Enough for the deepest nesting of sends inside host callbacks seen in
// practice; a deeper one simply makes and frees its own request.
constexpr std::size_t kPooledPerThread = 8;
// A request that carried an unusually large payload gives its memory back
// rather than keep it for the thread's lifetime.
constexpr std::size_t kLargestPooledPayload = 16 * 1024;

std::vector<std::unique_ptr<MessageRequest>>& requestPool() {
    thread_local std::vector<std::unique_ptr<MessageRequest>> pool;
    return pool;
}
}  // namespace

MessageRequest::MessageRequest() : targetKind(kInvalidKind), scratch_(zeroedRecord()) {}

MessageRequest::MessageRequest(const HostMessage& m) : MessageRequest() { assign(m); }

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

void MessageRequest::reset() {
    targetKind.assign(kInvalidKind);
    for (std::wstring* field :
         {&targetId, &targetVersion, &targetInstanceId, &senderId, &senderVersion,
          &senderInstanceId, &extraString, &messageName, &payload}) {
        field->clear();
    }
    isAsync = 0;
    secondFlag = 1;
    dialogFlag = 0;
    fourthFlag = 0;
    fifthFlag = 0;
    sixthFlag = 0;
}

void MessageRequest::assign(const HostMessage& m) {
    reset();
    assignOrEmpty(targetKind, m.targetKind);
    assignOrEmpty(targetId, m.targetId);
    assignOrEmpty(targetVersion, m.targetVersion);
    assignOrEmpty(targetInstanceId, m.targetInstanceId);
    assignOrEmpty(senderId, m.senderId);
    assignOrEmpty(senderVersion, m.senderVersion);
    assignOrEmpty(senderInstanceId, m.senderInstanceId);
    assignOrEmpty(messageName, m.messageName);
    assignOrEmpty(payload, m.payload);
    isAsync = m.isAsync;
    secondFlag = m.secondFlag;
    dialogFlag = m.dialogFlag;
    if (m.version >= 2) {
        assignOrEmpty(extraString, m.extraString);
        fourthFlag = m.fourthFlag;
    }
    if (m.version >= 3) {
        fifthFlag = m.fifthFlag;
        sixthFlag = m.sixthFlag;
    }
}

PooledRequest::PooledRequest() {
    auto& pool = requestPool();
    if (pool.empty()) {
        request_ = std::make_unique<MessageRequest>();
        return;
    }
    request_ = std::move(pool.back());
    pool.pop_back();
    request_->reset();
}

PooledRequest::~PooledRequest() {
    auto& pool = requestPool();
    if (pool.size() < kPooledPerThread && request_->payload.capacity() <= kLargestPooledPayload) {
        pool.push_back(std::move(request_));
    }
}

HostMessage* MessageRequest::prepareScratch() {
    HostMessage& m = scratch_;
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

std::wstring newRequestId() {
    std::wstring id;
    StringUtils::createGUIDString(id);
    return id;
}
