// Analytics events to the hub's analytics service. Its answers are never
// examined: an event that does not arrive must not change what the panel
// does.

#include "applet/AnalyticsEventData.h"
#include "panel/QuillbayBLMessageProcessor.h"

namespace {

constexpr const wchar_t* kAnalyticsId = L"Analytics_CoreExt";
constexpr const wchar_t* kAnalyticsVersion = L"1.0";
constexpr const wchar_t* kEventServiceMessage = L"wexo.analytics.gqn.sendEvent";
constexpr const wchar_t* kIngestMessage = L"wexo.analytics.ingest.sendEvent";

}  // namespace

void QuillbayBLMessageProcessor::sendAnalyticsDocument(const std::wstring& name,
                                                       const std::wstring& document,
                                                       bool asynchronous) {
    std::wstring reply;
    if (asynchronous) {
        sendToAppletAsync(reply, kAnalyticsId, kAnalyticsVersion, name, document);
    } else {
        sendToApplet(reply, kAnalyticsId, kAnalyticsVersion, name, document);
    }
}

void QuillbayBLMessageProcessor::sendAnalyticsEventForms(const AnalyticsEventData& event,
                                                         bool asynchronous) {
    sendAnalyticsDocument(kEventServiceMessage, event.toGQNEventXML(), asynchronous);
    sendAnalyticsDocument(kIngestMessage, event.toIngestEventXML(), asynchronous);
}

bool QuillbayBLMessageProcessor::SendAnalyticsEvent(const AnalyticsEventData& event) {
    sendAnalyticsEventForms(event, false);
    return true;
}

bool QuillbayBLMessageProcessor::SendIngestAnalyticsEvent(const AnalyticsParamList& params) {
    sendAnalyticsDocument(kIngestMessage, AnalyticsEventData::toIngestParamsXML(params), false);
    return true;
}
