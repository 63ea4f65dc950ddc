#pragma once

// The sync engine's answers to the panel's job requests, played by the
// stand-in hub: each "sync.in.request.job.KIND" sent to BRDL is answered,
// later and from another thread, by "sync.out.response.job.KIND" from BRDL
// with the request's cloud id and request id.

#include <cstdint>
#include <string>

#include "host/HubRecords.h"
#include "host/StandInHub.h"

namespace hub {

struct JobAnswer {
    // "create", "destroy", "enable", "disable" or "restart".
    std::wstring kind;
    std::wstring status = L"success";
    // At a moment of the manual clock by default; kRealDelay answers from a
    // thread of the hub after real time.
    LaterMessage::When when = LaterMessage::When::kVirtualTime;
    std::int64_t delayMs = 200;
    // How many requests it answers; -1 for all.
    int times = -1;
};

// A message of the sync engine: its command centre's id as the sender.
MessageRecord engineMessage(const std::wstring& name, const std::wstring& payload);

// The engine answers the panel's observer registration with "observer-1".
void scriptObserverAnswer(StandInHub& hub, LaterMessage::When when = LaterMessage::When::kAfterSend,
                          std::int64_t delayMs = 0);

// The answer document: cloudid, requestid, type and status of the request
// answered, as the engine sends it.
MessageRecord jobAnswerMessage(const std::wstring& kind, const std::wstring& status,
                               const std::wstring& cloudId = L"{{cloudid}}",
                               const std::wstring& requestId = L"{{requestid}}");

StandInHub::ScriptId scriptJobAnswer(StandInHub& hub, const JobAnswer& answer);
// All five kinds answered "success" the same way.
void scriptJobAnswers(StandInHub& hub, LaterMessage::When when = LaterMessage::When::kVirtualTime,
                      std::int64_t delayMs = 200);

}  // namespace hub
