#include "applet/AnalyticsEventData.h"

#include "applet/PayloadDocument.h"

namespace {

constexpr std::size_t kIngestDefaultsThreshold = 4;

// Appends one `eventParam` per pair under parent; false when any of them
// could not be written, since a partial event would be counted as whole.
bool appendParams(PayloadDocument& doc, const XmlElement& parent, const AnalyticsParamList& list,
                  const std::wstring& namePrefix) {
    bool complete = true;
    for (const auto& [name, value] : list) {
        XmlElement param;
        if (!doc.add(L"eventParam", value, parent, param) ||
            !doc.addAttribute(param, L"name", namePrefix + name)) {
            complete = false;
        }
    }
    return complete;
}

std::wstring paramDocument(const AnalyticsParamList& first, const std::wstring& firstPrefix,
                           const AnalyticsParamList& second) {
    PayloadDocument doc(L"event");
    if (!doc.isValid()) return std::wstring();
    XmlElement paramData;
    if (!doc.add(L"eventParamData", L"", doc.root(), paramData)) return std::wstring();
    if (!appendParams(doc, paramData, first, firstPrefix)) return std::wstring();
    if (!appendParams(doc, paramData, second, L"")) return std::wstring();
    return doc.text();
}

void addIfSet(AnalyticsParamList& list, const wchar_t* name, const std::wstring& value) {
    if (!value.empty()) list.emplace_back(name, value);
}

}  // namespace

AnalyticsEventData::AnalyticsEventData() = default;

bool AnalyticsEventData::addParam(AnalyticsParamList& list, const wchar_t* name,
                                  const wchar_t* value) {
    if (name == nullptr || value == nullptr) return false;
    list.emplace_back(name, value);
    return true;
}

std::wstring AnalyticsEventData::toGQNEventXML() const {
    PayloadDocument doc(L"event");
    if (!doc.isValid()) return std::wstring();
    doc.add(L"eventCode", eventCode);
    doc.add(L"eventSubCode", eventSubCode);
    doc.add(L"userGuid", userGuid);
    doc.add(L"eventReqActionCode", eventReqActionCode);
    doc.add(L"userTID", userTID);
    doc.add(L"blob", blob);
    XmlElement paramData;
    if (!doc.add(L"eventParamData", L"", doc.root(), paramData)) return std::wstring();
    if (!appendParams(doc, paramData, params, L"")) return std::wstring();
    return doc.text();
}

std::wstring AnalyticsEventData::toIngestEventXML() const {
    // Built from copies: the same record may be sent again.
    AnalyticsParamList allParams = params;
    allParams.emplace_back(L"event_code", eventCode);
    addIfSet(allParams, L"event_subcode", eventSubCode);
    addIfSet(allParams, L"userGuid", userGuid);
    addIfSet(allParams, L"eventReqActionCode", eventReqActionCode);
    addIfSet(allParams, L"userTID", userTID);
    addIfSet(allParams, L"blob", blob);

    AnalyticsParamList allExtra = extraParams;
    if (allExtra.size() < kIngestDefaultsThreshold) {
        allExtra.emplace_back(L"event.workflow", L"Debug");
        allExtra.emplace_back(L"event.subtype", L"log");
        allExtra.emplace_back(L"event.subcategory", L"TQD");
        allExtra.emplace_back(L"event.type", L"debug");
    }
    return paramDocument(allParams, L"tqd.", allExtra);
}

std::wstring AnalyticsEventData::toIngestParamsXML(const AnalyticsParamList& list) {
    return paramDocument(list, L"", AnalyticsParamList());
}
