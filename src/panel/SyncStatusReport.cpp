/*
 * Parses a status payload once and reads five values from its message element in one batch,
 * leaving them empty when the payload does not parse.
 */
#include "panel/SyncStatusReport.h"

#include "utils/XMLParser.h"

using namespace std::string_view_literals;

SyncStatusReport::SyncStatusReport(const std::wstring& text) : payload(text) {
    XMLParser parser;
    loaded = parser.initWithXMLString(payload);
    if (!loaded) return;
    // The reads hold pointers to this object's members, so the results land in place.
    XMLParser::XQueryRead reads[] = {{L"//message/cloudid"sv, &cloudId},
                                     {L"//message/status"sv, &status},
                                     {L"//message/majorstate"sv, &majorState},
                                     {L"//message/minorstate"sv, &minorState},
                                     {L"//message/doNotNotify"sv, &doNotNotify}};
    parser.stringValuesForXQueries(reads);
}
