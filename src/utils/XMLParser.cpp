#include "utils/XMLParser.h"

#include <cwctype>
#include <sstream>

#include "applet/Logging.h"
#include "platform/Platform.h"
#include "utils/FileUtils.h"
#include "utils/StringUtils.h"

namespace {

constexpr const wchar_t* kComponent = L"XMLParser";
constexpr std::size_t kMaxChildNameLength = 259;

// The module's queries count positions from 0; XPath counts from 1.
std::string toXPath(const std::wstring& query) {
    std::wstring out;
    out.reserve(query.size() + 4);
    for (std::size_t i = 0; i < query.size(); ++i) {
        if (query[i] == L'[') {
            std::size_t j = i + 1;
            while (j < query.size() && std::iswdigit(query[j])) ++j;
            if (j > i + 1 && j < query.size() && query[j] == L']') {
                const long long index = std::stoll(query.substr(i + 1, j - i - 1));
                out += L'[';
                out += std::to_wstring(index + 1);
                out += L']';
                i = j;
                continue;
            }
        }
        out += query[i];
    }
    return StringUtils::toUTF8String(out);
}

struct StringWriter : pugi::xml_writer {
    std::string text;
    void write(const void* data, std::size_t size) override {
        text.append(static_cast<const char*>(data), size);
    }
};

std::wstring serialise(pugi::xml_node node) {
    StringWriter writer;
    node.print(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return StringUtils::fromUTF8String(writer.text);
}

void appendText(pugi::xml_node node, std::string& out) {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            out += child.value();
        } else if (child.type() == pugi::node_element) {
            appendText(child, out);
        }
    }
}

}  // namespace

std::wstring XmlNode::name() const {
    return node_ ? StringUtils::fromUTF8String(node_.name()) : std::wstring();
}

XmlNode XmlNodeList::item(long index) const {
    if (index < 0 || index >= length()) return XmlNode();
    return XmlNode(doc_, nodes_[static_cast<std::size_t>(index)]);
}

XMLParser::XMLParser(LoggerObject* logger) : logger_(logger) {}

XMLParser::~XMLParser() = default;

template <typename... Args>
void XMLParser::log(int level, const wchar_t* fmt, const Args&... args) {
    if (logger_) {
        objectLog(*logger_, level, kComponent, fmt, args...);
    } else {
        utilLog(level, kComponent, fmt, args...);
    }
}

std::wstring XMLParser::textOf(pugi::xml_node node) {
    if (!node) return std::wstring();
    if (node.type() != pugi::node_element && node.type() != pugi::node_document) {
        return StringUtils::fromUTF8String(node.value());
    }
    std::string text;
    appendText(node, text);
    return StringUtils::fromUTF8String(text);
}

bool XMLParser::loadFromUtf8(const std::string& utf8) {
    auto doc = std::make_shared<pugi::xml_document>();
    // Default parsing expands only the predefined entities and character
    // references; document type declarations are never acted on.
    const pugi::xml_parse_result result =
        doc->load_buffer(utf8.data(), utf8.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!result || !doc->document_element()) return false;
    document_ = std::move(doc);
    return true;
}

bool XMLParser::initWithXMLString(const std::wstring& xml) {
    return loadFromUtf8(StringUtils::toUTF8String(xml));
}

bool XMLParser::initWithUTF8XMLString(const char* utf8) {
    if (utf8 == nullptr) return false;
    std::wstring wide;
    if (!StringUtils::utf8ToNative(utf8, wide, logger_)) return false;
    return initWithXMLString(wide);
}

bool XMLParser::initWithXMLPath(const std::wstring& path) {
    auto doc = std::make_shared<pugi::xml_document>();
    const std::string nativePath = StringUtils::toUTF8String(path);
    pugi::xml_parse_result result = doc->load_file(nativePath.c_str(), pugi::parse_default);
    if (result && doc->document_element()) {
        document_ = std::move(doc);
        return true;
    }
    platform::setLastErrorFromErrno();
    std::wstring text;
    if (FileUtils::readFileContents(path, text) && initWithXMLString(text)) return true;
    log(kLogError, L"Failed to load xml %ls. system error:%d", path, platform::lastError());
    return false;
}

bool XMLParser::select(const std::wstring& query, std::vector<pugi::xml_node>& nodes,
                       const wchar_t* op) {
    try {
        pugi::xpath_query compiled(toXPath(query).c_str());
        const pugi::xpath_node_set set = compiled.evaluate_node_set(*document_);
        nodes.clear();
        for (const pugi::xpath_node& n : set) {
            nodes.push_back(n.node() ? n.node() : n.parent());
        }
        return true;
    } catch (const std::exception&) {
        const int level = std::wstring(op) == L"stringValueForXQuery" ? kLogWarning : kLogError;
        log(level, L"Caught exception in ... %ls. com error:%x  system error:%d", op, 0x80004005u,
            platform::lastError());
        return false;
    }
}

bool XMLParser::nodeExistsXQuery(const std::wstring& query) {
    if (!document_) return false;
    std::vector<pugi::xml_node> nodes;
    return select(query, nodes, L"nodeExistsXQuery") && !nodes.empty();
}

bool XMLParser::stringValueForXQuery(const std::wstring& query, std::wstring& out) {
    if (!document_) {
        log(kLogWarning, L"stringValueForXQuery ... XMLParser not Initialized ...");
        return false;
    }
    std::vector<pugi::xml_node> nodes;
    if (!select(query, nodes, L"stringValueForXQuery") || nodes.empty()) return false;
    out = textOf(nodes.front());
    return true;
}

XmlElement XMLParser::getNodeForXQuery(const std::wstring& query) {
    if (!document_) {
        log(kLogWarning, L"getNodeForXQuery ... XMLParser not Initialized ...");
        return XmlElement();
    }
    std::vector<pugi::xml_node> nodes;
    if (!select(query, nodes, L"getNodeForXQuery") || nodes.empty()) return XmlElement();
    if (nodes.front().type() != pugi::node_element) return XmlElement();
    return XmlElement(document_, nodes.front());
}

XmlNodeList XMLParser::getNodeListForXQuery(const std::wstring& query, long* count) {
    if (count) *count = 0;
    if (!document_) {
        log(kLogWarning, L"getNodeListForXQuery ... XMLParser not Initialized ...");
        return XmlNodeList();
    }
    std::vector<pugi::xml_node> nodes;
    if (!select(query, nodes, L"getNodeListForXQuery") || nodes.empty()) return XmlNodeList();
    if (count) *count = static_cast<long>(nodes.size());
    return XmlNodeList(document_, std::move(nodes));
}

XmlElement XMLParser::getNodeAtIndexFromNodeList(const XmlNodeList& list, long index) {
    if (!document_) {
        log(kLogWarning, L"getNodeAtIndexFromNodeList ... XMLParser not Initialized ...");
        return XmlElement();
    }
    if (!list) {
        log(kLogWarning, L"getNodeAtIndexFromNodeList ... NodeList is null.");
        return XmlElement();
    }
    XmlNode node = list.item(index);
    if (!node || node.raw().type() != pugi::node_element) return XmlElement();
    return node;
}

XmlNodeList XMLParser::getChildNodes(const XmlNode& node, long& count) {
    count = 0;
    if (!document_ || !node || !node.raw().first_child()) return XmlNodeList();
    std::vector<pugi::xml_node> children;
    for (pugi::xml_node c = node.raw().first_child(); c; c = c.next_sibling()) children.push_back(c);
    count = static_cast<long>(children.size());
    return XmlNodeList(node.document(), std::move(children));
}

bool XMLParser::getRootNode(XmlElement& out) {
    if (!document_) {
        log(kLogWarning, L"getRootNode ... XMLParser not Initialized ...");
        return false;
    }
    out = XmlElement(document_, document_->document_element());
    return static_cast<bool>(out);
}

std::map<std::wstring, std::wstring> XMLParser::getAttrsMapOfNode(const XmlNode& node) {
    std::map<std::wstring, std::wstring> result;
    if (!document_) {
        log(kLogWarning, L"getAttrsMapOfNode ... XMLParser not Initialized ...");
        return result;
    }
    if (!node) {
        log(kLogWarning, L"getAttrsMapOfNode ... Node is null.");
        return result;
    }
    for (pugi::xml_attribute a = node.raw().first_attribute(); a; a = a.next_attribute()) {
        result.emplace(StringUtils::fromUTF8String(a.name()), StringUtils::fromUTF8String(a.value()));
    }
    return result;
}

std::map<std::wstring, std::wstring> XMLParser::getMapFromNode(const XmlNode& node) {
    std::map<std::wstring, std::wstring> result;
    if (!document_) {
        log(kLogWarning, L"getMapFromNode ... XMLParser not Initialized ...");
        return result;
    }
    if (!node) {
        log(kLogWarning, L"getMapFromNode ... Node is null.");
        return result;
    }
    for (pugi::xml_node c = node.raw().first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        std::wstring name = StringUtils::fromUTF8String(c.name());
        // Names that long never occur; they are skipped rather than cut.
        if (name.size() > kMaxChildNameLength) continue;
        std::wstring text = textOf(c);
        if (text.empty()) continue;
        result.emplace(std::move(name), std::move(text));
    }
    return result;
}

bool XMLParser::addChildToNode(const std::wstring& name, const std::wstring& value,
                               const XmlNode& parent) {
    XmlElement ignored;
    return addChildToNode(name, value, parent, ignored);
}

bool XMLParser::addChildToNode(const std::wstring& name, const std::wstring& value,
                               const XmlNode& parent, XmlElement& appended) {
    if (!document_) {
        log(kLogWarning, L"addChildToNode ... XMLParser not Initialized ...");
        return false;
    }
    if (!parent) {
        log(kLogWarning, L"addChildToNode ... node is null!");
        return false;
    }
    const std::string utf8Name = StringUtils::toUTF8String(name);
    pugi::xml_node child = parent.raw().append_child(utf8Name.c_str());
    if (!child) {
        log(kLogError, L"Caught exception in ... addChildToNode. com error:%x  system error:%d",
            0x80004005u, platform::lastError());
        return false;
    }
    if (!value.empty()) {
        child.append_child(pugi::node_pcdata).set_value(StringUtils::toUTF8String(value).c_str());
    }
    appended = XmlElement(parent.document(), child);
    return true;
}

bool XMLParser::addChildToNode(const XmlNode& newNode, const XmlNode& parent) {
    if (!document_) {
        log(kLogWarning, L"addChildToNode ... XMLParser not Initialized ...");
        return false;
    }
    if (!newNode || !parent) {
        log(kLogWarning, L"addChildToNode ... newNode or node is null!");
        return false;
    }
    if (!parent.raw().append_copy(newNode.raw())) {
        log(kLogError, L"Caught exception in ... addChildToNode. com error:%x  system error:%d",
            0x80004005u, platform::lastError());
        return false;
    }
    return true;
}

bool XMLParser::addAttributeToNode(const XmlElement& element, const std::wstring& name,
                                   const std::wstring& value) {
    if (!document_) {
        log(kLogSevere, L"xmldoc not initialized");
        return false;
    }
    if (!element || element.raw().type() != pugi::node_element) {
        log(kLogSevere, L"Failed to add Attribute to XML error :%d", platform::lastError());
        return false;
    }
    const std::string utf8Name = StringUtils::toUTF8String(name);
    pugi::xml_attribute attr = element.raw().attribute(utf8Name.c_str());
    if (!attr) attr = element.raw().append_attribute(utf8Name.c_str());
    if (!attr || !attr.set_value(StringUtils::toUTF8String(value).c_str())) {
        log(kLogSevere, L"Failed to add Attribute to XML error :%d", platform::lastError());
        return false;
    }
    return true;
}

bool XMLParser::getXMLString(std::wstring& out) {
    if (!document_) {
        log(kLogWarning, L"getXMLString ... XMLParser not Initialized ...");
        return false;
    }
    out = serialise(*document_);
    return true;
}

bool XMLParser::getXMLStringOfNode(const XmlNode& node, std::wstring& out) {
    if (!document_) {
        log(kLogWarning, L"getXMLStringOfNode ... XMLParser not Initialized ...");
        return false;
    }
    if (!node) {
        log(kLogWarning, L"getXMLStringOfNode ... node is null!");
        return false;
    }
    out = serialise(node.raw());
    return true;
}

bool XMLParser::getNodeXMLString(const XmlNode& node, std::wstring& out) {
    if (!document_) {
        log(kLogWarning, L"getNodeXMLString ... XMLParser not Initialized ...");
        return false;
    }
    if (!node) {
        log(kLogWarning, L"getNodeXMLString ... node is null!");
        return false;
    }
    pugi::xml_node first = node.raw().first_child();
    if (!first) return false;
    out = serialise(first);
    return true;
}
