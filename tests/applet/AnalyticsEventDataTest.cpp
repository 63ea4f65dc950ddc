#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "DocumentReader.h"
#include "applet/AnalyticsEventData.h"

namespace {

using Pairs = std::vector<std::pair<std::wstring, std::wstring>>;

// The eventParam entries of a document, as (name attribute, text), in order.
Pairs eventParams(const std::wstring& text) {
    const DocumentReader doc(text);
    Pairs out;
    for (pugi::xml_node p : doc.elements("eventParamData", "eventParam")) {
        out.emplace_back(DocumentReader::attributeOf(p, "name"), DocumentReader::textOf(p));
    }
    return out;
}

const Pairs kIngestDefaults = {{L"event.workflow", L"Debug"},
                               {L"event.subtype", L"log"},
                               {L"event.subcategory", L"TQD"},
                               {L"event.type", L"debug"}};

Pairs concat(Pairs a, const Pairs& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(AnalyticsEventDataTest, EventServiceFormWritesTheFieldsThenTheParams) {
    AnalyticsEventData only;
    only.eventCode = L"X";
    DocumentReader bare(only.toGQNEventXML());
    ASSERT_TRUE(bare.loaded());
    EXPECT_EQ(bare.rootName(), L"event");
    EXPECT_EQ(
        bare.childNames(),
        (std::vector<std::wstring>{L"eventCode", L"eventSubCode", L"userGuid",
                                   L"eventReqActionCode", L"userTID", L"blob", L"eventParamData"}));
    EXPECT_EQ(bare.text("eventCode"), L"X");
    for (const char* empty :
         {"eventSubCode", "userGuid", "eventReqActionCode", "userTID", "blob"}) {
        EXPECT_EQ(bare.text(empty), L"") << empty;
    }
    EXPECT_TRUE(bare.childNames("eventParamData").empty());

    AnalyticsEventData full;
    full.eventCode = L"WEXO_FILES_OPEN_FOLDER";
    full.eventSubCode = L"sub & <1>";
    full.userGuid = L"guid";
    full.eventReqActionCode = L"act";
    full.userTID = L"tid";
    full.blob = L"{\"a\":1}&";
    AnalyticsEventData::addParam(full.params, L"p1", L"v & 1");
    AnalyticsEventData::addParam(full.params, L"p<2>", L"v2");
    AnalyticsEventData::addParam(full.extraParams, L"never", L"written");
    const std::wstring text = full.toGQNEventXML();
    DocumentReader doc(text);
    EXPECT_EQ(doc.text("eventSubCode"), L"sub & <1>");
    EXPECT_EQ(doc.text("userGuid"), L"guid");
    EXPECT_EQ(doc.text("eventReqActionCode"), L"act");
    EXPECT_EQ(doc.text("userTID"), L"tid");
    EXPECT_EQ(doc.text("blob"), L"{\"a\":1}&");
    EXPECT_EQ(eventParams(text), (Pairs{{L"p1", L"v & 1"}, {L"p<2>", L"v2"}}));
}

struct IngestCase {
    const char* label;
    AnalyticsEventData record;
    Pairs expected;
};

AnalyticsEventData record(
    std::initializer_list<std::pair<std::wstring AnalyticsEventData::*, std::wstring>> fields,
    Pairs params = {}, Pairs extra = {}) {
    AnalyticsEventData r;
    for (const auto& [member, value] : fields) r.*member = value;
    r.params = std::move(params);
    r.extraParams = std::move(extra);
    return r;
}

TEST(AnalyticsEventDataTest, IngestFormPrefixesTheRecordAndAddsDefaults) {
    const Pairs threeExtra = {{L"a", L"1"}, {L"b", L"2"}, {L"c", L"3"}};
    const Pairs fourExtra = {{L"a", L"1"}, {L"b", L"2"}, {L"c", L"3"}, {L"d", L"4"}};
    std::vector<IngestCase> cases = {
        {"only the code", record({{&AnalyticsEventData::eventCode, L"X"}}),
         concat({{L"tqd.event_code", L"X"}}, kIngestDefaults)},
        {"empty code is still written", record({}),
         concat({{L"tqd.event_code", L""}}, kIngestDefaults)},
        {"every field, after the caller's params",
         record({{&AnalyticsEventData::eventCode, L"C"},
                 {&AnalyticsEventData::eventSubCode, L"S & <s>"},
                 {&AnalyticsEventData::userGuid, L"G"},
                 {&AnalyticsEventData::eventReqActionCode, L"R"},
                 {&AnalyticsEventData::userTID, L"T"},
                 {&AnalyticsEventData::blob, L"B"}},
                {{L"mine", L"m"}}),
         concat({{L"tqd.mine", L"m"},
                 {L"tqd.event_code", L"C"},
                 {L"tqd.event_subcode", L"S & <s>"},
                 {L"tqd.userGuid", L"G"},
                 {L"tqd.eventReqActionCode", L"R"},
                 {L"tqd.userTID", L"T"},
                 {L"tqd.blob", L"B"}},
                kIngestDefaults)},
        {"three extra params get the defaults after them",
         record({{&AnalyticsEventData::eventCode, L"X"}}, {}, threeExtra),
         concat(concat({{L"tqd.event_code", L"X"}}, threeExtra), kIngestDefaults)},
        {"four extra params get no defaults",
         record({{&AnalyticsEventData::eventCode, L"X"}}, {}, fourExtra),
         concat({{L"tqd.event_code", L"X"}}, fourExtra)},
    };
    for (IngestCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::wstring text = c.record.toIngestEventXML();
        DocumentReader doc(text);
        ASSERT_TRUE(doc.loaded()) << text;
        EXPECT_EQ(doc.rootName(), L"event");
        EXPECT_EQ(doc.childNames(), std::vector<std::wstring>{L"eventParamData"});
        EXPECT_EQ(eventParams(text), c.expected);
    }
}

TEST(AnalyticsEventDataTest, BuildingTheIngestFormLeavesTheRecordAsItWas) {
    AnalyticsEventData r;
    r.eventCode = L"X";
    r.userGuid = L"G";
    AnalyticsEventData::addParam(r.params, L"p", L"v");
    const std::wstring first = r.toIngestEventXML();
    const std::wstring second = r.toIngestEventXML();
    EXPECT_EQ(first, second);
    EXPECT_EQ(r.params, (Pairs{{L"p", L"v"}}));
    EXPECT_TRUE(r.extraParams.empty());
    // The event-service form built afterwards carries no ingest entries.
    EXPECT_EQ(eventParams(r.toGQNEventXML()), (Pairs{{L"p", L"v"}}));
}

TEST(AnalyticsEventDataTest, ParamListFormWritesThePairsUnchanged) {
    EXPECT_TRUE(eventParams(AnalyticsEventData::toIngestParamsXML({})).empty());
    DocumentReader empty(AnalyticsEventData::toIngestParamsXML({}));
    EXPECT_EQ(empty.rootName(), L"event");
    EXPECT_EQ(empty.childNames(), std::vector<std::wstring>{L"eventParamData"});

    const Pairs two = {{L"event.pref", L"on & <off>"}, {L"plain", L""}};
    EXPECT_EQ(eventParams(AnalyticsEventData::toIngestParamsXML(two)), two);
}

TEST(AnalyticsEventDataTest, AddParamRefusesNullPointers) {
    AnalyticsParamList list;
    EXPECT_FALSE(AnalyticsEventData::addParam(list, L"name", nullptr));
    EXPECT_FALSE(AnalyticsEventData::addParam(list, nullptr, L"value"));
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(AnalyticsEventData::addParam(list, L"name", L""));
    EXPECT_TRUE(AnalyticsEventData::addParam(list, L"second", L"2"));
    EXPECT_EQ(list, (Pairs{{L"name", L""}, {L"second", L"2"}}));
}

}  // namespace
