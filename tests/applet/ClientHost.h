/*
 * Gives a processor a static send callback, which reaches the host object through one process-wide
 * pointer, stores a copy of the message, and answers from a table keyed by target kind, target id
 * and message name. A test scripts answers with reply(), sends through the processor, then reads a
 * snapshot with sent(). One mutex guards the table and the records. Since the pointer holds a
 * single object, a test keeps one host alive at a time.
 */
#pragma once

// A processor wired to a recording host, for the client tests: the clients
// take the processor's send-callback slot and identity, and every record
// they send is kept with all its fields.

#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "applet/HostRecords.h"
#include "applet/ProcessMessageManager.h"

struct SentRecord {
    int version = 0;
    std::wstring targetKind, targetId, targetVersion, targetInstanceId;
    std::wstring senderId, senderVersion, senderInstanceId;
    std::wstring messageName, payload, extraString;
    int isAsync = 0, secondFlag = 0, dialogFlag = 0, fourthFlag = 0, fifthFlag = 0, sixthFlag = 0;
};

class ClientHost {
  public:
    static constexpr const wchar_t* kInitXml =
        L"<CommandLineArguments><appletID>Quillbay_BL</appletID>"
        L"<appletVersion>1.0</appletVersion><appletInstanceID>inst-7</appletInstanceID>"
        L"</CommandLineArguments>";

    ClientHost() {
        // Set before initialize() so that a message sent during it would already find this object.
        current() = this;
        HostContext context{};
        context.sendCallback = &ClientHost::onSend;
        processor.initialize(kInitXml, &context);
    }
    ~ClientHost() { current() = nullptr; }

    void reply(const std::wstring& kind, const std::wstring& id, const std::wstring& name,
               const std::wstring& text) {
        std::lock_guard lock(mutex_);
        replies_[{kind, id, name}] = text;
    }
    std::vector<SentRecord> sent() {
        std::lock_guard lock(mutex_);
        return sent_;
    }

    ProcessMessageManager processor;

  private:
    static ClientHost*& current() {
        static ClientHost* host = nullptr;
        return host;
    }
    static const wchar_t* onSend(const HostMessage* m, ReleaseFunction*) {
        ClientHost* self = current();
        SentRecord r;
        r.version = m->version;
        r.targetKind = m->targetKind;
        r.targetId = m->targetId;
        r.targetVersion = m->targetVersion;
        r.targetInstanceId = m->targetInstanceId;
        r.senderId = m->senderId;
        r.senderVersion = m->senderVersion;
        r.senderInstanceId = m->senderInstanceId;
        r.messageName = m->messageName;
        r.payload = m->payload;
        r.extraString = m->extraString;
        r.isAsync = m->isAsync;
        r.secondFlag = m->secondFlag;
        r.dialogFlag = m->dialogFlag;
        r.fourthFlag = m->fourthFlag;
        r.fifthFlag = m->fifthFlag;
        r.sixthFlag = m->sixthFlag;
        std::lock_guard lock(self->mutex_);
        self->sent_.push_back(r);
        auto it = self->replies_.find({r.targetKind, r.targetId, r.messageName});
        // A message without a scripted answer is still recorded and gets null.
        if (it == self->replies_.end()) return nullptr;
        // The caller reads the text after this function has returned and released the lock, so it
        // stays in a per-thread string. The pointer holds until the same thread receives its next
        // scripted answer.
        thread_local std::wstring answer;
        answer = it->second;
        return answer.c_str();
    }

    std::mutex mutex_;
    std::map<std::tuple<std::wstring, std::wstring, std::wstring>, std::wstring> replies_;
    std::vector<SentRecord> sent_;
};
