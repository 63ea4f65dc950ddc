#include "panel/SyncStatusReport.h"

#include "utils/XMLParser.h"

using namespace std::string_view_literals;

SyncStatusReport::SyncStatusReport(const std::wstring& text) : payload(text) {
    XMLParser parser;
    loaded = parser.initWithXMLString(payload);
    if (!loaded) return;
    parser.stringValueForXQuery(L"//message/cloudid"sv, cloudId);
    parser.stringValueForXQuery(L"//message/status"sv, status);
    parser.stringValueForXQuery(L"//message/majorstate"sv, majorState);
    parser.stringValueForXQuery(L"//message/minorstate"sv, minorState);
    parser.stringValueForXQuery(L"//message/doNotNotify"sv, doNotNotify);
}
