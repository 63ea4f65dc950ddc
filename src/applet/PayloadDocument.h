#pragma once

#include <string>

#include "utils/XMLParser.h"

// Builds one of the small request documents the module hands to the hub: a
// root element loaded from its one-element text, then child elements with
// text values appended in order. Every append goes to the root unless a
// parent is given; a failed append is logged by the parser and the rest go on.
class PayloadDocument {
  public:
    explicit PayloadDocument(const std::wstring& rootName);

    // False when the root text could not be loaded; the document text is
    // then empty.
    bool isValid() const { return valid_; }
    const XmlElement& root() const { return root_; }

    bool add(const std::wstring& name, const std::wstring& value);
    bool add(const std::wstring& name, const std::wstring& value, const XmlElement& parent,
             XmlElement& appended);
    bool addBool(const std::wstring& name, bool value);
    bool addInt(const std::wstring& name, long long value);
    bool addAttribute(const XmlElement& element, const std::wstring& name,
                      const std::wstring& value);

    // The whole document without an XML declaration; empty when invalid.
    std::wstring text();

    static const wchar_t* boolText(bool value) { return value ? L"true" : L"false"; }

  private:
    XMLParser parser_;
    XmlElement root_;
    bool valid_ = false;
};
