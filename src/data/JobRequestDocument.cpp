// The sync-job requests that the status and quota handlers send, until the
// job manager sends every job request itself.

#include "data/JobRequestDocument.h"

#include <mutex>

#include "applet/CmdCtrClient.h"
#include "applet/Logging.h"
#include "panel/QuillbayBLMessageProcessor.h"
#include "platform/Clock.h"
#include "utils/XMLParser.h"

namespace {

constexpr const wchar_t* kComponent = L"JobManager";
// The engine takes job requests once it granted auth; a request is sent
// anyway after this many waits.
constexpr int kReadyWaits = 10;
constexpr std::int64_t kReadyWaitMs = 1000;

}  // namespace

std::wstring buildJobRequestDocument(const std::wstring& userId, const std::wstring& cloudId,
                                     const std::wstring& requestId, const std::wstring& jobName,
                                     const std::wstring& type) {
    XMLParser document;
    XmlElement root;
    if (!document.initWithXMLString(L"<message/>") || !document.getRootNode(root)) return {};
    document.addChildToNode(L"userid", userId, root);
    document.addChildToNode(L"cloudid", cloudId, root);
    document.addChildToNode(L"requestid", requestId, root);
    document.addChildToNode(L"job", jobName, root);
    document.addChildToNode(L"type", type, root);
    std::wstring text;
    document.getXMLString(text);
    return text;
}

void QuillbayBLMessageProcessor::sendJobRequest(const std::wstring& type, const wchar_t* purpose,
                                                const std::wstring& cloudId,
                                                const std::wstring& requestId) {
    std::wstring userId;
    {
        std::lock_guard lock(stateLock);
        userId = userProfile.userId;
    }
    const std::wstring document =
        buildJobRequestDocument(userId, cloudId, requestId, kSyncJobName, type);
    for (int i = 0; i < kReadyWaits && !isBrindleReady; ++i)
        platform::clock().sleepMs(kReadyWaitMs);
    hostLog(kLogTrace, kComponent, L"", L"xml to brindle for %ls for cloudId : %ls  is : %ls",
            purpose, cloudId, document);
    if (cmdCtrClient) cmdCtrClient->sendToBRDL(type, document);
}

void QuillbayBLMessageProcessor::getJobQuota(const std::wstring& cloudId,
                                             const std::wstring& requestId) {
    sendJobRequest(L"sync.in.request.job.getquota", L"getting quota for job", cloudId, requestId);
}

void QuillbayBLMessageProcessor::getJobStatus(const std::wstring& cloudId,
                                              const std::wstring& requestId) {
    sendJobRequest(L"sync.in.request.job.getstatus", L"getting status for job", cloudId, requestId);
}
