#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "applet/HostRecords.h"

// The module's own copy of a HostMessage; it owns its strings, and its
// scratch record points into them just before a send.
class MessageRequest {
  public:
    MessageRequest();
    explicit MessageRequest(const HostMessage& message);
    MessageRequest(const MessageRequest& other);
    MessageRequest& operator=(const MessageRequest& other);
    ~MessageRequest();

    std::wstring targetKind;
    std::wstring targetId;
    std::wstring targetVersion;
    std::wstring targetInstanceId;
    std::wstring senderId;
    std::wstring senderVersion;
    std::wstring senderInstanceId;
    std::wstring extraString;
    std::wstring messageName;
    std::wstring payload;
    std::uint8_t isAsync = 0;
    std::uint8_t secondFlag = 1;
    std::uint8_t dialogFlag = 0;
    std::uint8_t fourthFlag = 0;
    std::uint8_t fifthFlag = 0;
    std::uint8_t sixthFlag = 0;

    // Fills the scratch record from the fields and returns it.
    HostMessage* prepareScratch();

    // Back to a new request's values, keeping the strings' capacity.
    void reset();
    // Copies a host's record, as the constructor from one does.
    void assign(const HostMessage& message);

  private:
    HostMessage scratch_;
};

// A request for one send or one incoming message, taken from a pool of the
// calling thread so that its strings keep their capacity from message to
// message; it comes reset. A send made from inside the host's callback on
// the same thread takes another one.
class PooledRequest {
  public:
    PooledRequest();
    ~PooledRequest();
    PooledRequest(const PooledRequest&) = delete;
    PooledRequest& operator=(const PooledRequest&) = delete;

    MessageRequest& operator*() { return *request_; }
    MessageRequest* operator->() { return request_.get(); }

  private:
    std::unique_ptr<MessageRequest> request_;
};

// What every handler returns: when status is set it is the answer and text
// is ignored; otherwise text is the answer.
struct HandlerResult {
    std::wstring text;
    const wchar_t* status = nullptr;
};

// A new request id: a random GUID in registry form, braces included.
std::wstring newRequestId();

// Makes the status the handler's answer (with no text) and returns the result.
inline HandlerResult& answerStatus(HandlerResult& result, const wchar_t* status) {
    result.text.clear();
    result.status = status;
    return result;
}

namespace Status {
inline constexpr const wchar_t* kSuccess = L"Success";
inline constexpr const wchar_t* kFailure = L"Failure";
inline constexpr const wchar_t* kInvalidArguments = L"InvalidArguments";
}  // namespace Status

// Sends a request through the callback held in the slot; the reply is empty
// when there is no callback or the host answers null.
void SendHostMessage(HostSendCallback* callbackSlot, std::wstring& reply, MessageRequest& request);
