/*
 * Checks XMLParser against small documents given as literals or written to a temporary folder:
 * querying, mapping nodes, loading, building, serialising, logging and input built to overload a
 * parser. Most tests run on one fixture that routes log lines into a shared record, so a test can
 * demand silence as well as an exact line. Tables of cases drive the parameterised tests, and each
 * table's values sit next to the test body that reads them. Output arguments start with a marker
 * such as "untouched", -1 or 5, which shows whether a failing call wrote to them. Path selection
 * is compared with pugixml's own XPath engine instead of with fixed answers.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "platform/FileFaults.h"
#include "platform/Platform.h"
#include "support/LogRecorder.h"
#include "support/TestSeams.h"
#include "utils/StringUtils.h"
#include "utils/TempFolder.h"
#include "utils/UtilityLog.h"
#include "utils/XMLParser.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;
using StringMap = std::map<std::wstring, std::wstring>;

using LogLine = test_support::LoggedLine;
using test_support::recordLog;

// Stands in for both kinds of object sink in the log route test, the parser's own logger and the
// utility layer's fallback. Each instance has its own lines, so the test can tell which of the two
// was served. There is no lock, so log must be called from one thread at a time.
class RecordingLogger : public LoggerObject {
  public:
    void log(int level, const wchar_t* product, const wchar_t* component,
             const std::wstring& text) override {
        lines.push_back({level, product, component, text});
    }
    std::vector<LogLine> lines;
};

class XMLParserTest : public ::testing::Test {
  protected:
    // The log record outlives a single test, so it is emptied before the sinks are set. With
    // recordLog as callback and no object, a parser built without a logger of its own reports into
    // that record, which is what logs() reads.
    void SetUp() override {
        test_support::clearRecordedLogs();
        seams.setUtilityLog(&recordLog);
        seams.setUtilityLogger(nullptr);
    }
    void TearDown() override { seams.reset(); }
    static std::vector<LogLine> logs() { return test_support::recordedLogs(); }
    static void clearLogs() { test_support::clearRecordedLogs(); }
    // EXPECT is used because ASSERT returns without a value and does not compile in a function
    // that returns a string. After a failed call the caller still gets a string, and its own
    // comparison then fails as well.
    static std::wstring xmlOf(XMLParser& parser) {
        std::wstring xml;
        EXPECT_TRUE(parser.getXMLString(xml));
        return xml;
    }

    test_support::TestSeams seams;
};

// A folder of its own for files the path loads read.
class XMLParserFileTest : public XMLParserTest {
  protected:
    // Binary mode keeps line ends and byte order marks exactly as the case spells them. The stream
    // is a temporary, so it is flushed and closed at the end of its statement, before the path is
    // handed out for loading. Writing the same name again replaces the file.
    std::wstring write(const std::string& name, const std::string& bytes) {
        const std::filesystem::path path = dir_ / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.wstring();
    }
    // Must stay declared before dir_, which is initialised from its root; members are built in
    // declaration order. The folder lives as long as the fixture, so files written by a test stay
    // readable to its end.
    TempFolder temp_;
    const std::filesystem::path dir_ = temp_.root;
};

// ---------------------------------------------------------------- queries

struct StringValueCase {
    // Becomes the last part of the test's name through the lambda at the end of the table, so
    // labels must be unique within a table and hold no spaces or punctuation.
    const char* label;
    std::wstring xml;
    std::wstring query;
    bool found;
    std::wstring text;  // expected out; "untouched" when not found
};

class StringValueTest : public XMLParserTest,
                        public ::testing::WithParamInterface<StringValueCase> {};

// The marker separates two results that would otherwise look alike: an empty element is found and
// sets out to an empty string, while a miss returns false and leaves the marker. nodeExistsXQuery
// has to agree with the value query in each case, and a miss is an ordinary answer that logs
// nothing.
TEST_P(StringValueTest, AnswersTextOfFirstMatchOrLeavesOutUntouched) {
    const StringValueCase& c = GetParam();
    XMLParser parser;
    ASSERT_TRUE(parser.initWithXMLString(c.xml));
    std::wstring out = L"untouched";
    EXPECT_EQ(parser.stringValueForXQuery(c.query, out), c.found);
    EXPECT_EQ(out, c.found ? c.text : std::wstring(L"untouched"));
    EXPECT_EQ(parser.nodeExistsXQuery(c.query), c.found);
    EXPECT_THAT(logs(), IsEmpty());
}

// Three c elements holding a, then b and c, then d. With positions counted from zero, //r/c[1]/n
// matches b and c and answers b, //r/c[1]/n[1] answers c, and //r/c[3]/n is past the end.
const std::wstring kClouds = L"<r><c><n>a</n></c><c><n>b</n><n>c</n></c><c><n>d</n></c></r>";

// Positions in these queries count from zero, while XPath counts from one, so [0] has to reach the
// engine as [1]. Position 9 turns into 10 and gains a digit, which an in-place change of one
// character would get wrong. The huge position exceeds 64 bits and must simply match nothing. A
// bracket inside quotes is data: if '[0]' were shifted to '[1]', the last case would answer y
// instead of x.
INSTANTIATE_TEST_SUITE_P(
    XMLParserTest, StringValueTest,
    ::testing::Values(
        StringValueCase{"Leaf", L"<message><cloudid>abc</cloudid></message>", L"//message/cloudid",
                        true, L"abc"},
        StringValueCase{"AbsolutePath", L"<message><cloudid>abc</cloudid></message>",
                        L"/message/cloudid", true, L"abc"},
        StringValueCase{"MissingElement", L"<message><other>x</other></message>",
                        L"//message/cloudid", false, L""},
        StringValueCase{"EmptyElement", L"<message><cloudid/></message>", L"//message/cloudid",
                        true, L""},
        StringValueCase{"NestedTextConcatenated",
                        L"<message><a>x<b>y<c>z</c></b>w</a><a>other</a></message>", L"/message/a",
                        true, L"xyzw"},
        StringValueCase{"IndentationIgnored", L"<m>\n  <a>1</a>\n  <b>2</b>\n</m>", L"/m", true,
                        L"12"},
        StringValueCase{"CommentsAreNotText", L"<m><a>1<!-- note -->2</a></m>", L"//m/a", true,
                        L"12"},
        StringValueCase{"CDataKeptRaw", L"<m><a><![CDATA[<raw>&]]></a></m>", L"//m/a", true,
                        L"<raw>&"},
        StringValueCase{"EntitiesDecoded", L"<m><a>a&amp;b&lt;c&gt;&#x263A;&#65;</a></m>", L"//m/a",
                        true, L"a&b<c>\u263AA"},
        StringValueCase{"NonAscii", L"<m><a>Gr\u00FC\u00DFe \u65E5\u672C \U0001F600</a></m>",
                        L"//m/a", true, L"Gr\u00FC\u00DFe \u65E5\u672C \U0001F600"},
        StringValueCase{"CrLfReadAsLf", L"<m><a>1\r\n2</a></m>", L"//m/a", true, L"1\n2"},
        // Wide payloads often still carry the declaration of their old encoding.
        StringValueCase{"DeclaredUtf16",
                        L"<?xml version=\"1.0\" encoding=\"UTF-16\"?><m><a>x</a></m>", L"//m/a",
                        true, L"x"},
        StringValueCase{"AttributeValue", L"<m id=\"7\"/>", L"//m/@id", true, L"7"},
        StringValueCase{"PositionZeroIsFirst", kClouds, L"//r/c[0]/n", true, L"a"},
        StringValueCase{"PositionOneIsSecond", kClouds, L"//r/c[1]/n", true, L"b"},
        StringValueCase{"PositionAtTwoLevels", kClouds, L"//r/c[1]/n[1]", true, L"c"},
        StringValueCase{"PositionLast", kClouds, L"/r/c[2]/n[0]", true, L"d"},
        StringValueCase{"PositionPastTheEnd", kClouds, L"//r/c[3]/n", false, L""},
        StringValueCase{"PositionWithSpaces", kClouds, L"//r/c[ 1 ]/n", true, L"b"},
        StringValueCase{
            "PositionNineBecomesTen",
            L"<r><i>0</i><i>1</i><i>2</i><i>3</i><i>4</i><i>5</i><i>6</i><i>7</i><i>8</i>"
            L"<i>9</i><i>10</i></r>",
            L"//r/i[9]", true, L"9"},
        StringValueCase{"PositionHuge", kClouds, L"//r/c[99999999999999999999999]/n", false, L""},
        StringValueCase{"QuotedBracketUntouched",
                        L"<r><c><n>[0]</n><v>x</v></c><c><n>[1]</n><v>y</v></c></r>",
                        L"//r/c[n='[0]']/v", true, L"x"}),
    [](const auto& info) { return std::string(info.param.label); });

// Paths of plain element names are answered without the XPath engine; the
// node they select must be the one the engine selects first.
struct NamePathCase {
    // No expected value is stored here, because the test computes it with the engine. A new case
    // therefore needs only a document and a query whose meaning is the same in plain XPath, which
    // rules out positions, as the parser counts those from zero.
    const char* label;
    std::wstring xml;
    std::wstring query;
};

class NamePathTest : public XMLParserTest, public ::testing::WithParamInterface<NamePathCase> {};

// Loads the same document a second time into pugixml directly and lets its XPath engine choose the
// node. Found or not, text and name must then agree with what the parser answers, so a shortcut
// that walks the tree by itself cannot drift from the engine.
TEST_P(NamePathTest, SelectsTheNodeXPathSelectsFirst) {
    const NamePathCase& c = GetParam();
    XMLParser parser;
    ASSERT_TRUE(parser.initWithXMLString(c.xml));
    pugi::xml_document oracle;
    // pugixml is used here with char strings, which it takes as UTF-8, so both the document and
    // the query are converted before the engine sees them.
    const std::string utf8 = StringUtils::toUTF8String(c.xml);
    ASSERT_TRUE(oracle.load_buffer(utf8.data(), utf8.size()));
    // evaluate_node gives the first match in document order, and node() is null when nothing
    // matched. The result only points into oracle, so oracle has to stay alive while expected is
    // in use.
    const pugi::xml_node expected =
        pugi::xpath_query(StringUtils::toUTF8String(c.query).c_str()).evaluate_node(oracle).node();

    std::wstring text = L"untouched";
    EXPECT_EQ(parser.stringValueForXQuery(c.query, text), static_cast<bool>(expected));
    EXPECT_EQ(text, expected ? XMLParser::textOf(expected) : std::wstring(L"untouched"));
    EXPECT_EQ(parser.getNodeForXQuery(c.query).name(),
              expected ? XmlNode(nullptr, expected).name() : std::wstring());
}

// The cases aim at mistakes a hand-written walk can make. In the first, //m/id must answer "deep":
// it comes earlier in the document although it lies lower, so a level-by-level search would
// wrongly give "shallow". In AbsolutePathSearchesEverySibling the first a has a b without a c, so
// the walk has to go back and try the second a to reach 2. Names must match in full, neither cloud
// for cloudid nor the reverse. The last path has nine steps.
INSTANTIATE_TEST_SUITE_P(
    XMLParserTest, NamePathTest,
    ::testing::Values(
        NamePathCase{"DeeperMatchComesFirstInDocumentOrder",
                     L"<r><x><m><id>deep</id></m></x><m><id>shallow</id></m></r>", L"//m/id"},
        NamePathCase{"ParentMustCarryTheName",
                     L"<message><x><cloudid>no</cloudid></x><cloudid>yes</cloudid></message>",
                     L"//message/cloudid"},
        NamePathCase{"NamePrefixIsNoMatch", L"<r><cloud>no</cloud><cloudid>yes</cloudid></r>",
                     L"//r/cloudid"},
        NamePathCase{"LongerNameIsNoMatch", L"<r><cloudid>no</cloudid><cloud>yes</cloud></r>",
                     L"//r/cloud"},
        NamePathCase{"AbsolutePathSearchesEverySibling",
                     L"<r><a><b>1</b></a><a><b><c>2</c></b></a></r>", L"/r/a/b/c"},
        NamePathCase{"AbsolutePathStartsAtTheRoot",
                     L"<other><message><cloudid>z</cloudid></message></other>",
                     L"/message/cloudid"},
        NamePathCase{"AnywhereFindsItBelowTheRoot",
                     L"<other><message><cloudid>z</cloudid></message></other>",
                     L"//message/cloudid"},
        NamePathCase{"RootItself", L"<r><a>1</a></r>", L"//r"},
        NamePathCase{"TextAndCommentsAreSkipped", L"<r>t<!--c--><?p x?><a>1</a></r>", L"//a"},
        NamePathCase{"DigitsDotsAndHyphens", L"<a-b><c.d>v</c.d><c2>w</c2></a-b>", L"//a-b/c2"},
        NamePathCase{"ManyStepsLeftToTheEngine",
                     L"<a><b><c><d><e><f><g><h><i>9</i></h></g></f>"
                     L"</e></d></c></b></a>",
                     L"/a/b/c/d/e/f/g/h/i"}),
    [](const auto& info) { return std::string(info.param.label); });

// Several queries read together must each answer exactly as when read alone,
// whether they are walked together or left to the engine.
TEST_F(XMLParserTest, QueriesReadTogetherAnswerAsEachReadAlone) {
    struct Case {
        const char* label;
        std::wstring xml;
        std::vector<std::wstring> queries;
    };
    // In the second case //m/id is asked twice and both readers must get "deep", while /r/m/id
    // must get "shallow", since the earlier m sits under x. The third mixes a position and an
    // attribute among plain paths: //r/c[1]/n answers y, and the repeated //r/c/n answers x both
    // times. The fourth asks ten queries against document order and ends with one that matches
    // nothing, so answers have to go back to the right query.
    const std::vector<Case> cases = {
        {"a status with one value missing",
         L"<message><cloudid>c</cloudid><majorstate>syncing</majorstate></message>",
         {L"//message/cloudid", L"//message/status", L"//message/majorstate",
          L"//message/minorstate"}},
        {"matches at different depths and the same query twice",
         L"<r><x><m><id>deep</id></m></x><m><id>shallow</id><n>1</n></m></r>",
         {L"//m/n", L"//m/id", L"/r/m/id", L"//m/id", L"//r"}},
        {"engine queries among walked ones",
         L"<r><c a='1'><n>x</n></c><c><n>y</n></c></r>",
         {L"//r/c/n", L"//r/c[1]/n", L"//r/c/@a", L"//r/c/n", L"//nothing"}},
        {"more queries than one walk takes",
         L"<m><a>1</a><b>2</b><c>3</c><d>4</d><e>5</e><f>6</f><g>7</g><h>8</h><i>9</i></m>",
         {L"//m/i", L"//m/h", L"//m/g", L"//m/f", L"//m/e", L"//m/d", L"//m/c", L"//m/b", L"//m/a",
          L"//m/z"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        XMLParser parser;
        ASSERT_TRUE(parser.initWithXMLString(c.xml));
        // Sized in full before the loop below takes pointers to its elements. Growing it
        // afterwards could move the strings and leave those pointers dangling.
        std::vector<std::wstring> together(c.queries.size(), L"untouched");
        std::vector<XMLParser::XQueryRead> reads;
        for (std::size_t i = 0; i < c.queries.size(); ++i) {
            reads.push_back({c.queries[i], &together[i]});
        }
        parser.stringValuesForXQueries(reads);
        for (std::size_t i = 0; i < c.queries.size(); ++i) {
            // Starts with the same marker as the joint read, so a query that misses compares equal
            // only if both ways left their output alone.
            std::wstring alone = L"untouched";
            EXPECT_EQ(reads[i].found, parser.stringValueForXQuery(c.queries[i], alone))
                << c.queries[i];
            EXPECT_EQ(together[i], alone) << c.queries[i];
        }
    }
}

// Three of the queries match something that is not an element: a text node, an attribute and the
// document itself. The fourth matches nothing. All four give a null node without a log line, so a
// null here does not prove that the query had no match; nodeExistsXQuery answers that.
TEST_F(XMLParserTest, NodeForQueryIsNullUnlessFirstMatchIsAnElement) {
    XMLParser parser;
    ASSERT_TRUE(parser.initWithXMLString(L"<m id=\"7\">text<a>1</a></m>"));
    EXPECT_FALSE(parser.getNodeForXQuery(L"//m/text()"));
    EXPECT_FALSE(parser.getNodeForXQuery(L"//m/@id"));
    EXPECT_FALSE(parser.getNodeForXQuery(L"/"));
    EXPECT_FALSE(parser.getNodeForXQuery(L"//m/missing"));
    const XmlElement a = parser.getNodeForXQuery(L"//m/a");
    ASSERT_TRUE(a);
    EXPECT_EQ(a.name(), L"a");
    // The query matched, even though no element could be handed out.
    EXPECT_TRUE(parser.nodeExistsXQuery(L"//m/text()"));
    EXPECT_THAT(logs(), IsEmpty());
}

TEST_F(XMLParserTest, NodeListHoldsEveryMatchInDocumentOrder) {
    XMLParser parser;
    ASSERT_TRUE(parser.initWithXMLString(L"<r><c><n>a</n></c><c><n>b</n><n>c</n></c><n>d</n></r>"));
    // Preset to a value no list can have, so that the later checks show the call wrote the count
    // itself, both 4 for the matches and 0 when nothing matched.
    long count = -1;
    const XmlNodeList list = parser.getNodeListForXQuery(L"//n", &count);
    ASSERT_TRUE(list);
    ASSERT_EQ(count, 4);
    std::vector<std::wstring> texts;
    for (long i = 0; i < count; ++i) {
        texts.push_back(XMLParser::textOf(parser.getNodeAtIndexFromNodeList(list, i).raw()));
    }
    EXPECT_THAT(texts, ElementsAre(L"a", L"b", L"c", L"d"));
    // The valid indexes are 0 to 3, so 4 is the first one past the end. Both this and a negative
    // index give a null node and no log line, which the check at the end of the test covers.
    EXPECT_FALSE(parser.getNodeAtIndexFromNodeList(list, 4));
    EXPECT_FALSE(parser.getNodeAtIndexFromNodeList(list, -1));

    count = -1;
    EXPECT_FALSE(parser.getNodeListForXQuery(L"//missing", &count));
    EXPECT_EQ(count, 0);

    // Attributes count in the list but are not elements.
    ASSERT_TRUE(parser.initWithXMLString(L"<r a=\"1\" b=\"2\"/>"));
    // The two attributes are counted, yet asking for the first as a node gives null. Code that
    // loops over a list up to its count must therefore check each node it gets.
    const XmlNodeList attrs = parser.getNodeListForXQuery(L"/r/@*", &count);
    EXPECT_EQ(count, 2);
    EXPECT_FALSE(parser.getNodeAtIndexFromNodeList(attrs, 0));
    EXPECT_THAT(logs(), IsEmpty());
}

// The root has four children in this order: text, a, comment, b. Text and comments take up
// indexes, so b is at 3 and not at 1. They answer with the DOM names #text and #comment.
TEST_F(XMLParserTest, ChildNodesIncludeTextAndComments) {
    XMLParser parser;
    ASSERT_TRUE(parser.initWithXMLString(L"<m>t<a/><!--c--><b>x</b></m>"));
    XmlElement root;
    ASSERT_TRUE(parser.getRootNode(root));
    long count = -1;
    const XmlNodeList children = parser.getChildNodes(root, count);
    ASSERT_TRUE(children);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(children.item(0).name(), L"#text");
    EXPECT_EQ(children.item(2).name(), L"#comment");
    EXPECT_EQ(parser.getNodeAtIndexFromNodeList(children, 3).name(), L"b");

    // An element without children gives a null list and a count of 0. That is a normal answer and
    // logs nothing, so callers should go by the count.
    const XmlElement empty = parser.getNodeForXQuery(L"//a");
    count = -1;
    EXPECT_FALSE(parser.getChildNodes(empty, count));
    EXPECT_EQ(count, 0);
    EXPECT_THAT(logs(), IsEmpty());
}

// The node is the only thing left from its parser once the inner block ends, so it must keep the
// document's memory alive by itself. The second half hands it to an unrelated parser, which can
// serialise a node from another document as long as it has a document of its own loaded.
TEST_F(XMLParserTest, NodesOutliveTheirParser) {
    XmlElement node;
    {
        XMLParser parser;
        ASSERT_TRUE(parser.initWithXMLString(L"<m><a>kept</a></m>"));
        node = parser.getNodeForXQuery(L"//a");
    }
    ASSERT_TRUE(node);
    EXPECT_EQ(node.name(), L"a");
    EXPECT_EQ(XMLParser::textOf(node.raw()), L"kept");
    XMLParser other;
    ASSERT_TRUE(other.initWithXMLString(L"<x/>"));
    std::wstring xml;
    EXPECT_TRUE(other.getXMLStringOfNode(node, xml));
    EXPECT_EQ(xml, L"<a>kept</a>");
}

// ------------------------------------------------------------ node maps

struct MapCase {
    const char* label;
    std::wstring xml;
    StringMap expected;
};

class MapFromNodeTest : public XMLParserTest, public ::testing::WithParamInterface<MapCase> {};

// Builds the map from the root's direct children, using each child's whole nested text as its
// value. The logs must stay empty even where children are left out, so a skipped child is not
// reported.
TEST_P(MapFromNodeTest, MapsChildNamesToTheirText) {
    XMLParser parser;
    ASSERT_TRUE(parser.initWithXMLString(GetParam().xml));
    XmlElement root;
    ASSERT_TRUE(parser.getRootNode(root));
    EXPECT_EQ(parser.getMapFromNode(root), GetParam().expected);
    EXPECT_THAT(logs(), IsEmpty());
}

// The first value that is not empty wins: <a>1</a><b/><a>2</a> gives a=1 and no b, while
// <a/><a>2</a> gives a=2, because the empty a never took the key. Text directly under the root
// appears under #text. Names have a length limit with its edge tested from both sides: 260
// characters are dropped and 259 are kept.
INSTANTIATE_TEST_SUITE_P(
    XMLParserTest, MapFromNodeTest,
    ::testing::Values(
        MapCase{"FirstValueWinsEmptySkipped", L"<m><a>1</a><b/><a>2</a></m>", {{L"a", L"1"}}},
        MapCase{"EmptyFirstDoesNotHideLater", L"<m><a/><a>2</a></m>", {{L"a", L"2"}}},
        MapCase{"NestedTextConcatenated",
                L"<m><a>1</a><b>x<c>y</c></b></m>",
                {{L"a", L"1"}, {L"b", L"xy"}}},
        MapCase{"SortedByKey",
                L"<m><z>1</z><a>2</a><k>3</k></m>",
                {{L"a", L"2"}, {L"k", L"3"}, {L"z", L"1"}}},
        MapCase{"TextChildrenNamedLikeTheDom",
                L"<m>lead<a>1</a></m>",
                {{L"#text", L"lead"}, {L"a", L"1"}}},
        MapCase{"NoChildren", L"<m/>", {}},
        MapCase{"OverlongNameSkipped",
                L"<m><" + std::wstring(260, L'n') + L">x</" + std::wstring(260, L'n') + L"><" +
                    std::wstring(259, L'k') + L">y</" + std::wstring(259, L'k') + L"></m>",
                {{std::wstring(259, L'k'), L"y"}}}),
    [](const auto& info) { return std::string(info.param.label); });

// The attributes come back decoded, so "x &amp; &lt;y&gt;" reads as x & <y>. A text node cannot
// have attributes: asking for them gives an empty map and one warning. As the log is read only
// once at the end, its single line also shows that the call on the root was silent.
TEST_F(XMLParserTest, AttributesMapDecodesValues) {
    XMLParser parser;
    ASSERT_TRUE(parser.initWithXMLString(L"<m b=\"2\" a=\"x &amp; &lt;y&gt;\">text</m>"));
    XmlElement root;
    ASSERT_TRUE(parser.getRootNode(root));
    EXPECT_EQ(parser.getAttrsMapOfNode(root), (StringMap{{L"a", L"x & <y>"}, {L"b", L"2"}}));

    long count = 0;
    const XmlNode text = parser.getChildNodes(root, count).item(0);
    ASSERT_TRUE(text);
    EXPECT_THAT(parser.getAttrsMapOfNode(text), IsEmpty());
    const auto lines = logs();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, kLogWarning);
    EXPECT_THAT(lines[0].text, StartsWith(L"Failed to get Attributes from the Node :"));
}

// ----------------------------------------------------------------- loading

TEST_F(XMLParserTest, SkeletonRootIsItsElementAndSerialisesWithoutDeclaration) {
    XMLParser parser;
    ASSERT_TRUE(parser.initWithXMLString(L"<message/>"));
    XmlElement root;
    ASSERT_TRUE(parser.getRootNode(root));
    EXPECT_EQ(root.name(), L"message");
    EXPECT_EQ(xmlOf(parser), L"<message/>");

    // Neither the declaration nor the line break after it may show up in the output; the
    // serialised text begins with the root element.
    ASSERT_TRUE(
        parser.initWithXMLString(L"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<message/>"));
    EXPECT_EQ(xmlOf(parser), L"<message/>");
}

class RejectedTextTest : public XMLParserTest,
                         public ::testing::WithParamInterface<std::wstring> {};

// Tries each bad text twice. A parser that already holds a document must refuse the text and go on
// answering from the old one, so a reload has to be complete before it replaces anything. A new
// parser must stay without a document, which shows in getRootNode failing.
TEST_P(RejectedTextTest, FailedReloadKeepsPreviousDocument) {
    XMLParser parser;
    ASSERT_TRUE(parser.initWithXMLString(L"<message><cloudid>old</cloudid></message>"));
    EXPECT_FALSE(parser.initWithXMLString(GetParam()));
    std::wstring out;
    EXPECT_TRUE(parser.stringValueForXQuery(L"//message/cloudid", out));
    EXPECT_EQ(out, L"old");
    // A failed text load is the caller's to report.
    EXPECT_THAT(logs(), IsEmpty());

    XMLParser fresh;
    EXPECT_FALSE(fresh.initWithXMLString(GetParam()));
    XmlElement root;
    EXPECT_FALSE(fresh.getRootNode(root));
}

// Besides broken tags and quotes, the values cover text that parses piece by piece but is no
// document: two roots, text or CDATA beside the root, only blanks, or only a comment. XML asks for
// exactly one root element and no text outside it.
INSTANTIATE_TEST_SUITE_P(XMLParserTest, RejectedTextTest,
                         ::testing::Values(L"", L"   ", L"not xml", L"<a>", L"<a></b>", L"<a/><b/>",
                                           L"lead<a/>", L"<a/>tail", L"<![CDATA[x]]><a/>",
                                           L"<!-- only a comment -->", L"<a b=\"1></a>"));

// Changing the document must not disturb nodes already handed out. The old root is fetched before
// the reload and still reads "first" afterwards, while queries on the parser see only the second
// document: /first/v now misses and /second/v answers 2.
TEST_F(XMLParserTest, SuccessfulReloadReplacesDocument) {
    XMLParser parser;
    ASSERT_TRUE(parser.initWithXMLString(L"<first><v>1</v></first>"));
    XmlElement before;
    ASSERT_TRUE(parser.getRootNode(before));
    ASSERT_TRUE(parser.initWithXMLString(L"<second><v>2</v></second>"));
    std::wstring out;
    EXPECT_FALSE(parser.stringValueForXQuery(L"/first/v", out));
    EXPECT_TRUE(parser.stringValueForXQuery(L"/second/v", out));
    EXPECT_EQ(out, L"2");
    // A node taken from the first document still reads it.
    EXPECT_EQ(before.name(), L"first");
}

TEST_F(XMLParserTest, Utf8EntryPointDecodesFirst) {
    XMLParser parser;
    // A null pointer is refused and returns false rather than being read as a string.
    EXPECT_FALSE(parser.initWithUTF8XMLString(static_cast<const char*>(nullptr)));
    // The literal is split on purpose. A hex escape takes all hex digits that follow it, and e is
    // one, so written together the last escape would swallow the letter and no longer fit in a
    // char.
    ASSERT_TRUE(
        parser.initWithUTF8XMLString(std::string("<m><a>Gr\xC3\xBC\xC3\x9F"
                                                 "e</a></m>")));
    std::wstring out;
    ASSERT_TRUE(parser.stringValueForXQuery(L"//m/a", out));
    EXPECT_EQ(out, L"Gr\u00FC\u00DFe");
}

struct FileCase {
    const char* label;
    // Raw file content in whatever encoding the case is about, while expected is the decoded text.
    // Keeping them as narrow and wide strings stops the two from being mixed up.
    std::string bytes;
    std::wstring expected;
};

// Each byte of the text followed by a zero byte, past a two-byte mark.
std::string utf16le(const std::string& markThenAscii) {
    // The first two bytes pass through unchanged, then each character gets a zero high byte: FF FE
    // 3C becomes FF FE 3C 00. This is right for ASCII only, as bytes above 7F would need real
    // conversion.
    std::string out = markThenAscii.substr(0, 2);
    for (std::size_t i = 2; i < markThenAscii.size(); ++i) {
        out += markThenAscii[i];
        out += '\0';
    }
    return out;
}

class PathLoadTest : public XMLParserFileTest, public ::testing::WithParamInterface<FileCase> {};

// Reads the decoded value and then the serialised document. The output has to start with <m>, so
// neither a byte order mark nor a declaration from the file may be carried along.
TEST_P(PathLoadTest, LoadsFileText) {
    const std::wstring path = write("payload.xml", GetParam().bytes);
    XMLParser parser;
    ASSERT_TRUE(parser.initWithXMLPath(path));
    std::wstring out;
    ASSERT_TRUE(parser.stringValueForXQuery(L"/m/a", out));
    EXPECT_EQ(out, GetParam().expected);
    std::wstring xml;
    ASSERT_TRUE(parser.getXMLString(xml));
    EXPECT_THAT(xml, StartsWith(L"<m>"));
    EXPECT_THAT(logs(), IsEmpty());
}

// The same word arrives in two encodings: é is the bytes C3 A9 in the UTF-8 files and the single
// byte E9 in the one declared as ISO-8859-1, and both must read as U+00E9. The loader thus has to
// respect both a mark and a declaration. Line ends in the file become a plain line feed, as in
// text loads.
INSTANTIATE_TEST_SUITE_P(
    XMLParserTest, PathLoadTest,
    ::testing::Values(
        FileCase{"Plain", "<m><a>caf\xC3\xA9</a></m>", L"caf\u00E9"},
        FileCase{"ByteOrderMark", "\xEF\xBB\xBF<m><a>caf\xC3\xA9</a></m>", L"caf\u00E9"},
        FileCase{"CrLfLines", "<?xml version=\"1.0\"?>\r\n<m>\r\n<a>1\r\n2</a>\r\n</m>\r\n",
                 L"1\n2"},
        FileCase{"Utf16WithMark", utf16le("\xFF\xFE<m><a>x</a></m>"), L"x"},
        FileCase{"DeclaredLatin1",
                 "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><m><a>caf\xE9</a></m>",
                 L"caf\u00E9"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(XMLParserFileTest, RefusedLoadFallsBackToTheFileText) {
    const std::wstring path = write("payload.xml", "\xEF\xBB\xBF<m>\r\n<a>caf\xC3\xA9</a></m>");
    // Makes one open of this path fail. The first attempt is refused, and the parser is expected
    // to open the file again to read its text, which then succeeds. A load rescued this way must
    // leave no log line.
    seams.injectFileFault(platform::FileOperation::kOpen, path, platform::kErrorSharingViolation);
    XMLParser parser;
    ASSERT_TRUE(parser.initWithXMLPath(path));
    std::wstring out;
    ASSERT_TRUE(parser.stringValueForXQuery(L"/m/a", out));
    EXPECT_EQ(out, L"caf\u00E9");
    EXPECT_THAT(logs(), IsEmpty());

    // Refused both ways: the error of the last refusal is the one logged.
    seams.injectFileFault(platform::FileOperation::kOpen, path, platform::kErrorSharingViolation,
                          2);
    EXPECT_FALSE(parser.initWithXMLPath(path));
    const auto lines = logs();
    ASSERT_EQ(lines.size(), 1u);
    // The 32 in the line is the injected sharing violation, passed on from the second refusal.
    // Only one line is logged although two opens failed.
    EXPECT_EQ(lines[0].text, L"Failed to load xml " + path + L". system error:32");
    seams.clearFileFaults();
}

// Unlike a text load, a failed path load is logged by the parser itself, one line for each call.
// The three failures differ in kind: a file that is not there, a file with mismatched tags and a
// folder in place of a file. None of them may replace the document loaded before, which is
// serialised at the end to prove it.
TEST_F(XMLParserFileTest, FailedPathLoadLogsAndKeepsDocument) {
    XMLParser parser;
    ASSERT_TRUE(parser.initWithXMLString(L"<old/>"));
    const std::wstring missing = (dir_ / "missing.xml").wstring();
    EXPECT_FALSE(parser.initWithXMLPath(missing));
    const std::wstring broken = write("broken.xml", "<m><a>1</m>");
    EXPECT_FALSE(parser.initWithXMLPath(broken));
    EXPECT_FALSE(parser.initWithXMLPath(dir_.wstring()));
    EXPECT_EQ(xmlOf(parser), L"<old/>");

    const auto lines = logs();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].level, kLogError);
    EXPECT_EQ(lines[0].product, L"QUIBUtils");
    EXPECT_EQ(lines[0].component, L"XMLParser");
    EXPECT_EQ(lines[0].text, L"Failed to load xml " + missing + L". system error:2");
    // Only the start is compared here, because the file opened and was read; the failure is in its
    // content, so the test does not fix the number that follows.
    EXPECT_THAT(lines[1].text, StartsWith(L"Failed to load xml " + broken + L". system error:"));
    EXPECT_EQ(lines[2].text, L"Failed to load xml " + dir_.wstring() + L". system error:5");
}

// ----------------------------------------------------------------- building

TEST_F(XMLParserTest, BuildsPayloadFromSkeleton) {
    XMLParser parser;
    ASSERT_TRUE(parser.initWithXMLString(L"<message/>"));
    XmlElement root;
    ASSERT_TRUE(parser.getRootNode(root));
    EXPECT_TRUE(parser.addChildToNode(L"cloudid", L"abc", root));
    // An empty value must not create an empty text node: the element is written as <empty/>, and
    // the child list read below is null.
    EXPECT_TRUE(parser.addChildToNode(L"empty", L"", root));
    XmlElement item;
    // This overload also hands back the new element, which is needed here to set attributes on it.
    ASSERT_TRUE(parser.addChildToNode(L"item", L"v", root, item));
    EXPECT_TRUE(parser.addAttributeToNode(item, L"id", L"1"));
    // Setting an attribute that exists replaces its value. The output has a single id with the
    // value 2; two attributes of the same name would not be well-formed XML.
    EXPECT_TRUE(parser.addAttributeToNode(item, L"id", L"2"));
    EXPECT_TRUE(parser.addAttributeToNode(root, L"kind", L"a\"b"));
    EXPECT_EQ(xmlOf(parser),
              L"<message kind=\"a&quot;b\"><cloudid>abc</cloudid><empty/><item "
              L"id=\"2\">v</item></message>");
    long count = 0;
    EXPECT_FALSE(parser.getChildNodes(parser.getNodeForXQuery(L"//empty"), count));
    EXPECT_THAT(logs(), IsEmpty());
}

class RoundTripTest : public XMLParserTest, public ::testing::WithParamInterface<std::wstring> {};

// Each value travels as element text and as an attribute, because the two need different escaping.
// One parser writes the document and a second one reads it from the string alone, so nothing can
// pass by staying in memory.
TEST_P(RoundTripTest, PeerReadsValueBackUnchanged) {
    XMLParser builder;
    ASSERT_TRUE(builder.initWithXMLString(L"<message/>"));
    XmlElement root;
    ASSERT_TRUE(builder.getRootNode(root));
    ASSERT_TRUE(builder.addChildToNode(L"value", GetParam(), root));
    ASSERT_TRUE(builder.addAttributeToNode(root, L"attr", GetParam()));
    const std::wstring xml = xmlOf(builder);

    XMLParser peer;
    ASSERT_TRUE(peer.initWithXMLString(xml)) << xml;
    std::wstring value;
    ASSERT_TRUE(peer.stringValueForXQuery(L"//message/value", value));
    EXPECT_EQ(value, GetParam());
    XmlElement peerRoot;
    ASSERT_TRUE(peer.getRootNode(peerRoot));
    EXPECT_EQ(peer.getAttrsMapOfNode(peerRoot)[L"attr"], GetParam());
}

// Each value would be damaged by a missing escape. "&amp;" has to come back as those five
// characters and not as a single ampersand. "]]>" may not stand unescaped in text. A tab or line
// break written raw in an attribute is read back as a space under XML's attribute rules, so it
// must be written as a character reference.
INSTANTIATE_TEST_SUITE_P(XMLParserTest, RoundTripTest,
                         ::testing::Values(L"Tom & Jerry", L"a<b", L"<tag>", L"a]]>b", L"&amp;",
                                           L"\"quoted\" 'single'", L"tab\tand\nline",
                                           L"\u65E5\u672C \U0001F600"));

// The round trip would accept any escaping that decodes to the same value. This pins the written
// form itself, for callers or peers that compare the text.
TEST_F(XMLParserTest, EscapedTextIsExact) {
    XMLParser parser;
    ASSERT_TRUE(parser.initWithXMLString(L"<message/>"));
    XmlElement root;
    ASSERT_TRUE(parser.getRootNode(root));
    ASSERT_TRUE(parser.addChildToNode(L"name", L"a&b<c", root));
    EXPECT_EQ(xmlOf(parser), L"<message><name>a&amp;b&lt;c</name></message>");
}

TEST_F(XMLParserTest, InvalidNamesAreRefused) {
    XMLParser parser;
    ASSERT_TRUE(parser.initWithXMLString(L"<message/>"));
    XmlElement root;
    ASSERT_TRUE(parser.getRootNode(root));
    // The list holds names that are empty, contain a blank, slash or angle brackets, or start with
    // a digit or hyphen. All are plain ASCII, which the trace line relies on when it narrows them
    // character by character.
    for (const std::wstring name : {L"", L"a b", L"1a", L"<x>", L"a/b", L"-a"}) {
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        clearLogs();
        XmlElement appended;
        EXPECT_FALSE(parser.addChildToNode(name, L"v", root, appended));
        // The output element must stay null after a refusal, so a caller that overlooks the return
        // value does not get hold of a half-made node.
        EXPECT_FALSE(appended);
        auto lines = logs();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, kLogError);
        EXPECT_THAT(
            lines[0].text,
            StartsWith(
                L"Caught exception in ... addChildToNode. com error:80004005  system error:"));

        // Emptied again so the attribute's line is counted alone. The two refusals are reported
        // differently: a bad child name as an error in the form of a caught exception, a bad
        // attribute name as severe with its own text.
        clearLogs();
        EXPECT_FALSE(parser.addAttributeToNode(root, name, L"v"));
        lines = logs();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, kLogSevere);
        EXPECT_THAT(lines[0].text, StartsWith(L"Failed to add Attribute to XML error :"));
    }
    // Hyphens, dots and digits are allowed after the first character, and a colon and letters
    // beyond ASCII are accepted too. The document is then parsed again, so the rules for building
    // and for loading cannot contradict each other.
    for (const std::wstring name : {L"a", L"_x.y-z", L"ns:item", L"\u00E9t\u00E9", L"a1"}) {
        EXPECT_TRUE(parser.addChildToNode(name, L"", root));
    }
    XMLParser reread;
    EXPECT_TRUE(reread.initWithXMLString(xmlOf(parser)));
}

TEST_F(XMLParserTest, AppendingANodeCopiesAcrossDocumentsAndMovesWithinOne) {
    XMLParser source;
    ASSERT_TRUE(source.initWithXMLString(L"<wrap><inner a=\"1\"><x>y</x></inner></wrap>"));
    XMLParser target;
    ASSERT_TRUE(target.initWithXMLString(L"<message><slot/></message>"));
    XmlElement root;
    ASSERT_TRUE(target.getRootNode(root));

    // The node belongs to another document, so it is copied with its attributes and descendants,
    // and the source still has its own afterwards.
    ASSERT_TRUE(target.addChildToNode(source.getNodeForXQuery(L"//inner"), root));
    EXPECT_EQ(xmlOf(target), L"<message><slot/><inner a=\"1\"><x>y</x></inner></message>");
    EXPECT_EQ(xmlOf(source), L"<wrap><inner a=\"1\"><x>y</x></inner></wrap>");

    // Within one document the same call moves the node: inner leaves its place beside slot and
    // appears below it, so it exists once and not twice.
    ASSERT_TRUE(target.addChildToNode(target.getNodeForXQuery(L"//inner"),
                                      target.getNodeForXQuery(L"//slot")));
    EXPECT_EQ(xmlOf(target), L"<message><slot><inner a=\"1\"><x>y</x></inner></slot></message>");

    // A node cannot go under itself.
    EXPECT_FALSE(target.addChildToNode(root, target.getNodeForXQuery(L"//x")));
    // Here x lies below the root, so the move would have made a loop. The refusal must come before
    // anything is detached, which the unchanged output shows, and it is the only one of the three
    // calls that logs.
    EXPECT_EQ(xmlOf(target), L"<message><slot><inner a=\"1\"><x>y</x></inner></slot></message>");
    const auto lines = logs();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0].text, StartsWith(L"Caught exception in ... addChildToNode. com error:"));
}

// A text node is a real node and not null, so this is a different refusal from the null checks.
// The call returns false and the document keeps its old content, with no element lost or added
// beside the text.
TEST_F(XMLParserTest, ChildTextCannotTakeChildren) {
    XMLParser parser;
    ASSERT_TRUE(parser.initWithXMLString(L"<m>text</m>"));
    long count = 0;
    const XmlNode text = parser.getChildNodes(parser.getNodeForXQuery(L"/m"), count).item(0);
    ASSERT_TRUE(text);
    EXPECT_FALSE(parser.addChildToNode(L"a", L"1", text));
    EXPECT_EQ(xmlOf(parser), L"<m>text</m>");
}

// The two functions differ in what they write. getXMLStringOfNode writes the node itself, so x
// comes with its own tags. getNodeXMLString writes the first child instead: for wrap it gives
// inner alone, without the wrap tags and without the sibling b. An element with no child, such as
// b, makes it fail and leave the string as it was.
TEST_F(XMLParserTest, SerialisesNodesAndLiftsEmbeddedDocument) {
    XMLParser parser;
    ASSERT_TRUE(
        parser.initWithXMLString(L"<wrap><inner a=\"1\"><x>y &amp; z</x></inner><b/></wrap>"));
    std::wstring xml;
    ASSERT_TRUE(parser.getNodeXMLString(parser.getNodeForXQuery(L"/wrap"), xml));
    EXPECT_EQ(xml, L"<inner a=\"1\"><x>y &amp; z</x></inner>");
    ASSERT_TRUE(parser.getXMLStringOfNode(parser.getNodeForXQuery(L"//x"), xml));
    EXPECT_EQ(xml, L"<x>y &amp; z</x>");
    xml = L"untouched";
    EXPECT_FALSE(parser.getNodeXMLString(parser.getNodeForXQuery(L"//b"), xml));
    EXPECT_EQ(xml, L"untouched");
}

// ------------------------------------------------------------- log lines

struct WarningCase {
    const char* label;
    // Makes the call and checks its return value and outputs inside the lambda. The test body
    // looks only at the log, so a case has to make exactly one logging call, or none when its
    // level is 0.
    std::function<void(XMLParser&)> call;
    int level;  // 0: nothing is logged
    std::wstring text;
};

class UninitialisedParserTest : public XMLParserTest,
                                public ::testing::WithParamInterface<WarningCase> {};

// The parser is never given a document. Each call must fail quickly and without throwing, and the
// log must hold exactly the one line the case names, or nothing for level 0.
TEST_P(UninitialisedParserTest, WarnsAndFails) {
    XMLParser parser;
    GetParam().call(parser);
    const auto lines = logs();
    if (GetParam().level == 0) {
        EXPECT_THAT(lines, IsEmpty());
        return;
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, GetParam().level);
    EXPECT_EQ(lines[0].product, L"QUIBUtils");
    EXPECT_EQ(lines[0].component, L"XMLParser");
    EXPECT_EQ(lines[0].text, GetParam().text);
}

// Supplies a valid node from another document, so that the missing document in the parser under
// test is the only thing wrong with the call. The statics load it once, on first use, and keep it
// for later cases.
XmlElement foreignNode() {
    static XMLParser other;
    static bool loaded = other.initWithXMLString(L"<f><c>1</c></f>");
    (void)loaded;
    return other.getNodeForXQuery(L"/f");
}

// Two calls are silent: asking whether a node exists and listing children. The others warn and
// name their function, except addAttributeToNode, which logs severe with a text of its own.
// Outputs follow two rules: counts are reset from 5 to 0, while the string of a value query keeps
// what it had.
INSTANTIATE_TEST_SUITE_P(
    XMLParserTest, UninitialisedParserTest,
    ::testing::Values(
        WarningCase{"NodeExists", [](XMLParser& p) { EXPECT_FALSE(p.nodeExistsXQuery(L"//a")); }, 0,
                    L""},
        WarningCase{"ChildNodes",
                    [](XMLParser& p) {
                        long count = 5;
                        EXPECT_FALSE(p.getChildNodes(foreignNode(), count));
                        EXPECT_EQ(count, 0);
                    },
                    0, L""},
        WarningCase{"StringValue",
                    [](XMLParser& p) {
                        std::wstring out = L"u";
                        EXPECT_FALSE(p.stringValueForXQuery(L"//a", out));
                        EXPECT_EQ(out, L"u");
                    },
                    kLogWarning, L"stringValueForXQuery ... XMLParser not Initialized ..."},
        WarningCase{"NodeForQuery", [](XMLParser& p) { EXPECT_FALSE(p.getNodeForXQuery(L"//a")); },
                    kLogWarning, L"getNodeForXQuery ... XMLParser not Initialized ..."},
        WarningCase{"NodeList",
                    [](XMLParser& p) {
                        long count = 5;
                        EXPECT_FALSE(p.getNodeListForXQuery(L"//a", &count));
                        EXPECT_EQ(count, 0);
                    },
                    kLogWarning, L"getNodeListForXQuery ... XMLParser not Initialized ..."},
        WarningCase{
            "NodeAtIndex",
            [](XMLParser& p) { EXPECT_FALSE(p.getNodeAtIndexFromNodeList(XmlNodeList(), 0)); },
            kLogWarning, L"getNodeAtIndexFromNodeList ... XMLParser not Initialized ..."},
        WarningCase{
            "AttrsMap",
            [](XMLParser& p) { EXPECT_THAT(p.getAttrsMapOfNode(foreignNode()), IsEmpty()); },
            kLogWarning, L"getAttrsMapOfNode ... XMLParser not Initialized ..."},
        WarningCase{"MapFromNode",
                    [](XMLParser& p) { EXPECT_THAT(p.getMapFromNode(foreignNode()), IsEmpty()); },
                    kLogWarning, L"getMapFromNode ... XMLParser not Initialized ..."},
        WarningCase{"RootNode",
                    [](XMLParser& p) {
                        XmlElement root;
                        EXPECT_FALSE(p.getRootNode(root));
                    },
                    kLogWarning, L"getRootNode ... XMLParser not Initialized ..."},
        WarningCase{"AddChild",
                    [](XMLParser& p) { EXPECT_FALSE(p.addChildToNode(L"a", L"1", foreignNode())); },
                    kLogWarning, L"addChildToNode ... XMLParser not Initialized ..."},
        WarningCase{
            "AddNode",
            [](XMLParser& p) { EXPECT_FALSE(p.addChildToNode(foreignNode(), foreignNode())); },
            kLogWarning, L"addChildToNode ... XMLParser not Initialized ..."},
        WarningCase{
            "AddAttribute",
            [](XMLParser& p) { EXPECT_FALSE(p.addAttributeToNode(foreignNode(), L"a", L"1")); },
            kLogSevere, L"xmldoc not initialized"},
        WarningCase{"XMLString",
                    [](XMLParser& p) {
                        std::wstring out;
                        EXPECT_FALSE(p.getXMLString(out));
                    },
                    kLogWarning, L"getXMLString ... XMLParser not Initialized ..."},
        WarningCase{"XMLStringOfNode",
                    [](XMLParser& p) {
                        std::wstring out;
                        EXPECT_FALSE(p.getXMLStringOfNode(foreignNode(), out));
                    },
                    kLogWarning, L"getXMLStringOfNode ... XMLParser not Initialized ..."},
        WarningCase{"NodeXMLString",
                    [](XMLParser& p) {
                        std::wstring out;
                        EXPECT_FALSE(p.getNodeXMLString(foreignNode(), out));
                    },
                    kLogWarning, L"getNodeXMLString ... XMLParser not Initialized ..."}),
    [](const auto& info) { return std::string(info.param.label); });

class NullArgumentTest : public XMLParserTest, public ::testing::WithParamInterface<WarningCase> {};

// The parser holds a document this time, so a warning can only come from the null argument. It
// must be reported before the node is touched, with exactly one line for the call.
TEST_P(NullArgumentTest, WarnsAndFails) {
    XMLParser parser;
    ASSERT_TRUE(parser.initWithXMLString(L"<m><a>1</a></m>"));
    GetParam().call(parser);
    const auto lines = logs();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, GetParam().level);
    EXPECT_EQ(lines[0].text, GetParam().text);
}

// Both overloads that add a named child log the same text. When a node is appended to another, one
// message covers a null on either side, so each side gets its own case with the other one valid.
INSTANTIATE_TEST_SUITE_P(
    XMLParserTest, NullArgumentTest,
    ::testing::Values(
        WarningCase{"AddChild",
                    [](XMLParser& p) { EXPECT_FALSE(p.addChildToNode(L"a", L"1", XmlNode())); },
                    kLogWarning, L"addChildToNode ... node is null!"},
        WarningCase{"AddChildHandingBack",
                    [](XMLParser& p) {
                        XmlElement appended;
                        EXPECT_FALSE(p.addChildToNode(L"a", L"1", XmlNode(), appended));
                    },
                    kLogWarning, L"addChildToNode ... node is null!"},
        WarningCase{"AddNullNode",
                    [](XMLParser& p) {
                        EXPECT_FALSE(p.addChildToNode(XmlNode(), p.getNodeForXQuery(L"/m")));
                    },
                    kLogWarning, L"addChildToNode ... newNode or node is null!"},
        WarningCase{"AddNodeToNull",
                    [](XMLParser& p) {
                        EXPECT_FALSE(p.addChildToNode(p.getNodeForXQuery(L"//a"), XmlNode()));
                    },
                    kLogWarning, L"addChildToNode ... newNode or node is null!"},
        WarningCase{"MapFromNode",
                    [](XMLParser& p) { EXPECT_THAT(p.getMapFromNode(XmlNode()), IsEmpty()); },
                    kLogWarning, L"getMapFromNode ... Node is null."},
        WarningCase{"AttrsMap",
                    [](XMLParser& p) { EXPECT_THAT(p.getAttrsMapOfNode(XmlNode()), IsEmpty()); },
                    kLogWarning, L"getAttrsMapOfNode ... Node is null."},
        WarningCase{"NodeXMLString",
                    [](XMLParser& p) {
                        std::wstring out;
                        EXPECT_FALSE(p.getNodeXMLString(XmlNode(), out));
                    },
                    kLogWarning, L"getNodeXMLString ... node is null!"},
        WarningCase{"XMLStringOfNode",
                    [](XMLParser& p) {
                        std::wstring out;
                        EXPECT_FALSE(p.getXMLStringOfNode(XmlNode(), out));
                    },
                    kLogWarning, L"getXMLStringOfNode ... node is null!"},
        WarningCase{
            "NodeAtIndex",
            [](XMLParser& p) { EXPECT_FALSE(p.getNodeAtIndexFromNodeList(XmlNodeList(), 0)); },
            kLogWarning, L"getNodeAtIndexFromNodeList ... NodeList is null."}),
    [](const auto& info) { return std::string(info.param.label); });

// A null element does not get the "node is null" warning of the other functions. It is logged as
// severe with a pointer error code, and this test fixes both the level and the start of the line.
TEST_F(XMLParserTest, NullElementForAttributeLogsPointerError) {
    XMLParser parser;
    ASSERT_TRUE(parser.initWithXMLString(L"<m/>"));
    EXPECT_FALSE(parser.addAttributeToNode(XmlElement(), L"a", L"1"));
    const auto lines = logs();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, kLogSevere);
    // The line ends in a backslash and an n, not in a line break.
    EXPECT_THAT(lines[0].text, StartsWith(L"Error Occured. com error:80004003 system error:"));
    EXPECT_THAT(lines[0].text, ::testing::EndsWith(L"\\n"));
}

TEST_F(XMLParserTest, MalformedQueryIsCaughtAndNamesItsOperation) {
    XMLParser parser;
    ASSERT_TRUE(parser.initWithXMLString(L"<m><a>1</a></m>"));
    // The bracket is never closed and has no content, so the query cannot be compiled. The failure
    // must be caught inside the parser: each call below returns an empty result and logs one line.
    const std::wstring bad = L"//m/[";
    const std::wstring prefix = L"Caught exception in ... ";
    const std::wstring code = L". com error:80004005  system error:";

    EXPECT_FALSE(parser.nodeExistsXQuery(bad));
    std::wstring out = L"u";
    // The existence check comes first and reports the failure in its own name.
    EXPECT_FALSE(parser.stringValueForXQuery(bad, out));
    EXPECT_EQ(out, L"u");
    EXPECT_FALSE(parser.getNodeForXQuery(bad));
    long count = 5;
    EXPECT_FALSE(parser.getNodeListForXQuery(bad, &count));
    EXPECT_EQ(count, 0);

    const auto lines = logs();
    ASSERT_EQ(lines.size(), 4u);
    // Four calls give four lines, but the second, made by stringValueForXQuery, carries the name
    // nodeExistsXQuery. The value query stops once that check has failed; going on would add a
    // fifth line.
    const wchar_t* ops[] = {L"nodeExistsXQuery", L"nodeExistsXQuery", L"getNodeForXQuery",
                            L"getNodeListForXQuery"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(lines[i].level, kLogError);
        EXPECT_THAT(lines[i].text, StartsWith(prefix + ops[i] + code));
    }
}

// Walks down the order of sinks one at a time. A logger passed to the constructor takes the line
// and the shared callback sees nothing. Without one, the callback is served even though an object
// is set as well. The object receives lines only once the callback is null. Each step checks that
// the other sinks stayed empty, so no line is delivered twice.
TEST_F(XMLParserTest, LogRouteFollowsParserLoggerThenCallbackThenObject) {
    RecordingLogger own;
    RecordingLogger fallback;
    std::wstring out;
    {
        // The parser is passed a pointer to the logger, so the logger is declared outside this
        // block and outlives it.
        XMLParser parser(&own);
        parser.stringValueForXQuery(L"//a", out);
    }
    ASSERT_EQ(own.lines.size(), 1u);
    EXPECT_EQ(own.lines[0].product, L"");
    EXPECT_EQ(own.lines[0].component, L"XMLParser");
    EXPECT_EQ(own.lines[0].text, L"stringValueForXQuery ... XMLParser not Initialized ...");
    EXPECT_THAT(logs(), IsEmpty());

    seams.setUtilityLogger(&fallback);
    XMLParser().stringValueForXQuery(L"//a", out);
    EXPECT_EQ(logs().size(), 1u);
    EXPECT_THAT(fallback.lines, IsEmpty());

    seams.setUtilityLog(nullptr);
    XMLParser().getNodeForXQuery(L"//a");
    ASSERT_EQ(fallback.lines.size(), 1u);
    EXPECT_EQ(fallback.lines[0].level, kLogWarning);
    EXPECT_EQ(fallback.lines[0].component, L"XMLParser");
    EXPECT_EQ(fallback.lines[0].text, L"getNodeForXQuery ... XMLParser not Initialized ...");

    seams.setUtilityLogger(nullptr);
    XMLParser().getNodeForXQuery(L"//a");  // nowhere to log; must not fail
    EXPECT_EQ(fallback.lines.size(), 1u);
}

// ------------------------------------------------------------ hostile input

TEST_F(XMLParserFileTest, DocumentTypeDeclarationsAreNeverActedOn) {
    // A real, readable file, so that following the reference would bring its content into the
    // result and the test would notice. With a missing file the check could pass for the wrong
    // reason.
    const std::wstring secretPath = write("secret.txt", "TOPSECRET");
    const std::string secretUrl = "file://" + std::filesystem::path(secretPath).string();
    const std::wstring external = write("external.xml", "<!DOCTYPE m [<!ENTITY xxe SYSTEM \"" +
                                                            secretUrl + "\">]><m><a>&xxe;</a></m>");
    const std::wstring parameter =
        write("parameter.xml",
              "<!DOCTYPE m [<!ENTITY % p SYSTEM \"" + secretUrl + "\"> %p;]><m><a>x</a></m>");

    // Nine entities each refer ten times to the one before, starting from "lol". Fully expanded,
    // l9 would be 10 to the power of 9 copies, or three billion characters, from a document of
    // well under a thousand.
    std::wstring laughs = L"<!DOCTYPE m [<!ENTITY l0 \"lol\">";
    for (int i = 1; i < 10; ++i) {
        laughs += L"<!ENTITY l" + std::to_wstring(i) + L" \"";
        for (int j = 0; j < 10; ++j) laughs += L"&l" + std::to_wstring(i - 1) + L";";
        laughs += L"\">";
    }
    laughs += L"]><m><a>&l9;</a></m>";

    const std::vector<std::pair<std::string, std::function<bool(XMLParser&)>>> loads = {
        {"external by path", [&](XMLParser& p) { return p.initWithXMLPath(external); }},
        {"parameter by path", [&](XMLParser& p) { return p.initWithXMLPath(parameter); }},
        {"external as text",
         [&](XMLParser& p) {
             return p.initWithXMLString(L"<!DOCTYPE m [<!ENTITY xxe SYSTEM \"" +
                                        std::wstring(secretUrl.begin(), secretUrl.end()) +
                                        L"\">]><m><a>&xxe;</a></m>");
         }},
        {"internal",
         [](XMLParser& p) {
             return p.initWithXMLString(
                 L"<!DOCTYPE m [<!ENTITY boom \"EXPANDED\">]><m><a>&boom;</a></m>");
         }},
        {"billion laughs", [&](XMLParser& p) { return p.initWithXMLString(laughs); }},
    };
    for (const auto& [label, load] : loads) {
        SCOPED_TRACE(label);
        XMLParser parser;
        // The test fixes no single behaviour: a load may fail, or succeed with the declaration
        // ignored. What counts is the state after a success, so a refused document skips the
        // checks below.
        if (!load(parser)) continue;  // refusing the document is as sound
        std::wstring text;
        ASSERT_TRUE(parser.stringValueForXQuery(L"/m/a", text));
        EXPECT_THAT(text, Not(HasSubstr(L"TOPSECRET")));
        EXPECT_THAT(text, Not(HasSubstr(L"EXPANDED")));
        EXPECT_THAT(text, Not(HasSubstr(L"lollol")));
        // Leaves room for a reference kept as plain text, such as the six characters of &boom;,
        // but not for an expansion of any size.
        EXPECT_LT(text.size(), 16u);
        const std::wstring xml = xmlOf(parser);
        EXPECT_THAT(xml, Not(HasSubstr(L"DOCTYPE")));
        EXPECT_THAT(xml, Not(HasSubstr(L"TOPSECRET")));
    }
}

TEST_F(XMLParserTest, DeepNestingDoesNotExhaustTheStack) {
    // Far more levels than a thread's stack can usually hold if each level costs a call. A
    // recursive step would end the whole test program with a crash, not with a failed check.
    constexpr int kDepth = 200000;
    std::wstring xml;
    // Each level takes seven characters, three for the opening and four for the closing tag, so
    // 200000 levels need 1400000 plus the x in the middle. The reserve avoids repeated growth.
    xml.reserve(kDepth * 7 + 16);
    for (int i = 0; i < kDepth; ++i) xml += L"<a>";
    xml += L"x";
    for (int i = 0; i < kDepth; ++i) xml += L"</a>";

    XMLParser parser;
    if (!parser.initWithXMLString(xml)) return;  // refusing it is as sound
    std::wstring text;
    // From here on each operation has to get through the full depth: collecting text, mapping
    // children, serialising and copying into another document. Destroying both parsers at the end
    // of the test has to cope with it too.
    EXPECT_TRUE(parser.stringValueForXQuery(L"/a", text));
    EXPECT_EQ(text, L"x");
    XmlElement root;
    ASSERT_TRUE(parser.getRootNode(root));
    EXPECT_EQ(parser.getMapFromNode(root), (StringMap{{L"a", L"x"}}));
    EXPECT_EQ(xmlOf(parser), xml);
    XMLParser copy;
    ASSERT_TRUE(copy.initWithXMLString(L"<m/>"));
    XmlElement copyRoot;
    ASSERT_TRUE(copy.getRootNode(copyRoot));
    EXPECT_TRUE(copy.addChildToNode(root, copyRoot));
}

}  // namespace
