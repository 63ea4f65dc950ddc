#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "utils/XMLParser.h"
#include "utils/XmlTextWriter.h"

// Builds one of the small request documents the module hands to the hub: a
// root element loaded from its one-element text, then child elements with
// text values appended in order. Every append goes to the root unless a
// parent is given; a failed append is logged by the parser and the rest go on.
class PayloadDocument {
  public:
    using Element = XmlElement;

    explicit PayloadDocument(std::wstring_view rootName);

    // The text of the document that fill(document) builds, for a fill that
    // only appends in document order: written straight out when every name
    // and value allows it, else built in the tree, which gives the same text
    // and logs what it refuses. fill is called with an XmlTextWriter and, if
    // that gave up, again with a PayloadDocument.
    template <typename Fill>
    static std::wstring build(std::wstring_view rootName, const Fill& fill) {
        XmlTextWriter writer(rootName);
        fill(writer);
        if (writer.complete()) return writer.text();
        PayloadDocument document(rootName);
        if (!document.isValid()) return std::wstring();
        fill(document);
        return document.text();
    }

    // False when the root text could not be loaded; the document text is
    // then empty.
    bool isValid() const { return valid_; }
    const XmlElement& root() const { return root_; }
    // For the builders that take the parser itself.
    XMLParser& parser() { return parser_; }

    bool add(std::wstring_view name, std::wstring_view value);
    bool add(std::wstring_view name, std::wstring_view value, const XmlElement& parent);
    bool add(std::wstring_view name, std::wstring_view value, const XmlElement& parent,
             XmlElement& appended);
    bool addBool(std::wstring_view name, bool value);
    bool addInt(std::wstring_view name, long long value);
    bool addAttribute(const XmlElement& element, std::wstring_view name, std::wstring_view value);

    // The whole document without an XML declaration; empty when invalid.
    std::wstring text();

    static const wchar_t* boolText(bool value) { return value ? L"true" : L"false"; }

    // A document of the root and the text children in order, serialised;
    // empty when it cannot be built.
    static std::wstring of(const std::wstring& rootName,
                           std::initializer_list<std::pair<const wchar_t*, std::wstring>> children);

  private:
    XMLParser parser_;
    XmlElement root_;
    bool valid_ = false;
};
