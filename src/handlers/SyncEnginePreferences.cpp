// The sync engine's transfer preferences: the download and upload rates,
// read from the engine and written back to it.

#include <string>
#include <utility>

#include "applet/CmdCtrClient.h"
#include "applet/Logging.h"
#include "applet/PayloadDocument.h"
#include "panel/QuillbayBLMessageProcessor.h"
#include "utils/XMLParser.h"

namespace {

constexpr const wchar_t* kComponent = L"VantorUIBrindleMessageProcessor";
constexpr const wchar_t* kGetRequest = L"sync.in.request.preferences.get";
constexpr const wchar_t* kUpdateRequest = L"sync.in.request.preferences.update";

bool isSuccessAnswer(XMLParser& document, const std::wstring& payload) {
    std::wstring status;
    return document.initWithXMLString(payload) &&
           document.stringValueForXQuery(L"//message/status", status) && status == L"success";
}

}  // namespace

void QuillbayBLMessageProcessor::requestBrindlePreferences() {
    PayloadDocument document(L"message");
    document.add(L"type", kGetRequest);
    document.add(L"requestid", appletInstanceID);
    const std::wstring text = document.text();
    if (!text.empty() && cmdCtrClient) cmdCtrClient->sendToBRDL(kGetRequest, text);
}

bool QuillbayBLMessageProcessor::updateBrindlePreferences() {
    std::pair<std::wstring, std::wstring> rates;
    {
        platform::LockGuard lock(stateLock);
        rates = {preferences.downloadSpeed, preferences.uploadSpeed};
        pendingRateUpdates.push_back(rates);
    }
    PayloadDocument document(L"message");
    document.add(L"type", kUpdateRequest);
    document.add(L"requestid", appletInstanceID);
    document.add(L"downloaddatarate", rates.first);
    document.add(L"uploaddatarate", rates.second);
    const std::wstring text = document.text();
    if (!text.empty() && cmdCtrClient && cmdCtrClient->sendToBRDL(kUpdateRequest, text))
        return true;
    platform::LockGuard lock(stateLock);
    // Nothing will answer this one; the engine keeps what it had.
    pendingRateUpdates.pop_back();
    if (pendingRateUpdates.empty()) {
        preferences.downloadSpeed = confirmedDownloadSpeed;
        preferences.uploadSpeed = confirmedUploadSpeed;
    }
    return false;
}

HandlerResult& QuillbayBLMessageProcessor::PreferencesGetResponse(HandlerResult& result,
                                                                  const std::wstring& payload) {
    XMLParser document;
    if (!isSuccessAnswer(document, payload)) return answerStatus(result, Status::kFailure);
    std::wstring download, upload;
    const bool hasDownload = document.stringValueForXQuery(L"//message/downloaddatarate", download);
    const bool hasUpload = document.stringValueForXQuery(L"//message/uploaddatarate", upload);
    {
        platform::LockGuard lock(stateLock);
        if (hasDownload) preferences.downloadSpeed = confirmedDownloadSpeed = download;
        if (hasUpload) preferences.uploadSpeed = confirmedUploadSpeed = upload;
    }
    return answerStatus(result, Status::kSuccess);
}

HandlerResult& QuillbayBLMessageProcessor::PreferencesUpdateResponse(HandlerResult& result,
                                                                     const std::wstring& payload) {
    XMLParser document;
    const bool saved = isSuccessAnswer(document, payload);
    bool restored = false;
    {
        // The engine answers the updates in the order they were sent.
        platform::LockGuard lock(stateLock);
        std::pair<std::wstring, std::wstring> answered;
        const bool wasPending = !pendingRateUpdates.empty();
        if (wasPending) {
            answered = std::move(pendingRateUpdates.front());
            pendingRateUpdates.pop_front();
        }
        if (saved && wasPending) {
            confirmedDownloadSpeed = std::move(answered.first);
            confirmedUploadSpeed = std::move(answered.second);
        } else if (!saved && pendingRateUpdates.empty()) {
            // A later update still on its way settles the rates itself.
            restored = preferences.downloadSpeed != confirmedDownloadSpeed ||
                       preferences.uploadSpeed != confirmedUploadSpeed;
            preferences.downloadSpeed = confirmedDownloadSpeed;
            preferences.uploadSpeed = confirmedUploadSpeed;
        }
    }
    if (saved) return answerStatus(result, Status::kSuccess);
    hostLog(kLogSevere, kComponent, L"BrindleError", L"brindle could not save preferences");
    // The screen must not go on showing rates that the engine refused.
    if (restored && isUIInitialized) {
        HandlerResult shown;
        HandleShowingPreferences(shown, L"");
    }
    return answerStatus(result, Status::kFailure);
}
