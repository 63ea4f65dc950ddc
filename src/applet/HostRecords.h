#pragma once

// The records that cross the boundary between the hub and the module. Their
// field order is the hub's contract: an independent host built from the same
// tables must be able to drive the library.

#include <cstdint>

extern "C" {

// Frees a reply string handed across the boundary.
typedef bool (*ReleaseFunction)(const wchar_t* reply);

struct HostMessage {
    std::int32_t version;  // 1, 2 or 3; the module always sends 3
    const wchar_t* targetKind;
    const wchar_t* targetId;
    const wchar_t* targetVersion;
    const wchar_t* targetInstanceId;
    const wchar_t* senderId;
    const wchar_t* senderVersion;
    const wchar_t* senderInstanceId;
    const wchar_t* messageName;
    const wchar_t* payload;
    std::uint8_t isAsync;
    std::uint8_t secondFlag;
    std::uint8_t dialogFlag;
    std::uint8_t padding1;
    const wchar_t* extraString;  // version 2 and later
    std::uint8_t fourthFlag;     // version 2 and later
    std::uint8_t fifthFlag;      // version 3
    std::uint8_t sixthFlag;      // version 3
    std::uint8_t padding2;
};

// Sends a message to the hub; the hub may store a release function for the
// reply in the slot, which the sender calls once it has copied the reply.
typedef const wchar_t* (*HostSendCallback)(const HostMessage* message,
                                           ReleaseFunction* releaseSlot);

// level, product tag, component tag, third tag, fourth tag, wide printf format, arguments.
typedef void (*HostLogFunction)(std::int32_t level, const wchar_t* product,
                                const wchar_t* component, const wchar_t* tag3, const wchar_t* tag4,
                                const wchar_t* format, ...);

struct HostContext {
    std::int32_t firstField;
    HostSendCallback sendCallback;
    HostLogFunction logCallback;
    void* extra1;
    void* extra2;
};

// The three exports.
int initialize(const wchar_t* initXml, const HostContext* context);
const wchar_t* processMessage(const HostMessage* message, ReleaseFunction* releaseSlot);
int finalize(const wchar_t* argument);

}  // extern "C"

#if defined(__i386__) || (defined(__SIZEOF_POINTER__) && __SIZEOF_POINTER__ == 4)
#include <cstddef>
// The layout of the original 32-bit target.
static_assert(offsetof(HostMessage, version) == 0);
static_assert(offsetof(HostMessage, targetKind) == 4);
static_assert(offsetof(HostMessage, targetId) == 8);
static_assert(offsetof(HostMessage, targetVersion) == 12);
static_assert(offsetof(HostMessage, targetInstanceId) == 16);
static_assert(offsetof(HostMessage, senderId) == 20);
static_assert(offsetof(HostMessage, senderVersion) == 24);
static_assert(offsetof(HostMessage, senderInstanceId) == 28);
static_assert(offsetof(HostMessage, messageName) == 32);
static_assert(offsetof(HostMessage, payload) == 36);
static_assert(offsetof(HostMessage, isAsync) == 40);
static_assert(offsetof(HostMessage, secondFlag) == 41);
static_assert(offsetof(HostMessage, dialogFlag) == 42);
static_assert(offsetof(HostMessage, extraString) == 44);
static_assert(offsetof(HostMessage, fourthFlag) == 48);
static_assert(offsetof(HostMessage, fifthFlag) == 49);
static_assert(offsetof(HostMessage, sixthFlag) == 50);
static_assert(sizeof(HostMessage) == 52);
static_assert(offsetof(HostContext, firstField) == 0);
static_assert(offsetof(HostContext, sendCallback) == 4);
static_assert(offsetof(HostContext, logCallback) == 8);
static_assert(offsetof(HostContext, extra1) == 12);
static_assert(offsetof(HostContext, extra2) == 16);
static_assert(sizeof(HostContext) == 20);
#endif
