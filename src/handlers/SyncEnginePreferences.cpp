// The sync engine's transfer preferences: the download and upload rates,
// read from the engine and written back to it.

#include <optional>
#include <string>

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
    TransferRates rates;
    {
        PanelStateGuard lock(this);
        rates = {preferences.downloadSpeed, preferences.uploadSpeed};
    }
    transferRates.sent(rates);
    PayloadDocument document(L"message");
    document.add(L"type", kUpdateRequest);
    document.add(L"requestid", appletInstanceID);
    document.add(L"downloaddatarate", rates.download);
    document.add(L"uploaddatarate", rates.upload);
    const std::wstring text = document.text();
    if (!text.empty() && cmdCtrClient && cmdCtrClient->sendToBRDL(kUpdateRequest, text))
        return true;
    // Nothing will answer this one; the engine keeps what it had.
    if (const std::optional<TransferRates> confirmed = transferRates.withdrawLatest())
        showTransferRates(*confirmed);
    return false;
}

bool QuillbayBLMessageProcessor::showTransferRates(const TransferRates& rates) {
    PanelStateGuard lock(this);
    const bool changed =
        preferences.downloadSpeed != rates.download || preferences.uploadSpeed != rates.upload;
    preferences.downloadSpeed = rates.download;
    preferences.uploadSpeed = rates.upload;
    return changed;
}

void QuillbayBLMessageProcessor::forgetUnansweredRateUpdates() {
    // The engine that had them is gone, or no longer serves this user: their
    // answers will never come, and a later answer belongs to a later update.
    showTransferRates(transferRates.clear());
}

HandlerResult& QuillbayBLMessageProcessor::PreferencesGetResponse(HandlerResult& result,
                                                                  const std::wstring& payload) {
    XMLParser document;
    if (!isSuccessAnswer(document, payload)) return answerStatus(result, Status::kFailure);
    std::wstring download, upload;
    const bool hasDownload = document.stringValueForXQuery(L"//message/downloaddatarate", download);
    const bool hasUpload = document.stringValueForXQuery(L"//message/uploaddatarate", upload);
    transferRates.reported(hasDownload ? std::optional(download) : std::nullopt,
                           hasUpload ? std::optional(upload) : std::nullopt);
    {
        PanelStateGuard lock(this);
        if (hasDownload) preferences.downloadSpeed = download;
        if (hasUpload) preferences.uploadSpeed = upload;
    }
    return answerStatus(result, Status::kSuccess);
}

HandlerResult& QuillbayBLMessageProcessor::PreferencesUpdateResponse(HandlerResult& result,
                                                                     const std::wstring& payload) {
    XMLParser document;
    if (isSuccessAnswer(document, payload)) {
        transferRates.confirmOldest();
        return answerStatus(result, Status::kSuccess);
    }
    // A later update still on its way settles the rates itself.
    const std::optional<TransferRates> confirmed = transferRates.refuseOldest();
    const bool restored = confirmed && showTransferRates(*confirmed);
    hostLog(kLogSevere, kComponent, L"BrindleError", L"brindle could not save preferences");
    // The screen must not go on showing rates that the engine refused.
    if (restored && isUIInitialized) {
        HandlerResult shown;
        HandleShowingPreferences(shown, L"");
    }
    return answerStatus(result, Status::kFailure);
}
