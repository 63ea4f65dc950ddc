#pragma once

#include <map>
#include <memory>
#include <pugixml.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class LoggerObject;

// A counted reference to a node: it keeps its document alive, so a node
// handed out stays valid after the parser that made it is gone. Copies may
// go to other threads, but a document is not safe to change from one thread
// while another reads it.
class XmlNode {
  public:
    XmlNode() = default;
    XmlNode(std::shared_ptr<pugi::xml_document> doc, pugi::xml_node node)
        : doc_(std::move(doc)), node_(node) {}
    explicit operator bool() const { return static_cast<bool>(node_); }
    bool isNull() const { return !node_; }
    pugi::xml_node raw() const { return node_; }
    const std::shared_ptr<pugi::xml_document>& document() const { return doc_; }
    // The node's DOM name: the tag of an element, "#text" for text, ...
    // (empty for a null node).
    std::wstring name() const;

  private:
    std::shared_ptr<pugi::xml_document> doc_;
    pugi::xml_node node_;
};

// An element obtained from a node; null when the node is not an element.
using XmlElement = XmlNode;

// The nodes a query selected, or a node's children. An attribute in the
// list counts in its length but is handed out as a null node.
class XmlNodeList {
  public:
    XmlNodeList() = default;
    XmlNodeList(std::shared_ptr<pugi::xml_document> doc, std::vector<pugi::xpath_node> nodes)
        : doc_(std::move(doc)), nodes_(std::move(nodes)), valid_(true) {}
    // False for the list a failed or empty query returns.
    explicit operator bool() const { return valid_; }
    bool isNull() const { return !valid_; }
    long length() const { return static_cast<long>(nodes_.size()); }
    // The node at index; a null node out of range.
    XmlNode item(long index) const;

  private:
    std::shared_ptr<pugi::xml_document> doc_;
    std::vector<pugi::xpath_node> nodes_;
    bool valid_ = false;
};

// One XML document, made, filled or queried and destroyed within one
// operation of its user. Queries are element paths; a position predicate
// counts from 0. Text is UTF-8 inside the document and wide outside it.
//
// One parser belongs to one thread at a time; different parsers may be used
// on different threads at once, and the static operations on any thread.
// No operation throws: a failure is the false, null or empty result each one
// names. A bad query, a refused node or name and most calls on a parser with
// no document are logged, to the logger given at construction or else to the
// utilities' log sink; a text (not a file) that does not parse and a query
// that selects nothing are not. Every operation but the loads and the static
// ones fails on a parser with no document loaded.
class XMLParser {
  public:
    // logger, when given, must outlive the parser.
    explicit XMLParser(LoggerObject* logger = nullptr);
    ~XMLParser();
    XMLParser(const XMLParser&) = delete;
    XMLParser& operator=(const XMLParser&) = delete;

    // Loads a document from text, replacing the one held. False when the
    // text is not well formed or has other than one top-level element; the
    // document held before is then kept. A declaration or a document type is
    // dropped unread, so no entity is ever expanded.
    bool initWithXMLString(const std::wstring& xml);
    // The same document as loading "<name/>", made without parsing it;
    // false, unlogged and the document held kept, when name is not an XML
    // name.
    bool initWithRootElement(std::wstring_view name);
    // The same from a file, its bytes read in their own declared encoding,
    // else as UTF-8 text; false (logged) when neither gives a document.
    bool initWithXMLPath(const std::wstring& path);
    // The same from UTF-8 text; false for null or text that is not UTF-8.
    bool initWithUTF8XMLString(const char* utf8);
    bool initWithUTF8XMLString(const std::string& utf8) {
        return initWithUTF8XMLString(utf8.c_str());
    }

    // Whether the query selects anything; false (logged) for a bad query,
    // false unlogged with no document.
    bool nodeExistsXQuery(std::wstring_view query);
    // The text of the first node selected (an attribute's value, an
    // element's concatenated text) into out; false, out untouched, when
    // nothing is selected or the query is bad.
    bool stringValueForXQuery(std::wstring_view query, std::wstring& out);
    // The same text returned; empty when nothing is selected or the query is bad.
    std::wstring textForXQuery(std::wstring_view query) {
        std::wstring text;
        stringValueForXQuery(query, text);
        return text;
    }
    // One read of stringValuesForXQueries: found is what stringValueForXQuery
    // would answer for the query, out what it would leave there.
    struct XQueryRead {
        std::wstring_view query;
        std::wstring* out;
        bool found = false;
    };
    // Each query read as stringValueForXQuery reads it, the element paths
    // among them in one walk of the tree; found tells each read's result.
    void stringValuesForXQueries(std::span<XQueryRead> reads);
    // The first selected node when it is an element, else a null element
    // (logged for a bad query).
    XmlElement getNodeForXQuery(std::wstring_view query);
    // Every selected node in document order, and their number in count; a
    // null list and 0 when nothing is selected or the query is bad.
    XmlNodeList getNodeListForXQuery(std::wstring_view query, long* count = nullptr);
    // The list's node at index when it is an element, else a null element.
    XmlElement getNodeAtIndexFromNodeList(const XmlNodeList& list, long index);
    // The node's children of every kind, and their number in count; a null
    // list and 0, unlogged, for a null node, one without children or no
    // document.
    XmlNodeList getChildNodes(const XmlNode& node, long& count);
    // The top-level element into out; false with no document.
    bool getRootNode(XmlElement& out);
    // An element's attributes by name; empty for a null node or one that is
    // not an element.
    std::map<std::wstring, std::wstring> getAttrsMapOfNode(const XmlNode& node);
    // The node's children's names to their text, the first of a name
    // winning; children without text are left out. Empty for a null node.
    std::map<std::wstring, std::wstring> getMapFromNode(const XmlNode& node);

    // Appends an element, with value as its text unless empty, under parent
    // and hands it out in appended. False (logged) for a null parent, a
    // parent that cannot hold elements, or a name that is not an XML name.
    bool addChildToNode(std::wstring_view name, std::wstring_view value, const XmlNode& parent);
    bool addChildToNode(std::wstring_view name, std::wstring_view value, const XmlNode& parent,
                        XmlElement& appended);
    // Appends newNode under parent: moved within one document, copied from
    // another (which is left as it was). False for a null node, a parent
    // that cannot take it, or a move under itself.
    bool addChildToNode(const XmlNode& newNode, const XmlNode& parent);
    // Sets the attribute on an element, replacing its value when present.
    // False for a null node, one that is not an element, or a bad name.
    bool addAttributeToNode(const XmlElement& element, std::wstring_view name,
                            std::wstring_view value);

    // The whole document without an XML declaration and without added
    // white space into out; false with no document.
    bool getXMLString(std::wstring& out);
    // The node itself, serialised the same way; false for a null node.
    bool getXMLStringOfNode(const XmlNode& node, std::wstring& out);
    // The node's first child only, serialised; false when it has none.
    bool getNodeXMLString(const XmlNode& node, std::wstring& out);

    // Whether the name is an XML name of ASCII characters only, as nearly
    // every name the module writes is.
    static bool isAsciiName(std::wstring_view name);

    // The concatenated text of a node and its descendants.
    static std::wstring textOf(pugi::xml_node node);
    static void textOf(pugi::xml_node node, std::wstring& out);

  private:
    template <typename... Args>
    void log(int level, const wchar_t* fmt, const Args&... args);
    void logCaught(const wchar_t* op, int comLevel, const std::exception& error);
    bool loadFromUtf8(const std::string& utf8);
    pugi::xpath_node selectFirst(std::wstring_view query);
    // The text of a selected node into out, as stringValueForXQuery reads
    // it; false when nothing was selected or the text cannot be read.
    bool readSelected(const pugi::xpath_node& first, std::wstring& out);
    pugi::xml_node appendElement(std::wstring_view name, std::wstring_view value,
                                 const XmlNode& parent);
    // The checks and error handling both named appends share.
    bool appendNamed(std::wstring_view name, std::wstring_view value, const XmlNode& parent,
                     pugi::xml_node& appended);

    LoggerObject* logger_;
    std::shared_ptr<pugi::xml_document> document_;
};
