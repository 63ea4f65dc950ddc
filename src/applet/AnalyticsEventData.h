#pragma once

#include <string>
#include <utility>
#include <vector>

// (name, value) pairs of an analytics event, kept in the order added.
using AnalyticsParamList = std::vector<std::pair<std::wstring, std::wstring>>;

// One analytics event, turned into the `event` document of the event-service
// form ("wexo.analytics.gqn.sendEvent") or of the ingest form
// ("wexo.analytics.ingest.sendEvent").
class AnalyticsEventData {
  public:
    AnalyticsEventData();

    AnalyticsParamList params;
    AnalyticsParamList extraParams;  // ingest form only
    std::wstring eventCode;
    std::wstring eventSubCode;
    std::wstring userGuid;
    std::wstring eventReqActionCode;
    std::wstring userTID;
    std::wstring blob;

    // Appends (name, value) to the list; false, with nothing appended, when
    // either pointer is null.
    static bool addParam(AnalyticsParamList& list, const wchar_t* name, const wchar_t* value);

    // The event-service document; empty when it cannot be built.
    std::wstring toGQNEventXML() const;
    // The ingest document: the record's fields become "tqd."-prefixed
    // parameters and the default ingest parameters fill a short extra list.
    // The record itself is left as it was, so building twice gives the same
    // document. Empty when it cannot be built.
    std::wstring toIngestEventXML() const;
    // A bare parameter list as an ingest document: names unchanged, no
    // defaults.
    static std::wstring toIngestParamsXML(const AnalyticsParamList& list);
};
