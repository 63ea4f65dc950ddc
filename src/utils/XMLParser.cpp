#include "utils/XMLParser.h"

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <unordered_map>

#include "platform/Files.h"
#include "platform/Platform.h"
#include "utils/FileUtils.h"
#include "utils/StringUtils.h"
#include "utils/UtilityLog.h"

namespace {

constexpr const wchar_t* kComponent = L"XMLParser";
// Child names of 260 characters or more are outside what callers handle.
constexpr std::size_t kMaxChildNameLength = 259;
// The DOM's generic failure and its null-reference error, for the log lines
// that callers and support tooling match on.
constexpr unsigned kComErrorFail = 0x80004005u;
constexpr unsigned kComErrorPointer = 0x80004003u;

// Comments and processing instructions stay in the tree as the DOM keeps
// them; the XML declaration and any document type declaration are dropped
// unread, so no entity is ever declared, fetched or expanded. Fragment mode
// only lets top-level text through so that acceptDocument can refuse it.
constexpr unsigned kParseOptions =
    pugi::parse_default | pugi::parse_comments | pugi::parse_pi | pugi::parse_fragment;

// An error raised by a DOM call, reported with its error code.
class DomError : public std::runtime_error {
  public:
    explicit DomError(unsigned code) : std::runtime_error("DOM error"), code(code) {}
    unsigned code;
};

// A document is well formed only with exactly one top-level element and no
// text outside it.
bool acceptDocument(const pugi::xml_document& doc, const pugi::xml_parse_result& result) {
    if (!result) return false;
    int elements = 0;
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
        switch (n.type()) {
            case pugi::node_element:
                ++elements;
                break;
            case pugi::node_pcdata:
            case pugi::node_cdata:
                return false;
            default:
                break;
        }
    }
    return elements == 1;
}

bool isDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
bool isSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

// Adds one to a run of decimal digits without any width limit.
std::wstring incremented(std::wstring digits) {
    for (std::size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != L'9') {
            ++digits[i];
            return digits;
        }
        digits[i] = L'0';
    }
    return L"1" + digits;
}

// Callers write positions counted from 0, as the module's query language
// always did; XPath counts from 1. Only a predicate that is a bare number is
// a position; quoted literals are copied untouched.
std::string toXPath(std::wstring_view query) {
    if (query.find(L'[') == std::wstring_view::npos) return StringUtils::toUTF8String(query);
    std::wstring out;
    out.reserve(query.size() + 4);
    wchar_t quote = 0;
    for (std::size_t i = 0; i < query.size(); ++i) {
        const wchar_t c = query[i];
        if (quote) {
            if (c == quote) quote = 0;
            out += c;
            continue;
        }
        if (c == L'\'' || c == L'"') {
            quote = c;
            out += c;
            continue;
        }
        if (c == L'[') {
            std::size_t j = i + 1;
            while (j < query.size() && isSpace(query[j])) ++j;
            const std::size_t digitsBegin = j;
            while (j < query.size() && isDigit(query[j])) ++j;
            const std::size_t digitsEnd = j;
            while (j < query.size() && isSpace(query[j])) ++j;
            if (digitsEnd > digitsBegin && j < query.size() && query[j] == L']') {
                out += L'[';
                out +=
                    incremented(std::wstring(query.substr(digitsBegin, digitsEnd - digitsBegin)));
                out += L']';
                i = j;
                continue;
            }
        }
        out += c;
    }
    return StringUtils::toUTF8String(out);
}

bool isNameStart(std::uint32_t u) {
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' || u == ':' ||
           (u >= 0xC0 && u <= 0xD6) || (u >= 0xD8 && u <= 0xF6) || (u >= 0xF8 && u <= 0x2FF) ||
           (u >= 0x370 && u <= 0x37D) || (u >= 0x37F && u <= 0x1FFF) ||
           (u >= 0x200C && u <= 0x200D) || (u >= 0x2070 && u <= 0x218F) ||
           (u >= 0x2C00 && u <= 0x2FEF) || (u >= 0x3001 && u <= 0xD7FF) ||
           (u >= 0xF900 && u <= 0xFDCF) || (u >= 0xFDF0 && u <= 0xFFFD) ||
           (u >= 0x10000 && u <= 0xEFFFF);
}

bool isNameChar(std::uint32_t u) {
    return isNameStart(u) || u == '-' || u == '.' || (u >= '0' && u <= '9') || u == 0xB7 ||
           (u >= 0x300 && u <= 0x36F) || (u >= 0x203F && u <= 0x2040);
}

// The DOM refuses to create a node whose name is not an XML name; a library
// that accepted one would serialise text that no peer can parse.
bool isAsciiNameChar(wchar_t c, bool first) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'_' || c == L':' ||
           (!first && ((c >= L'0' && c <= L'9') || c == L'-' || c == L'.'));
}

// Short ASCII text (most values the module writes) narrowed into out, NUL
// ended; false for text that needs the full conversion or does not fit.
template <std::size_t N>
bool narrowShortAscii(std::wstring_view text, char (&out)[N]) {
    if (text.size() >= N) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c <= 0 || c >= 0x80) return false;
        out[i] = static_cast<char>(c);
    }
    out[text.size()] = '\0';
    return true;
}

// The length of the leading run of ASCII name characters.
std::size_t asciiNameLength(std::wstring_view name) {
    std::size_t ascii = 0;
    while (ascii < name.size() && isAsciiNameChar(name[ascii], ascii == 0)) ++ascii;
    return ascii;
}

bool isXmlName(std::wstring_view name) {
    if (name.empty()) return false;
    // The module's own names are plain ASCII; the full table is for the rest.
    if (XMLParser::isAsciiName(name)) return true;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const bool first = i == 0;
        auto u = static_cast<std::uint32_t>(name[i]);
        if (sizeof(wchar_t) == 2 && u >= 0xD800 && u <= 0xDBFF && i + 1 < name.size()) {
            const auto low = static_cast<std::uint32_t>(name[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (first ? !isNameStart(u) : !isNameChar(u)) return false;
    }
    return true;
}

// The UTF-8 side of every load, read and write goes through one buffer per
// thread, which keeps its capacity from message to message; each use is
// finished before the next begins.
std::string& utf8Scratch() {
    thread_local std::string scratch;
    return scratch;
}

const std::string& toUtf8Scratch(std::wstring_view text) {
    std::string& scratch = utf8Scratch();
    StringUtils::nativeToUTF8(text, scratch);
    return scratch;
}

struct StringWriter : pugi::xml_writer {
    explicit StringWriter(std::string& text) : text(text) { text.clear(); }
    std::string& text;
    void write(const void* data, std::size_t size) override {
        text.append(static_cast<const char*>(data), size);
    }
};

void serialise(pugi::xml_node node, std::wstring& out) {
    StringWriter writer(utf8Scratch());
    node.print(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    StringUtils::utf8ToNative(writer.text, out);
}

// The text of every text and CDATA node under node, in document order.
// Iterative, so that hostile nesting depth cannot exhaust the stack.
void appendDescendantText(pugi::xml_node node, std::string& out) {
    pugi::xml_node cur = node.first_child();
    while (cur) {
        const pugi::xml_node_type type = cur.type();
        if (type == pugi::node_pcdata || type == pugi::node_cdata) {
            out += cur.value();
        } else if (type == pugi::node_element && cur.first_child()) {
            cur = cur.first_child();
            continue;
        }
        while (!cur.next_sibling()) {
            cur = cur.parent();
            if (!cur || cur == node) return;
        }
        cur = cur.next_sibling();
    }
}

std::wstring nodeName(pugi::xml_node node) {
    switch (node.type()) {
        case pugi::node_element:
        case pugi::node_pi:
            return StringUtils::fromUTF8String(node.name());
        case pugi::node_pcdata:
            return L"#text";
        case pugi::node_cdata:
            return L"#cdata-section";
        case pugi::node_comment:
            return L"#comment";
        case pugi::node_document:
            return L"#document";
        default:
            return std::wstring();
    }
}

}  // namespace

std::wstring XmlNode::name() const { return node_ ? nodeName(node_) : std::wstring(); }

XmlNode XmlNodeList::item(long index) const {
    if (index < 0 || index >= length()) return XmlNode();
    return XmlNode(doc_, nodes_[static_cast<std::size_t>(index)].node());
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

// A failed DOM call (a bad query, a refused node) is logged with its error
// code; anything else, such as exhausted memory, with the system error only.
void XMLParser::logCaught(const wchar_t* op, int comLevel, const std::exception& error) {
    unsigned code = 0;
    bool dom = false;
    if (const auto* d = dynamic_cast<const DomError*>(&error)) {
        code = d->code;
        dom = true;
    } else if (dynamic_cast<const pugi::xpath_exception*>(&error)) {
        code = kComErrorFail;
        dom = true;
    }
    if (dom) {
        log(comLevel, L"Caught exception in ... %ls. com error:%x  system error:%d", op, code,
            platform::lastError());
    } else {
        log(kLogError, L"Caught exception in ... %ls. error:%d", op, platform::lastError());
    }
}

std::wstring XMLParser::textOf(pugi::xml_node node) {
    std::wstring text;
    textOf(node, text);
    return text;
}

void XMLParser::textOf(pugi::xml_node node, std::wstring& out) {
    if (!node) {
        out.clear();
        return;
    }
    const pugi::xml_node_type type = node.type();
    if (type != pugi::node_element && type != pugi::node_document) {
        StringUtils::utf8ToNative(node.value(), out);
        return;
    }
    // Most elements the module reads hold one text and nothing else.
    const pugi::xml_node first = node.first_child();
    if (!first) {
        out.clear();
        return;
    }
    const pugi::xml_node_type firstType = first.type();
    if (!first.next_sibling() &&
        (firstType == pugi::node_pcdata || firstType == pugi::node_cdata)) {
        StringUtils::utf8ToNative(first.value(), out);
        return;
    }
    std::string& text = utf8Scratch();
    text.clear();
    appendDescendantText(node, text);
    StringUtils::utf8ToNative(text, out);
}

bool XMLParser::loadFromUtf8(const std::string& utf8) {
    auto doc = std::make_shared<pugi::xml_document>();
    const pugi::xml_parse_result result =
        doc->load_buffer(utf8.data(), utf8.size(), kParseOptions, pugi::encoding_utf8);
    if (!acceptDocument(*doc, result)) return false;
    document_ = std::move(doc);
    return true;
}

bool XMLParser::initWithRootElement(std::wstring_view name) {
    try {
        if (!isXmlName(name)) return false;
        auto doc = std::make_shared<pugi::xml_document>();
        if (!doc->append_child(toUtf8Scratch(name).c_str())) return false;
        document_ = std::move(doc);
        return true;
    } catch (const std::exception& e) {
        logCaught(L"initWithRootElement", kLogError, e);
        return false;
    }
}

bool XMLParser::isAsciiName(std::wstring_view name) {
    return !name.empty() && asciiNameLength(name) == name.size();
}

bool XMLParser::initWithXMLString(const std::wstring& xml) {
    try {
        return loadFromUtf8(toUtf8Scratch(xml));
    } catch (const std::exception& e) {
        logCaught(L"initWithXMLString", kLogError, e);
        return false;
    }
}

bool XMLParser::initWithUTF8XMLString(const char* utf8) {
    if (utf8 == nullptr) return false;
    try {
        std::wstring wide;
        if (!StringUtils::utf8ToNative(utf8, wide, logger_)) return false;
        return initWithXMLString(wide);
    } catch (const std::exception& e) {
        logCaught(L"initWithUTF8XMLString", kLogError, e);
        return false;
    }
}

bool XMLParser::initWithXMLPath(const std::wstring& path) {
    try {
        // Loading the file's bytes honours its own encoding (byte-order mark
        // or declaration); its text read as UTF-8 is the fallback for what
        // that refuses.
        std::string bytes;
        if (platform::readFile(path, bytes)) {
            auto doc = std::make_shared<pugi::xml_document>();
            const pugi::xml_parse_result result =
                doc->load_buffer(bytes.data(), bytes.size(), kParseOptions, pugi::encoding_auto);
            if (acceptDocument(*doc, result)) {
                document_ = std::move(doc);
                return true;
            }
        }
        std::wstring text;
        if (FileUtils::readFileContents(path, text) &&
            loadFromUtf8(StringUtils::toUTF8String(text))) {
            return true;
        }
        log(kLogError, L"Failed to load xml %ls. system error:%d", path, platform::lastError());
        return false;
    } catch (const std::exception& e) {
        logCaught(L"initWithXMLPath", kLogError, e);
        return false;
    }
}

namespace {

// The module asks the same few dozen queries over and over; compiling each
// once per thread keeps that cost off every message. A query that does not
// compile throws and is never kept.
// Looked up by the caller's text as it stands, without making a string of it.
struct QueryHash {
    using is_transparent = void;
    std::size_t operator()(std::wstring_view text) const {
        return std::hash<std::wstring_view>{}(text);
    }
};

const pugi::xpath_query& compiledQuery(std::wstring_view query) {
    constexpr std::size_t kMaxCachedQueries = 256;
    thread_local std::unordered_map<std::wstring, std::unique_ptr<pugi::xpath_query>, QueryHash,
                                    std::equal_to<>>
        cache;
    if (auto it = cache.find(query); it != cache.end()) return *it->second;
    auto compiled = std::make_unique<pugi::xpath_query>(toXPath(query).c_str());
    if (cache.size() >= kMaxCachedQueries) cache.clear();
    return *cache.emplace(std::wstring(query), std::move(compiled)).first->second;
}

// A query made only of element names ("/a/b" or "//a/b"), which is nearly
// every query the module asks. Anything else (predicates, wildcards, axes,
// attributes, prefixes, other characters) is left to the XPath engine.
struct NamePath {
    static constexpr std::size_t kMaxSteps = 8;
    bool anywhere = false;
    std::size_t count = 0;
    std::array<std::wstring_view, kMaxSteps> steps;
};

bool isPlainNameChar(wchar_t c, bool first) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'_' ||
           (!first && ((c >= L'0' && c <= L'9') || c == L'-' || c == L'.'));
}

bool parseNamePath(std::wstring_view query, NamePath& path) {
    if (query.size() < 2 || query[0] != L'/') return false;
    std::size_t i = 1;
    if (query[1] == L'/') {
        path.anywhere = true;
        i = 2;
    }
    while (i <= query.size()) {
        std::size_t end = i;
        while (end < query.size() && query[end] != L'/') {
            if (!isPlainNameChar(query[end], end == i)) return false;
            ++end;
        }
        if (end == i || path.count == NamePath::kMaxSteps) return false;
        path.steps[path.count++] = query.substr(i, end - i);
        i = end + 1;
    }
    return true;
}

bool nameIs(const char* text, std::wstring_view name) {
    for (wchar_t c : name) {
        if (*text++ != static_cast<char>(c)) return false;
    }
    return *text == '\0';
}

bool nameIs(pugi::xml_node node, std::wstring_view name) { return nameIs(node.name(), name); }

// Whether node, whose name is the path's last step, and its chain of
// parents spell the path. Names are compared before types: each call into
// the library counts on this path, and only elements and processing
// instructions have names.
bool endsPath(pugi::xml_node node, const NamePath& path) {
    for (std::size_t k = path.count;;) {
        if (node.type() != pugi::node_element) return false;
        node = node.parent();
        if (--k == 0) break;
        if (!nameIs(node, path.steps[k - 1])) return false;
    }
    return path.anywhere || node.type() == pugi::node_document;
}

// For each path, the first element in document order that ends it: the
// node the XPath engine selects first for it. One walk of the tree serves
// them all, and ends once each has been found.
void firstOnPaths(const pugi::xml_document& doc, const NamePath* paths, std::size_t count,
                  pugi::xml_node* first) {
    std::size_t left = count;
    pugi::xml_node cur = doc.first_child();
    while (cur) {
        const char* name = cur.name();
        for (std::size_t i = 0; i < count; ++i) {
            const NamePath& path = paths[i];
            if (!first[i] && nameIs(name, path.steps[path.count - 1]) && endsPath(cur, path)) {
                first[i] = cur;
                if (--left == 0) return;
            }
        }
        if (const pugi::xml_node child = cur.first_child()) {
            cur = child;
            continue;
        }
        pugi::xml_node next = cur.next_sibling();
        while (!next) {
            cur = cur.parent();
            // Back at the document (or above it): the walk is over.
            if (cur.type() <= pugi::node_document) return;
            next = cur.next_sibling();
        }
        cur = next;
    }
}

}  // namespace

pugi::xpath_node XMLParser::selectFirst(std::wstring_view query) {
    NamePath path;
    if (parseNamePath(query, path)) {
        pugi::xml_node first;
        firstOnPaths(*document_, &path, 1, &first);
        return pugi::xpath_node(first);
    }
    return compiledQuery(query).evaluate_node(*document_);
}

bool XMLParser::nodeExistsXQuery(std::wstring_view query) {
    if (!document_) return false;
    try {
        return static_cast<bool>(selectFirst(query));
    } catch (const std::exception& e) {
        logCaught(L"nodeExistsXQuery", kLogError, e);
        return false;
    }
}

bool XMLParser::stringValueForXQuery(std::wstring_view query, std::wstring& out) {
    if (!document_) {
        log(kLogWarning, L"stringValueForXQuery ... XMLParser not Initialized ...");
        return false;
    }
    // The existence check runs first and reports its own failure, exactly as
    // nodeExistsXQuery would; its first match is the node whose text is read.
    pugi::xpath_node first;
    try {
        first = selectFirst(query);
    } catch (const std::exception& e) {
        logCaught(L"nodeExistsXQuery", kLogError, e);
        return false;
    }
    return readSelected(first, out);
}

bool XMLParser::readSelected(const pugi::xpath_node& first, std::wstring& out) {
    if (!first) return false;
    try {
        if (first.attribute()) {
            StringUtils::utf8ToNative(first.attribute().value(), out);
        } else {
            textOf(first.node(), out);
        }
        return true;
    } catch (const std::exception& e) {
        logCaught(L"stringValueForXQuery", kLogWarning, e);
        return false;
    }
}

void XMLParser::stringValuesForXQueries(std::span<XQueryRead> reads) {
    constexpr std::size_t kMaxWalked = 8;
    std::array<NamePath, kMaxWalked> paths;
    std::array<std::size_t, kMaxWalked> readOf;
    std::size_t walked = 0;
    if (document_) {
        for (std::size_t i = 0; i < reads.size() && walked < kMaxWalked; ++i) {
            // A query that is not a path may have filled part of its slot.
            paths[walked] = NamePath();
            if (parseNamePath(reads[i].query, paths[walked])) readOf[walked++] = i;
        }
    }
    std::array<pugi::xml_node, kMaxWalked> first;
    if (walked > 0) firstOnPaths(*document_, paths.data(), walked, first.data());
    for (std::size_t i = 0, w = 0; i < reads.size(); ++i) {
        XQueryRead& read = reads[i];
        if (w == walked || readOf[w] != i) {
            read.found = stringValueForXQuery(read.query, *read.out);
            continue;
        }
        read.found = readSelected(pugi::xpath_node(first[w++]), *read.out);
    }
}

XmlElement XMLParser::getNodeForXQuery(std::wstring_view query) {
    if (!document_) {
        log(kLogWarning, L"getNodeForXQuery ... XMLParser not Initialized ...");
        return XmlElement();
    }
    try {
        const pugi::xpath_node first = selectFirst(query);
        if (!first.node() || first.node().type() != pugi::node_element) return XmlElement();
        return XmlElement(document_, first.node());
    } catch (const std::exception& e) {
        logCaught(L"getNodeForXQuery", kLogError, e);
        return XmlElement();
    }
}

XmlNodeList XMLParser::getNodeListForXQuery(std::wstring_view query, long* count) {
    if (count) *count = 0;
    if (!document_) {
        log(kLogWarning, L"getNodeListForXQuery ... XMLParser not Initialized ...");
        return XmlNodeList();
    }
    try {
        pugi::xpath_node_set set = compiledQuery(query).evaluate_node_set(*document_);
        if (set.empty()) return XmlNodeList();
        set.sort();
        std::vector<pugi::xpath_node> nodes(set.begin(), set.end());
        if (count) *count = static_cast<long>(nodes.size());
        return XmlNodeList(document_, std::move(nodes));
    } catch (const std::exception& e) {
        logCaught(L"getNodeListForXQuery", kLogError, e);
        return XmlNodeList();
    }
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
    try {
        std::vector<pugi::xpath_node> children;
        for (pugi::xml_node c = node.raw().first_child(); c; c = c.next_sibling()) {
            children.emplace_back(c);
        }
        count = static_cast<long>(children.size());
        return XmlNodeList(node.document(), std::move(children));
    } catch (const std::exception& e) {
        count = 0;
        logCaught(L"getChildNodes", kLogError, e);
        return XmlNodeList();
    }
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
    // Only elements have an attribute collection.
    if (node.raw().type() != pugi::node_element) {
        log(kLogWarning, L"Failed to get Attributes from the Node :%d", platform::lastError());
        return result;
    }
    try {
        for (pugi::xml_attribute a = node.raw().first_attribute(); a; a = a.next_attribute()) {
            result.emplace(StringUtils::fromUTF8String(a.name()),
                           StringUtils::fromUTF8String(a.value()));
        }
    } catch (const std::exception& e) {
        logCaught(L"getAttrsMapOfNode", kLogError, e);
        result.clear();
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
    try {
        for (pugi::xml_node c = node.raw().first_child(); c; c = c.next_sibling()) {
            std::wstring name = nodeName(c);
            // Names that long never occur; they are skipped rather than cut.
            if (name.empty() || name.size() > kMaxChildNameLength) continue;
            std::wstring text = textOf(c);
            if (text.empty()) continue;
            result.emplace(std::move(name), std::move(text));
        }
    } catch (const std::exception& e) {
        logCaught(L"getMapFromNode", kLogError, e);
        result.clear();
    }
    return result;
}

pugi::xml_node XMLParser::appendElement(std::wstring_view name, std::wstring_view value,
                                        const XmlNode& parent) {
    // Element names are nearly always short ASCII literals, whose UTF-8 is
    // their own characters narrowed: checked and narrowed on the stack. The
    // document copies both texts, so one scratch buffer serves the rest.
    char shortName[64];
    const std::size_t ascii = asciiNameLength(name);
    const char* utf8Name;
    if (!name.empty() && ascii == name.size() && ascii < sizeof shortName) {
        for (std::size_t i = 0; i < ascii; ++i) shortName[i] = static_cast<char>(name[i]);
        shortName[ascii] = '\0';
        utf8Name = shortName;
    } else if (isXmlName(name)) {
        utf8Name = toUtf8Scratch(name).c_str();
    } else {
        throw DomError(kComErrorFail);
    }
    pugi::xml_node child = parent.raw().append_child(utf8Name);
    // Only elements (and the document) can take a child element.
    if (!child) throw DomError(kComErrorFail);
    if (!value.empty()) {
        char shortValue[128];
        const char* utf8Value =
            narrowShortAscii(value, shortValue) ? shortValue : toUtf8Scratch(value).c_str();
        child.append_child(pugi::node_pcdata).set_value(utf8Value);
    }
    return child;
}

bool XMLParser::appendNamed(std::wstring_view name, std::wstring_view value, const XmlNode& parent,
                            pugi::xml_node& appended) {
    if (!document_) {
        log(kLogWarning, L"addChildToNode ... XMLParser not Initialized ...");
        return false;
    }
    if (!parent) {
        log(kLogWarning, L"addChildToNode ... node is null!");
        return false;
    }
    try {
        appended = appendElement(name, value, parent);
        return true;
    } catch (const std::exception& e) {
        logCaught(L"addChildToNode", kLogError, e);
        return false;
    }
}

// Most appends do not want the new element back; this one makes no counted
// reference to the document for it.
bool XMLParser::addChildToNode(std::wstring_view name, std::wstring_view value,
                               const XmlNode& parent) {
    pugi::xml_node ignored;
    return appendNamed(name, value, parent, ignored);
}

bool XMLParser::addChildToNode(std::wstring_view name, std::wstring_view value,
                               const XmlNode& parent, XmlElement& appended) {
    pugi::xml_node child;
    if (!appendNamed(name, value, parent, child)) return false;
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
    try {
        // Within one document the node moves, as a DOM append does (and a
        // node cannot go under itself); from another document it is copied,
        // which leaves the source document as it was.
        const bool sameDocument = newNode.raw().root() == parent.raw().root();
        const pugi::xml_node added = sameDocument ? parent.raw().append_move(newNode.raw())
                                                  : parent.raw().append_copy(newNode.raw());
        if (!added) throw DomError(kComErrorFail);
        return true;
    } catch (const std::exception& e) {
        logCaught(L"addChildToNode", kLogError, e);
        return false;
    }
}

bool XMLParser::addAttributeToNode(const XmlElement& element, std::wstring_view name,
                                   std::wstring_view value) {
    if (!document_) {
        log(kLogSevere, L"xmldoc not initialized");
        return false;
    }
    // The literal backslash-n ends the line as log readers have always seen it.
    if (!element || element.raw().type() != pugi::node_element) {
        log(kLogSevere, L"Error Occured. com error:%x system error:%d\\n", kComErrorPointer,
            platform::lastError());
        return false;
    }
    try {
        if (!isXmlName(name)) {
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
    } catch (const std::exception&) {
        log(kLogSevere, L"Error Occured. com error:%x system error:%d\\n", kComErrorFail,
            platform::lastError());
        return false;
    }
}

bool XMLParser::getXMLString(std::wstring& out) {
    if (!document_) {
        log(kLogWarning, L"getXMLString ... XMLParser not Initialized ...");
        return false;
    }
    try {
        serialise(*document_, out);
        return true;
    } catch (const std::exception& e) {
        logCaught(L"getXMLString", kLogError, e);
        return false;
    }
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
    try {
        serialise(node.raw(), out);
        return true;
    } catch (const std::exception& e) {
        logCaught(L"getXMLStringOfNode", kLogError, e);
        return false;
    }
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
    try {
        const pugi::xml_node first = node.raw().first_child();
        if (!first) return false;
        serialise(first, out);
        return true;
    } catch (const std::exception& e) {
        logCaught(L"getNodeXMLString", kLogError, e);
        return false;
    }
}
