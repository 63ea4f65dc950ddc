/*
 * Converts between HostMessage, whose strings are borrowed pointers, and MessageRecord, which owns
 * its strings, and matches sent messages against scripted replies. The copy functions turn a null
 * pointer into an empty string plus a bit in nullFields, and pointInto reads that bit to give the
 * null back, so the difference between null and empty survives the round trip. The copying is
 * split by record version so that the fields a short record lacks can be left unread.
 */
#include "host/HubRecords.h"

#include <array>
#include <utility>

namespace hub {

namespace {

// A new Field needs an entry here and a larger count. A slot left over would hold a null name,
// which fieldFromName must not compare with a string.
constexpr std::array<std::pair<Field, const char*>, 10> kFieldNames = {{
    {kFieldTargetKind, "targetKind"},
    {kFieldTargetId, "targetId"},
    {kFieldTargetVersion, "targetVersion"},
    {kFieldTargetInstanceId, "targetInstanceId"},
    {kFieldSenderId, "senderId"},
    {kFieldSenderVersion, "senderVersion"},
    {kFieldSenderInstanceId, "senderInstanceId"},
    {kFieldMessageName, "messageName"},
    {kFieldPayload, "payload"},
    {kFieldExtraString, "extraString"},
}};

// Sets bits in nulls but does not clear them, so the target record has to start with nullFields at
// 0, as a fresh MessageRecord does.
void copyString(const wchar_t* from, std::wstring& to, unsigned& nulls, Field field) {
    if (from == nullptr) {
        nulls |= field;
        to.clear();
    } else {
        to.assign(from);
    }
}

const wchar_t* pointer(const MessageRecord& r, const std::wstring& s, Field field) {
    return r.isNull(field) ? nullptr : s.c_str();
}

// With "Get*" the first three characters are compared: "GetValue" matches, while "Ge" does not,
// being shorter than the prefix. An empty pattern matches only an empty value.
bool matchesPattern(const std::wstring& pattern, const std::wstring& value) {
    if (pattern == L"*") return true;
    if (!pattern.empty() && pattern.back() == L'*') {
        return value.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
    }
    return pattern == value;
}

}  // namespace

const char* fieldName(Field field) {
    for (const auto& [f, name] : kFieldNames) {
        if (f == field) return name;
    }
    return nullptr;
}

unsigned fieldFromName(const std::string& name) {
    for (const auto& [f, n] : kFieldNames) {
        if (name == n) return f;
    }
    return 0;
}

namespace {

// The fields every version carries: the nine strings, the first three flags
// and the padding byte between them and the version 2 fields.
MessageRecord copyVersionOneFields(const HostMessage& m) {
    MessageRecord r;
    r.version = m.version;
    copyString(m.targetKind, r.targetKind, r.nullFields, kFieldTargetKind);
    copyString(m.targetId, r.targetId, r.nullFields, kFieldTargetId);
    copyString(m.targetVersion, r.targetVersion, r.nullFields, kFieldTargetVersion);
    copyString(m.targetInstanceId, r.targetInstanceId, r.nullFields, kFieldTargetInstanceId);
    copyString(m.senderId, r.senderId, r.nullFields, kFieldSenderId);
    copyString(m.senderVersion, r.senderVersion, r.nullFields, kFieldSenderVersion);
    copyString(m.senderInstanceId, r.senderInstanceId, r.nullFields, kFieldSenderInstanceId);
    copyString(m.messageName, r.messageName, r.nullFields, kFieldMessageName);
    copyString(m.payload, r.payload, r.nullFields, kFieldPayload);
    r.isAsync = m.isAsync;
    r.secondFlag = m.secondFlag;
    r.dialogFlag = m.dialogFlag;
    r.padding1 = m.padding1;
    return r;
}

void copyVersionTwoFields(const HostMessage& m, MessageRecord& r) {
    copyString(m.extraString, r.extraString, r.nullFields, kFieldExtraString);
    r.fourthFlag = m.fourthFlag;
}

void copyVersionThreeFields(const HostMessage& m, MessageRecord& r) {
    r.fifthFlag = m.fifthFlag;
    r.sixthFlag = m.sixthFlag;
    r.padding2 = m.padding2;
}

}  // namespace

// Reads the whole layout whatever version says, so the caller must pass a full-size HostMessage.
MessageRecord MessageRecord::copyOf(const HostMessage& m) {
    MessageRecord r = copyVersionOneFields(m);
    copyVersionTwoFields(m, r);
    copyVersionThreeFields(m, r);
    return r;
}

// The version is checked before the later fields are touched. For version 1, extraString stays
// empty without its null bit, and the later flags keep the defaults of MessageRecord.
MessageRecord MessageRecord::copyByVersion(const HostMessage& m) {
    MessageRecord r = copyVersionOneFields(m);
    if (m.version >= 2) copyVersionTwoFields(m, r);
    if (m.version >= 3) copyVersionThreeFields(m, r);
    return r;
}

// The instance ids and the extra string are left empty but not null, so pointInto passes pointers
// to empty strings for them.
MessageRecord incomingMessage(const std::wstring& name, const std::wstring& payload) {
    MessageRecord r;
    r.targetKind = L"Applet";
    r.targetId = L"Quillbay_BL";
    r.targetVersion = L"1.0";
    r.senderId = L"K4Container_BL";
    r.senderVersion = L"1.0";
    r.messageName = name;
    r.payload = payload;
    return r;
}

// Moving the record can also invalidate the pointers, since a short string may be stored inside
// the std::wstring object itself.
HostMessage pointInto(const MessageRecord& r) {
    HostMessage m{};
    m.version = r.version;
    m.targetKind = pointer(r, r.targetKind, kFieldTargetKind);
    m.targetId = pointer(r, r.targetId, kFieldTargetId);
    m.targetVersion = pointer(r, r.targetVersion, kFieldTargetVersion);
    m.targetInstanceId = pointer(r, r.targetInstanceId, kFieldTargetInstanceId);
    m.senderId = pointer(r, r.senderId, kFieldSenderId);
    m.senderVersion = pointer(r, r.senderVersion, kFieldSenderVersion);
    m.senderInstanceId = pointer(r, r.senderInstanceId, kFieldSenderInstanceId);
    m.messageName = pointer(r, r.messageName, kFieldMessageName);
    m.payload = pointer(r, r.payload, kFieldPayload);
    m.extraString = pointer(r, r.extraString, kFieldExtraString);
    m.isAsync = r.isAsync;
    m.secondFlag = r.secondFlag;
    m.dialogFlag = r.dialogFlag;
    m.padding1 = r.padding1;
    m.fourthFlag = r.fourthFlag;
    m.fifthFlag = r.fifthFlag;
    m.sixthFlag = r.sixthFlag;
    m.padding2 = r.padding2;
    return m;
}

// The payload test is a plain, case-sensitive substring search. The uses left in times are not
// looked at here.
bool ScriptedReply::matches(const MessageRecord& sent) const {
    return matchesPattern(targetKind, sent.targetKind) && matchesPattern(targetId, sent.targetId) &&
           matchesPattern(messageName, sent.messageName) &&
           (payloadContains.empty() || sent.payload.find(payloadContains) != std::wstring::npos);
}

}  // namespace hub
