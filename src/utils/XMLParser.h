#pragma once

#include <map>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

class LoggerObject;

// A counted reference to a node: it keeps its document alive, so a node
// handed out stays valid after the parser that made it is gone.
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
    explicit operator bool() const { return valid_; }
    bool isNull() const { return !valid_; }
    long length() const { return static_cast<long>(nodes_.size()); }
    XmlNode item(long index) const;

  private:
    std::shared_ptr<pugi::xml_document> doc_;
    std::vector<pugi::xpath_node> nodes_;
    bool valid_ = false;
};

// One XML document, made, filled or queried and destroyed within one
// operation of its user. Queries are element paths; a position predicate
// counts from 0. Text is UTF-8 inside the document and wide outside it.
class XMLParser {
  public:
    explicit XMLParser(LoggerObject* logger = nullptr);
    ~XMLParser();
    XMLParser(const XMLParser&) = delete;
    XMLParser& operator=(const XMLParser&) = delete;

    bool initWithXMLString(const std::wstring& xml);
    // The same document as loading "<name/>", made without parsing it.
    bool initWithRootElement(std::wstring_view name);
    bool initWithXMLPath(const std::wstring& path);
    bool initWithUTF8XMLString(const char* utf8);
    bool initWithUTF8XMLString(const std::string& utf8) {
        return initWithUTF8XMLString(utf8.c_str());
    }

    bool nodeExistsXQuery(std::wstring_view query);
    bool stringValueForXQuery(std::wstring_view query, std::wstring& out);
    XmlElement getNodeForXQuery(std::wstring_view query);
    XmlNodeList getNodeListForXQuery(std::wstring_view query, long* count = nullptr);
    XmlElement getNodeAtIndexFromNodeList(const XmlNodeList& list, long index);
    XmlNodeList getChildNodes(const XmlNode& node, long& count);
    bool getRootNode(XmlElement& out);
    std::map<std::wstring, std::wstring> getAttrsMapOfNode(const XmlNode& node);
    std::map<std::wstring, std::wstring> getMapFromNode(const XmlNode& node);

    bool addChildToNode(std::wstring_view name, std::wstring_view value, const XmlNode& parent);
    bool addChildToNode(std::wstring_view name, std::wstring_view value, const XmlNode& parent,
                        XmlElement& appended);
    bool addChildToNode(const XmlNode& newNode, const XmlNode& parent);
    bool addAttributeToNode(const XmlElement& element, std::wstring_view name,
                            std::wstring_view value);

    bool getXMLString(std::wstring& out);
    bool getXMLStringOfNode(const XmlNode& node, std::wstring& out);
    bool getNodeXMLString(const XmlNode& node, std::wstring& out);

    // The concatenated text of a node and its descendants.
    static std::wstring textOf(pugi::xml_node node);
    static void textOf(pugi::xml_node node, std::wstring& out);

  private:
    template <typename... Args>
    void log(int level, const wchar_t* fmt, const Args&... args);
    void logCaught(const wchar_t* op, int comLevel, const std::exception& error);
    bool loadFromUtf8(const std::string& utf8);
    pugi::xpath_node selectFirst(std::wstring_view query);
    pugi::xml_node appendElement(std::wstring_view name, std::wstring_view value,
                                 const XmlNode& parent);
    // The checks and error handling both named appends share.
    bool appendNamed(std::wstring_view name, std::wstring_view value, const XmlNode& parent,
                     pugi::xml_node& appended);

    LoggerObject* logger_;
    std::shared_ptr<pugi::xml_document> document_;
};
