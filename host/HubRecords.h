#pragma once

// What the stand-in hub records: messages in both directions, log lines, and
// the scripted replies it answers sends with.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "applet/HostRecords.h"

namespace hub {

// The string fields of a HostMessage, as bits, to say which were null.
enum Field : unsigned {
    kFieldTargetKind = 1u << 0,
    kFieldTargetId = 1u << 1,
    kFieldTargetVersion = 1u << 2,
    kFieldTargetInstanceId = 1u << 3,
    kFieldSenderId = 1u << 4,
    kFieldSenderVersion = 1u << 5,
    kFieldSenderInstanceId = 1u << 6,
    kFieldMessageName = 1u << 7,
    kFieldPayload = 1u << 8,
    kFieldExtraString = 1u << 9,
};

// Field name as the scenario files and the transcript spell it ("payload",
// "targetKind", ...); nullptr for a value that is not one field.
const char* fieldName(Field field);
// 0 when the name is unknown.
unsigned fieldFromName(const std::string& name);

// A HostMessage with its strings owned: what the hub feeds in and what it
// copies out of the module's sends (every field, the padding bytes included).
struct MessageRecord {
    std::int32_t version = 3;
    std::wstring targetKind;
    std::wstring targetId;
    std::wstring targetVersion;
    std::wstring targetInstanceId;
    std::wstring senderId;
    std::wstring senderVersion;
    std::wstring senderInstanceId;
    std::wstring messageName;
    std::wstring payload;
    std::wstring extraString;
    std::uint8_t isAsync = 0;
    std::uint8_t secondFlag = 1;
    std::uint8_t dialogFlag = 0;
    std::uint8_t padding1 = 0;
    std::uint8_t fourthFlag = 0;
    std::uint8_t fifthFlag = 0;
    std::uint8_t sixthFlag = 0;
    std::uint8_t padding2 = 0;
    // Fields that are (or are to be passed as) null pointers.
    unsigned nullFields = 0;

    bool isNull(Field field) const { return (nullFields & field) != 0; }

    // Copies every field of a record, null pointers noted in nullFields.
    static MessageRecord copyOf(const HostMessage& message);
    // Copies only what the record's version carries (the extra string and
    // fourth flag from version 2, the fifth and sixth flags from version 3),
    // as a host must for a record that may be shorter than the newest layout.
    static MessageRecord copyByVersion(const HostMessage& message);
};

// A message as the container would send it to the module: sender
// K4Container_BL 1.0, target Applet Quillbay_BL 1.0, version 3, second flag set.
MessageRecord incomingMessage(const std::wstring& name, const std::wstring& payload = L"");

// A record that points into a MessageRecord's strings (null where nullFields
// says so); valid while the MessageRecord lives and is not changed.
HostMessage pointInto(const MessageRecord& record);

// What the module's processMessage did with the release slot.
enum class ReleaseSlot {
    kUntouched,  // still holds the value the hub put there
    kCleared,    // set to null
    kStored,     // holds a release function, which the hub then called
};

// How an incoming message came to be delivered.
enum class Origin {
    kDirect,     // the caller delivered it
    kAfterSend,  // scripted: right after the send that triggered it returned
    kDelayed,    // scripted: from another thread after a real delay
    kVirtual,    // scripted: at a moment of the manual clock
};

struct Delivered {
    std::uint64_t seq = 0;     // when the delivery began
    std::uint64_t endSeq = 0;  // when it returned
    int thread = 0;            // the hub's label of the delivering thread
    Origin origin = Origin::kDirect;
    MessageRecord message;
    bool replyWasNull = false;
    std::wstring reply;
    ReleaseSlot releaseSlot = ReleaseSlot::kUntouched;
    bool releaseResult = false;  // what the stored release function returned
};

struct SentMessage {
    std::uint64_t seq = 0;
    int thread = 0;
    MessageRecord record;
    bool answeredNull = false;  // the hub returned a null pointer
    std::wstring reply;
    bool releaseStored = false;  // the hub stored a release function in the slot
    int releaseCalls = 0;        // how often the module called it for this reply
};

struct LogLine {
    std::uint64_t seq = 0;
    int thread = 0;
    int level = 0;
    std::wstring product;
    std::wstring component;
    std::wstring tag3;
    std::wstring tag4;
    std::wstring text;  // the format with its arguments
};

// A message the hub delivers on its own after answering a send. In its
// payload "{{name}}" stands for the text of the first element "name" of the
// send's payload (empty when it has none), so an answer can carry the cloud
// id and request id of the request it answers.
struct LaterMessage {
    enum class When {
        kAfterSend,    // right after the send returns: on the delivering thread once
                       // its processMessage returns, or from another thread when
                       // the send came from a thread the hub is not delivering on
        kRealDelay,    // from another thread, delayMs of real time later
        kVirtualTime,  // when the installed ManualClock reaches now + delayMs
    };
    When when = When::kAfterSend;
    std::int64_t delayMs = 0;
    MessageRecord message;
};

// Computes the answer to a send; std::nullopt answers a null pointer.
using AnswerFunction = std::function<std::optional<std::wstring>(const SentMessage&)>;

// One entry of the reply table. Target kind, target id and message name
// each match exactly, or anything for "*", or by prefix when ending in "*".
struct ScriptedReply {
    std::wstring targetKind = L"*";
    std::wstring targetId = L"*";
    std::wstring messageName = L"*";
    std::wstring text;        // the synchronous reply
    bool answerNull = false;  // answer a null pointer instead of text
    AnswerFunction answer;    // when set, computes the reply instead of text
    std::vector<LaterMessage> later;
    int times = -1;  // uses left; -1 for no limit
    // When not empty, only a send whose payload contains this text matches.
    std::wstring payloadContains;

    bool matches(const MessageRecord& sent) const;
};

// Whether the hub stores a release function for the replies it returns.
enum class ReleaseMode {
    kStoreReleaseFunction,  // the module must call it once it copied the reply
    kNoReleaseFunction,     // the slot stays null; the hub keeps the buffer
};

}  // namespace hub
