#include "applet/PayloadDocument.h"

#include "utils/StringUtils.h"

PayloadDocument::PayloadDocument(std::wstring_view rootName) {
    valid_ = parser_.initWithRootElement(rootName) && parser_.getRootNode(root_);
}

bool PayloadDocument::add(std::wstring_view name, std::wstring_view value) {
    if (!valid_) return false;
    return parser_.addChildToNode(name, value, root_);
}

bool PayloadDocument::add(std::wstring_view name, std::wstring_view value,
                          const XmlElement& parent) {
    if (!valid_) return false;
    return parser_.addChildToNode(name, value, parent);
}

bool PayloadDocument::add(std::wstring_view name, std::wstring_view value, const XmlElement& parent,
                          XmlElement& appended) {
    if (!valid_) return false;
    return parser_.addChildToNode(name, value, parent, appended);
}

bool PayloadDocument::addBool(std::wstring_view name, bool value) {
    return add(name, boolText(value));
}

bool PayloadDocument::addInt(std::wstring_view name, long long value) {
    std::wstring text;
    StringUtils::int64ToWString(value, text);
    return add(name, text);
}

bool PayloadDocument::addAttribute(const XmlElement& element, std::wstring_view name,
                                   std::wstring_view value) {
    if (!valid_) return false;
    return parser_.addAttributeToNode(element, name, value);
}

std::wstring PayloadDocument::of(
    const std::wstring& rootName,
    std::initializer_list<std::pair<const wchar_t*, std::wstring>> children) {
    PayloadDocument document(rootName);
    for (const auto& [name, value] : children) document.add(name, value);
    return document.text();
}

std::wstring PayloadDocument::text() {
    std::wstring out;
    if (!valid_ || !parser_.getXMLString(out)) return std::wstring();
    return out;
}
