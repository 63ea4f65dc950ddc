/*
 * Scripts what the hub answers as BRDL, by filling ScriptedReply entries and handing them to
 * StandInHub::script. The functions here set no reply text: the answer proper is the message put
 * in later, which the hub delivers as a message of its own. scriptJobAnswer builds the entry for
 * one kind of job, and scriptJobAnswers repeats it for the five kinds.
 */
#include "host/SyncEngineJobs.h"

namespace hub {

MessageRecord engineMessage(const std::wstring& name, const std::wstring& payload) {
    MessageRecord m = incomingMessage(name, payload);
    m.senderId = L"BRDL";
    return m;
}

void scriptObserverAnswer(StandInHub& hub, LaterMessage::When when, std::int64_t delayMs) {
    ScriptedReply observer;
    observer.targetKind = L"CmdCtr";
    observer.targetId = L"BRDL";
    observer.messageName = L"sync.in.request.observer.create";
    LaterMessage created;
    created.when = when;
    created.delayMs = delayMs;
    created.message = engineMessage(L"sync.out.response.observer.create",
                                    L"<message><observerid>observer-1</observerid></message>");
    observer.later.push_back(std::move(created));
    hub.script(std::move(observer));
}

// The type text is used twice, as message name and in the type element, so the two always agree.
// With the default arguments the payload still holds {{cloudid}} and {{requestid}} literally when
// this returns.
MessageRecord jobAnswerMessage(const std::wstring& kind, const std::wstring& status,
                               const std::wstring& cloudId, const std::wstring& requestId) {
    const std::wstring type = L"sync.out.response.job." + kind;
    MessageRecord m =
        incomingMessage(type, L"<message><cloudid>" + cloudId + L"</cloudid><requestid>" +
                                  requestId + L"</requestid><type>" + type + L"</type><status>" +
                                  status + L"</status></message>");
    m.senderId = L"BRDL";
    m.senderVersion = L"1.0";
    m.senderInstanceId.clear();
    return m;
}

// An entry with times -1 is never used up and hides later entries for the same kind. To give the
// first create a different status, add that answer with times 1 before calling scriptJobAnswers.
StandInHub::ScriptId scriptJobAnswer(StandInHub& hub, const JobAnswer& answer) {
    ScriptedReply reply;
    reply.targetKind = L"CmdCtr";
    reply.targetId = L"BRDL";
    reply.messageName = L"sync.in.request.job." + answer.kind;
    reply.times = answer.times;
    LaterMessage later;
    later.when = answer.when;
    later.delayMs = answer.delayMs;
    later.message = jobAnswerMessage(answer.kind, answer.status);
    reply.later.push_back(std::move(later));
    return hub.script(std::move(reply));
}

void scriptJobAnswers(StandInHub& hub, LaterMessage::When when, std::int64_t delayMs) {
    for (const wchar_t* kind : {L"create", L"destroy", L"enable", L"disable", L"restart"}) {
        JobAnswer answer;
        answer.kind = kind;
        answer.when = when;
        answer.delayMs = delayMs;
        scriptJobAnswer(hub, answer);
    }
}

}  // namespace hub
