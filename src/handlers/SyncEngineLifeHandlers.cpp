// The sync engine's life as the container reports it, and the engine's
// answer to a ping.

#include <cwchar>
#include <mutex>
#include <string>

#include "applet/Logging.h"
#include "panel/QuillbayBLMessageProcessor.h"
#include "utils/XMLParser.h"

namespace {

constexpr const wchar_t* kComponent = L"VantorUIContainerMessageProcessor";

// The container's icon answer that asks for a refresh: one character that
// reads as the number 0.
bool isNormalIconAnswer(const std::wstring& reply) {
    return reply.size() == 1 && std::wcstol(reply.c_str(), nullptr, 10) == 0;
}

}  // namespace

HandlerResult& QuillbayBLMessageProcessor::BrindleLaunched(HandlerResult& result,
                                                           const std::wstring& /*payload*/) {
    hostLog(kLogInfo, kComponent, L"", L"brindle launched is received by files panel");
    isBrindleRunning = true;
    // A new engine process knows nothing of the old observer, will never
    // answer the old one's destroys, and deserves a wait for its readiness.
    forgetObserver();
    jobDestroys.forget();
    jobManager.resetReadyWait();
    forgetUnansweredRateUpdates();
    if (isSignedIn) isTrayNotificationEnabled();
    canSelfUpdate = true;
    StartSyncWorkflow();
    return answerStatus(result, Status::kSuccess);
}

HandlerResult& QuillbayBLMessageProcessor::BrindleTerminated(HandlerResult& result,
                                                             const std::wstring& /*payload*/) {
    isBrindleRunning = false;
    forgetUnansweredRateUpdates();
    return answerStatus(result, Status::kSuccess);
}

HandlerResult& QuillbayBLMessageProcessor::PingResponseFromSyncCore(HandlerResult& result,
                                                                    const std::wstring& payload) {
    if (!isSignedIn) return answerStatus(result, Status::kSuccess);
    hostLog(kLogTrace, kComponent, L"", L"Recieved PingResponseFromSyncCore from Brindle: %ls",
            payload);
    XMLParser document;
    if (!document.initWithXMLString(payload)) return answerStatus(result, Status::kFailure);
    std::wstring status;
    document.stringValueForXQuery(L"//message/status", status);
    if (status != L"success") return answerStatus(result, Status::kSuccess);

    const std::wstring activeCloudId = tqePrivate.getActiveCloudId();
    bool hasRecord;
    std::int32_t viewState = 0;
    {
        PanelStateGuard lock(this);
        auto it = syncState.cloudRecords.find(activeCloudId);
        hasRecord = it != syncState.cloudRecords.end();
        if (hasRecord) viewState = it->second.viewState;
    }
    if (!hasRecord) return answerStatus(result, Status::kSuccess);

    if (viewState == WV_STATE_SYNCING) {
        refreshCloudInfo(false, L"");
    } else {
        std::wstring reply;
        sendToApplet(reply, L"TQDContainer_Native", L"1.0", L"CurrentNotificationIcon", L"");
        if (isNormalIconAnswer(reply)) refreshCloudInfo(false, L"");
    }
    return answerStatus(result, Status::kSuccess);
}
