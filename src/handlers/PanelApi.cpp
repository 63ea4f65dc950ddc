// The requests that the hub's other panels send the Files panel: a cloud's
// sync status, read or changed, the cloud list and the active cloud. Each is
// answered "Success" at once; the answer proper goes back to the requester as
// a message of its own, sometimes only once the sync engine has answered.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "applet/CmdCtrClient.h"
#include "applet/Logging.h"
#include "applet/PayloadDocument.h"
#include "panel/QuillbayBLMessageProcessor.h"
#include "utils/XMLParser.h"

namespace {

constexpr const wchar_t* kComponent = L"QuillbayBLMessageProcessor";
constexpr const wchar_t* kSetStatusResponse = L"orvproduct.files.setFilesSyncStatusResponse";
constexpr const wchar_t* kGetStatusResponse = L"orvproduct.files.getFilesSyncStatusResponse";
constexpr const wchar_t* kCloudsListResponse = L"orvproduct.files.getCloudsListResponse";

constexpr const wchar_t* kInvalidInput = L"InvalidInput";
constexpr const wchar_t* kBrindleError = L"BrindleError";
constexpr const wchar_t* kBrindleErrorText = L"Brindle returning an error";
constexpr const wchar_t* kUnresponsivePlugin = L"UnresponsivePlugin";
constexpr const wchar_t* kBrindleNotRunning = L"Brindle is not running";
constexpr const wchar_t* kUnknownCloudText = L"cloud-id is not a cloud of the user";
constexpr const wchar_t* kTooManyWaitingText = L"Too many requests are waiting for Brindle";

// What a response says, before it becomes a document.
struct Outcome {
    bool success = false;
    std::wstring sync;
    std::wstring errorId;
    std::wstring errorText;
};

Outcome succeeded(const wchar_t* sync) { return {true, sync, L"", L""}; }
Outcome failed(const wchar_t* errorId, const wchar_t* errorText) {
    return {false, L"", errorId, errorText};
}

// How the engine's answer settles a waiting request, by the cloud's
// preference once the engine has answered.
Outcome settled(std::int32_t state, bool engineFailed, bool preferenceOn) {
    if (engineFailed) return failed(kBrindleError, kBrindleErrorText);
    if (state == PendingSyncStatusRequests::kRequestedSyncOn)
        return preferenceOn ? succeeded(L"on") : failed(kUnresponsivePlugin, kBrindleNotRunning);
    return preferenceOn ? failed(kUnresponsivePlugin, kBrindleNotRunning) : succeeded(L"off");
}

// The fields of a request document; the cloud id only when it was given.
struct RequestFields {
    std::wstring requestId;
    std::wstring sync;
    std::wstring cloudId;
    bool hasCloudId = false;
};

RequestFields readRequest(XMLParser& document) {
    RequestFields fields;
    document.stringValueForXQuery(L"/request/request-id", fields.requestId);
    document.stringValueForXQuery(L"/request/sync", fields.sync);
    fields.hasCloudId = document.nodeExistsXQuery(L"/request/cloud-id");
    if (fields.hasCloudId) document.stringValueForXQuery(L"/request/cloud-id", fields.cloudId);
    return fields;
}

}  // namespace

bool QuillbayBLMessageProcessor::CheckOperational(std::wstring& errorId, std::wstring& errorText) {
    if (!isSignedIn) {
        errorId = L"SignInPending";
        errorText = L"User is not signed in";
    } else if (!isBrindleRunning) {
        errorId = kUnresponsivePlugin;
        errorText = kBrindleNotRunning;
    } else if (isSelfUpdatePending) {
        errorId = L"NotOperational";
        errorText = L"Self-Update is pending";
    } else {
        return true;
    }
    return false;
}

bool QuillbayBLMessageProcessor::BuildRequestResponse(
    std::wstring& xml, bool success, const std::wstring& requestId, const std::wstring& sync,
    const std::wstring& cloudId, const std::wstring& errorId, const std::wstring& errorText) {
    PayloadDocument document(L"response");
    document.add(L"request-id", requestId);
    document.add(L"status", success ? L"success" : L"failure");
    if (!sync.empty()) document.add(L"sync", sync);
    if (!cloudId.empty()) document.add(L"cloud-id", cloudId);
    if (!success) {
        XmlElement error;
        if (document.add(L"error", L"", document.root(), error)) {
            document.addAttribute(error, L"id", errorId);
            document.addAttribute(error, L"msg", errorText);
        }
    }
    xml = document.text();
    return !xml.empty();
}

namespace {

void sendResponse(CmdCtrClient* client, const wchar_t* name, const std::wstring& xml,
                  const std::wstring& targetId, const std::wstring& targetVersion) {
    if (client && !xml.empty()) client->send(name, xml, targetId, targetVersion, L"");
}

// Sends one kind of response to one requester.
struct Responder {
    CmdCtrClient* client;
    const wchar_t* name;
    const std::wstring& targetId;
    const std::wstring& targetVersion;

    void operator()(const std::wstring& requestId, const std::wstring& cloudId,
                    const Outcome& outcome) const {
        std::wstring xml;
        QuillbayBLMessageProcessor::BuildRequestResponse(xml, outcome.success, requestId,
                                                         outcome.sync, cloudId, outcome.errorId,
                                                         outcome.errorText);
        sendResponse(client, name, xml, targetId, targetVersion);
    }
};

Responder responderFor(QuillbayBLMessageProcessor& p, const wchar_t* name,
                       const MessageRequest& request) {
    return {p.cmdCtrClient.get(), name, request.senderId, request.senderVersion};
}

// What every request goes through first: the panel must be operational
// (else a refusal is sent), the payload must load and name a request id
// (else the fault is logged and nothing is sent). None when it goes no
// further.
std::optional<RequestFields> openRequest(QuillbayBLMessageProcessor& p, const Responder& reply,
                                         const MessageRequest& request,
                                         const wchar_t* missingIdLog) {
    Outcome refusal;
    if (!p.CheckOperational(refusal.errorId, refusal.errorText)) {
        reply(L"", L"", refusal);
        return std::nullopt;
    }
    XMLParser document;
    if (!document.initWithXMLString(request.payload)) {
        hostLog(kLogError, kComponent, L"", L"Input XML is not valid");
        return std::nullopt;
    }
    RequestFields fields = readRequest(document);
    if (fields.requestId.empty()) {
        hostLog(kLogError, kComponent, L"", missingIdLog);
        return std::nullopt;
    }
    return fields;
}

// A request names one of the user's clouds or none, which stands for the
// active cloud, else the public cloud. Another panel's id could otherwise
// create state, jobs and folders for a cloud the user does not have: false,
// with a refusal sent. The cloud a request without an id falls back to is
// checked the same way: a user of private clouds only has no public cloud.
bool settleCloud(QuillbayBLMessageProcessor& p, RequestFields& fields, const Responder& reply) {
    if (!fields.hasCloudId) {
        fields.cloudId = p.tqePrivate.getActiveCloudId();
        if (fields.cloudId.empty()) fields.cloudId = kPublicCloudId;
    }
    if (p.isInCloudList(fields.cloudId)) return true;
    reply(fields.requestId, fields.cloudId, failed(kInvalidInput, kUnknownCloudText));
    return false;
}

// The cloud's sync setting as the requests report it; a cloud met for the
// first time gets its entry, as off.
bool isSyncOn(QuillbayBLMessageProcessor& p, const std::wstring& cloudId) {
    PanelStateGuard lock(p);
    return p.preferences.syncPreferences[cloudId].preference == L"on";
}

void answerWaiting(CmdCtrClient* client, const std::vector<PendingSetSyncStatusRequest>& due,
                   const Outcome& outcome) {
    for (const PendingSetSyncStatusRequest& waiting : due) {
        const Responder reply{client, kSetStatusResponse, waiting.senderId, waiting.senderVersion};
        reply(waiting.requestId, waiting.cloudId, outcome);
    }
}

}  // namespace

HandlerResult& QuillbayBLMessageProcessor::HandleSetFilesSyncStatusRequest(
    HandlerResult& result, const MessageRequest& request) {
    const Responder reply = responderFor(*this, kSetStatusResponse, request);
    std::optional<RequestFields> fields =
        openRequest(*this, reply, request, L"Mandatory fields are missing in input XML");
    if (!fields || !settleCloud(*this, *fields, reply))
        return answerStatus(result, Status::kSuccess);
    const std::wstring& cloudId = fields->cloudId;
    if (fields->sync.empty()) {
        reply(fields->requestId, cloudId, failed(kInvalidInput, L"sync field is missing"));
        hostLog(kLogError, kComponent, L"", L"Mandatory fields are missing in input XML");
        return answerStatus(result, Status::kSuccess);
    }
    const bool turnOn = fields->sync == L"on";
    if (!turnOn && fields->sync != L"off") {
        reply(fields->requestId, cloudId,
              failed(kInvalidInput, L"sync can be either 'on' or 'off'"));
        return answerStatus(result, Status::kSuccess);
    }

    const std::int32_t state = turnOn ? PendingSyncStatusRequests::kRequestedSyncOn
                                      : PendingSyncStatusRequests::kRequestedSyncOff;
    // A request for what another one already waits for joins it: both are
    // settled by the one answer of the engine. Only the first of a cloud and
    // state acts, so two requests never start the same work twice.
    const PendingSyncStatusRequests::Added added = pendingSyncStatusRequests.add(
        state, PendingSetSyncStatusRequest{fields->requestId, request.senderId,
                                           request.senderVersion, cloudId});
    if (added == PendingSyncStatusRequests::Added::kFull) {
        // The engine has not answered the ones before; it is not answering.
        hostLog(kLogError, kComponent, L"",
                L"Too many set-status requests are waiting for Brindle for cloudId %ls; request "
                L"%ls is refused",
                cloudId, fields->requestId);
        reply(fields->requestId, cloudId, failed(kUnresponsivePlugin, kTooManyWaitingText));
        return answerStatus(result, Status::kSuccess);
    }
    if (added == PendingSyncStatusRequests::Added::kJoined)
        return answerStatus(result, Status::kSuccess);
    if (isSyncOn(*this, cloudId) == turnOn) {
        // Nothing to ask the engine: the first and any that joined it since
        // are answered now.
        answerWaiting(cmdCtrClient.get(), pendingSyncStatusRequests.takeAllFor(cloudId, state),
                      succeeded(turnOn ? L"on" : L"off"));
    } else if (turnOn) {
        // A folder move that failed first leaves nothing for the engine to
        // answer.
        if (!TurnSyncOnOrResume(false, request.senderId, cloudId, false))
            CompleteSetFilesSyncStatusRequest(cloudId, state, true);
    } else {
        TurnSyncOffOrPause(false, request.senderId, cloudId, true);
    }
    return answerStatus(result, Status::kSuccess);
}

void QuillbayBLMessageProcessor::CompleteSetFilesSyncStatusRequest(const std::wstring& cloudId,
                                                                   std::int32_t state,
                                                                   bool failed) {
    const std::vector<PendingSetSyncStatusRequest> due =
        pendingSyncStatusRequests.takeAllFor(cloudId, state);
    if (due.empty()) return;
    answerWaiting(cmdCtrClient.get(), due, settled(state, failed, isSyncOn(*this, cloudId)));
}

void QuillbayBLMessageProcessor::FailPendingSetSyncStatusRequests(const std::wstring& errorId,
                                                                  const std::wstring& errorText) {
    answerWaiting(cmdCtrClient.get(), pendingSyncStatusRequests.takeAll(),
                  {false, L"", errorId, errorText});
}

HandlerResult& QuillbayBLMessageProcessor::HandleGetFilesSyncStatusRequest(
    HandlerResult& result, const MessageRequest& request) {
    const Responder reply = responderFor(*this, kGetStatusResponse, request);
    std::optional<RequestFields> fields =
        openRequest(*this, reply, request, L"RequestId field is missing in the input XML");
    if (fields && settleCloud(*this, *fields, reply)) {
        reply(fields->requestId, fields->cloudId,
              succeeded(isSyncOn(*this, fields->cloudId) ? L"on" : L"off"));
    }
    return answerStatus(result, Status::kSuccess);
}

HandlerResult& QuillbayBLMessageProcessor::HandleGetCloudsListRequest(
    HandlerResult& result, const MessageRequest& request) {
    const Responder reply = responderFor(*this, kCloudsListResponse, request);
    const std::optional<RequestFields> fields =
        openRequest(*this, reply, request, L"RequestId field is missing in the input XML");
    if (!fields) return answerStatus(result, Status::kSuccess);
    PayloadDocument response(L"response");
    std::wstring xml;
    if (response.add(L"request-id", fields->requestId)) {
        BuildCloudsListXml(response.parser(), response.root());
        xml = response.text();
    }
    sendResponse(cmdCtrClient.get(), kCloudsListResponse, xml, request.senderId,
                 request.senderVersion);
    return answerStatus(result, Status::kSuccess);
}

HandlerResult& QuillbayBLMessageProcessor::GetActiveCloudRequest(HandlerResult& result,
                                                                 const MessageRequest& request) {
    hostLog(kLogWarning, kComponent, L"", L"Inside GetActiveCloudRequest");
    tqePrivate.handleGetActiveCloudRequest(request, isSignedIn,
                                           isWaitingForUpdateActiveCloudCompleted);
    return answerStatus(result, Status::kSuccess);
}

HandlerResult& QuillbayBLMessageProcessor::ChangeActiveCloudRequest(HandlerResult& result,
                                                                    const MessageRequest& request) {
    hostLog(kLogWarning, kComponent, L"", L"Inside ChangeActiveCloudRequest");
    tqePrivate.handleChangeActiveCloudRequest(request.payload);
    return answerStatus(result, Status::kSuccess);
}
