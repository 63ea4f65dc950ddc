// The requests that the hub's other panels send the Files panel: a cloud's
// sync status, read or changed, the cloud list and the active cloud. Each is
// answered "Success" at once; the answer proper goes back to the requester as
// a message of its own, sometimes only once the sync engine has answered.

#include <mutex>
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

HandlerResult& answer(HandlerResult& result, const wchar_t* status) {
    result.text.clear();
    result.status = status;
    return result;
}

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
    if (state == QuillbayBLMessageProcessor::kRequestedSyncOn)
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

// The cloud of a request that names none: the active cloud, else the public
// cloud.
std::wstring defaultCloudId(TqePrivate& clouds) {
    std::wstring cloudId = clouds.getActiveCloudId();
    return cloudId.empty() ? std::wstring(kPublicCloudId) : cloudId;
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

void respond(CmdCtrClient* client, const wchar_t* name, const std::wstring& targetId,
             const std::wstring& targetVersion, const std::wstring& requestId,
             const std::wstring& cloudId, const Outcome& outcome) {
    std::wstring xml;
    QuillbayBLMessageProcessor::BuildRequestResponse(xml, outcome.success, requestId, outcome.sync,
                                                     cloudId, outcome.errorId, outcome.errorText);
    sendResponse(client, name, xml, targetId, targetVersion);
}

}  // namespace

HandlerResult& QuillbayBLMessageProcessor::HandleSetFilesSyncStatusRequest(
    HandlerResult& result, const MessageRequest& request) {
    auto reply = [&](const std::wstring& requestId, const std::wstring& cloudId,
                     const Outcome& outcome) {
        respond(cmdCtrClient.get(), kSetStatusResponse, request.senderId, request.senderVersion,
                requestId, cloudId, outcome);
    };
    Outcome refusal;
    if (!CheckOperational(refusal.errorId, refusal.errorText)) {
        reply(L"", L"", refusal);
        return answer(result, Status::kSuccess);
    }
    XMLParser document;
    if (!document.initWithXMLString(request.payload)) {
        hostLog(kLogError, kComponent, L"", L"Input XML is not valid");
        return answer(result, Status::kSuccess);
    }
    RequestFields fields = readRequest(document);
    if (!fields.hasCloudId) fields.cloudId = defaultCloudId(tqePrivate);
    const std::wstring& cloudId = fields.cloudId;
    if (fields.requestId.empty()) {
        hostLog(kLogError, kComponent, L"", L"Mandatory fields are missing in input XML");
        return answer(result, Status::kSuccess);
    }
    if (fields.sync.empty()) {
        reply(fields.requestId, cloudId, failed(kInvalidInput, L"sync field is missing"));
        hostLog(kLogError, kComponent, L"", L"Mandatory fields are missing in input XML");
        return answer(result, Status::kSuccess);
    }
    // Another panel's id could otherwise create state, jobs and folders for
    // a cloud the user does not have.
    if (fields.hasCloudId && !isInCloudList(cloudId)) {
        reply(fields.requestId, cloudId, failed(kInvalidInput, kUnknownCloudText));
        return answer(result, Status::kSuccess);
    }
    const bool turnOn = fields.sync == L"on";
    if (!turnOn && fields.sync != L"off") {
        reply(fields.requestId, cloudId,
              failed(kInvalidInput, L"sync can be either 'on' or 'off'"));
        return answer(result, Status::kSuccess);
    }

    const std::int32_t state = turnOn ? kRequestedSyncOn : kRequestedSyncOff;
    bool start = false;
    bool wait = false;
    {
        std::lock_guard lock(stateLock);
        // A request for what another one already waits for joins it: both
        // are settled by the one answer of the engine.
        auto [first, last] = pendingSetSyncStatusRequests.equal_range(state);
        for (auto it = first; it != last && !wait; ++it) wait = it->second.cloudId == cloudId;
        if (!wait) {
            const bool isOn = preferences.syncPreferences[cloudId].preference == L"on";
            start = isOn != turnOn;
            wait = start;
        }
        if (wait) {
            pendingSetSyncStatusRequests.emplace(
                state, PendingSetSyncStatusRequest{fields.requestId, request.senderId,
                                                   request.senderVersion, cloudId});
        }
    }
    if (!wait) {
        reply(fields.requestId, cloudId, succeeded(turnOn ? L"on" : L"off"));
    } else if (start && turnOn) {
        // A folder move that failed first leaves nothing for the engine to
        // answer.
        if (!TurnSyncOnOrResume(false, request.senderId, cloudId, false))
            CompleteSetFilesSyncStatusRequest(cloudId, kRequestedSyncOn, true);
    } else if (start) {
        TurnSyncOffOrPause(false, request.senderId, cloudId, true);
    }
    return answer(result, Status::kSuccess);
}

void QuillbayBLMessageProcessor::CompleteSetFilesSyncStatusRequest(const std::wstring& cloudId,
                                                                   std::int32_t state,
                                                                   bool failed) {
    std::vector<PendingSetSyncStatusRequest> due;
    bool preferenceOn = false;
    {
        std::lock_guard lock(stateLock);
        auto [first, last] = pendingSetSyncStatusRequests.equal_range(state);
        for (auto it = first; it != last;) {
            if (it->second.cloudId != cloudId) {
                ++it;
                continue;
            }
            due.push_back(std::move(it->second));
            it = pendingSetSyncStatusRequests.erase(it);
        }
        if (due.empty()) return;
        preferenceOn = preferences.syncPreferences[cloudId].preference == L"on";
    }
    const Outcome outcome = settled(state, failed, preferenceOn);
    for (const PendingSetSyncStatusRequest& waiting : due) {
        respond(cmdCtrClient.get(), kSetStatusResponse, waiting.senderId, waiting.senderVersion,
                waiting.requestId, waiting.cloudId, outcome);
    }
}

void QuillbayBLMessageProcessor::FailPendingSetSyncStatusRequests(const std::wstring& errorId,
                                                                  const std::wstring& errorText) {
    std::multimap<std::int32_t, PendingSetSyncStatusRequest> due;
    {
        std::lock_guard lock(stateLock);
        due.swap(pendingSetSyncStatusRequests);
    }
    const Outcome outcome{false, L"", errorId, errorText};
    for (const auto& [state, waiting] : due) {
        respond(cmdCtrClient.get(), kSetStatusResponse, waiting.senderId, waiting.senderVersion,
                waiting.requestId, waiting.cloudId, outcome);
    }
}

HandlerResult& QuillbayBLMessageProcessor::HandleGetFilesSyncStatusRequest(
    HandlerResult& result, const MessageRequest& request) {
    auto reply = [&](const std::wstring& requestId, const std::wstring& cloudId,
                     const Outcome& outcome) {
        respond(cmdCtrClient.get(), kGetStatusResponse, request.senderId, request.senderVersion,
                requestId, cloudId, outcome);
    };
    Outcome refusal;
    if (!CheckOperational(refusal.errorId, refusal.errorText)) {
        reply(L"", L"", refusal);
        return answer(result, Status::kSuccess);
    }
    XMLParser document;
    if (!document.initWithXMLString(request.payload)) {
        hostLog(kLogError, kComponent, L"", L"Input XML is not valid");
        return answer(result, Status::kSuccess);
    }
    RequestFields fields = readRequest(document);
    if (fields.requestId.empty()) {
        hostLog(kLogError, kComponent, L"", L"RequestId field is missing in the input XML");
        return answer(result, Status::kSuccess);
    }
    if (!fields.hasCloudId) fields.cloudId = defaultCloudId(tqePrivate);
    if (fields.hasCloudId && !isInCloudList(fields.cloudId)) {
        reply(fields.requestId, fields.cloudId, failed(kInvalidInput, kUnknownCloudText));
        return answer(result, Status::kSuccess);
    }
    bool isOn = false;
    {
        std::lock_guard lock(stateLock);
        isOn = preferences.syncPreferences[fields.cloudId].preference == L"on";
    }
    reply(fields.requestId, fields.cloudId, succeeded(isOn ? L"on" : L"off"));
    return answer(result, Status::kSuccess);
}

HandlerResult& QuillbayBLMessageProcessor::HandleGetCloudsListRequest(
    HandlerResult& result, const MessageRequest& request) {
    Outcome refusal;
    if (!CheckOperational(refusal.errorId, refusal.errorText)) {
        respond(cmdCtrClient.get(), kCloudsListResponse, request.senderId, request.senderVersion,
                L"", L"", refusal);
        return answer(result, Status::kSuccess);
    }
    XMLParser requestDocument;
    if (!requestDocument.initWithXMLString(request.payload)) {
        hostLog(kLogError, kComponent, L"", L"Input XML is not valid");
        return answer(result, Status::kSuccess);
    }
    const RequestFields fields = readRequest(requestDocument);
    if (fields.requestId.empty()) {
        hostLog(kLogError, kComponent, L"", L"RequestId field is missing in the input XML");
        return answer(result, Status::kSuccess);
    }
    XMLParser response;
    XmlElement root;
    std::wstring xml;
    if (response.initWithXMLString(L"<response/>") && response.getRootNode(root) &&
        response.addChildToNode(L"request-id", fields.requestId, root)) {
        BuildCloudsListXml(response, root);
        response.getXMLString(xml);
    }
    sendResponse(cmdCtrClient.get(), kCloudsListResponse, xml, request.senderId,
                 request.senderVersion);
    return answer(result, Status::kSuccess);
}

HandlerResult& QuillbayBLMessageProcessor::GetActiveCloudRequest(HandlerResult& result,
                                                                 const MessageRequest& request) {
    hostLog(kLogWarning, kComponent, L"", L"Inside GetActiveCloudRequest");
    tqePrivate.handleGetActiveCloudRequest(request, isSignedIn,
                                           isWaitingForUpdateActiveCloudCompleted);
    return answer(result, Status::kSuccess);
}

HandlerResult& QuillbayBLMessageProcessor::ChangeActiveCloudRequest(HandlerResult& result,
                                                                    const MessageRequest& request) {
    hostLog(kLogWarning, kComponent, L"", L"Inside ChangeActiveCloudRequest");
    tqePrivate.handleChangeActiveCloudRequest(request.payload);
    return answer(result, Status::kSuccess);
}
